#!/usr/bin/env bash
# Builds the suite for Windows with mingw-w64 into build-windows/: installs
# what is missing, builds libzip and pugixml from Debian's sources,
# cross-compiles the suite (programs in build-windows/bin/) and makes the
# installer and the zip in build-windows/package/.
# Extra arguments go to the configure step.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${WINDOWS_BUILD_DIR:-$here/build-windows}"
"$here/scripts/install-deps.sh" base windows workbook
"$here/scripts/windows-deps.sh" "$dir/deps"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DSUITE_WINDOWS_PREFIX="$dir/deps" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
cmake --build "$dir" --target windows_package
