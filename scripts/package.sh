#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD_DIR]   (default: build-deb)
# A build with Debian's compiler and linker flags (hardening), installed into /usr by CPack's DEB
# generator with its dependencies from dpkg-shlibdeps, then checked with lintian; the exceptions
# lintian is told to accept are listed, with their reasons, in packaging/debian/lintian-exceptions.
# Prints the path of the .deb as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-deb}
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
# Warnings stay warnings here: a package build must not fail on a new compiler's opinion.
BUILD_TYPE=None scripts/build.sh "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DKEYSMITH_DEBIAN_DOCS=ON \
  -DKEYSMITH_TESTS=OFF -DKEYSMITH_BENCH=OFF -DKEYSMITH_WERROR=OFF >&2
rm -f "$dir"/keysmith_*.deb
(cd "$dir" && cpack -G DEB >&2)
deb=$(ls "$dir"/keysmith_*.deb)
if command -v lintian >/dev/null; then
  tags=$(awk '!/^#/ && NF {print $1}' packaging/debian/lintian-exceptions | paste -sd, -)
  lintian --fail-on error,warning --display-info ${tags:+--suppress-tags "$tags"} "$deb" >&2
else
  echo "lintian not installed: package not checked" >&2
fi
echo "$deb"
