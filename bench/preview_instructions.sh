#!/usr/bin/env bash
# Instructions the desktop program executes per lighting-preview tick with its window open, counted
# by valgrind's callgrind (run by hand; never a test). Unlike CPU time, an instruction count hardly
# depends on the machine's load, so two builds compare on a busy machine too:
#   bench/preview_instructions.sh [--seconds S] KEYSMITH_BINARY [OTHER_BINARY...]
# Each binary runs under Xvfb with the emulated keyboard; the window opens, the lighting panel is
# switched on, and instructions are counted (user space only, all threads) over S seconds of the
# animating preview (default 20), then divided by the number of preview ticks in that time.
# Fixed waits: 8 s after the panel click and 3 s after moving the mouse away (the program runs
# some fifty times slower under valgrind and must settle before counting starts).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=20 bins=()
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2;;
    *) bins+=("$(readlink -f "$1")"); shift;;
  esac
done
[ ${#bins[@]} -gt 0 ] || bins=("$(readlink -f build/keysmith)")
for tool in Xvfb trayer xdotool valgrind callgrind_control callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "bench/preview_instructions.sh: $tool is not installed" >&2; exit 1; }
done

. tests/x11/xsession.sh
xsession_start 160 keysmith-instructions || { echo "Xvfb did not start" >&2; exit 1; }
xsession_start_trayer || { echo "trayer did not map its panel" >&2; exit 1; }

for bin in "${bins[@]}"; do
  rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  out=$scratch/callgrind.out
  rm -f "$out"*
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$out" "$bin" --simulate \
    2>"$scratch/valgrind.log" & app=$!; pids+=($app)
  for _ in $(seq 1200); do  # a generous guard: a start under valgrind takes many seconds
    xdotool search --onlyvisible --name '^NOVA ARC K7$' >/dev/null 2>&1 && break; sleep 0.1
  done
  sleep 5
  win=$(xdotool search --onlyvisible --name '^NOVA ARC K7$' | head -1)
  lamp=$(awk -F= '/^CONTROL_DengStaPic=/ {print $2}' "$(dirname "$bin")/Skins/Main.ini" | tr -d '\r')
  IFS=, read -r lx ly lw lh _ <<<"$lamp"
  xdotool mousemove --window "$win" $((lx + lw / 2)) $((ly + lh / 2)) click 1
  sleep 8
  xdotool mousemove 5 900
  sleep 3
  LC_ALL=C LANG=C callgrind_control -i on "$app" >/dev/null
  sleep "$seconds"
  LC_ALL=C LANG=C callgrind_control -i off "$app" >/dev/null
  LC_ALL=C LANG=C callgrind_control -d "$app" >/dev/null
  kill "$app"; wait "$app" 2>/dev/null || true
  dump=$(ls -S "$out"* | head -1)
  annotate() { LC_ALL=C LANG=C callgrind_annotate "$@" "$dump" 2>/dev/null; }
  total=$(annotate --auto=no | awk '/PROGRAM TOTALS/ && !t {gsub(",", "", $1); t = $1} END {print t + 0}')
  # Its callers' lines ("> ...PreviewTick... (N x)") carry how often the preview ticked.
  ticks=$(annotate --threshold=100 --auto=no --tree=calling | awk '
    / >  .*LightingPreview::PreviewTick/ && match($0, /\(([0-9,]+)x\)/) {
      c = substr($0, RSTART + 1, RLENGTH - 3); gsub(",", "", c); n += c
    }
    END {print n + 0}')
  if [ "${ticks:-0}" -gt 0 ]; then
    echo "$bin: $total instructions over $ticks preview ticks, $((total / ticks)) per tick"
  else
    echo "$bin: $total instructions; no preview tick was counted" >&2
  fi
done
