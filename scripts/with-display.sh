#!/usr/bin/env bash
# Runs a command against a private Xvfb (1366x768, 24 bit, 96 dpi) with
# openbox, and tears both down afterwards.
set -euo pipefail
# Several test binaries start their own servers at once: -displayfd lets
# the server pick a free display number itself, so two never collide.
fifo="$(mktemp -u)"
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1366x768x24 -dpi 96 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 num <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; exit 1; }
rm -f "$fifo"
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=":$num"
# Benchmarks read the server's own CPU time.
export SUITE_XSERVER_PID="$xvfb_pid"
for _ in $(seq 1 100); do
  if xdpyinfo >/dev/null 2>&1; then break; fi
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
# The server may take a moment to accept clients after announcing itself.
for _ in $(seq 1 50); do
  if echo "Xft.dpi: 96" | xrdb -merge 2>/dev/null; then break; fi
  sleep 0.1
done
openbox >/dev/null 2>&1 &
wm_pid=$!
# Wait until the window manager has claimed the screen and its check window
# answers: windows made before that get no frame extents.
for _ in $(seq 1 100); do
  check="$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # //p')"
  if [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"'; then
    if xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_REQUEST_FRAME_EXTENTS; then break; fi
  fi
  sleep 0.1
done
set +e
"$@"
rc=$?
exit $rc
