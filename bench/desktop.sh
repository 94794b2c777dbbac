#!/usr/bin/env bash
# The desktop program's costs, measured from outside under Xvfb with trayer (run by hand or by
# scripts/bench.sh; never a test):
#   bench/desktop.sh [KEYSMITH_BINARY] [--runs N] [--idle-seconds S] [--open-seconds S]
# 1. cold start to the tray icon docked, median of N runs; each run is paired with its baseline,
#    the time the same poll takes to see an icon that is already docked;
# 2. CPU of the hidden program with the (emulated) keyboard connected, over S seconds;
# 3. CPU with the window open, the lighting panel on and the preview animating, over S seconds;
# 4. resident memory (VmRSS and its peak VmHWM) at the end of 3.
# Targets: start < 300 ms, hidden < 0.1 % of a core, open < 2 % of a core, memory < 80 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/keysmith runs=5 idle=60 open=30
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2;;
    --idle-seconds) idle=$2; shift 2;;
    --open-seconds) open=$2; shift 2;;
    *) bin=$1; shift;;
  esac
done
bin=$(readlink -f "$bin")
for tool in Xvfb trayer xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "bench/desktop.sh: $tool is not installed" >&2; exit 1; }
done

. tests/x11/xsession.sh
xsession_start 150 keysmith-bench || { echo "bench/desktop.sh: Xvfb did not start" >&2; exit 1; }
xsession_start_trayer || { echo "bench/desktop.sh: trayer did not map its panel" >&2; exit 1; }

now_ns() { date +%s%N; }
icon_docked() { xwininfo -tree -id "$panel" 2>/dev/null | grep -q '"keysmith"'; }
wait_gone() { for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent_of_core() {  # ticks seconds
  awk -v t="$1" -v s="$2" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.3f", 100 * t / hz / s}'
}

starts=() polls=()
for _ in $(seq "$runs"); do
  t0=$(now_ns)
  "$bin" --simulate --start & app=$!
  until icon_docked; do :; done
  t1=$(now_ns)
  icon_docked
  t2=$(now_ns)
  starts+=($(((t1 - t0) / 1000000))); polls+=($(((t2 - t1) / 1000000)))
  "$bin" --kill; wait_gone "$app"
done
echo "cold start to tray icon: median $(printf '%s\n' "${starts[@]}" | median) ms" \
     "(runs: ${starts[*]}; the poll alone, median $(printf '%s\n' "${polls[@]}" | median) ms)"

"$bin" --simulate --start & app=$!; pids+=($app)
until icon_docked; do sleep 0.05; done
sleep 3  # the keyboard is found and read (the monitor scans once a second)
a=$(cpu_ticks "$app"); sleep "$idle"; b=$(cpu_ticks "$app")
echo "hidden, keyboard connected: $(percent_of_core $((b - a)) "$idle") % of a core over $idle s"
"$bin" --kill; wait_gone "$app"

rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
"$bin" --simulate & app=$!; pids+=($app)
for _ in $(seq 300); do xdotool search --onlyvisible --name '^NOVA ARC K7$' >/dev/null 2>&1 && break; sleep 0.05; done
win=$(xdotool search --onlyvisible --name '^NOVA ARC K7$' | head -1)
lamp=$(awk -F= '/^CONTROL_DengStaPic=/ {print $2}' "$(dirname "$bin")/Skins/Main.ini" | tr -d '\r')
IFS=, read -r lx ly lw lh _ <<<"$lamp"
xdotool mousemove --window "$win" $((lx + lw / 2)) $((ly + lh / 2)) click 1
sleep 2
a=$(cpu_ticks "$app"); sleep "$open"; b=$(cpu_ticks "$app")
echo "window open, preview animating: $(percent_of_core $((b - a)) "$open") % of a core over $open s"
echo "resident memory: $(awk '/VmRSS/ {r=$2} /VmHWM/ {h=$2} END {printf "%.1f MB (peak %.1f MB)", r/1024, h/1024}' "/proc/$app/status")"
"$bin" --kill; wait_gone "$app"
