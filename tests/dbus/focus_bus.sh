#!/usr/bin/env bash
# The session-bus service that KWin's script and GNOME Shell's extension report the window in
# front to, checked from outside on a private bus:
#   tests/dbus/focus_bus.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY
# keysmith runs as in a GNOME Wayland session (its window on Xvfb); a caller of the same user
# (the extension's part) calls WindowFocused and the profile follows; a caller of another user
# (nobody) is refused and changes nothing. The bus admits every user, as a system would have to
# for the refusal to be ours. Exits 77 when a tool is missing.
set -euo pipefail
bin=$(readlink -f "${1:?usage: focus_bus.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY}")
ctl=$(readlink -f "${2:?usage: focus_bus.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY}")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xwininfo dbus-daemon dbus-send gdbus setpriv; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ "$(id -u)" -eq 0 ] || { echo "SKIP: the other-user call needs root to become nobody"; exit 77; }

. "$here/../x11/xsession.sh"
fail() { echo "FAIL: $*" >&2; [ -f "$scratch/log" ] && tail -20 "$scratch/log" >&2; exit 1; }

xsession_start 220 keysmith-dbus || fail "Xvfb did not start"
chmod 755 "$scratch"
cat >"$scratch/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$scratch/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$scratch/bus.conf" --nofork --nopidfile 2>/dev/null & pids+=($!)
xsession_poll test -S "$scratch/bus" || fail "the bus did not start"
chmod 777 "$scratch/bus"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$scratch/bus
state=$scratch/kb.state
"$ctl" rules add alpha 1 >/dev/null
"$ctl" rules add beta 2 >/dev/null

XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=xcb \
  "$bin" --simulate="$state" --start >"$scratch/log" 2>&1 & app=$!; pids+=($app)
status() { "$ctl" rules status --json 2>/dev/null; }
await_status() {
  local what=$1; shift
  check() { local s; s=$(status) || return 1; for t in "$@"; do [[ $s == *"$t"* ]] || return 1; done; }
  xsession_poll check "$@" || fail "$what (status: $(status))"
}
focused() {
  dbus-send --session --print-reply --dest=org.keysmith.Keysmith /org/keysmith/FocusFollower \
    org.keysmith.FocusFollower.WindowFocused string:"$1" string:"$2" uint32:0
}
await_status "the program did not take the GNOME Shell source" '"source": "GNOME Shell'
xsession_poll focused probe "" || fail "the service did not answer on the bus"
sleep 1

focused alpha "Alpha window" >/dev/null
await_status "alpha did not make profile 1 active" '"app": "alpha"' '"why": "profile 1 by rule 1"'
echo "ok: a caller of the same user is heard"

if out=$(setpriv --reuid=nobody --regid=nogroup --clear-groups env \
           DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" dbus-send --session --print-reply \
           --dest=org.keysmith.Keysmith /org/keysmith/FocusFollower \
           org.keysmith.FocusFollower.WindowFocused string:beta string:x uint32:0 2>&1); then
  fail "a caller of another user was answered: $out"
fi
[[ $out == *"only the session's own user"* ]] || fail "another user's call failed for another reason: $out"
sleep 0.5
await_status "another user's call changed the window in front" '"app": "alpha"' '"why": "profile 1 by rule 1"'
echo "ok: a caller of another user is refused"

"$bin" --kill
xsession_poll bash -c "! kill -0 $app" || fail "keysmith did not end"
[ "$("$ctl" --simulate="$state" profile)" = "active profile: 1" ] || fail "the keyboard's active profile is not 1"
echo "ok: the keyboard's active profile followed"

# The lighting follows the screen: a screen saver (python3-dbusmock's) says the session is
# locked, the lighting goes dark; keysmith ends while dark and puts it back at its next start;
# locked and unlocked again, it is back byte for byte.
if ! /usr/bin/python3 -c 'import dbusmock' 2>/dev/null; then
  echo "SKIP (lock part): python3-dbusmock is not installed"; exit 0
fi
/usr/bin/python3 -m dbusmock --session org.freedesktop.ScreenSaver /org/freedesktop/ScreenSaver \
  org.freedesktop.ScreenSaver >/dev/null 2>&1 & pids+=($!)
saver() {
  gdbus call --session -d org.freedesktop.ScreenSaver -o /org/freedesktop/ScreenSaver \
    -m org.freedesktop.DBus.Mock.EmitSignal org.freedesktop.ScreenSaver ActiveChanged b "[<$1>]"
}
xsession_poll dbus-send --session --print-reply --dest=org.freedesktop.ScreenSaver \
  /org/freedesktop/ScreenSaver org.freedesktop.DBus.Introspectable.Introspect || fail "the mock did not start"
before=$("$ctl" --simulate="$state" lighting --profile 1 --json)
"$ctl" rules locked dark >/dev/null
start() {
  XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=xcb \
    "$bin" --simulate="$state" --start >"$scratch/log" 2>&1 & app=$!; pids+=($app)
  await_status "the program did not start" '"source": "GNOME Shell'
}
stop() { "$bin" --kill; xsession_poll bash -c "! kill -0 $app" || fail "keysmith did not end"; }
start
sleep 1
saver true >/dev/null
await_status "a locked session did not darken the lighting" '"locked": true' '"dark": true'
stop
dark=$("$ctl" --simulate="$state" lighting --profile 1 --json)
[[ $dark == *'"brightness": 0'* ]] || fail "the keyboard is not dark after the lock: $dark"
echo "ok: the lighting goes dark while the session is locked"
start
kept() { ! grep -q 'BrightnessBeforeDark=[0-9]' "$XDG_CONFIG_HOME/NOVA ARC K7/preferences.ini"; }
xsession_poll kept || fail "the next start did not put the lighting back"
sleep 0.5
stop
[ "$("$ctl" --simulate="$state" lighting --profile 1 --json)" = "$before" ] || fail "the lighting did not come back as it was after a restart"
echo "ok: ended while dark, the next start puts the lighting back"
start
sleep 1
saver true >/dev/null
await_status "a locked session did not darken the lighting" '"dark": true'
saver false >/dev/null
await_status "an unlocked session did not bring the lighting back" '"locked": false' '"dark": false'
sleep 0.5
stop
[ "$("$ctl" --simulate="$state" lighting --profile 1 --json)" = "$before" ] || fail "the lighting did not come back as it was after the unlock"
echo "ok: unlocked, the lighting is back byte for byte"
