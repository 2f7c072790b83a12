#!/usr/bin/env bash
# Times `sprtool build -j 2` against `-j 1` on the example sprites copied under
# other numbers (so there is real work), with hyperfine, and prints the ratio
# of the median wall times (the goal is at most 0.6 on two free cores).
#   bash scripts/bench-sprtool-build.sh [RUNS]    (BUILD_DIR=build by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
runs=${1:-5}
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
cmake --build "$build" --target framesmith sprtool >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each example sprite N is copied as N, N+step, N+2*step, ... up to id 99,
# renaming its script, its frames folder and the frame files in it.
step=0
for script in examples/g[ucgpx][0-9]*.txt; do
  name=$(basename "$script" .txt)
  id=$((10#${name:2}))
  [ "$id" -gt "$step" ] && step=$id
done
for script in examples/g[ucgpx][0-9]*.txt; do
  name=$(basename "$script" .txt)
  prefix=${name:0:2}
  digits=$((${#name} - 2))
  id=$((10#${name:2}))
  for ((copy = id; copy <= 99; copy += step)); do
    new=$(printf "%s%0${digits}d" "$prefix" "$copy")
    cp "$script" "$work/$new.txt"
    mkdir -p "$work/$copy"
    for frame in "examples/$id/$name"*; do
      cp "$frame" "$work/$copy/$new${frame##*/$name}"
    done
  done
done
count=$(ls "$work"/g*.txt | wc -l)
echo "$count sprites in $work"

sprtool="$build/sprtool/sprtool"
json="$work/times.json"
PATH="$PWD/$build:$PATH" hyperfine --warmup 1 --runs "$runs" --prepare "rm -f $work/*.spr" \
  --export-json "$json" \
  -n "build -j 1" "$sprtool build --quiet -j 1 $work" \
  -n "build -j 2" "$sprtool build --quiet -j 2 $work"

grep -o '"median": *[0-9.e+-]*' "$json" | awk -F': *' '
  { median[NR] = $2 }
  END { printf "median -j 1: %.3fs  -j 2: %.3fs  ratio (-j 2 / -j 1): %.2f\n", median[1], median[2], median[2] / median[1] }'
