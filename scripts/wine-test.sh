#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, for the tests.
#   wine-test.sh --prepare        makes the build tree's test prefix (once)
#   wine-test.sh PROGRAM [ARGS]   runs PROGRAM in it
#   wine-test.sh --home-snapshot FILE, --home-check FILE
#                                 what Wine could write into $HOME, listed
#                                 before the tests; afterwards, any new
#                                 entry fails the check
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
# No prompts for the .NET and browser engines, which the suite never uses;
# no menu entries, icons and file types of the host's desktop for what the
# tests install (Wine's menu builder writes them into $HOME).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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
  # A fresh prefix links the user's Desktop, Documents, Pictures ... to the
  # host's home folder (its XDG folders, else $HOME itself): a test that
  # saves on the desktop would write there.  Folders of the prefix instead,
  # so every copy has its own, gone with it.
  local link
  for link in "$template"/drive_c/users/*/*; do
    if [ -L "$link" ]; then
      rm "$link"
      mkdir "$link"
    fi
  done
  echo "$key" >"$template/.ready"
  copy_template "$shared"
  exec 9>&-
}

unix_to_windows() {
  local p="$1"
  p="${p//\//\\}"
  printf 'Z:%s' "$p"
}

# What of $HOME Wine could write into: the folders a prefix's shell
# folders are linked to by default, the places of the menu builder, a
# default prefix; the rest of $HOME (and hidden entries) are not looked at.
home_listing() {
  local h="${HOME:?}" d
  find "$h" -mindepth 1 -maxdepth 1 ! -name '.*' -print
  [ -e "$h/.wine" ] && echo "$h/.wine"
  for d in Desktop Documents Downloads Music Pictures Videos Templates Public \
    .local/share/applications .local/share/desktop-directories .local/share/icons .local/share/mime \
    .config/menus; do
    [ -d "$h/$d" ] && find "$h/$d" -mindepth 1 -print
  done
  return 0
}

case "${1:-}" in
  --prepare)
    prepare
    # Once per test run (the run's first step): the shared prefix's own
    # desktop and documents start empty.
    for d in "$shared"/drive_c/users/*/{Desktop,Documents,Downloads,Music,Pictures,Videos}; do
      [ -d "$d" ] && [ ! -L "$d" ] && find "$d" -mindepth 1 -delete
    done
    exit 0
    ;;
  --home-snapshot)
    home_listing | LC_ALL=C sort >"${2:?usage: wine-test.sh --home-snapshot FILE}"
    exit 0
    ;;
  --home-check)
    before="${2:?usage: wine-test.sh --home-check FILE}"
    [ -f "$before" ] || { echo "no listing of \$HOME from before the tests: $before" >&2; exit 1; }
    new="$(home_listing | LC_ALL=C sort | LC_ALL=C comm -13 "$before" -)"
    if [ -n "$new" ]; then
      echo "the Windows tests left these in $HOME:" >&2
      sed 's/^/  /' <<<"$new" >&2
      exit 1
    fi
    exit 0
    ;;
esac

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
