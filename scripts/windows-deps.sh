#!/usr/bin/env bash
# Builds the libraries the Windows build needs that Debian does not ship for
# mingw-w64 (libzip, pugixml) from Debian's own source packages: the
# upstream tarball of each, its SHA-256 checked against the package's .dsc,
# built with cmake/mingw-w64.cmake into PREFIX (the first argument).
# zlib is Debian's libz-mingw-w64-dev.  Nothing is downloaded from anywhere
# but the machine's own Debian archive, through apt with a private state
# folder (the machine's apt configuration is left as it is).  A prefix that
# already holds a build of the same tarballs is kept.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(realpath -m "${1:?usage: windows-deps.sh PREFIX}")"
work="$prefix.work"
packages=(libzip pugixml)

mkdir -p "$prefix" "$work"

# ---- the sources: apt with the machine's archive, source indexes only.
apt_dir="$work/apt"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
# The same archives and suites as the machine's binary sources, as source
# stanzas: deb822 files and one-line lists alike.
: >"$apt_dir/sources.list.d/src.sources"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed -e 's/^Types:.*\bdeb\b.*/Types: deb-src/' "$f" >>"$apt_dir/sources.list.d/src.sources"
  echo >>"$apt_dir/sources.list.d/src.sources"
done
: >"$apt_dir/src.list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/src.list"
done
apt_src() {
  apt-get -o Dir::Etc::SourceList="$apt_dir/src.list" -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o Debug::NoLocking=1 \
    -o APT::Sandbox::User=root "$@"
}

# The .dsc names the upstream tarball and its SHA-256.
tarball_of() { sed -n '/^Checksums-Sha256:/,/^[A-Z]/p' "$1" | awk '$3 ~ /\.orig\.tar\./ {print $3; exit}'; }
sha_of() { sed -n '/^Checksums-Sha256:/,/^[A-Z]/p' "$1" | awk -v f="$2" '$3 == f {print $1; exit}'; }

dl="$work/sources"
mkdir -p "$dl"
have_all=1
for p in "${packages[@]}"; do
  compgen -G "$dl/${p}_*.dsc" >/dev/null || have_all=0
done
if [ "$have_all" = 0 ]; then
  echo "下载源码包：${packages[*]}"
  apt_src update -qq
  (cd "$dl" && apt_src source --download-only -qq "${packages[@]}")
fi

stamp=""
declare -A source_of
for p in "${packages[@]}"; do
  dsc="$(ls "$dl/${p}"_*.dsc | sort -V | tail -n 1)"
  tarball="$(tarball_of "$dsc")"
  want="$(sha_of "$dsc" "$tarball")"
  [ -n "$tarball" ] && [ -n "$want" ] || { echo "$dsc names no upstream tarball" >&2; exit 1; }
  got="$(sha256sum "$dl/$tarball" | cut -d' ' -f1)"
  if [ "$got" != "$want" ]; then
    echo "$tarball: SHA-256 $got, the .dsc says $want" >&2
    exit 1
  fi
  echo "$tarball: SHA-256 as in $(basename "$dsc")"
  source_of[$p]="$dl/$tarball"
  stamp+="$tarball $got"$'\n'
done
stamp+="$(sha256sum "$here/cmake/mingw-w64.cmake" "$0" | cut -d' ' -f1)"

if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$stamp" ]; then
  exit 0
fi

# ---- the builds: static libraries, nothing but what the engine uses.
rm -rf "$prefix" && mkdir -p "$prefix"
jobs="$(nproc)"
build() {
  local name="$1"
  shift
  local src="$work/src/$name"
  rm -rf "$src" "$work/build/$name" && mkdir -p "$src"
  tar -xf "${source_of[$name]}" -C "$src" --strip-components=1
  cmake -S "$src" -B "$work/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; exit 1; }
  { cmake --build "$work/build/$name" -j "$jobs" && cmake --install "$work/build/$name"; } >>"$work/$name.log" 2>&1 ||
    { tail -n 40 "$work/$name.log" >&2; exit 1; }
}
build libzip -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
build pugixml -DPUGIXML_BUILD_TESTS=OFF
rm -rf "$work/src" "$work/build"
echo "$stamp" >"$prefix/.built"
