#!/usr/bin/env bash
# Sets everything up, builds and runs every test. After scripts/run.sh it installs the packages
# only the tests need and builds the rest of the tree: tests, benchmarks, fuzz corpus replays and
# man pages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh build -DKEYSMITH_TESTS=ON -DKEYSMITH_BENCH=ON
mkdir -p build
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 300 2>&1 | tee build/ctest.log
exit "${PIPESTATUS[0]}"
