#!/usr/bin/env bash
# Profiles that follow the window in front, on X11, checked from outside the process:
#   tests/x11/focus_rules_x11.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY
# Xvfb with no window manager: the test plays the window manager's part by naming windows it
# created (with their WM_CLASS) in the root window's _NET_ACTIVE_WINDOW. keysmith runs against
# the emulated keyboard with two rules; the keyboard's active profile must follow the window in
# front, a focus that lasts less than the debounce must switch nothing, and the running program
# must take a rule added by keysmithctl without a restart. Exits 77 when a tool is missing.
set -euo pipefail
bin=$(readlink -f "${1:?usage: focus_rules_x11.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY}")
ctl=$(readlink -f "${2:?usage: focus_rules_x11.sh KEYSMITH_BINARY KEYSMITHCTL_BINARY}")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
/usr/bin/python3 -c 'import Xlib' 2>/dev/null || { echo "SKIP: python3-xlib is not installed"; exit 77; }

. "$here/xsession.sh"
fail() { echo "FAIL: $*" >&2; [ -f "$scratch/log" ] && tail -20 "$scratch/log" >&2; exit 1; }

xsession_start 200 keysmith-focus || fail "Xvfb did not start"
state=$scratch/kb.state
export KEYSMITH_FRAME_LOG=$scratch/frames

"$ctl" rules add alpha 1 >/dev/null
"$ctl" rules add beta 2 >/dev/null

mkfifo "$scratch/focus"
/usr/bin/python3 "$here/x11_windows.py" "$scratch/focus" Alpha Beta Gamma >"$scratch/windows" &
pids+=($!)
three_windows() { [ "$(wc -l <"$scratch/windows")" -eq 3 ]; }
xsession_poll three_windows || fail "the test windows did not map"
# activate N [SECONDS M ...]: window N (0 alpha, 1 beta, 2 gamma) in front, then M after SECONDS.
activate() { echo "activate $*" >"$scratch/focus"; }

"$bin" --simulate="$state" --start >"$scratch/log" 2>&1 & app=$!; pids+=($app)
status() { "$ctl" rules status --json 2>/dev/null; }
# Waits until the running program's status holds every given text.
await_status() {
  local what=$1; shift
  check() { local s; s=$(status) || return 1; for t in "$@"; do [[ $s == *"$t"* ]] || return 1; done; }
  xsession_poll check "$@" || fail "$what (status: $(status))"
}
await_status "the program did not take the X11 focus source" '"source": "X11"'
# The keyboard is found and its configuration read before the first switch can be judged.
sleep 1

activate 0
await_status "alpha in front did not make profile 1 active" '"app": "Alpha"' '"profile": 1' '"why": "profile 1 by rule 1"'
activate 1
await_status "beta in front did not make profile 2 active" '"app": "Beta"' '"why": "profile 2 by rule 2"'
echo "ok: the profile follows the window in front"

# Waits until the switch's reads and writes have ended (the frame log stays as it is for 1 s).
settle() {
  local before=-1 now
  for _ in $(seq 30); do
    now=$(wc -l <"$KEYSMITH_FRAME_LOG")
    [ "$now" = "$before" ] && return 0
    before=$now; sleep 1
  done
  fail "the program did not come to rest"
}

# Alt-tab through alpha to gamma (no rule): the 100 ms on alpha switch nothing.
settle
frames_before=$(wc -l <"$KEYSMITH_FRAME_LOG")
activate 0 0.1 2
await_status "gamma in front was not judged" '"app": "Gamma"' '"why": "no rule matches; the profile is left as it is"'
sleep 0.5
# The profile write is command 0x04 ... with the profile: nothing was sent since.
if tail -n +"$((frames_before + 1))" "$KEYSMITH_FRAME_LOG" | grep -q '^OUT '; then
  tail -n +"$((frames_before + 1))" "$KEYSMITH_FRAME_LOG" | head -5 >&2; fail "a focus shorter than the debounce wrote to the keyboard"
fi
echo "ok: a short focus switches nothing"

# A rule added while the program runs applies to the window in front.
"$ctl" rules add gamma 0 >/dev/null
await_status "the running program did not take the new rule" '"why": "profile 0 by rule 3"'
echo "ok: rules changed by keysmithctl are taken at once"

"$bin" --kill
xsession_poll bash -c "! kill -0 $app" || fail "keysmith did not end"
[ "$("$ctl" --simulate="$state" profile)" = "active profile: 0" ] || fail "the keyboard's active profile is not 0"
echo "ok: the keyboard's active profile followed (0 after gamma)"
