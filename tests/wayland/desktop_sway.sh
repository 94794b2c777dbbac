#!/usr/bin/env bash
# The desktop program on a Wayland compositor (a headless sway), checked from outside:
#   tests/wayland/desktop_sway.sh KEYSMITH_BINARY [SCREENSHOT_DIR]
# `keysmith --simulate` through Qt's Wayland plugin: the window maps when the keyboard is found,
# a click on key A opens the key editor, a click on the lamp opens the lighting panel, a drag of
# the window's background moves the window (the compositor moves it: a Wayland window cannot
# place itself), Cancel closes the editor, a question box has the compositor's frame and Close
# ends the program. The pointer is sway's (swaymsg seat - cursor). With SCREENSHOT_DIR, grim
# photographs the window and the key editor there. Exits 77 (skipped) when a tool or Qt's
# Wayland plugin is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$(readlink -f "${1:?usage: desktop_sway.sh KEYSMITH_BINARY [SCREENSHOT_DIR]}")
shots=${2:-}
. "$here/swaysession.sh"
swaysession_require grim compare
fail() { echo "FAIL: $*" >&2; tail -40 "$scratch/sway.log" "$scratch/log" 2>/dev/null >&2; exit 1; }
await() { local what=$1; shift; swaysession_poll "$@" || fail "$what"; }
swaysession_start keysmith-sway 1600x1000 || fail "sway did not start"

skin=$(dirname "$bin")/Skins
# "x y width height" of a control placed by KEY in a skin file.
control() {
  awk -F= -v k="$2" '$1 == k {print $2}' "$skin/$1" | tr -d '\r' | awk -F, '{print $1, $2, $3, $4}'
}
text() { awk -F= -v k="$1" '$1 == k {print $2}' "$(dirname "$bin")/Lang0409.ini" | tr -d '\r'; }
cursor() { swaymsg seat - cursor "$@" >/dev/null; }
# Clicks the middle of control KEY of the window titled TITLE, placed by SKIN_FILE.
click_control() {  # TITLE SKIN_FILE KEY
  local id wx wy x y w h
  id=$(sway_window "$1") || fail "no window '$1' to click"
  read -r wx wy _ _ < <(sway_rect "$id")
  read -r x y w h < <(control "$2" "$3")
  # A motion first, so that the window knows the pointer is over it before the press.
  cursor set $((wx + x + w / 2 - 1)) $((wy + y + h / 2 - 1))
  cursor move 1 1
  sleep 0.2
  cursor press button1
  sleep 0.1
  cursor release button1
}
photo() {  # TITLE FILE
  local id x y w h
  [ -n "$shots" ] || return 0
  id=$(sway_window "$1")
  read -r x y w h < <(sway_rect "$id")
  sleep 1  # the last frame drawn
  "${as_user[@]}" grim -g "$x,$y ${w}x$h" "$HOME/shot.png" || fail "grim failed"
  mkdir -p "$shots" && cp "$HOME/shot.png" "$shots/$2"
}

title='NOVA ARC K7'
editor=$(text KEY_SETTING_TISHI)
"${as_user[@]}" "$bin" --simulate="$scratch/data/kb.state" >"$scratch/log" 2>&1 & app=$!; pids+=($app)
await "the window did not map when the keyboard was found" sway_window "$title"
echo "ok: window mapped on connection (Wayland)"
photo "$title" window-wayland.png

click_control "$title" Main.ini KEY_01E
await "a click on key A did not open the key editor" sway_window "$editor"
echo "ok: a click on key A opened the key editor"
photo "$editor" key-editor-wayland.png
click_control "$editor" Composite.ini CONTROL_CANCEL
editor_gone() { ! sway_window "$editor"; }
await "Cancel did not close the key editor" editor_gone

# Key capture: the key editor's key field takes the keys a keyboard types through the compositor,
# with the same codes as under X11: a letter, a key of the E0 group, a function key (by their
# Linux input codes: KEY_B 48, KEY_RIGHT 106, KEY_F5 63).
ctl=${KEYSMITHCTL_BINARY:-}
# Opens the key editor of CONTROL (key KEY), types Linux input code CODE into its key field, OK.
type_in_key_editor() {  # CONTROL KEY CODE
  click_control "$title" Main.ini "$1"
  await "a click on key $2 did not open the key editor" sway_window "$editor"
  click_control "$editor" Composite.ini FUNC_KEY_INPUT
  sleep 0.3
  sway_key "$3"
  click_control "$editor" Composite.ini CONTROL_OK
  await "OK did not close the key editor" editor_gone
}
# Waits until the keyboard has key KEY assigned to key:NAME (read back with keysmithctl).
await_assigned() {  # KEY NAME WHAT
  assigned() { "$ctl" --simulate="$scratch/data/kb.state" keys --json | grep -q "\"$1\", \"function\": \"key:$2\""; }
  await "$3 did not assign key:$2 to $1 ($("$ctl" --simulate="$scratch/data/kb.state" keys --json | tr -d '\n'))" assigned "$1" "$2"
}
if [ -n "$ctl" ]; then
  for c in "KEY_01E A 48 B" "KEY_01F S 106 RIGHT" "KEY_020 D 63 F5"; do
    read -r control key typed name <<<"$c"
    type_in_key_editor "$control" "$key" "$typed"
    click_control "$title" Main.ini CONTROL2_APPLY
    await_assigned "$key" "$name" "key code $typed typed in the key editor of $key"
    echo "ok: key code $typed typed through the compositor was captured as $name for key $key"
  done
else
  echo "SKIP: key capture (KEYSMITHCTL_BINARY is not set)"
fi

# The lamp, a picture that is clicked like a button, opens the lighting panel: its press must
# not reach the window's background, where it would start the compositor's move of the window
# and the compositor would keep the release.
panel() {  # the lighting panel's area, photographed into FILE
  local id wx wy
  id=$(sway_window "$title"); read -r wx wy _ _ < <(sway_rect "$id")
  "${as_user[@]}" grim -g "$((wx + 450)),$((wy + 540)) 700x80" "$HOME/$1"
}
panel panel-off.png
panel_differs() {
  panel panel-now.png
  [ "$(compare -metric AE "$HOME/panel-off.png" "$HOME/panel-now.png" /dev/null 2>&1)" != 0 ]
}
panel_as_before() { ! panel_differs; }
click_control "$title" Main.ini CONTROL_DengStaPic
await "a click on the lamp did not open the lighting panel" panel_differs
echo "ok: a click on the lamp opened the lighting panel"
# Off again: with the panel on, a click on a key paints it instead of opening the key editor.
click_control "$title" Main.ini CONTROL_DengStaPic
await "a second click on the lamp did not close the lighting panel" panel_as_before

# A drag on the window's background, between the version text and the profile buttons.
win=$(sway_window "$title")
read -r x0 y0 _ _ < <(sway_rect "$win")
cursor set $((x0 + 699)) $((y0 + 29))
cursor move 1 1
sleep 0.2
cursor press button1
# The window asks the compositor to move it when the press reaches it; the pointer moves after.
sleep 0.5
for _ in 1 2 3 4 5; do sway_pointer_move 30 20; sleep 0.05; done
cursor release button1
moved() { local x y; read -r x y _ _ < <(sway_rect "$win"); [ "$x" = $((x0 + 150)) ] && [ "$y" = $((y0 + 100)) ]; }
await "the drag did not move the window by (150, 100) (from $x0,$y0 to $(sway_rect "$win"))" moved
echo "ok: a drag of the background moved the window by (150, 100)"

# A question box keeps its frame: the program leaves frames to a compositor that draws them
# (sway does), so the box's frame must be sway's, not missing. Close with a key edit pending asks;
# Escape stays, and the edit is still there to apply.
type_in_key_editor KEY_01E A 49  # KEY_N
click_control "$title" Main.ini CONTROL_CLOSE
await "Close with a pending edit asked nothing" sway_window "$title" "$win"
box=$(sway_window "$title" "$win")
border=$(sway_border "$box")
[ "$border" = normal ] || fail "the question box's frame is '$border', not sway's title bar"
echo "ok: the question box has the compositor's title bar"
# The whole screen: sway's title bar lies outside the box's own rectangle.
if [ -n "$shots" ]; then
  sleep 1
  "${as_user[@]}" grim "$HOME/shot.png" && cp "$HOME/shot.png" "$shots/question-wayland.png"
fi
sway_key 1
box_gone() { ! sway_window "$title" "$win"; }
await "Escape did not close the question box" box_gone
click_control "$title" Main.ini CONTROL2_APPLY
if [ -n "$ctl" ]; then
  await_assigned A N "Apply after the question box's Cancel"
  echo "ok: the edit stayed through the question box's Cancel and Apply wrote it"
else
  sleep 0.5
fi

click_control "$title" Main.ini CONTROL_CLOSE
ended() { ! kill -0 "$app"; }
await "Close did not end the program" ended
rc=0; wait "$app" || rc=$?
[ "$rc" = 0 ] || fail "the program ended with $rc after Close"
echo "ok: Close ended the program"
echo "PASS"
