# Seed inputs for the PSI binary fuzzer: small runs in each layout.
set -e
corpus=$1
bin=$2
"$bin/mkpsibin" "$corpus/stream" histos=2 bins=8 record_bins=4
"$bin/mkpsibin" "$corpus/vms" layout=vms histos=2 bins=8 record=12
"$bin/mkpsibin" "$corpus/damaged" layout=damaged histos=2 bins=8
"$bin/mkpsibin" "$corpus/width" histos=1 bins=3 binwidth_us=0.5 trailing=3
