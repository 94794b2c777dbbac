#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          pkg-config qt6-base-dev libxcb1-dev nlohmann-json3-dev libgl-dev fonts-dejavu-core
          help2man desktop-file-utils appstream lintian dpkg-dev file gzip
          xvfb trayer xdotool x11-utils imagemagick dbus libglib2.0-bin python3-xlib python3-dbusmock sway foot
          fonts-wqy-microhei)  # the update dialog's fixed texts are Chinese
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
