#!/usr/bin/env bash
# Sets up the machine, builds framesmith and sprtool and converts every bundled
# example sprite into out/ (a copy of examples/ with the .spr files beside the
# scripts) with `sprtool build`, which runs framesmith once per script.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target framesmith sprtool

rm -rf out
cp -r examples out
cd out
# framesmith is not beside sprtool in the build tree, so it comes from PATH.
status=0
PATH="$PWD/../build:$PATH" ../build/sprtool/sprtool build || status=$?
ls -l ./*.spr
exit $status
