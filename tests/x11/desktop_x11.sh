#!/usr/bin/env bash
# The desktop program under a real X server, checked from outside the process:
#   tests/x11/desktop_x11.sh KEYSMITH_BINARY [SCREENSHOT_DIR]
# Starts Xvfb and trayer (an XEmbed notification area), runs `keysmith --simulate` with private
# XDG folders, and checks that the tray icon docks, the window maps when the keyboard is found,
# the tray menu's three items open the window, open the about box and end the program, the icon
# docks again after the notification area restarts, and `keysmith --kill` ends the program.
# With SCREENSHOT_DIR it also writes screenshots of the window there (lighting panel off and on,
# both keyboard models). Exits 77 (skipped) when Xvfb, trayer or xdotool is missing. Stops
# everything it started. With KEYSMITHCTL_BINARY set, it also ends the program (by --kill, the
# tray's Exit and the Close button) while an apply waits for an emulated keyboard that has stopped
# answering, and prints how long each took, and checks that the window and keysmithctl on one
# state file see each other's writes.
set -euo pipefail
bin=$(readlink -f "${1:?usage: desktop_x11.sh KEYSMITH_BINARY [SCREENSHOT_DIR]}")
shots=${2:-}
for tool in Xvfb trayer xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

. "$(dirname "$0")/xsession.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls `cmd` until it succeeds; a generous deadline only guards against hanging.
await() {
  local what=$1; shift
  xsession_poll "$@" || fail "$what"
}

xsession_start 100 keysmith-x11 || fail "Xvfb did not start"
start_trayer() { xsession_start_trayer || fail "trayer did not map its panel"; }
# The tray icon: a keysmith window inside trayer's panel.
tray_icon() {
  local panel
  panel=$(xdotool search --onlyvisible --name '^panel$' | head -1) || return 1
  xwininfo -tree -id "$panel" | awk '/"keysmith"/ {print $1; exit}' | grep .
}
main_window() { xdotool search --onlyvisible --name '^NOVA ARC K7$' | head -1 | grep .; }
about_box() { xdotool search --onlyvisible --name '^About NOVA ARC K7$' | head -1 | grep .; }
# Chooses item n (1-3) of the tray menu with the keyboard.
tray_menu_item() {
  local icon n=$1
  icon=$(tray_icon)
  xdotool mousemove --window "$icon" 4 4 click 3
  sleep 0.5
  for _ in $(seq "$n"); do xdotool key Down; done
  xdotool key Return
}
keysmith_running() { kill -0 "$1" 2>/dev/null; }

start_trayer
"$bin" --simulate & app=$!; pids+=($app)
await "the tray icon did not dock in the notification area" tray_icon
echo "ok: tray icon docked"
await "the window did not map when the keyboard was found" main_window
echo "ok: window mapped on connection"

# Clicks the centre of a control of the main window placed by a key of Skins/Main.ini.
click_control() {
  local value x y w h
  value=$(awk -F= -v k="$1" '$1 == k {print $2}' "$(dirname "$bin")/Skins/Main.ini" | tr -d '\r')
  IFS=, read -r x y w h _ <<<"$value"
  xdotool mousemove --window "$(main_window)" $((x + w / 2)) $((y + h / 2)) click 1
}

# The menu: Open (shows the hidden window), About (the about box), Exit (ends the program).
click_control CONTROL_CANCEL
await "Cancel did not hide the window" bash -c "! xdotool search --onlyvisible --name '^NOVA ARC K7\$'"
tray_menu_item 1
await "menu item 1 did not open the window" main_window
tray_menu_item 2
await "menu item 2 did not open the about box" about_box
xdotool windowclose "$(about_box)" 2>/dev/null || xdotool key --window "$(about_box)" Return
echo "ok: menu items 1 and 2"

# The notification area restarts: the icon comes back.
kill "$trayer_pid"; wait "$trayer_pid" 2>/dev/null || true
start_trayer
await "the tray icon did not dock again after the notification area restarted" tray_icon
echo "ok: tray icon back after restart"

tray_menu_item 3
await "menu item 3 did not end the program" bash -c "! kill -0 $app 2>/dev/null"
wait "$app" 2>/dev/null || true
echo "ok: menu item 3 ended the program"

# keysmith --kill ends a running instance (and a second start only opens it).
"$bin" --simulate --start & app=$!; pids+=($app)
await "the second run did not dock its icon" tray_icon
sleep 0.5
main_window && fail "--start showed the window"
"$bin" & opener=$!
await "a second start did not open the running one's window" main_window
wait "$opener" || fail "the second start did not end with 0"
"$bin" --kill || fail "keysmith --kill failed"
await "keysmith --kill did not end the program" bash -c "! kill -0 $app 2>/dev/null"
wait "$app" 2>/dev/null || true
echo "ok: --kill"

# Ending the program while an apply waits for a keyboard that has stopped answering. The state
# file holds a changed key, so restore-defaults has something to apply. A first run counts the
# frames of the start (the keyboard is read when found); the later runs, each from the same
# state and fresh user folders, lose the replies of every frame after those, so the apply that
# restore-defaults starts hangs on its first frame.
ctl=${KEYSMITHCTL_BINARY:-}
if [ -n "$ctl" ]; then
  pristine=$scratch/pristine.state
  "$ctl" --simulate="$pristine" assign A key:B >/dev/null || fail "keysmithctl could not prepare the state"
  frames_out() { grep -c '^OUT' "$1" 2>/dev/null || true; }
  start_fresh() {  # frame-log [faults]
    rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$scratch/run.state"
    cp "$pristine" "$scratch/run.state"
    KEYSMITH_FRAME_LOG=$1 KEYSMITH_EMU_FAULTS=${2:-} "$bin" --simulate="$scratch/run.state" & app=$!
    pids+=($app)
    await "the window did not map for the faulty keyboard" main_window
  }
  frames_settled() {  # frame-log: the count stays the same for a second
    local before
    before=$(frames_out "$1"); sleep 1; [ "$(frames_out "$1")" = "$before" ]
  }
  start_fresh "$scratch/start.log"
  await "the start's frames did not settle" frames_settled "$scratch/start.log"
  start_frames=$(frames_out "$scratch/start.log")
  "$bin" --kill
  await "keysmith --kill did not end the program" bash -c "! kill -0 $app 2>/dev/null"
  wait "$app" 2>/dev/null || true
  silent=$(seq -s, -f 'drop-reply=%g' $((start_frames + 1)) $((start_frames + 3000)))
  for how in kill tray-exit close; do
    log=$scratch/$how.log
    start_fresh "$log" "$silent"
    await "the start's frames did not settle" frames_settled "$log"
    [ "$(frames_out "$log")" = "$start_frames" ] || fail "the start sent other frames than the first run"
    win=$(main_window)
    click_control FUNC_DEFAULT
    await "restore-defaults asked nothing" \
      bash -c "xdotool search --onlyvisible --name '^NOVA ARC K7\$' | grep -vx $win"
    box=$(xdotool search --onlyvisible --name '^NOVA ARC K7$' | grep -vx "$win" | head -1)
    xdotool key --window "$box" alt+y
    await "the apply did not start" bash -c "[ \$(grep -c '^OUT' $log) -gt $start_frames ]"
    case $how in
      kill) t0=$(date +%s%N); "$bin" --kill;;
      tray-exit) tray_menu_item 3; t0=$(date +%s%N);;
      close) t0=$(date +%s%N); click_control CONTROL_CLOSE;;
    esac
    # Polled every 10 ms; the 30 s limit is only a guard, the time is printed, not judged.
    for _ in $(seq 3000); do kill -0 "$app" 2>/dev/null || break; sleep 0.01; done
    t1=$(date +%s%N)
    kill -0 "$app" 2>/dev/null && fail "$how did not end the program during the hanging apply"
    rc=0; wait "$app" || rc=$?
    [ "$rc" = 0 ] || fail "the program ended with $rc after $how during the hanging apply"
    echo "ok: $how during an apply to a silent keyboard ended the program in $(((t1 - t0) / 1000000)) ms"
  done
fi

# keysmith and keysmithctl on one state file talk to one keyboard: what keysmithctl writes while
# the window runs outlives the window's end, and what the window writes is in the file at once
# (keysmithctl reads it while the window runs, and a kill -9 of the window loses nothing).
if [ -n "$ctl" ]; then
  rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  shared=$scratch/shared.state
  f1_assigned() { "$ctl" --simulate="$shared" keys --json | grep -q '"F1", "function": "key:ESC"'; }
  f1_default() { ! f1_assigned; }
  "$bin" --simulate="$shared" & app=$!; pids+=($app)
  await "the window did not map on the shared state file" main_window
  "$ctl" --simulate="$shared" assign F1 key:ESC >/dev/null || fail "keysmithctl could not assign F1"
  f1_assigned || fail "keysmithctl did not read back its own write"
  "$bin" --kill
  await "keysmith --kill did not end the program" bash -c "! kill -0 $app 2>/dev/null"
  wait "$app" 2>/dev/null || true
  f1_assigned || fail "the window's end undid keysmithctl's write"
  echo "ok: a keysmithctl write made while the window ran outlived the window"
  "$bin" --simulate="$shared" & app=$!; pids+=($app)
  await "the window did not map on the shared state file" main_window
  click_control FUNC_DEFAULT
  win=$(main_window)
  await "restore-defaults asked nothing" \
    bash -c "xdotool search --onlyvisible --name '^NOVA ARC K7\$' | grep -vx $win"
  box=$(xdotool search --onlyvisible --name '^NOVA ARC K7$' | grep -vx "$win" | head -1)
  xdotool key --window "$box" alt+y
  await "keysmithctl did not see the window's restore-defaults while the window ran" f1_default
  kill -9 "$app"; wait "$app" 2>/dev/null || true
  f1_default || fail "the window's write was lost with the window"
  echo "ok: the window's write was in the state file at once and survived kill -9"
fi

if [ -n "$shots" ]; then
  mkdir -p "$shots"
  for variant in 126 128; do
    rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
    "$bin" --simulate --variant=$variant & app=$!; pids+=($app)
    await "the window did not map for the $variant-key keyboard" main_window
    sleep 1
    win=$(main_window)
    import -window "$win" "$shots/window-$variant-keys.png"
    click_control CONTROL_DengStaPic
    sleep 1.5
    import -window "$win" "$shots/window-$variant-keys-lighting.png"
    "$bin" --kill
    await "keysmith --kill did not end the program" bash -c "! kill -0 $app 2>/dev/null"
    wait "$app" 2>/dev/null || true
  done
  echo "ok: screenshots in $shots"
fi
echo "PASS"
