#!/usr/bin/env bash
# Installs every Debian package the suite needs to build, run and test.
# The lists live in ci/packages/*.txt, one package a line ('#' comments);
# with arguments, only the lists named (e.g. "base windows").
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
lists=("$here"/ci/packages/*.txt)
if [ $# -gt 0 ]; then
  lists=()
  for name in "$@"; do lists+=("$here/ci/packages/$name.txt"); done
fi
mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "安装缺少的软件包：${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Several people may install on this machine at once: wait for the package
# manager's lock instead of failing on it.
apt_get() { $SUDO apt-get -o DPkg::Lock::Timeout=300 "$@"; }
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
