#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a
# long time (default 600 s each, or the first argument), keeping the corpora
# in build-fuzz/fuzz/corpus/ so later runs continue where this one stopped.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
dir="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$dir" -G Ninja -DSUITE_FUZZ=ON -DSUITE_WITH_QT=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" --target fuzz_package fuzz_sheet fuzz_compound_file fuzz_encryption_info fuzz_xls fuzz_biff_sheet
status=0
for t in fuzz_package fuzz_sheet fuzz_compound_file fuzz_encryption_info fuzz_xls fuzz_biff_sheet; do
  echo "== $t (${seconds} s)"
  "$here/fuzz/run_fuzz.sh" "$dir/fuzz/$t" "$seconds" "$dir/fuzz/corpus/$t" || status=1
done
exit $status
