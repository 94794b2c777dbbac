#!/usr/bin/env bash
# Installs the Debian packages one use of the tree needs, only those that are missing:
#   scripts/deps.sh run       the programs (scripts/run.sh)
#   scripts/deps.sh test      and the tests and benchmarks (scripts/test.sh, scripts/bench.sh)
#   scripts/deps.sh package   the programs and the Debian package (scripts/package.sh)
#   scripts/deps.sh [all]     everything, with CI's checks (.ci/run)
set -euo pipefail
# Building and running keysmith and keysmithctl. help2man is here because a tree configured with
# its defaults makes the man pages.
# qt6-wayland lets the window run natively in a Wayland session (without it Qt falls back to X11
# through XWayland, where a focus source sees no Wayland window); libwayland-dev and
# wayland-protocols let the program ask the compositor who draws window frames before Qt starts.
PROGRAM=(cmake ninja-build g++ pkg-config qt6-base-dev libxcb1-dev libudev-dev nlohmann-json3-dev libgl-dev help2man
         qt6-wayland libwayland-dev wayland-protocols
         fonts-dejavu-core fonts-wqy-microhei)  # the update dialog's fixed texts are Chinese
# The tests and benchmarks: GoogleTest, Google Benchmark, the desktop program under X
# (tests/x11/), udevadm, which checks the udev rule's syntax, and the focus sources' tests: a
# private D-Bus with a fake screen saver (tests/dbus/), X windows made by python3-xlib, a
# headless sway with foot terminals (tests/wayland/), where the window runs through Qt's Wayland
# plugin, is photographed by grim and typed at through a keymap made by xkbcomp; the
# StatusNotifierItem tray's watcher (tests/tray/, python3-dbus with GLib's main loop).
TEST=(libgtest-dev libgmock-dev libbenchmark-dev xvfb trayer xdotool x11-utils imagemagick udev
      dbus libglib2.0-bin python3-xlib python3-dbusmock sway foot grim
      x11-xkb-utils python3-dbus python3-gi)
# Building, checking and installing the Debian package (scripts/check-install.sh).
PACKAGE=(desktop-file-utils appstream lintian dpkg-dev file gzip)
# CI's sanitizer and libFuzzer build (clang).
SANITIZE=(clang libclang-rt-14-dev)
case "${1:-all}" in
  run) PACKAGES=("${PROGRAM[@]}") ;;
  test) PACKAGES=("${PROGRAM[@]}" "${TEST[@]}") ;;
  package) PACKAGES=("${PROGRAM[@]}" "${PACKAGE[@]}") ;;
  all) PACKAGES=("${PROGRAM[@]}" "${TEST[@]}" "${PACKAGE[@]}" "${SANITIZE[@]}") ;;
  *) echo "usage: scripts/deps.sh [run|test|package|all]" >&2; exit 2 ;;
esac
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
