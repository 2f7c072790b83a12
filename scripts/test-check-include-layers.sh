#!/usr/bin/env bash
# The include-layer check on small trees: one with only allowed includes
# passes silently, one with upward includes fails and names each of them.
#
#   test-check-include-layers.sh <check-include-layers.sh>
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# file|included path, one include per line of the file.
allowed='render/Blit.cpp|render/Blit.h
render/Blit.cpp|sprite/Sprite.h
render/Blit.cpp|image/DrawTarget.h
render/Blit.h|Local.h
sprfile/Save.cpp|group/Group.h
group/Group.h|script/Token.h
common/Memory.cpp|common/Memory.h
sprtool/main.cpp|render/Blit.h
sprtool/main.cpp|framesmith/Settings.h
framesmith/main.cpp|sprtool/Shared.h
examples/consumer/consumer.cpp|sprfile/Save.h'
upward='sprite/Sprite.h|render/Surface.h
group/Unit.cpp|sprfile/SpriteFileIO.h
image/deeper/Frame.h|sprite/Sprite.h
common/Log.cpp|sprtool/Capture.h
script/Token.cpp|script/Token.h'

# Writes each listed include into its file, a line per include, below a
# comment line that names an upward include and must not count.
make_tree() {
  local tree=$1 file include
  while IFS='|' read -r file include; do
    mkdir -p "$tree/$(dirname "$file")"
    [ -f "$tree/$file" ] || echo '// not an include: #include "render/Surface.h"' > "$tree/$file"
    echo "#include \"$include\"" >> "$tree/$file"
  done
}

make_tree "$work/clean" <<< "$allowed"
output=$(bash "$check" "$work/clean" 2>&1) || fail "a tree of allowed includes is refused: $output"
[ -z "$output" ] || fail "a tree of allowed includes prints: $output"

make_tree "$work/upward" <<< "$allowed"
make_tree "$work/upward" <<< "$upward"
# A spaced directive is an include too.
echo '#  include "group/Unit.h"' >> "$work/upward/sprite/Sprite.h"
status=0
output=$(bash "$check" "$work/upward" 2>&1) || status=$?
[ "$status" -ne 0 ] || fail "upward includes pass the check"
expected='sprite/Sprite.h:2: sprite includes "render/Surface.h": layer render is above layer sprite
sprite/Sprite.h:3: sprite includes "group/Unit.h": layer group is above layer sprite
group/Unit.cpp:2: group includes "sprfile/SpriteFileIO.h": layer sprfile is above layer group
image/deeper/Frame.h:2: image includes "sprite/Sprite.h": layer sprite is above layer image
common/Log.cpp:2: common includes "sprtool/Capture.h": layer programs is above layer common'
[ "$(sort <<< "$output")" = "$(sort <<< "$expected")" ] ||
  fail "$(printf 'the check printed\n%s\ninstead of\n%s' "$output" "$expected")"
echo "include-layer check: allowed tree passes, upward includes named"
