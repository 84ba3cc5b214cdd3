#!/usr/bin/env bash
# Builds the desktop program, installs it for the current user (under
# ~/.local, or GEMVANE_PREFIX) with its desktop entry registered for
# gemvane:// and sylbrin:// links, and starts it, with DOCUMENT when given.
#   tools/app.sh [DOCUMENT]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
doc=()
if [ $# -gt 0 ]; then doc=("$(realpath -- "$1")"); fi
cd "$top"
bash tools/install-deps.sh
prefix=${GEMVANE_PREFIX:-$HOME/.local}
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target gemvane_app -j "${GEMVANE_JOBS:-$(nproc)}"
bash tools/app_install.sh build "$prefix"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "note: $prefix/bin is not on PATH; links open the program once it is" ;;
esac
exec "$prefix/bin/gemvane_app" "${doc[@]}"
