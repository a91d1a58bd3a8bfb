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
for _ in $(seq 1 100); do
  if xdpyinfo >/dev/null 2>&1; then break; fi
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
echo "Xft.dpi: 96" | xrdb -merge
openbox >/dev/null 2>&1 &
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
