#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# and runs it. Any sanitizer report fails the run. Exits non-zero on any failure. A unity build
# (cmake/Unity.cmake): this build is made from cold more often than any other.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_NOHASHDIR=1
if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOWFIELD_SANITIZE=ON -DMOWFIELD_BENCH=OFF \
    -DCMAKE_UNITY_BUILD=ON
fi
cmake --build build-asan -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Only the GL driver and D-Bus: see the file.
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
