#!/usr/bin/env bash
# The desktop program on Wayland against X11, in one run on the same machine (by hand; never a
# test):
#   bench/wayland_vs_x11.sh [KEYSMITH_BINARY] [--runs N] [--open-seconds S] [--baseline OTHER]
#                           [--floor]
# A headless sway and an Xvfb side by side, no tray on either; the runs alternate between them so
# that both see the same machine load.
# 1. cold start to the window mapped (`keysmith --simulate`, which opens its window when the
#    emulated keyboard is found), median of N runs each, with the poll's own time beside it;
# 2. CPU with the window open, the lighting panel on and the preview animating, over S seconds,
#    each session in turn, N times, medians.
# CPU is the run time the scheduler counted for all of the program's threads (/proc/PID/task/*/
# schedstat). The compositor's and the X server's own work is not counted for either.
# With --baseline, each round also starts OTHER_BINARY (for example a build of the previous
# commit) in both sessions, so that both binaries see the same load; --open-seconds 0 leaves the
# CPU figures out.
# With --floor, each CPU round also runs a bare Qt 6 window that animates an area of the same
# size at the preview's rate (bench/floor/floor_animation.cpp, built here) in both sessions: its
# Wayland / X11 ratio is what Qt's two platform plugins make of the same frames.
# Target: Wayland within 1.2 times the X11 figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/keysmith runs=5 open=20 baseline= floor=
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2;;
    --open-seconds) open=$2; shift 2;;
    --baseline) baseline=$(readlink -f "$2"); shift 2;;
    --floor) floor=1; shift;;
    *) bin=$1; shift;;
  esac
done
bin=$(readlink -f "$bin")
binaries=("$bin")
[ -n "$baseline" ] && binaries+=("$baseline")
for tool in Xvfb xdotool sway swaymsg; do
  command -v "$tool" >/dev/null || { echo "bench/wayland_vs_x11.sh: $tool is not installed" >&2; exit 1; }
done

. tests/wayland/swaysession.sh
swaysession_start keysmith-bench-wl 1600x1000 || { echo "sway did not start" >&2; exit 1; }
wl_env=(env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" QT_QPA_PLATFORM=wayland)
d=120
while [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ]; do d=$((d + 1)); done
Xvfb ":$d" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
mkdir -p "$scratch/xrun" && chmod 700 "$scratch/xrun"
x_env=(env -u WAYLAND_DISPLAY DISPLAY=":$d" XDG_RUNTIME_DIR="$scratch/xrun" QT_QPA_PLATFORM=xcb)
swaysession_poll "${x_env[@]}" xdotool getmouselocation || { echo "Xvfb did not start" >&2; exit 1; }

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{t += $1} END {printf "%d", t}'; }
wait_gone() { for _ in $(seq 300); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done; }
mapped_wayland() { swaymsg -t get_tree | grep -q '"name": "NOVA ARC K7"'; }
mapped_x11() { "${x_env[@]}" xdotool search --onlyvisible --name '^NOVA ARC K7$' >/dev/null 2>&1; }
run_wayland() { "${as_user[@]}" "${wl_env[@]}" "$bin" "$@"; }
run_x11() { "${x_env[@]}" "$bin" "$@"; }
# Starts the program in the background with $app its pid (the commands exec, no subshell between).
start_bg() {  # wayland|x11
  if [ "$1" = wayland ]; then
    "${as_user[@]}" "${wl_env[@]}" "$bin" --simulate >/dev/null 2>&1 &
  else
    "${x_env[@]}" "$bin" --simulate >/dev/null 2>&1 &
  fi
  app=$!; pids+=($app)
}
lamp=$(awk -F= '/^CONTROL_DengStaPic=/ {print $2}' "$(dirname "$bin")/Skins/Main.ini" | tr -d '\r')
IFS=, read -r lx ly lw lh _ <<<"$lamp"
click_lamp_wayland() {
  local wx wy
  read -r wx wy _ _ < <(sway_rect "$(sway_window 'NOVA ARC K7')")
  swaymsg seat - cursor set $((wx + lx + lw / 2)) $((wy + ly + lh / 2)) >/dev/null
  swaymsg seat - cursor move 1 1 >/dev/null; sleep 0.2
  swaymsg seat - cursor press button1 >/dev/null; sleep 0.1
  swaymsg seat - cursor release button1 >/dev/null
}
click_lamp_x11() {
  local win
  win=$("${x_env[@]}" xdotool search --onlyvisible --name '^NOVA ARC K7$' | head -1)
  "${x_env[@]}" xdotool mousemove --window "$win" $((lx + lw / 2)) $((ly + lh / 2)) click 1
}
start_once() {  # wayland|x11: prints the start time and the poll alone, in ms
  local t0 t1 t2 app
  sleep 1
  rm -rf "$XDG_DATA_HOME"/* "$XDG_CONFIG_HOME"/*
  t0=$(now_ns)
  start_bg "$1"
  until "mapped_$1"; do :; done
  t1=$(now_ns)
  "mapped_$1"
  t2=$(now_ns)
  echo "$(((t1 - t0) / 1000000)) $(((t2 - t1) / 1000000))"
  "run_$1" --kill >/dev/null 2>&1; wait_gone "$app"
}
open_cpu() {  # wayland|x11: leaves the percentage of a core in $result
  local app a b
  sleep 1
  rm -rf "$XDG_DATA_HOME"/* "$XDG_CONFIG_HOME"/*
  start_bg "$1"
  for _ in $(seq 300); do "mapped_$1" && break; sleep 0.05; done
  sleep 1
  "click_lamp_$1"
  sleep 2
  a=$(cpu_ns "$app"); sleep "$open"; b=$(cpu_ns "$app")
  result=$(awk -v t=$((b - a)) -v s="$open" 'BEGIN {printf "%.2f", 100 * t / 1e9 / s}')
  "run_$1" --kill >/dev/null 2>&1; wait_gone "$app"
}

echo "load before measuring: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A starts polls cpus
for _ in $(seq "$runs"); do
  for bin in "${binaries[@]}"; do
    for s in x11 wayland; do
      read -r t p < <(start_once "$s"); starts[$bin $s]+="$t "; polls[$bin $s]+="$p "
    done
  done
done
for bin in "${binaries[@]}"; do
  echo "== $bin"
  for s in x11 wayland; do
    m=$(tr ' ' '\n' <<<"${starts[$bin $s]}" | grep . | median); eval "median_$s=$m"
    echo "$s: cold start to window: median $m ms (runs: ${starts[$bin $s]}; the poll alone," \
         "median $(tr ' ' '\n' <<<"${polls[$bin $s]}" | grep . | median) ms)"
  done
  echo "wayland / x11: $(awk -v w="$median_wayland" -v x="$median_x11" 'BEGIN {printf "%.2f", w / x}')"
done
[ "$open" = 0 ] && { echo "load after measuring: $(cut -d' ' -f1-3 /proc/loadavg)"; exit 0; }
if [ -n "$floor" ]; then
  floor_bin=$scratch/floor_animation
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -fPIC bench/floor/floor_animation.cpp -o "$floor_bin" \
    $(pkg-config --cflags --libs Qt6Widgets) ||
    { echo "bench/wayland_vs_x11.sh: the floor program did not build" >&2; exit 1; }
  chmod 755 "$floor_bin"
fi
floor_cpu() {  # wayland|x11: the floor's percentage of a core in $result
  local app a b
  sleep 1
  if [ "$1" = wayland ]; then
    "${as_user[@]}" "${wl_env[@]}" "$floor_bin" >/dev/null 2>&1 &
  else
    "${x_env[@]}" "$floor_bin" >/dev/null 2>&1 &
  fi
  app=$!; pids+=($app)
  sleep 3
  a=$(cpu_ns "$app"); sleep "$open"; b=$(cpu_ns "$app")
  result=$(awk -v t=$((b - a)) -v s="$open" 'BEGIN {printf "%.2f", 100 * t / 1e9 / s}')
  kill "$app"; wait_gone "$app"
}
for _ in $(seq "$runs"); do
  for bin in "${binaries[@]}"; do
    for s in x11 wayland; do open_cpu "$s"; cpus[$bin $s]+="$result "; done
  done
  if [ -n "$floor" ]; then
    for s in x11 wayland; do floor_cpu "$s"; cpus[floor $s]+="$result "; done
  fi
done
for bin in "${binaries[@]}" ${floor:+floor}; do
  echo "== $bin"
  for s in x11 wayland; do
    m=$(tr ' ' '\n' <<<"${cpus[$bin $s]}" | grep . | median); eval "median_$s=$m"
    echo "$s: window open, preview animating: median $m % of a core over $open s (runs: ${cpus[$bin $s]})"
  done
  echo "wayland / x11: $(awk -v w="$median_wayland" -v x="$median_x11" 'BEGIN {printf "%.2f", w / x}')"
done
echo "load after measuring: $(cut -d' ' -f1-3 /proc/loadavg)"
