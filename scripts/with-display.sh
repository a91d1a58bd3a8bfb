#!/usr/bin/env bash
# Runs a command against a private Xvfb (1366x768, 24 bit, 96 dpi) with
# openbox, and tears both down afterwards.
set -euo pipefail

# Every stage waits for a condition until a deadline (seconds): a loaded
# 2-core machine can take several seconds for what takes 50 ms alone.  A
# display that does not come up is thrown away and a fresh one started.
deadline_s="${SUITE_DISPLAY_DEADLINE_S:-60}"
attempts=3

xvfb_pid="" wm_pid="" fifo="" log="" runtime_dir=""
stop_display() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  wm_pid="" xvfb_pid=""
  [ -n "$fifo" ] && rm -f "$fifo"
  fifo=""
}
cleanup() {
  stop_display
  [ -n "$log" ] && rm -f "$log"
  [ -n "$runtime_dir" ] && rm -rf "$runtime_dir"
}
trap cleanup EXIT

# A login session gives every program a private runtime folder; without one
# (CI, a root shell) Qt warns at each start and picks a shared one in /tmp.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir="$(mktemp -d)"
  chmod 700 "$runtime_dir"
  export XDG_RUNTIME_DIR="$runtime_dir"
fi

# Polls "$@" every 50 ms until it succeeds or the deadline passes.
wait_for() {
  local end=$((SECONDS + deadline_s))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.05
  done
}

server_answers() { xdpyinfo; }
dpi_merged() { xrdb -query | grep -q '^Xft.dpi:[[:space:]]*96$'; }
# The window manager has claimed the screen and its check window answers:
# windows made before that get no frame extents.
wm_ready() {
  kill -0 "$wm_pid" || return 1
  local check
  check="$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n 's/.*window id # //p')"
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME | grep -q '"' &&
    xprop -root _NET_SUPPORTED | grep -q _NET_REQUEST_FRAME_EXTENTS
}

log="$(mktemp)"
start_display() {
  : >"$log"
  # Several test binaries start their own servers at once: -displayfd lets
  # the server pick a free display number itself, so two never collide.
  # -noreset: without it the server resets whenever its last client leaves
  # (between two of the steps below), dropping the resources merged so far
  # and refusing connections for a moment.
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1366x768x24 -dpi 96 -nolisten tcp -noreset 3>"$fifo" >>"$log" 2>&1 &
  xvfb_pid=$!
  local num=""
  read -r -t "$deadline_s" num <"$fifo" || true
  rm -f "$fifo"
  fifo=""
  [ -n "$num" ] || { echo "Xvfb announced no display" >>"$log"; return 1; }
  export DISPLAY=":$num"
  wait_for server_answers || { echo "display $DISPLAY does not answer" >>"$log"; return 1; }
  echo "Xft.dpi: 96" | xrdb -merge >>"$log" 2>&1 && wait_for dpi_merged ||
    { echo "Xft.dpi was not merged" >>"$log"; return 1; }
  openbox >>"$log" 2>&1 &
  wm_pid=$!
  wait_for wm_ready || { echo "openbox did not take the screen" >>"$log"; return 1; }
}

started=0
for attempt in $(seq 1 "$attempts"); do
  if start_display; then
    started=1
    break
  fi
  echo "with-display.sh: attempt $attempt failed, starting a fresh display:" >&2
  sed 's/^/  /' "$log" >&2
  stop_display
done
[ "$started" = 1 ] || { echo "Xvfb did not start" >&2; exit 1; }
# Benchmarks read the server's own CPU time.
export SUITE_XSERVER_PID="$xvfb_pid"

set +e
"$@"
rc=$?
exit $rc
