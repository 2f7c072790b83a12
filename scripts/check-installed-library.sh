#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the package from the
# outside: the library defines no global new or delete (framesmith does), and
# examples/consumer, configured and built against that prefix alone, draws a
# converted example unit exactly as the same program built inside the tree.
#
#   check-installed-library.sh <build dir> <in-tree consumer> <c++ compiler> [<extra compile and link flags>]
set -euo pipefail
build=$1
in_tree_consumer=$2
compiler=$3
flags=${4:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > /dev/null
library=$(find "$prefix" -name libspritelib.a)
[ -n "$library" ] || fail "no libspritelib.a under the prefix"

# Defined global operators show as T or W; the library may only use them (U).
# Placement new and delete (an unoptimised build emits them) replace nothing.
library_symbols=$(nm -C "$library")
if grep -E ' [TWtw] operator (new|delete)' <<< "$library_symbols" |
   grep -vE 'operator (new|delete)(\[\])?\((unsigned long|void\*), void\*\)$'; then
  fail "the installed library defines a global operator new or delete"
fi
program_symbols=$(nm -C "$prefix/bin/framesmith")
grep -qE ' T operator new\(unsigned long\)$' <<< "$program_symbols" ||
  fail "framesmith does not define its operator new"

# A copy of the example outside the tree, so that nothing can reach the tree.
cp -r "$source_dir/examples/consumer" "$work/consumer-source"
cmake -S "$work/consumer-source" -B "$work/consumer-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > "$work/configure.log" ||
  { cat "$work/configure.log"; fail "configuring the consumer"; }
cmake --build "$work/consumer-build" > "$work/build.log" || { cat "$work/build.log"; fail "building the consumer"; }
if grep -rlF "$source_dir" "$work/consumer-build" --include=build.ninja --include=CMakeCache.txt; then
  fail "the consumer build refers to the source tree"
fi

# A unit converted by the installed framesmith, drawn by both builds.
cp -r "$source_dir/examples" "$work/units"
(cd "$work/units" && "$prefix/bin/framesmith" -u 3 > /dev/null)
"$work/consumer-build/consumer" "$work/units/gu03.spr" "$work/installed.ppm"
"$in_tree_consumer" "$work/units/gu03.spr" "$work/in-tree.ppm"
cmp "$work/installed.ppm" "$work/in-tree.ppm" || fail "the installed and in-tree drawings differ"

header=$(head -n 3 "$work/installed.ppm" | wc -c)
drawn=$(tail -c +"$((header + 1))" "$work/installed.ppm" | tr -d '\0' | wc -c)
[ "$drawn" -gt 1000 ] || fail "the drawing is blank ($drawn coloured bytes)"
echo "installed package: consumer drew $drawn coloured bytes, equal to the in-tree drawing"
