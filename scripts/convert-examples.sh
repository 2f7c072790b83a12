#!/usr/bin/env bash
# Sets up the machine, builds framesmith and sprtool, converts every bundled
# example sprite into out/ (a copy of examples/ with the .spr files beside the
# scripts) and writes sprtool's view of each beside it: NAME.info.txt,
# NAME.json, the contact sheet NAME.png and a preview NAME-ACTION.webp per action.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target framesmith sprtool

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

sprtool=../build/sprtool/sprtool
for spr in ./*.spr; do
  name=${spr%.spr}
  echo "== sprtool $spr"
  "$sprtool" info "$spr" > "$name.info.txt" || status=1
  "$sprtool" info "$spr" --json > "$name.json" || status=1
  "$sprtool" sheet "$spr" "$name.png" > "$name.sheet.txt" || status=1
  for action in Move Attack Idle Victory Work Effect Flash; do
    # Present actions show their sprite class after the name; absent ones "none".
    grep -q "^$action: [A-Z]" "$name.info.txt" || continue
    "$sprtool" anim "$spr" "$name-$action.webp" --action "$action" || status=1
  done
done
ls -l ./*.spr ./*.png ./*.webp
exit $status
