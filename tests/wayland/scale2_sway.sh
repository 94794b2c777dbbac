#!/usr/bin/env bash
# The window at scale 2 on a 2560x1440 screen (a headless sway whose output has scale 2):
#   tests/wayland/scale2_sway.sh KEYSMITH_BINARY [SCREENSHOT_DIR]
# The window maps on connection and lies wholly on the screen (1280x720 in the compositor's
# logical pixels). With SCREENSHOT_DIR, grim photographs it there at the screen's pixels. Exits 77
# (skipped) when a tool or Qt's Wayland plugin is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(readlink -f "${1:?usage: scale2_sway.sh KEYSMITH_BINARY [SCREENSHOT_DIR]}")
shots=${2:-}
. "$here/swaysession.sh"
swaysession_require grim
fail() { echo "FAIL: $*" >&2; tail -5 "$scratch/sway.log" "$scratch/log" 2>/dev/null >&2; exit 1; }
swaysession_start keysmith-scale2 2560x1440 2 || fail "sway did not start"
"${as_user[@]}" "$bin" --simulate >"$scratch/log" 2>&1 & app=$!; pids+=($app)
swaysession_poll sway_window 'NOVA ARC K7' || fail "the window did not map at scale 2"
read -r x y w h < <(sway_rect "$(sway_window 'NOVA ARC K7')")
read -r sw sh < <(swaymsg -t get_outputs | /usr/bin/python3 -c '
import json, sys
o = json.load(sys.stdin)[0]; print(o["rect"]["width"], o["rect"]["height"])')
[ "$sw" = 1280 ] && [ "$sh" = 720 ] || fail "the output is ${sw}x$sh logical pixels, not 1280x720"
((x >= 0 && y >= 0 && x + w <= sw && y + h <= sh)) ||
  fail "the window ($x,$y ${w}x$h) does not fit the ${sw}x$sh screen"
echo "ok: at scale 2 the window (${w}x$h at $x,$y) fits the 2560x1440 screen"
if [ -n "$shots" ]; then
  sleep 1
  "${as_user[@]}" grim -g "$x,$y ${w}x$h" "$HOME/shot.png" || fail "grim failed"
  mkdir -p "$shots" && cp "$HOME/shot.png" "$shots/window-scale2.png"
fi
"${as_user[@]}" "$bin" --kill
echo "PASS"
