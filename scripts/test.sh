#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the
# ordinary build under a private Xvfb + openbox, the Windows build under
# Wine, then the sanitizer build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
jobs="$(nproc)"
export QT_QPA_PLATFORM=xcb
export CTEST_OUTPUT_ON_FAILURE=1

echo "== build"
BUILD_DIR="$here/build" "$here/scripts/build.sh"
export FONTCONFIG_FILE="$here/build/bin/fonts.conf"
export SUITE_SOURCE_DIR="$here" SUITE_BUILD_DIR="$here/build" SUITE_BIN_DIR="$here/build/bin"
echo "== tests"
"$here/scripts/with-display.sh" ctest --test-dir "$here/build" -j "$jobs" --timeout 300

echo "== benchmarks (short mode)"
SUITE_BENCH_SHORT=1 "$here/scripts/with-display.sh" "$here/scripts/bench.sh" --short

echo "== Debian package: build, check, install, start the installed programs, purge"
"$here/packaging/tests/test_package.sh" "$here/build"

echo "== Windows build (mingw-w64), its tests under Wine"
WINDOWS_BUILD_DIR="$here/build-windows" "$here/scripts/build-windows.sh"
SUITE_BUILD_DIR="$here/build-windows" SUITE_BIN_DIR="$here/build-windows/bin" \
  ctest --test-dir "$here/build-windows" -j "$jobs" --timeout 600

if [ "${SUITE_SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== sanitizer build (ASan + UBSan)"
  BUILD_DIR="$here/build-asan" "$here/scripts/build.sh" -DSUITE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export FONTCONFIG_FILE="$here/build-asan/bin/fonts.conf"
  export SUITE_BUILD_DIR="$here/build-asan" SUITE_BIN_DIR="$here/build-asan/bin"
  "$here/scripts/with-display.sh" ctest --test-dir "$here/build-asan" -j "$jobs" --timeout 600 -LE 'bench|fuzz'
fi

echo "== fuzz targets (brief run)"
fuzz_dir="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz_dir" -G Ninja -DSUITE_FUZZ=ON -DSUITE_WITH_QT=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz_dir" -j "$jobs" --target fuzz_package fuzz_sheet fuzz_compound_file fuzz_encryption_info fuzz_xls fuzz_biff_sheet
ctest --test-dir "$fuzz_dir" -L fuzz -j 3 --timeout 300
