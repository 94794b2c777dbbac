#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh DIR [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
launcher=()
# ccache, when present, lets several checkouts of the tree share compiled objects.
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}" CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" "${launcher[@]}" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
# BUILD_TARGET names the targets to build (separated by spaces) instead of everything: scripts/run.sh
# builds only the programs, CI only what each stage runs.
# shellcheck disable=SC2086
cmake --build "$dir" --parallel "$(nproc)" ${BUILD_TARGET:+--target $BUILD_TARGET}
