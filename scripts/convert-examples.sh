#!/usr/bin/env bash
# Sets up the machine, builds framesmith, sprtool and savemend (so that
# `cmake --install build` has every program it installs), converts every bundled
# example sprite into out/ (a copy of examples/ with the .spr files beside the
# scripts) with `sprtool build`, which runs framesmith once per script, and
# writes sprtool's view of each beside it: NAME.info.txt, NAME.json, the
# contact sheet NAME.png and a preview NAME-ACTION.webp per action, and the
# viewer page of them all, index.html.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target framesmith sprtool savemend

rm -rf out
cp -r examples out
cd out
status=0
sprtool=../build/sprtool
"$sprtool" build || status=$?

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
echo "== sprtool view"
"$sprtool" view . -o index.html || status=1
ls -l ./*.spr ./*.png ./*.webp index.html
exit $status
