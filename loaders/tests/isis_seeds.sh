# Seed inputs for the ISIS raw fuzzer: small runs in both record layouts.
set -e
corpus=$1
bin=$2
"$bin/mkisis" "$corpus/vms" histos=2 bins=8 record=12 temp=4.20 field=100
"$bin/mkisis" "$corpus/damaged" layout=damaged histos=2 bins=8
"$bin/mkisis" "$corpus/extra" histos=1 bins=3 extra=8
"$bin/mkisis" "$corpus/cut" histos=2 bins=8 record=12 truncate=1060
