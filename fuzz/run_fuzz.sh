#!/usr/bin/env bash
# Runs one fuzz target for SECONDS on CORPUS (created and seeded when new).
# usage: run_fuzz.sh TARGET SECONDS CORPUS
set -euo pipefail
target="$1"; seconds="$2"; corpus="$3"
mkdir -p "$corpus"
export FUZZ_SEED_DIR="$corpus"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
artifacts="$(dirname "$corpus")/artifacts-$(basename "$target")"
mkdir -p "$artifacts"
exec "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus"
