#!/usr/bin/env bash
# Installs what is missing, then configures and builds Release into build/: every target, or only
# the ones named (scripts/build.sh mowfield).
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds in other folders (the sanitizer build, a second checkout) share the compiler cache.
export CCACHE_NOHASHDIR=1
scripts/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build -j "$(nproc)" "${targets[@]}"
