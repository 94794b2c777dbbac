#!/usr/bin/env bash
# Sets everything up, builds and runs Keysmith. Without a keyboard it runs against the emulated
# keyboard, whose memory is kept in build/simulated-keyboard.state between runs.
# Arguments are passed to the program; without any, it shows the keyboard's status.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(status)
if ./build/keysmithctl devices --json 2>/dev/null | grep -q '"command": *true'; then
  exec ./build/keysmithctl "${args[@]}"
fi
echo "No keyboard found: using the emulated keyboard." >&2
exec ./build/keysmithctl --simulate=build/simulated-keyboard.state "${args[@]}"
