#!/usr/bin/env bash
# Times three whole framesmith processes (a unit, a good and an effect of
# 128 x 128 LZW frames, 488 files) against one process that only decodes the
# same files with libtiff's default open and strip reads, with hyperfine, in
# the same run. A shared machine drifts while one command runs all its times
# and then the other, so the two are timed in several rounds, taking turns to
# go first; printed are the ratios (framesmith / decode) of the medians (the
# median over the rounds), of the best times and of the processor times.
#   bash scripts/bench-framesmith-processes.sh [RUNS [ROUNDS]]   (15 and 5 by default;
#   BUILD_DIR=build by default; FRAMESMITH=path to time another framesmith binary on the same files)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${BUILD_DIR:-build}")
runs=${1:-15}
rounds=${2:-5}
cmake --build "$build" --target framesmith bench_framesmith_process_fixture >/dev/null
framesmith=$(realpath "${FRAMESMITH:-$build/framesmith}")
fixture="$build/bench_framesmith_process_fixture"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fixture" make "$work"
cd "$work"
convert=(-n framesmith "$framesmith -u 7 && $framesmith -g 8 && $framesmith -x 9")
decode=(-n decode "$fixture decode $work")
for round in $(seq "$rounds"); do
  if [ $((round % 2)) -eq 1 ]; then order=("${convert[@]}" "${decode[@]}"); else order=("${decode[@]}" "${convert[@]}"); fi
  # Output goes through a pipe, not to a terminal, as in a build.
  hyperfine --style basic --warmup 2 --runs "$runs" --export-json "$work/round$round.json" \
    --output=pipe "${order[@]}" | grep -E "^(Benchmark|  Time|  Range)"
done
python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
medians, best, cpu = [], {"framesmith": [], "decode": []}, {"framesmith": [], "decode": []}
for round in range(1, rounds + 1):
    results = {r["command"]: r for r in json.load(open("%s/round%d.json" % (work, round)))["results"]}
    medians.append(results["framesmith"]["median"] / results["decode"]["median"])
    for name, r in results.items():
        best[name].append(r["min"])
        cpu[name].append(r["user"] + r["system"])
print("framesmith / decode, wall time: median %.2f (rounds %s)  best %.2f" % (
    statistics.median(medians), " ".join("%.2f" % m for m in medians), min(best["framesmith"]) / min(best["decode"])))
# On a shared machine the processor time (user + system) says more.
print("framesmith / decode, processor time: %.2f" % (statistics.median(cpu["framesmith"]) / statistics.median(cpu["decode"])))
PY
