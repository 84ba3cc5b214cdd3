#!/usr/bin/env bash
# Installs the desktop program from a build folder under a prefix and registers
# its desktop entry as the handler of gemvane:// and sylbrin:// links for the
# current user (the XDG variables choose where; the tests point them at a
# temporary home).
#   tools/app_install.sh BUILD_DIR PREFIX
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR PREFIX" >&2
  exit 2
fi
build=$1
prefix=$2
cmake --install "$build" --component app --prefix "$prefix" >/dev/null
apps="$prefix/share/applications"
entry="$apps/gemvane.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$apps"
fi
if command -v xdg-mime >/dev/null; then
  xdg-mime default gemvane.desktop x-scheme-handler/gemvane x-scheme-handler/sylbrin
fi
echo "installed $prefix/bin/gemvane_app and $entry"
