#!/bin/sh
# Lays out a stand-in MATLAB installation in $1 for FindMatlab: the headers of this folder, empty
# libmex and libmx, mexext, the version file and the export map that matlab_add_mex uses.
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$1
mkdir -p "$root/extern/include" "$root/extern/version" "$root/extern/lib/glnxa64" "$root/bin/glnxa64"
cp "$here/mex.h" "$here/matrix.h" "$root/extern/include/"
cp "$here/mexapi_version.c" "$root/extern/version/c_mexapi_version.c"
printf '<?xml version="1.0"?>\n<MathWorks_version_info><version>9.13.0.0</version></MathWorks_version_info>\n' \
  >"$root/VersionInfo.xml"
printf '#!/bin/sh\necho mexa64\n' >"$root/bin/mexext"
chmod +x "$root/bin/mexext"
printf 'MEX {\n  global: mexFunction; mexfilerequiredapiversion;\n  local: *;\n};\n' \
  >"$root/extern/lib/glnxa64/c_exportsmexfileversion.map"
for lib in mex mx; do
  echo "" | ${CC:-cc} -x c -shared -o "$root/bin/glnxa64/lib$lib.so" -
done
