#!/usr/bin/env bash
# Profiles that follow the window in front under sway (its IPC socket), checked from outside:
#   tests/wayland/focus_rules_sway.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY
# A headless sway (run as nobody when the test runs as root: sway refuses to run as root) with
# two Wayland windows of different app ids (foot terminals); the focus is moved by swaymsg and
# the emulated keyboard's active profile follows. Exits 77 when a tool is missing.
set -euo pipefail
bin=$(readlink -f "${1:?usage: focus_rules_sway.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY}")
ctl=$(readlink -f "${2:?usage: focus_rules_sway.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY}")
. "$(dirname "$0")/swaysession.sh"
swaysession_require foot
fail() { echo "FAIL: $*" >&2; tail -5 "$scratch/sway.log" "$scratch/log" 2>/dev/null >&2; exit 1; }
poll() { swaysession_poll "$@"; }

swaysession_start keysmith-sway 1280x800 || fail "sway did not start"
# foot needs a UTF-8 locale that is installed (the session's en_US may not be).
for app in alpha beta gamma; do
  (cd "$scratch" && exec "${as_user[@]}" env LANG=C.UTF-8 foot --app-id="$app" -T "$app window" sleep 600) \
    >/dev/null 2>&1 & pids+=($!)
done
three() { [ "$(swaymsg -t get_tree | grep -c '"app_id": "\(alpha\|beta\|gamma\)"')" -eq 3 ]; }
poll three || fail "the test windows did not map"

# keysmith itself: folders of its own (the session's belong to the compositor's user); its
# window is not on the compositor.
export HOME=$scratch/k/home XDG_RUNTIME_DIR=$scratch/k/run XDG_DATA_HOME=$scratch/k/data \
       XDG_CONFIG_HOME=$scratch/k/config QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
state=$scratch/kb.state
"$ctl" rules add alpha 1 >/dev/null
"$ctl" rules add beta 2 >/dev/null
"$bin" --simulate="$state" --start >"$scratch/log" 2>&1 & app=$!; pids+=($app)
status() { "$ctl" rules status --json 2>/dev/null; }
await_status() {
  local what=$1; shift
  check() { local s; s=$(status) || return 1; for t in "$@"; do [[ $s == *"$t"* ]] || return 1; done; }
  poll check "$@" || fail "$what (status: $(status))"
}
await_status "the program did not take sway's IPC socket" '"source": "sway"'
sleep 1

swaymsg '[app_id="alpha"] focus' >/dev/null
await_status "alpha in front did not make profile 1 active" '"app": "alpha"' '"why": "profile 1 by rule 1"'
swaymsg '[app_id="beta"] focus' >/dev/null
await_status "beta in front did not make profile 2 active" '"app": "beta"' '"why": "profile 2 by rule 2"'
swaymsg '[app_id="gamma"] focus' >/dev/null
await_status "gamma in front was not judged" '"app": "gamma"' '"why": "no rule matches; the profile is left as it is"'
echo "ok: the profile follows the window in front under sway"

"$bin" --kill
poll bash -c "! kill -0 $app" || fail "keysmith did not end"
[ "$("$ctl" --simulate="$state" profile)" = "active profile: 2" ] || fail "the keyboard's active profile is not 2"
echo "ok: the keyboard's active profile followed (2 after beta, kept for gamma)"
