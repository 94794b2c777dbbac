#!/usr/bin/env bash
# Sets everything up, builds and runs Keysmith. Without a keyboard it runs against the emulated
# keyboard, whose memory is kept in build/simulated-keyboard.state between runs.
# With a display and no arguments it starts the desktop program `keysmith`; otherwise the
# arguments go to keysmithctl (default: status).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
# Only the programs, their data and the skin, so the first run is quick. A new tree is configured
# without the tests and benchmarks (whose packages scripts/test.sh installs, and which it turns
# on); a tree configured before keeps its options.
options=()
[ -f build/CMakeCache.txt ] || options=(-DKEYSMITH_TESTS=OFF -DKEYSMITH_BENCH=OFF)
BUILD_TARGET="keysmithctl keysmith_desktop keysmith_skin keysmith_data" \
  scripts/build.sh build "${options[@]}"
keyboard=0
if ./build/keysmithctl devices --json 2>/dev/null | grep -q '"command": *true'; then keyboard=1; fi
if [ $# -eq 0 ] && [ -x build/keysmith ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if [ "$keyboard" = 1 ]; then exec ./build/keysmith; fi
  echo "No keyboard found: using the emulated keyboard." >&2
  exec ./build/keysmith --simulate=build/simulated-keyboard.state
fi
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(status)
if [ "$keyboard" = 1 ]; then exec ./build/keysmithctl "${args[@]}"; fi
echo "No keyboard found: using the emulated keyboard." >&2
exec ./build/keysmithctl --simulate=build/simulated-keyboard.state "${args[@]}"
