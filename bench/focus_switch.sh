#!/usr/bin/env bash
# Profiles that follow the window in front: how long from the focus change to the profile write
# on the wire, and what the hidden program costs while nothing changes, with and without rules.
# Run by hand (never a test):
#   bench/focus_switch.sh [KEYSMITH_BINARY] [KEYSMITHCTL_BINARY] [--rounds N] [--idle-seconds S]
# Under Xvfb without a window manager (the script names windows in _NET_ACTIVE_WINDOW as a window
# manager does). The latency is taken by one python process that changes the focus and then
# watches KEYSMITH_FRAME_LOG for the device-state write (command 4); it includes the 300 ms
# debounce and the lighting read the profile button's path makes first, and is printed with the
# debounce taken off. The idle figure is the run time of all of the program's threads
# (/proc/PID/task/*/schedstat) over S seconds, hidden, keyboard connected, once without rules and
# once with two rules and a window in front that matches none.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/keysmith ctl=build/keysmithctl rounds=9 idle=30
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2;;
    --idle-seconds) idle=$2; shift 2;;
    *) args+=("$1"); shift;;
  esac
done
[ ${#args[@]} -ge 1 ] && bin=${args[0]}
[ ${#args[@]} -ge 2 ] && ctl=${args[1]}
bin=$(readlink -f "$bin") ctl=$(readlink -f "$ctl")
here=$(pwd)/tests/x11
. "$here/xsession.sh"
xsession_start 240 keysmith-focus-bench || { echo "Xvfb did not start" >&2; exit 1; }
export KEYSMITH_FRAME_LOG=$scratch/frames
mkfifo "$scratch/focus"
/usr/bin/python3 "$here/x11_windows.py" "$scratch/focus" Alpha Beta Gamma >"$scratch/windows" & pids+=($!)
three() { [ "$(wc -l <"$scratch/windows")" -eq 3 ]; }
xsession_poll three

cpu_ns() {  # run time of every thread of process $1, in nanoseconds
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do total=$((total + $(cut -d' ' -f1 "$t"))); done
  echo "$total"
}
idle_share() {  # percent of one core over $idle seconds
  local a b
  a=$(cpu_ns "$1"); sleep "$idle"; b=$(cpu_ns "$1")
  awk -v d=$((b - a)) -v s="$idle" 'BEGIN { printf "%.4f", d / (s * 1e9) * 100 }'
}
run_keysmith() {
  "$bin" --simulate="$scratch/kb.state" --start >/dev/null 2>&1 & app=$!; pids+=($app)
  xsession_poll test -s "$KEYSMITH_FRAME_LOG"
  sleep 3  # the keyboard found and its configuration read
}
stop_keysmith() { "$bin" --kill; wait "$app" 2>/dev/null || true; }

# 1. Idle without rules.
run_keysmith
echo "activate 2" >"$scratch/focus"
sleep 1
no_rules=$(idle_share "$app")
stop_keysmith

# 2. Idle with rules, a window that matches none in front; then the latency rounds.
"$ctl" rules add alpha 1 >/dev/null
"$ctl" rules add beta 2 >/dev/null
run_keysmith
echo "activate 2" >"$scratch/focus"
sleep 1
with_rules=$(idle_share "$app")

/usr/bin/python3 - "$scratch/focus" "$KEYSMITH_FRAME_LOG" "$rounds" <<'PY'
import os, statistics, sys, time
fifo, log, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
samples = []
for i in range(rounds):
    window = i % 2  # alpha (profile 1), beta (profile 2) in turn: every round switches
    time.sleep(1.5)  # the previous switch's reads and writes have ended
    start_size = os.path.getsize(log)
    with open(fifo, "w") as f:
        f.write("activate %d\n" % window)
    t0 = time.monotonic()
    seen = None
    while time.monotonic() - t0 < 10:
        with open(log) as f:
            f.seek(start_size)
            for line in f:
                # OUT, report id 04, checksum, 00, command 04: the device-state write
                if line.startswith("OUT ") and line[10:12] == "04":
                    seen = time.monotonic()
                    break
        if seen:
            break
        time.sleep(0.0005)
    if seen:
        samples.append((seen - t0) * 1000)
if not samples:
    print("no profile write seen"); sys.exit(1)
m = statistics.median(samples)
print("focus change to profile write: median %.1f ms (min %.1f, max %.1f, %d rounds); "
      "without the 300 ms debounce: %.1f ms" % (m, min(samples), max(samples), len(samples), m - 300))
PY
stop_keysmith
echo "hidden, connected, $idle s: no rules ${no_rules} % of a core; two rules, no match ${with_rules} % of a core"
