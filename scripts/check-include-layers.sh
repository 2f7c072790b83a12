#!/usr/bin/env bash
# Fails on any #include "…" that reaches up from a folder into a higher layer.
# The layers, lowest first: common, script, image, sprite, group, sprfile,
# render, then the programs (framesmith, sprtool, savemend, examples), which
# may include every library folder and each other. An include is placed by its
# first path component; one without a known folder (a file beside the
# includer) stays in the includer's layer.
#
#   check-include-layers.sh [<source root>]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
layers="common script image sprite group sprfile render"
programs="framesmith sprtool savemend examples"

files=()
for folder in $layers $programs; do
  [ -d "$root/$folder" ] || continue
  while IFS= read -r -d '' file; do
    files+=("${file#"$root"/}")
  done < <(find "$root/$folder" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' \) -print0 | sort -z)
done
[ ${#files[@]} -gt 0 ] || { echo "no sources under $root" >&2; exit 1; }

cd "$root"
awk -v layers="$layers" -v programs="$programs" '
  BEGIN {
    n = split(layers, names, " ")
    for (i = 1; i <= n; ++i) rank[names[i]] = i
    split(programs, names, " ")
    for (i in names) { rank[names[i]] = n + 1; program[names[i]] = 1 }
    failed = 0
  }
  function layer(folder) { return folder in program ? "programs" : folder }
  FNR == 1 { split(FILENAME, parts, "/"); from = parts[1] }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    target = $0
    sub(/^[^"]*"/, "", target)
    sub(/".*$/, "", target)
    split(target, parts, "/")
    to = parts[1]
    if ((to in rank) && rank[to] > rank[from]) {
      printf "%s:%d: %s includes \"%s\": layer %s is above layer %s\n", FILENAME, FNR, from, target, layer(to), layer(from)
      failed = 1
    }
  }
  END { exit failed }
' "${files[@]}"
