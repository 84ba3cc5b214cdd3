#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Idempotent and non-interactive; run as root (or through sudo).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# openbox is the window manager the mixer's window checks also run under.
# ardour and muse are the VST 2.x hosts the plug-in is checked in
# (tests/plugin/hosts: Ardour's scanner and headless Lua session, MusE's scanner).
# nginx is the peer the sharing benchmark (bench/share_server) runs beside the
# server, from a configuration of its own in a temporary folder.
# chromium is the browser the sharing check downloads a name that is not UTF-8 with.
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  juce-modules-source
  libtinyxml2-dev liblua5.1-0-dev libminizip-dev zlib1g-dev
  libasound2-dev libdlib-dev libavahi-client-dev wrk curl nginx libvorbisidec-dev libogg-dev libflac-dev libvorbis-dev
  libjpeg-dev libpng-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  xvfb xauth xdg-utils zip unzip xdotool x11-utils x11-apps xclip desktop-file-utils openbox
  timgm6mb-soundfont fluidsynth python3 python3-mido sox locales
  gigtools libgig-dev fonts-dejavu-core vorbis-tools
  ardour muse chromium
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests that show number text ignores a decimal-comma locale find this one
# installed rather than compiling it again in every test process.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
fi
