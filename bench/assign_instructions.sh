#!/usr/bin/env bash
# Instructions (callgrind's Ir) of one `keysmithctl assign` against the emulated keyboard holding
# 100 macros, for two builds of keysmithctl side by side: bench/assign_instructions.sh OLD NEW.
# Each iteration runs both on the same keyboard state; the medians of the counts are reported.
# Needs valgrind. Every run gets its own scratch data folder, so nothing of the user's is touched.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OLD_KEYSMITHCTL NEW_KEYSMITHCTL" >&2; exit 64; }
old=$(realpath "$1"); new=$(realpath "$2")
iterations=${ITERATIONS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
run() {  # run BINARY DATA_DIR ARGS...
  local bin=$1 dir=$2; shift 2
  KEYSMITH_NO_HIDRAW=1 XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" \
    XDG_RUNTIME_DIR="$work" "$bin" --simulate="$dir/kb.state" "$@"
}
# The keyboard: 100 macros of two actions each, applied.
mkdir -p "$work/setup"
for i in $(seq 1 100); do run "$new" "$work/setup" macro add "M$i" A-down 10 A-up 10 --no-apply >/dev/null; done
run "$new" "$work/setup" apply >/dev/null
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
: >"$work/old.ir"; : >"$work/new.ir"
for i in $(seq 1 "$iterations"); do
  for which in old new; do
    bin=$old; [ $which = new ] && bin=$new
    dir="$work/run-$which-$i"; mkdir -p "$dir"; cp "$work/setup/kb.state" "$dir/kb.state"
    KEYSMITH_NO_HIDRAW=1 XDG_DATA_HOME="$dir/data" XDG_CONFIG_HOME="$dir/config" \
      XDG_RUNTIME_DIR="$work" valgrind --tool=callgrind --callgrind-out-file="$dir/cg" \
      "$bin" --simulate="$dir/kb.state" assign A key:B 2>&1 >/dev/null |
      sed -n 's/.*refs: *//p' | tr -d , >>"$work/$which.ir"
  done
done
echo "assign with 100 macros, instructions (median of $iterations):"
echo "  old: $(median <"$work/old.ir")"
echo "  new: $(median <"$work/new.ir")"
