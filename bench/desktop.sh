#!/usr/bin/env bash
# The desktop program's costs, measured from outside under Xvfb with trayer (run by hand or by
# scripts/bench.sh; never a test):
#   bench/desktop.sh [KEYSMITH_BINARY] [--runs N] [--idle-seconds S] [--open-seconds S]
#                    [--baseline OTHER_BINARY] [--floor]
# 1. cold start to the tray icon docked, median of N runs; each run is paired with its baseline,
#    the time the same poll takes to see an icon that is already docked;
# 2. CPU of the hidden program with the (emulated) keyboard connected, over S seconds;
# 3. CPU with the window open, the lighting panel on and the preview animating, over S seconds;
# 4. resident memory (VmRSS and its peak VmHWM) at the end of 3.
# 5. memory hidden in the tray (RSS and PSS, from /proc/PID/smaps_rollup): started hidden with the
#    keyboard connected, before the window was ever opened; and after the window was opened,
#    hidden with its Cancel button and given up (KEYSMITH_WINDOW_RELEASE_SECONDS=2).
# CPU is the run time the scheduler counted for all of the program's threads (nanoseconds, from
# /proc/PID/task/*/schedstat), not clock ticks, which are too coarse for a tenth of a percent.
# With --baseline, every start run of KEYSMITH_BINARY alternates with one of OTHER_BINARY (for
# example a build of the previous commit) and each CPU and memory measure is taken for both, one
# after the other, so that both see the same machine load.
# With --floor, the start, the hidden CPU and the hidden memory are also taken for a bare Qt 6
# program that only docks a tray icon (bench/floor/floor_tray.cpp, built here), each start run of
# keysmith alternating with one of the floor, and the ratios of keysmith's figures to the floor's
# are printed; with --idle-rounds N each hidden figure is the median of N interleaved rounds.
# Targets: start < 300 ms, hidden < 0.1 % of a core, open < 2 % of a core, memory < 80 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/keysmith runs=5 idle=60 open=30 baseline= floor= rounds=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2;;
    --idle-seconds) idle=$2; shift 2;;
    --open-seconds) open=$2; shift 2;;
    --baseline) baseline=$(readlink -f "$2"); shift 2;;
    --floor) floor=1; shift;;
    --idle-rounds) rounds=$2; shift 2;;
    *) bin=$1; shift;;
  esac
done
bin=$(readlink -f "$bin")
for tool in Xvfb trayer xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "bench/desktop.sh: $tool is not installed" >&2; exit 1; }
done

. tests/x11/xsession.sh
xsession_start "${BENCH_DISPLAY:-150}" keysmith-bench || { echo "bench/desktop.sh: Xvfb did not start" >&2; exit 1; }
xsession_start_trayer || { echo "bench/desktop.sh: trayer did not map its panel" >&2; exit 1; }

now_ns() { date +%s%N; }
icon_docked() { xwininfo -tree -id "$panel" 2>/dev/null | grep -q '"keysmith"'; }
wait_gone() { for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%d", t}'; }
percent_of_core() {  # nanoseconds seconds
  awk -v t="$1" -v s="$2" 'BEGIN {printf "%.4f", 100 * t / 1e9 / s}'
}

# A fixed wait of 1 s before each start: the previous instance's tray icon and instance socket
# must be gone, or the start would see that icon, or hand over to the ending instance.
settle() { sleep 1; }

# One cold start of $1: prints the start time and the poll alone, in ms.
start_once() {
  local t0 t1 t2 app
  settle
  t0=$(now_ns)
  "$1" --simulate --start >/dev/null & app=$!
  until icon_docked; do :; done
  t1=$(now_ns)
  icon_docked
  t2=$(now_ns)
  echo "$(((t1 - t0) / 1000000)) $(((t2 - t1) / 1000000))"
  "$1" --kill >/dev/null; wait_gone "$app"
}

# The measures below leave their answer in $result (no subshell, so the trap still knows the pid).
# CPU of $1 hidden with the keyboard connected, over $idle seconds.
hidden_cpu() {
  local app a b
  settle
  "$1" --simulate --start & app=$!; pids+=($app)
  until icon_docked; do sleep 0.05; done
  sleep 3  # the keyboard is found and read (the monitor scans once a second)
  a=$(cpu_ns "$app"); sleep "$idle"; b=$(cpu_ns "$app")
  result=$(percent_of_core $((b - a)) "$idle")
  "$1" --kill >/dev/null; wait_gone "$app"
}

# CPU of $1 with the window open and the preview animating over $open seconds, then its memory.
open_cpu() {
  local app a b win lamp lx ly lw lh
  rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  settle
  "$1" --simulate & app=$!; pids+=($app)
  for _ in $(seq 300); do xdotool search --onlyvisible --name '^NOVA ARC K7$' >/dev/null 2>&1 && break; sleep 0.05; done
  win=$(xdotool search --onlyvisible --name '^NOVA ARC K7$' | head -1)
  lamp=$(awk -F= '/^CONTROL_DengStaPic=/ {print $2}' "$(dirname "$1")/Skins/Main.ini" | tr -d '\r')
  IFS=, read -r lx ly lw lh _ <<<"$lamp"
  xdotool mousemove --window "$win" $((lx + lw / 2)) $((ly + lh / 2)) click 1
  sleep 2
  a=$(cpu_ns "$app"); sleep "$open"; b=$(cpu_ns "$app")
  result="$(percent_of_core $((b - a)) "$open") % of a core over $open s; resident memory"
  result+=" $(awk '/VmRSS/ {r=$2} /VmHWM/ {h=$2} END {printf "%.1f MB (peak %.1f MB)", r/1024, h/1024}' "/proc/$app/status")"
  "$1" --kill >/dev/null; wait_gone "$app"
}

if [ -n "$floor" ]; then
  floor_bin=$(dirname "$bin")/bench/floor_tray
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -fPIC bench/floor/floor_tray.cpp -o "$floor_bin" $(pkg-config --cflags --libs Qt6Widgets) ||
    { echo "bench/desktop.sh: the floor program did not build" >&2; exit 1; }
fi

# One cold start of the floor to its docked icon, in ms.
floor_start_once() {
  local t0 t1 app
  settle
  t0=$(now_ns)
  "$floor_bin" -name keysmith & app=$!
  until icon_docked; do :; done
  t1=$(now_ns)
  echo "$(((t1 - t0) / 1000000))"
  kill "$app"; wait_gone "$app"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }

echo "load before measuring: $(cut -d' ' -f1-3 /proc/loadavg)"
starts=() polls=() bases=() fstarts=()
for _ in $(seq "$runs"); do
  read -r s p < <(start_once "$bin"); starts+=("$s"); polls+=("$p")
  if [ -n "$baseline" ]; then read -r s _ < <(start_once "$baseline"); bases+=("$s"); fi
  if [ -n "$floor" ]; then fstarts+=("$(floor_start_once)"); fi
done
sm=$(printf '%s\n' "${starts[@]}" | median)
echo "cold start to tray icon: median $sm ms" \
     "(runs: ${starts[*]}; the poll alone, median $(printf '%s\n' "${polls[@]}" | median) ms)"
[ -z "$baseline" ] || echo "  baseline, paired runs: median $(printf '%s\n' "${bases[@]}" | median) ms (runs: ${bases[*]})"
if [ -n "$floor" ]; then
  fm=$(printf '%s\n' "${fstarts[@]}" | median)
  echo "  bare Qt tray floor, paired runs: median $fm ms (runs: ${fstarts[*]}); keysmith / floor: $(ratio "$sm" "$fm")"
fi

# The floor has no keyboard to find and no --kill: it is measured as long as keysmith, then ended.
floor_cpu() {
  local app a b
  settle
  "$floor_bin" -name keysmith & app=$!; pids+=($app)
  until icon_docked; do sleep 0.05; done
  sleep 3
  a=$(cpu_ns "$app"); sleep "$idle"; b=$(cpu_ns "$app")
  result=$(percent_of_core $((b - a)) "$idle")
  kill "$app"; wait_gone "$app"
}
hid=() hbase=() hfloor=()
for _ in $(seq "$rounds"); do
  hidden_cpu "$bin"; hid+=("$result")
  if [ -n "$baseline" ]; then hidden_cpu "$baseline"; hbase+=("$result"); fi
  if [ -n "$floor" ]; then floor_cpu; hfloor+=("$result"); fi
done
h=$(printf '%s\n' "${hid[@]}" | median)
echo "hidden, keyboard connected: median $h % of a core over $idle s (rounds: ${hid[*]})"
if [ -n "$baseline" ]; then
  echo "  baseline: median $(printf '%s\n' "${hbase[@]}" | median) % (rounds: ${hbase[*]})"
fi
if [ -n "$floor" ]; then
  f=$(printf '%s\n' "${hfloor[@]}" | median)
  echo "  bare Qt tray floor: median $f % (rounds: ${hfloor[*]}); keysmith / floor:" \
       "$(awk -v a="$h" -v b="$f" 'BEGIN {if (b > 0) printf "%.1f", a / b; else print "n/a"}')"
fi

# RSS and PSS of a process in MB.
memory_of() { awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} END {printf "%.1f %.1f", r/1024, p/1024}' "/proc/$1/smaps_rollup"; }
# Memory of $1 hidden in the tray, the keyboard connected, before its window was ever opened.
hidden_memory() {
  local app
  settle
  "$1" --simulate --start & app=$!; pids+=($app)
  until icon_docked; do sleep 0.05; done
  sleep 3  # the keyboard is found and read
  result=$(memory_of "$app")
  "$1" --kill >/dev/null; wait_gone "$app"
}
floor_memory() {
  local app
  settle
  "$floor_bin" -name keysmith & app=$!; pids+=($app)
  until icon_docked; do sleep 0.05; done
  sleep 3
  result=$(memory_of "$app")
  kill "$app"; wait_gone "$app"
}
# Memory of $1 with its window open, then hidden with Cancel and given up after 2 s.
released_memory() {
  local app win cancel cx cy cw ch open
  rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  settle
  KEYSMITH_WINDOW_RELEASE_SECONDS=2 "$1" --simulate & app=$!; pids+=($app)
  for _ in $(seq 300); do xdotool search --onlyvisible --name '^NOVA ARC K7$' >/dev/null 2>&1 && break; sleep 0.05; done
  win=$(xdotool search --onlyvisible --name '^NOVA ARC K7$' | head -1)
  sleep 2
  open=$(memory_of "$app")
  cancel=$(awk -F= '/^CONTROL_CANCEL=/ {print $2}' "$(dirname "$1")/Skins/Main.ini" | tr -d '\r')
  IFS=, read -r cx cy cw ch _ <<<"$cancel"
  xdotool mousemove --window "$win" $((cx + cw / 2)) $((cy + ch / 2)) click 1
  sleep 5  # the release delay and a margin
  result="$open $(memory_of "$app")"
  "$1" --kill >/dev/null; wait_gone "$app"
}
mem=() fmem=() bmem=()
for _ in $(seq "$rounds"); do
  hidden_memory "$bin"; mem+=("$result")
  if [ -n "$baseline" ]; then hidden_memory "$baseline"; bmem+=("$result"); fi
  if [ -n "$floor" ]; then floor_memory; fmem+=("$result"); fi
done
rss=$(printf '%s\n' "${mem[@]}" | cut -d' ' -f1 | median) pss=$(printf '%s\n' "${mem[@]}" | cut -d' ' -f2 | median)
echo "memory hidden, window never opened: RSS $rss MB, PSS $pss MB (rounds, RSS PSS: $(printf '%s; ' "${mem[@]}"))"
[ -z "$baseline" ] || echo "  baseline (RSS PSS): $(printf '%s; ' "${bmem[@]}")"
if [ -n "$floor" ]; then
  frss=$(printf '%s\n' "${fmem[@]}" | cut -d' ' -f1 | median) fpss=$(printf '%s\n' "${fmem[@]}" | cut -d' ' -f2 | median)
  echo "  bare Qt tray floor: RSS $frss MB, PSS $fpss MB; keysmith / floor: RSS $(ratio "$rss" "$frss"), PSS $(ratio "$pss" "$fpss")"
fi
released_memory "$bin"; read -r ors ops hrs hps <<<"$result"
echo "memory with the window open: RSS $ors MB, PSS $ops MB; hidden and given up: RSS $hrs MB, PSS $hps MB"
[ -z "$floor" ] || echo "  given up / floor: RSS $(ratio "$hrs" "$frss"), PSS $(ratio "$hps" "$fpss")"

open_cpu "$bin"; echo "window open, preview animating: $result"
if [ -n "$baseline" ]; then open_cpu "$baseline"; echo "  baseline: $result"; fi
echo "load after measuring: $(cut -d' ' -f1-3 /proc/loadavg)"
