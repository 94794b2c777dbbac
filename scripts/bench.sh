#!/usr/bin/env bash
# Builds and runs every benchmark program (against the emulated keyboard; real HID devices are
# left alone). Arguments are passed to each program, e.g. --benchmark_repetitions=3.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh build -DKEYSMITH_TESTS=ON -DKEYSMITH_BENCH=ON
# Real HID devices are left alone, but every exchange takes the device session file lock as the
# real program's do, in a private runtime folder of this run.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
for b in build/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  KEYSMITH_NO_HIDRAW=1 KEYSMITH_DEVICE_LOCK=file XDG_RUNTIME_DIR="$runtime" "$b" "$@"
done
# The desktop program from outside (Xvfb + trayer), when it was built.
if [ -x build/keysmith ]; then
  echo "== desktop"
  bench/desktop.sh build/keysmith
fi
