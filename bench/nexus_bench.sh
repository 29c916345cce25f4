#!/usr/bin/env bash
# NeXus benchmark: nexgrab on 1024 x 1024 EMU/MUSR files (HDF4, HDF5) against a bare libNeXus read
# of "counts" and Octave's own load, and the cost of reading outside Octave's process. Called by
# bench/run with the project root and a work folder.
set -euo pipefail
root=$1
work=$2
repeats=${BENCH_REPEATS:-30}
"$root/build/bin/mknexus" "$work/bench.nxs" hdf4 "preset emu 1024 1024"
"$root/build/bin/mknexus" "$work/bench.h5" hdf5 "preset emu 1024 1024"
for f in bench.nxs:hdf4 bench.h5:hdf5; do
  file=$work/${f%%:*}
  read -r bare_ms bare_sum < <("$root/build/bin/nexus_bench_read" "$file" "$repeats")
  # What reading outside Octave's process adds, apart from the rest of nexgrab.
  MUSR_NEXUS_READER="$root/build/mex/nexgrab_reader" \
    "$root/build/bin/nexus_bench_isolation" "$file" "$repeats"
  octave-cli --no-gui --no-window-system --quiet --no-history --path "$root/build/mex" \
    --path "$root/bench" \
    --eval "nexus_bench('$file', '${f##*:}', $bare_ms, $bare_sum, $repeats)"
done
