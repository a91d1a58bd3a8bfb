#!/usr/bin/env bash
# Configures and builds the suite into build/, or the folder BUILD_DIR names
# (programs in its bin/).
# Extra arguments go to the configure step, e.g. -DSUITE_SANITIZE=ON.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
dir="${BUILD_DIR:-$here/build}"
jobs="$(nproc)"
cmake -S "$here" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
