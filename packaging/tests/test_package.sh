#!/usr/bin/env bash
# Builds the Debian package from a configured and built build folder, checks
# it (lintian, desktop-file-validate, appstreamcli), installs it with apt,
# checks the installed programs' run paths and hardening, starts each one
# under a private Xvfb + openbox, and purges it again, leaving no file of
# ours behind.
#   packaging/tests/test_package.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:?build folder}" && pwd)"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 "$@"; }

# The package is installed system-wide: one run at a time on this machine.
exec 9>/run/lock/chalkwise-package-test.lock
flock -w 900 9 || { echo "another package test holds the lock" >&2; exit 1; }

# The package installs under /usr; a build folder configured before that
# was the default may still name /usr/local.
if ! grep -qx 'CMAKE_INSTALL_PREFIX:PATH=/usr' "$build/CMakeCache.txt"; then
  cmake -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi

out="$build/package"
rm -rf "$out"
mkdir -p "$out"

echo "-- a package build configures without the test framework"
notest="$out/configure-without-tests"
cmake -S "$here" -B "$notest" -G Ninja -DBUILD_TESTING=OFF >"$out/configure-without-tests.log" 2>&1 ||
  { cat "$out/configure-without-tests.log"; exit 1; }
if grep -qi 'gtest\|gmock' "$notest/build.ninja"; then
  echo "FAIL a build configured with -DBUILD_TESTING=OFF still builds with GoogleTest" >&2
  exit 1
fi
rm -rf "$notest"
echo "-- cpack"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/chalkwise_*.deb)"

echo "-- lintian"
# Errors and warnings fail; what is left (information and pedantic tags) is
# explained in the package notes.
lintian --fail-on error,warning --suppress-tags-from-file /dev/null "$deb"

echo "-- desktop entries and AppStream data"
tree="$out/tree"
dpkg-deb -x "$deb" "$tree"
for f in "$tree"/usr/share/applications/*.desktop; do desktop-file-validate "$f"; done
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.xml
# One component per program, so that software centres list each.
for f in "$tree"/usr/share/applications/*.desktop; do
  id="$(basename "$f" .desktop)"
  if ! grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$tree/usr/share/metainfo/$id.metainfo.xml" 2>/dev/null; then
    echo "FAIL no AppStream component of its own for $id" >&2
    exit 1
  fi
done

echo "-- the programs and nothing built for tests"
programs="$(find "$tree/usr/lib/chalkwise" -maxdepth 1 -type f -perm -u+x -printf '%f\n' | LC_ALL=C sort | tr '\n' ' ')"
if [ "$programs" != "Lumenpane Pagewell Tutorbar rostertool " ]; then
  echo "FAIL executables in the program folder: $programs" >&2
  exit 1
fi

echo "-- install"
apt_get install -y -qq --no-install-recommends "$deb" >"$out/install.log" 2>&1 || { cat "$out/install.log"; exit 1; }
mapfile -t ours < <(dpkg-query -L chalkwise)
rc=0
# The office engines' module the programs load on first use: every library
# and symbol it needs is found from where it is installed.
module=/usr/lib/chalkwise/engines/libchalkwise_office.so
if [ -f "$module" ]; then
  resolved="$(ldd -r "$module" 2>&1)"
  if grep -Eq 'not found|undefined symbol' <<<"$resolved"; then
    echo "FAIL the engines' module does not resolve:" >&2
    grep -E 'not found|undefined symbol' <<<"$resolved" >&2
    rc=1
  else
    echo "ok   the engines' module resolves every library and symbol it needs"
  fi
else
  echo "FAIL no engines' module in the program folder's engines/" >&2
  rc=1
fi
# Run paths (none that means the current folder) and the distribution's
# hardening, on the files as installed.
/usr/bin/python3 "$here/packaging/tests/check_elf.py" /usr/lib/chalkwise /usr/lib/chalkwise/engines || rc=1
"$here/scripts/with-display.sh" /usr/bin/python3 "$here/packaging/tests/installed_programs.py" || rc=$?

echo "-- purge"
apt_get purge -y -qq chalkwise >"$out/purge.log" 2>&1 || { cat "$out/purge.log"; exit 1; }
left=()
for f in "${ours[@]}"; do
  # Shared folders (/usr/bin, /usr/share/applications, ...) stay; our own go.
  if [ -e "$f" ] || [ -L "$f" ]; then
    if [ ! -d "$f" ] || [[ "$f" == */chalkwise ]]; then left+=("$f"); fi
  fi
done
for d in /usr/lib/chalkwise /etc/xdg/chalkwise /usr/share/doc/chalkwise; do
  [ -e "$d" ] && left+=("$d")
done
if [ ${#left[@]} -ne 0 ]; then
  echo "FAIL purge left: ${left[*]}" >&2
  rc=1
else
  echo "ok   purge left no file of ours"
fi
exit $rc
