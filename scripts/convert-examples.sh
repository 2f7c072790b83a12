#!/usr/bin/env bash
# Sets up the machine, builds framesmith and converts every bundled example
# sprite into out/ (a copy of examples/ with the .spr files beside the scripts).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target framesmith

rm -rf out
cp -r examples out
cd out
framesmith=../build/framesmith
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
for script in g[ucgpx][0-9]*.txt; do
  kind=${script:1:1}
  number=$(echo "${script:2}" | sed 's/\.txt$//; s/^0*//')
  [ -n "$number" ] || number=0
  echo "== framesmith -$kind $number"
  "$framesmith" "-$kind" "$number" | tee "$log"
  grep -q "Conversion completed successfully." "$log" || status=1
done
ls -l ./*.spr
exit $status
