#!/usr/bin/env bash
# Times three whole framesmith processes (a unit, a good and an effect of
# 128 x 128 LZW frames, 488 files) against one process that only decodes the
# same files with libtiff's default open and strip reads, with hyperfine, in
# the same run, and prints the ratio of the medians and of the best times,
# and of the processor times.
#   bash scripts/bench-framesmith-processes.sh [RUNS]   (BUILD_DIR=build by default;
#   FRAMESMITH=path to time another framesmith binary on the same files)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
runs=${1:-15}
cmake --build "$build" --target framesmith bench_framesmith_process_fixture >/dev/null
framesmith=$(realpath "${FRAMESMITH:-$build/framesmith}")
fixture="$build/bench_framesmith_process_fixture"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fixture" make "$work"
cd "$work"
# Output goes through a pipe, not to a terminal, as in a build.
hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/times.json" \
  --output=pipe \
  -n framesmith "$framesmith -u 7 && $framesmith -g 8 && $framesmith -x 9" \
  -n decode "$fixture decode $work"
python3 - "$work/times.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
convert, decode = results["framesmith"], results["decode"]
print("framesmith / decode, wall time: median %.2f  best %.2f" % (convert["median"] / decode["median"], convert["min"] / decode["min"]))
# On a shared machine the processor time (user + system, means) says more.
print("framesmith / decode, processor time: %.2f" % ((convert["user"] + convert["system"]) / (decode["user"] + decode["system"])))
PY
