#!/usr/bin/env bash
# Sets up the machine, checks that the sources are formatted as .clang-format
# asks, builds everything and runs every test twice: in an optimised build,
# then under AddressSanitizer and UndefinedBehaviorSanitizer; runs the
# concurrent imports under ThreadSanitizer; then runs every fuzz target for a
# short while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
jobs=$(nproc)
# The viewer page's browser tests drive Chromium with playwright-core, from the lock file.
(cd tests/viewer && npm ci --silent --no-audit --no-fund)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMESMITH_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFRAMESMITH_WERROR=ON \
  -DFRAMESMITH_SANITIZE=ON -DFRAMESMITH_BENCH=OFF
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# Imports on two threads at once under ThreadSanitizer: only the program that
# tests them is built (with framesmith, which makes its reference files).
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMESMITH_WERROR=ON \
  -DFRAMESMITH_TSAN=ON -DFRAMESMITH_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target test_concurrency
TSAN_OPTIONS=halt_on_error=1 build-tsan/test_concurrency

# Every fuzz target briefly on its seeds, so a regression in a reader of
# outside input fails here too.
bash scripts/fuzz.sh 20
