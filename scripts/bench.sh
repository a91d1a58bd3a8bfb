#!/usr/bin/env bash
# Runs every benchmark and prints its figures.  --short: a quick pass that
# only proves they work.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bindir="${BUILD_DIR:-$here/build}/bench"
export SUITE_BIN_DIR="${BUILD_DIR:-$here/build}/bin"
cd "$here"
status=0
shopt -s nullglob
for b in "$bindir"/bench_*; do
  [ -x "$b" ] || continue
  echo "-- $(basename "$b")"
  if [[ "$b" == *.sh || "$b" == *.py ]]; then
    "$b" "$@" || status=1
  elif [ "${1:-}" = "--short" ]; then
    SUITE_BENCH_SHORT=1 "$b" --benchmark_min_time=0.01 2>&1 | tail -n 30 || status=1
  else
    "$b" 2>&1 || status=1
  fi
done
exit $status
