#!/usr/bin/env bash
# A new user's roads through the desktop program, driven from outside under a real X server:
#   tests/x11/road_x11.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY [ROAD...]
# Xvfb and trayer (an XEmbed notification area); `keysmith --simulate` on an emulated keyboard
# whose state file is in the scratch folder, with private XDG folders. xdotool clicks the
# controls where the skin's layout files (Skins/*.ini) place them and types keys, as a user
# would: edit keys in the key editor, record a macro in it, switch profiles in the profile
# manager, answer the questions, end the program in the ways a user does, start it again. What
# the keyboard holds at the end is read back with `keysmithctl keys --profile N` for every
# profile and `keysmithctl macro list`, and must be exactly what the user set, beside what the
# keyboard held before. Each road is one function; without ROAD arguments every road runs.
# Exits 77 (skipped) when a tool is missing. Stops everything it started. With ROAD_SHOTS naming
# a folder, a failure leaves a screenshot there.
set -euo pipefail
bin=$(readlink -f "${1:?usage: road_x11.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY [ROAD...]}")
ctl=$(readlink -f "${2:?usage: road_x11.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY [ROAD...]}")
shift 2
for tool in Xvfb trayer xdotool xwininfo xprop /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

. "$(dirname "$0")/xsession.sh"
skins=$(dirname "$bin")/Skins

road=
fail() {
  echo "FAIL: ${road:+$road: }$*" >&2
  [ -f "$scratch/app.log" ] && tail -20 "$scratch/app.log" >&2
  # With ROAD_SHOTS set, the screen as the failure left it, for whoever looks into it.
  [ -z "${ROAD_SHOTS:-}" ] || import -window root "$ROAD_SHOTS/failed-$road.png" || true
  exit 1
}
await() {
  local what=$1; shift
  xsession_poll "$@" || fail "$what"
}

xsession_start 170 keysmith-road || fail "Xvfb did not start"
xsession_start_trayer || fail "trayer did not map its panel"

# ---- finding windows and controls ----
# The tray icon: a keysmith window inside trayer's panel.
tray_icon() { xwininfo -tree -id "$panel" | awk '/"keysmith"/ {print $1; exit}' | grep .; }
# The main window: the window of that title that no other window carries (a message box has its
# title too).
main_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '^NOVA ARC K7$'); do
    if ! xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep 'window id' >/dev/null; then echo "$w"; fi
  done | head -1 | grep .
}
no_main_window() { ! main_window; }
key_editor() { xdotool search --onlyvisible --name '^Key settings$' | head -1 | grep .; }
no_key_editor() { ! key_editor; }
# The mapped window (a dialog, a message box) that window PARENT carries, hidden or not. (The
# greps here read to the end: under pipefail, a grep -q that stops early fails the pipe when the
# writer gets SIGPIPE.)
transient_of() {
  local parent w
  parent=$(printf '0x%x' "$1")
  for w in $(xdotool search --onlyvisible --class '^keysmith$'); do
    if xprop -id "$w" WM_TRANSIENT_FOR 2>/dev/null | grep "# $parent\$" >/dev/null; then echo "$w"; fi
  done | head -1 | grep .
}
none_of() { ! transient_of "$1"; }
# The main window, once mapped, as $win (its questions stay its own while it is hidden).
win=
window_up() {
  await "${1:-the window did not map}" main_window
  win=$(main_window)
}

# Where a key of a skin layout file places a control: x y w h.
placed() {
  local value
  value=$(awk -F= -v k="$2" '$1 == k {print $2}' "$skins/$1" | tr -d '\r')
  [ -n "$value" ] || fail "$1 places no $2"
  IFS=, read -r px py pw ph _ <<<"$value"
}
# Clicks the centre of control KEY of LAYOUT in WINDOW.
click() {  # window layout key
  placed "$2" "$3"
  xdotool mousemove --window "$1" $((px + pw / 2)) $((py + ph / 2)) click 1
}
click_main() {
  win=$(main_window) || fail "the window is not on screen for a click on $1"
  click "$win" Main.ini "$1"
}
click_editor() { click "$(key_editor)" Composite.ini "$1"; }

# ---- the program ----
app=
start_program() {  # [--start]
  "$bin" --simulate="$state" "$@" >>"$scratch/app.log" 2>&1 & app=$!; pids+=($app)
  await "the tray icon did not dock" tray_icon
}
program_ended() { ! kill -0 "$app" 2>/dev/null; }
await_end() {
  await "$1 did not end the program" program_ended
  local rc=0; wait "$app" || rc=$?
  [ "$rc" = 0 ] || fail "the program ended with $rc after $1"
}
open_by_tray() {
  xdotool mousemove --window "$(tray_icon)" 4 4 click --repeat 2 --delay 80 1
  window_up "a double click on the tray icon did not open the window"
}
open_by_second_start() {
  "$bin" || fail "the second start did not end with 0"
  window_up "a second start did not open the window"
}
# The tray's menu: beside the tray icon, the program's one window that the window manager is
# told to leave alone.
tray_menu() {
  local icon w
  icon=$(tray_icon) || return 1
  for w in $(xdotool search --onlyvisible --class '^keysmith$'); do
    [ "$w" != "$((icon))" ] || continue
    if xwininfo -id "$w" | grep 'Override Redirect State: yes' >/dev/null; then echo "$w"; fi
  done | head -1 | grep .
}
# Chooses item n (1-3) of the tray menu with the keyboard.
tray_menu_item() {
  xdotool mousemove --window "$(tray_icon)" 4 4 click 3
  await "the tray menu did not open" tray_menu
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}

# ---- what the keyboard holds, read by keysmithctl ----
# KEY=FUNCTION of every key of profile P that does something else, sorted, one line.
keys_of() {
  "$ctl" --simulate="$state" --json keys --profile "$1" | /usr/bin/python3 -c '
import json, sys
print(" ".join(sorted("%s=%s" % (k["key"], k["function"]) for k in json.load(sys.stdin)["keys"])))'
}
# ID:NAME:ACTIONS of every macro, one line.
macros_on_keyboard() {
  "$ctl" --simulate="$state" --json macro list | /usr/bin/python3 -c '
import json, sys
print(" ".join("%d:%s:%d" % (m["id"], m["name"], m["actions"]) for m in json.load(sys.stdin)))'
}
# The key names and directions of macro ID, one line: C-down C-up ...
macro_actions() {
  "$ctl" --simulate="$state" --json macro show "$1" | /usr/bin/python3 -c '
import json, sys
print(" ".join("%s-%s" % (a["key"], a["direction"]) for a in json.load(sys.stdin)["actions"]))'
}
active_profile_is() { [ "$("$ctl" --simulate="$state" profile)" = "active profile: $1" ]; }
keys_are() { [ "$(keys_of "$1")" = "$2" ]; }
expect_keys() {  # profile "KEY=FUNCTION ..."
  local got; got=$(keys_of "$1")
  [ "$got" = "$2" ] || fail "profile $1 holds '$got', expected '$2'"
}
expect_macros() {
  local got; got=$(macros_on_keyboard)
  [ "$got" = "$1" ] || fail "the macros are '$got', expected '$1'"
}

# ---- what a user does ----
# Opens the key editor of control KEY of the main window. The window takes no clicks while it reads the keyboard (after it is found, after a profile
# switch): a click that opened nothing within a few seconds is made again.
open_key_editor() {
  local _ t
  for _ in $(seq 10); do
    click_main "$1" || true  # a window that went meanwhile is looked for again
    for t in $(seq 60); do key_editor >/dev/null && return 0; sleep 0.05; done
  done
  fail "a click on $1 did not open the key editor"
}
# Ends the key editor with CONTROL_OK or CONTROL_CANCEL.
end_key_editor() {
  click_editor "$1"
  await "$1 did not close the key editor" no_key_editor
}
# Makes key KEY (a control of Main.ini) send NAME (typed with xdotool); OK or CANCEL ends.
edit_key() {  # control xdotool-key OK|CANCEL
  open_key_editor "$1"
  click_editor FUNC_KEY_INPUT  # arms the capture of one key
  xdotool key "$2"
  end_key_editor "CONTROL_$3"
}
# A new macro on G key control GKEY, recorded from the letters typed, assigned by OK.
record_macro() {  # g-control letters
  open_key_editor "$1"
  click_editor CONTROL_MACRO
  click_editor FUNC_MACRO_ADD
  click_editor FUNC_MACRO_RECORD
  xdotool type --delay 60 "$2"
  click_editor FUNC_MACRO_RECORD
  end_key_editor CONTROL_OK
}
# Deletes the macro the key editor of G key control GKEY shows; OK ends.
delete_macro() {  # g-control
  open_key_editor "$1"
  click_editor CONTROL_MACRO
  click_editor FUNC_MACRO_DELETE
  answer "$(key_editor)" yes  # the key that plays it is freed
  end_key_editor CONTROL_OK
}
# Answers the question window PARENT asks: Yes (apply), No (discard) or Cancel (stay).
answer() {  # parent apply|yes|discard|no|stay|cancel
  await "no question was asked" transient_of "$1"
  local box keys; box=$(transient_of "$1")
  case $2 in
    apply | yes) keys=alt+y;;
    discard | no) keys=alt+n;;
    stay | cancel) keys=Escape;;
  esac
  # Typed through the server into the focused box, not sent to it: a box that is gone before
  # the release (sent to a window that no longer exists) would leave the key held down, and its
  # auto-repeat would go on into the next windows.
  xdotool windowfocus "$box" key "$keys"
  await "the question stayed after '$2'" none_of "$1"
}
# Ticks on-board profile ROW (0-2) in the profile manager and answers OK (and the question
# about pending key edits with ANSWER, when given).
switch_in_profile_manager() {  # row [answer]
  click_main FUNC_PROFILES
  await "the profile manager did not open" transient_of "$win"
  local pm; pm=$(transient_of "$win")
  # The list's empty part takes the focus; the keyboard then ticks the row, whatever the rows'
  # height in the style at hand.
  placed Profile.ini PROGRAM_LIST
  xdotool mousemove --window "$pm" $((px + pw / 2)) $((py + ph - 6)) click 1
  xdotool key Home
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key space
  click "$pm" Profile.ini CONTROL_OK
  [ -z "${2:-}" ] || answer "$pm" "$2"
  await "the profile manager did not close" none_of "$win"
  await "the keyboard's active profile did not become $1" active_profile_is "$1"
}
close_window() {  # [answer]
  click_main CONTROL_CLOSE
  [ -z "${1:-}" ] || answer "$win" "$1"
}
exit_by_tray() {  # [answer]
  tray_menu_item 3
  [ -z "${1:-}" ] || answer "$win" "$1"
}
# Starts the program again (tray only), opens its window with a second start and ends it with
# --kill.
restart_and_end() {
  start_program --start
  open_by_second_start
  "$bin" --kill || fail "keysmith --kill failed"
  await_end "--kill"
}

# ---- the roads ----
# Every road starts from the same keyboard: profile 2 has F1 as Esc, nothing else is set.
fresh_keyboard() {
  rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$scratch/app.log"
  state=$scratch/$road.state
  "$ctl" --simulate="$state" assign --profile 2 F1 key:ESC >/dev/null ||
    fail "keysmithctl could not prepare the keyboard"
}
seed_macro() {  # a macro "Old" on G3 of profile 0
  "$ctl" --simulate="$state" macro add Old X-down 10 X-up 10 >/dev/null &&
    "$ctl" --simulate="$state" assign --profile 0 G3 macro:1 >/dev/null ||
    fail "keysmithctl could not prepare the macro"
}

# Edit a key, record a macro, switch profile in the profile manager (applying the edits),
# edit a key there, Close answering Apply, start again.
road_first_day() {
  start_program --start
  open_by_tray
  edit_key KEY_01E b OK                  # A sends B
  record_macro FUNC_G2 cab               # G2 plays "cab"
  switch_in_profile_manager 1 apply
  edit_key KEY_01F d OK                  # S sends D in profile 1
  close_window apply
  await_end "Close (Apply)"
  restart_and_end
  expect_keys 0 "A=key:B G2=macro:1"
  expect_keys 1 "S=key:D"
  expect_keys 2 "F1=key:ESC"
  expect_macros "1:Macro 1:6"
  local got; got=$(macro_actions 1)
  [ "$got" = "C-down C-up A-down A-up B-down B-up" ] || fail "the macro plays '$got'"
}

# Cancel in the key editor keeps the key as it was; the edit after it is kept.
road_cancel_in_key_editor() {
  start_program
  window_up "the window did not map when the keyboard was found"
  edit_key KEY_01E b CANCEL
  edit_key KEY_01F d OK
  close_window apply
  await_end "Close (Apply)"
  restart_and_end
  expect_keys 0 "S=key:D"
  expect_keys 1 ""
  expect_keys 2 "F1=key:ESC"
  expect_macros ""
}

# Deleting a macro in the key editor deletes it on the keyboard and frees the key that played it.
road_delete_macro() {
  seed_macro
  start_program
  window_up "the window did not map when the keyboard was found"
  delete_macro FUNC_G3
  close_window apply
  await_end "Close (Apply)"
  restart_and_end
  expect_keys 0 ""
  expect_keys 2 "F1=key:ESC"
  expect_macros ""
}

# Discarding at Close leaves the keyboard as it was, also after the next start.
road_close_discard() {
  start_program
  window_up "the window did not map when the keyboard was found"
  edit_key KEY_01E b OK
  close_window discard
  await_end "Close (Discard)"
  restart_and_end
  expect_keys 0 ""
  expect_keys 2 "F1=key:ESC"
}

# Staying at Close keeps the program and the edit; Apply writes it, and Close then asks nothing.
road_close_stay() {
  start_program
  window_up "the window did not map when the keyboard was found"
  edit_key KEY_01E b OK
  close_window stay
  [ "$(main_window)" = "$win" ] || fail "Stay did not keep the window"
  program_ended && fail "Stay ended the program"
  click_main CONTROL2_APPLY
  await "Apply in the window did not write the edit" keys_are 0 "A=key:B"
  close_window
  await_end "Close with nothing pending"
  expect_keys 0 "A=key:B"
  expect_keys 2 "F1=key:ESC"
}

# The tray's Exit with a pending edit asks too; Apply writes it before the end.
road_tray_exit_apply() {
  start_program
  window_up "the window did not map when the keyboard was found"
  edit_key KEY_01E b OK
  exit_by_tray apply
  await_end "the tray's Exit (Apply)"
  restart_and_end
  expect_keys 0 "A=key:B"
  expect_keys 2 "F1=key:ESC"
}

# The tray's Exit answering Discard, with the window hidden: nothing is written.
road_tray_exit_discard() {
  start_program
  window_up "the window did not map when the keyboard was found"
  edit_key KEY_01E b OK
  click_main CONTROL_CANCEL  # hides the window; the edit stays pending
  await "Cancel did not hide the window" no_main_window
  exit_by_tray discard
  await_end "the tray's Exit (Discard)"
  restart_and_end
  expect_keys 0 ""
  expect_keys 2 "F1=key:ESC"
}

roads=("$@")
[ ${#roads[@]} -gt 0 ] || roads=(first_day cancel_in_key_editor delete_macro close_discard close_stay
                                 tray_exit_apply tray_exit_discard)
for road in "${roads[@]}"; do
  declare -F "road_$road" >/dev/null || fail "no such road"
  fresh_keyboard
  "road_$road"
  echo "ok: $road"
done
road=
echo "PASS"
