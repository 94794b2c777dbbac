#!/usr/bin/env bash
# Sets everything up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
mkdir -p build
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 2>&1 | tee build/ctest.log
exit "${PIPESTATUS[0]}"
