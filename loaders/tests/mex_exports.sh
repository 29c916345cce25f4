# Every module in the folder exports its entry and the build-kit query.
set -e
found=0
for module in "$1"/*.mex; do
  [ -e "$module" ] || continue
  found=1
  for symbol in mexFunction mexVersion; do
    nm -D --defined-only "$module" | grep -q " T $symbol\$" || { echo "$module lacks $symbol"; exit 1; }
  done
done
[ "$found" = 1 ] || { echo "no modules in $1"; exit 1; }
echo "1 passed, 0 failed"
