#!/usr/bin/env bash
# Checks that Keysmith installs and runs like a packaged program: scripts/check-install.sh [BUILD_DIR]
#  1. `cmake --install` of BUILD_DIR (default: build) into a scratch DESTDIR: every data file of
#     the build tree is installed, the installed keysmithctl runs there with no build tree around
#     it (status, texts from the installed language files, colour files seeded from the installed
#     template), its man page names every command and option of its help, the bash completion
#     completes, the desktop files and the AppStream metainfo validate.
#  2. The Debian package (scripts/package.sh, lintian-clean): `dpkg -i` installs it, keysmithctl
#     runs from /usr/bin, `dpkg -r` removes every file but the conffiles and `dpkg -P` those.
#     Needs root (or sudo); SKIP_DEB=1 leaves this part out.
# Everything it makes is removed again, also when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d)
deb_installed=0
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

cleanup() {
  if ((deb_installed)); then $SUDO dpkg -P keysmith >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

echo "== install into a scratch DESTDIR"
root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
data=$root/usr/share/keysmith
# Every file the build tree runs with (Skins, language files, Help) must be installed too.
(cd "$build" && find Skins Help -type f; ls Lang*.ini) | while read -r f; do
  [ -f "$data/$f" ] || fail "$f is in the build tree but not installed"
done

echo "== the installed keysmithctl, away from the build tree"
# A clean environment: no build tree in the path or the working folder, a fresh home.
run() {
  (cd "$scratch" && env -i HOME="$scratch/home" PATH=/usr/bin:/bin KEYSMITH_NO_HIDRAW=1 "$@")
}
ctl=$root/usr/bin/keysmithctl
[ "$(run "$ctl" --version)" = "keysmithctl $(run "$build/keysmithctl" --version | cut -d' ' -f2)" ] ||
  fail "installed --version differs from the build's"
status=$(run "$ctl" --simulate status) || fail "keysmithctl --simulate status failed"
grep -q '^Keyboard: .*NOVA ARC K7' <<<"$status" || fail "unexpected status output: $status"
lighting=$(run "$ctl" --simulate lighting) || fail "keysmithctl --simulate lighting failed"
grep -q '#Error' <<<"$lighting" && fail "language texts not found: $lighting"
grep -Eq 'effect 1 \([A-Za-z]' <<<"$lighting" || fail "no effect name in: $lighting"
cmp -s "$data/Skins/UserDengColor_3.userd" "$scratch/home/.local/share/NOVA ARC K7/UserDengColor_0.userd" ||
  fail "the colour files were not seeded from the installed template"

echo "== man pages and completion"
page=$(zcat "$root/usr/share/man/man1/keysmithctl.1.gz" | sed 's/\\-/-/g')
commands=$(run "$ctl" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[ -n "$commands" ] || fail "no commands in keysmithctl --help"
for c in $commands; do
  grep -q "^\.SS \"$c[ \"]" <<<"$page" || fail "man page has no section for '$c'"
  for o in $(run "$ctl" "$c" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
    grep -q -- "$o" <<<"$page" || fail "man page lacks option $o of '$c'"
  done
done
for o in $(run "$ctl" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
  grep -q -- "$o" <<<"$page" || fail "man page lacks global option $o"
done
completed=$(PATH="$root/usr/bin:$PATH" bash -c '
  source "$1"
  COMP_WORDS=(keysmithctl ma); COMP_CWORD=1; _keysmithctl; echo "${COMPREPLY[*]}"
  COMP_WORDS=(keysmithctl lighting --bri); COMP_CWORD=2; _keysmithctl; echo "${COMPREPLY[*]}"' \
  _ "$root/usr/share/bash-completion/completions/keysmithctl")
[ "$completed" = $'macro\n--brightness' ] || fail "bash completion gave: $completed"

echo "== desktop files and AppStream metainfo"
desktop=$(find "$root/usr/share/applications" "$root/etc/xdg/autostart" -name '*.desktop' 2>/dev/null || true)
metainfo=$(find "$root/usr/share/metainfo" -name '*.xml' 2>/dev/null || true)
if [ -x "$root/usr/bin/keysmith" ]; then
  [ -n "$desktop" ] && [ -n "$metainfo" ] || fail "keysmith installed without its desktop files"
  [ -f "$root/usr/share/man/man1/keysmith.1.gz" ] || fail "keysmith installed without its man page"
  ls "$root"/usr/share/icons/hicolor/scalable/apps/*.svg >/dev/null || fail "no icon installed"
  grep -q '^Exec=keysmith --start$' "$root"/etc/xdg/autostart/*.desktop || fail "autostart entry"
else
  # Without the desktop program they are not installed; the build tree has them all the same.
  echo "(keysmith not built: checking the build tree's copies)"
  desktop=$(find "$build/packaging" -name '*.desktop')
  metainfo=$(find "$build/packaging" -name '*.metainfo.xml')
fi
# shellcheck disable=SC2086
desktop-file-validate $desktop
# shellcheck disable=SC2086
appstreamcli validate --no-net $metainfo
rm -rf "$root"

if [ "${SKIP_DEB:-0}" = 1 ]; then
  echo "== Debian package: skipped (SKIP_DEB=1)"
  exit 0
fi
echo "== Debian package"
if dpkg-query -W -f='${Status}' keysmith 2>/dev/null | grep -q 'installed'; then
  fail "a keysmith package is installed already; remove it first (dpkg -P keysmith)"
fi
# The package build tree stays, like the other build trees, so ccache serves the next run.
deb=$(scripts/package.sh build-deb | tail -n 1)
deb_installed=1
$SUDO dpkg -i "$deb" >/dev/null
files=$(dpkg -L keysmith)
conffiles=$(dpkg-query -W -f='${Conffiles}\n' keysmith | awk 'NF {print $1}')
[ "$(command -v keysmithctl)" = /usr/bin/keysmithctl ] || fail "keysmithctl is not /usr/bin/keysmithctl"
(cd "$scratch" && env -i HOME="$scratch/deb-home" PATH=/usr/bin:/bin KEYSMITH_NO_HIDRAW=1 \
  keysmithctl --simulate lighting) | grep -Eq 'effect 1 \([A-Za-z]' || fail "installed keysmithctl"
grep -qx /usr/lib/udev/rules.d/70-keysmith.rules <<<"$files" || fail "udev rule not in the package"
$SUDO dpkg -r keysmith >/dev/null
while read -r f; do
  [ -n "$f" ] && [ ! -d "$f" ] && [ -e "$f" ] && ! grep -qxF "$f" <<<"$conffiles" &&
    fail "$f is left after dpkg -r"
done <<<"$files"
[ ! -e /usr/share/keysmith ] || fail "/usr/share/keysmith is left after dpkg -r"
# What is left are the conffiles (the autostart entry), which only a purge removes.
if dpkg-query -W -f='${Status}' keysmith 2>/dev/null | grep -q config-files; then
  $SUDO dpkg -P keysmith >/dev/null
fi
deb_installed=0
while read -r f; do
  [ -n "$f" ] && [ -e "$f" ] && [ ! -d "$f" ] && fail "$f is left after dpkg -P"
done <<<"$files"
echo "installed, ran and removed $(basename "$deb") ($(grep -c . <<<"$files") paths)"
