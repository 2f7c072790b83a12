#!/usr/bin/env bash
# Builds every libFuzzer target with clang (AddressSanitizer with leak
# detection, UndefinedBehaviorSanitizer, no recovery) and runs each for
# SECONDS (default 60) on the seeds it makes for itself plus the corpus kept
# from earlier runs. Fails when any target finds something; the input that
# did it is left in the target's artifacts folder.
#
#   scripts/fuzz.sh [SECONDS]
#
# FUZZ_BUILD_DIR (default build-fuzz) is the build folder; the corpora and
# artifacts live in its fuzz-work folder. FUZZ_TARGETS narrows the run to some
# targets, e.g. FUZZ_TARGETS="tiff_frame saved_game".
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
work="$build/fuzz-work"
targets=${FUZZ_TARGETS:-"sprite_file_loader tiff_frame png_frame saved_game script preview"}

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRAMESMITH_FUZZ=ON \
  -DFRAMESMITH_TESTS=OFF -DFRAMESMITH_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in $targets; do
  program="$build/fuzz/fuzz_$target"
  seeds="$work/$target/seeds"
  corpus="$work/$target/corpus"
  artifacts="$work/$target/artifacts"
  rm -rf "$seeds"
  mkdir -p "$corpus" "$artifacts"
  FRAMESMITH_FUZZ_SEEDS="$seeds" "$program"
  options=(-max_total_time="$seconds" -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts/")
  environment=()
  if [ "$target" = saved_game ]; then
    # savemend allocates the state's stated lengths (up to 4 GiB each) before
    # inflating, as it should. Past 512 MiB the allocator says no, which sends
    # such games down the out-of-memory path instead of spending seconds on
    # mapping memory that is never used. Its messages go to standard error.
    environment=(ASAN_OPTIONS="$ASAN_OPTIONS:max_allocation_size_mb=512")
    options+=(-close_fd_mask=2)
  fi
  log="$work/$target/last-run.log"
  echo "== fuzz_$target for ${seconds} s (log: $log)"
  status=0
  env "${environment[@]}" "$program" "${options[@]}" "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+ +DONE|stat::|==[0-9]+==ERROR|SUMMARY|\*\*\*|Test unit written|.*runtime error)' "$log" || true
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found something in: ${failed[*]} (inputs under $work/<target>/artifacts)" >&2
  exit 1
fi
