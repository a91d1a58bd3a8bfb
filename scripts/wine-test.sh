#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, for the tests.
#   wine-test.sh --prepare        makes the build tree's test prefix (once)
#   wine-test.sh PROGRAM [ARGS]   runs PROGRAM in it
# SUITE_BUILD_DIR names the Windows build tree.  With SUITE_WINE_OWN_PREFIX=1
# the program gets a copy of the prefix of its own (real-window tests: each
# has its own display, so each needs its own Wine server), removed
# afterwards.  The SUITE_*_DIR variables reach the program as Windows paths
# (drive Z: is the root of this machine in every prefix).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${SUITE_BUILD_DIR:?SUITE_BUILD_DIR names the Windows build tree}"

wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINEDEBUG=-all
# No prompts for the .NET and browser engines, which the suite never uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
# The template is never run in: the shared prefix and every own prefix are
# copies of it, so copying one never meets files a running test changes.
template="$build/wine/template"
shared="$build/wine/prefix"

# A copy of the template: hard links, the registry (which the server
# rewrites) copied.
copy_template() {
  local to="$1"
  mkdir -p "$to"
  cp -al "$template/." "$to/"
  for reg in "$to"/*.reg; do cp --remove-destination "$template/$(basename "$reg")" "$reg"; done
}

prepare() {
  mkdir -p "$build/wine"
  exec 9>"$build/wine/.lock"
  flock 9
  local key
  key="$(sha256sum "$0" | cut -d' ' -f1)"
  if [ -f "$shared/.ready" ] && [ "$(cat "$shared/.ready")" = "$key" ]; then
    exec 9>&-
    return 0
  fi
  rm -rf "$template" "$shared"
  # Without a display: a fresh prefix then makes no windows of its own.
  (
    unset DISPLAY
    export WINEPREFIX="$template"
    "$wine" wineboot -i >/dev/null 2>&1
    # Message boxes and dialogs in Chinese: a Chinese Windows has these
    # fonts; a fresh prefix draws empty boxes.  Registry files are UTF-16.
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n'
      printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
      for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" SimSun 宋体; do
        printf '"%s"="AR PL UMing CN"\r\n' "$face"
      done
      printf '"楷体"="AR PL UKai CN"\r\n"KaiTi"="AR PL UKai CN"\r\n'
      printf '"Times New Roman"="Liberation Serif"\r\n'
    } | iconv -f UTF-8 -t UTF-16 >"$build/wine/fonts.reg"
    "$wine" regedit "$(unix_to_windows "$build/wine/fonts.reg")" >/dev/null 2>&1
    "$wineserver" -w
  )
  echo "$key" >"$template/.ready"
  copy_template "$shared"
  exec 9>&-
}

unix_to_windows() {
  local p="$1"
  p="${p//\//\\}"
  printf 'Z:%s' "$p"
}

if [ "${1:-}" = "--prepare" ]; then
  prepare
  exit 0
fi

program="${1:?usage: wine-test.sh PROGRAM [ARGS]}"
shift
prepare

prefix="$shared"
cleanup() { :; }
compositor=""
if [ "${SUITE_WINE_OWN_PREFIX:-0}" = "1" ] && [ -n "${DISPLAY:-}" ]; then
  # Windows composes layered windows itself (an opacity of 1 of 255 is
  # invisible and still takes the mouse); on X that takes a compositing
  # manager.  The tests wait for what they need to see, so it may come up
  # while the program starts.
  xcompmgr -n >/dev/null 2>&1 &
  compositor=$!
fi
if [ "${SUITE_WINE_OWN_PREFIX:-0}" = "1" ]; then
  prefix="$(mktemp -d "$build/wine/run.XXXXXX")"
  copy_template "$prefix"
  cleanup() {
    WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
    [ -n "$compositor" ] && kill "$compositor" 2>/dev/null || true
  }
fi
trap cleanup EXIT
export WINEPREFIX="$prefix"
for v in SUITE_BIN_DIR SUITE_SOURCE_DIR SUITE_BUILD_DIR; do
  if [ -n "${!v:-}" ]; then
    export "SUITE_UNIX_${v#SUITE_}=${!v}"
    export "$v=$(unix_to_windows "${!v}")"
  fi
done
set +e
"$wine" "$program" "$@"
rc=$?
exit $rc
