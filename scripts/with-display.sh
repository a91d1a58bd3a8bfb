#!/usr/bin/env bash
# Runs a command against a private Xvfb (1366x768, 24 bit, 96 dpi) with
# openbox, and tears both down afterwards.
set -euo pipefail
num=${XVFB_DISPLAY:-$(( 90 + RANDOM % 400 ))}
while [ -e "/tmp/.X11-unix/X$num" ] || [ -e "/tmp/.X$num-lock" ]; do num=$((num + 1)); done
Xvfb ":$num" -screen 0 1366x768x24 -dpi 96 -nolisten tcp >/tmp/xvfb-$num.log 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$num"
for _ in $(seq 1 100); do
  if xdpyinfo >/dev/null 2>&1; then break; fi
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
echo "Xft.dpi: 96" | xrdb -merge
openbox >/tmp/openbox-$num.log 2>&1 &
wm_pid=$!
# wait until the window manager has claimed the screen
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.1
done
set +e
"$@"
rc=$?
exit $rc
