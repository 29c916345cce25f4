# Seed inputs for the run-file readers: a small run of each format.
set -e
corpus=$1
bin=$2
"$bin/mkpsibin" "$corpus/psi" histos=2 bins=8 record_bins=4 set16=458:2 set16=490:3 set16=522:7
for fmt in M3 T4 T5; do
  "$bin/mkmdu" "$corpus/$fmt" format=$fmt histos=2 bins=6 t0=1 first_good=2 last_good=5
done
"$bin/mkmdu" "$corpus/sel" format=M3 histos=3 bins=4 "select=0 2 x" temps="1 2" devs="0.1"
