#!/usr/bin/env bash
# Installs what is missing, builds, and starts the toolbar on this display.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
if [ -z "${DISPLAY:-}" ]; then
  echo "没有找到图形显示（DISPLAY 未设置）：请在桌面会话的终端里运行本命令。" >&2
  exit 1
fi
export FONTCONFIG_FILE="$here/build/bin/fonts.conf"
exec "$here/build/bin/Tutorbar"
