#!/usr/bin/env bash
# Builds and runs every benchmark program (against the emulated keyboard; real HID devices are
# left alone). Arguments are passed to each program, e.g. --benchmark_repetitions=3.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  KEYSMITH_NO_HIDRAW=1 "$b" "$@"
done
# The desktop program from outside (Xvfb + trayer), when it was built.
if [ -x build/keysmith ]; then
  echo "== desktop"
  bench/desktop.sh build/keysmith
fi
