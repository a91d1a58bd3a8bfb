#!/usr/bin/env bash
# Runs every benchmark and prints its figures.  --short: a quick pass that
# only proves they work.
set -uo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bindir="${BUILD_DIR:-$here/build}/bench"
export SUITE_BIN_DIR="${BUILD_DIR:-$here/build}/bin"
cd "$here"
# A full run measures the peers named in bench/peers.txt beside the suite;
# install the missing ones (a short run, as in CI, skips peers it lacks).
if [ "${1:-}" != "--short" ]; then
  mapfile -t peers < <(sed 's/#.*//' "$here/bench/peers.txt" | tr -s ' \t' '\n' | grep -v '^$')
  missing=()
  for p in "${peers[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "安装对比用的程序：${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } ||
      echo "could not install ${missing[*]}: those peers are skipped"
  fi
fi
status=0
# Each benchmark adds the goals it missed here; listed at the end.  Timings
# are not tests: a missed goal does not fail the run.
misses="$(mktemp)"
trap 'rm -f "$misses"' EXIT
export SUITE_BENCH_MISSES="$misses"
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
echo "-- goals"
if [ -s "$misses" ]; then
  echo "missed $(wc -l <"$misses") goal(s):"
  sed 's/^/  /' "$misses"
else
  echo "every goal met"
fi
exit $status
