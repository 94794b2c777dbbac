#!/usr/bin/env bash
# The desktop program under a real X server, checked from outside the process:
#   tests/x11/desktop_x11.sh KEYSMITH_BINARY [SCREENSHOT_DIR]
# Starts Xvfb and trayer (an XEmbed notification area), runs `keysmith --simulate` with private
# XDG folders, and checks that the tray icon docks, the window maps when the keyboard is found,
# the tray menu's three items open the window, open the about box and end the program, the icon
# docks again after the notification area restarts, and `keysmith --kill` ends the program.
# With SCREENSHOT_DIR it also writes screenshots of the window there (lighting panel off and on,
# both keyboard models). Exits 77 (skipped) when Xvfb, trayer or xdotool is missing. Stops
# everything it started.
set -euo pipefail
bin=$(readlink -f "${1:?usage: desktop_x11.sh KEYSMITH_BINARY [SCREENSHOT_DIR]}")
shots=${2:-}
for tool in Xvfb trayer xdotool xwininfo xprop import; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

scratch=$(mktemp -d /tmp/keysmith-x11-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls `cmd` every 0.1 s until it succeeds; a generous deadline only guards against hanging.
await() {
  local what=$1; shift
  for _ in $(seq 300); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "$what"
}

d=100; while [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ]; do d=$((d + 1)); done
export DISPLAY=:$d
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
await "Xvfb did not start" xwininfo -root

export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data \
       XDG_CONFIG_HOME=$scratch/config LANG=en_US.UTF-8 LC_ALL= LC_MESSAGES=
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM DBUS_SESSION_BUS_ADDRESS

trayer_pid=
start_trayer() {
  trayer --edge top --align right --width 10 --height 24 >/dev/null 2>&1 &
  trayer_pid=$!; pids+=($trayer_pid)
  await "trayer did not map its panel" xdotool search --onlyvisible --name '^panel$'
}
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
