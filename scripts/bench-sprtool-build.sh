#!/usr/bin/env bash
# Times `sprtool build -j 2` against `-j 1` on the example sprites copied under
# other numbers (so there is real work) and prints the ratio of the wall times
# (the goal is at most 0.6 on two free cores).
#   bash scripts/bench-sprtool-build.sh [RUNS]    (BUILD_DIR=build by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
runs=${1:-5}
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

sprtool="$build/sprtool"
export PATH="$PWD/$build:$PATH"
run() {  # prints the wall time in seconds of one full build with -j $1
  rm -f "$work"/*.spr
  local start end
  start=$(date +%s.%N)
  "$sprtool" build --quiet -j "$1" "$work" >/dev/null
  end=$(date +%s.%N)
  awk -v end="$end" -v start="$start" 'BEGIN { print end - start }'
}
divide() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
run 2 >/dev/null  # warm the caches
# The two settings take turns, so that a load that drifts during the run (a
# shared machine) weighs on both alike; each pair gives one ratio.
: >"$work/times"
for ((i = 1; i <= runs; i++)); do
  one=$(run 1)
  two=$(run 2)
  echo "$one $two" >>"$work/times"
  printf "run %d: -j 1 %.3fs  -j 2 %.3fs  ratio %.2f\n" "$i" "$one" "$two" "$(divide "$two" "$one")"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m1=$(awk '{ print $1 }' "$work/times" | median)
m2=$(awk '{ print $2 }' "$work/times" | median)
best1=$(awk '{ print $1 }' "$work/times" | sort -g | head -1)
best2=$(awk '{ print $2 }' "$work/times" | sort -g | head -1)
pairs=$(awk '{ print $2 / $1 }' "$work/times" | median)
printf "median -j 1: %.3fs  -j 2: %.3fs  ratio of medians: %.2f  median of pair ratios: %.2f\n" \
  "$m1" "$m2" "$(divide "$m2" "$m1")" "$pairs"
printf "best   -j 1: %.3fs  -j 2: %.3fs  ratio of bests: %.2f\n" "$best1" "$best2" "$(divide "$best2" "$best1")"
