#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks the package from the
# outside: the library defines no global new or delete (framesmith does), and
# examples/consumer, configured and built against that prefix alone, draws a
# converted example unit exactly as the same program built inside the tree.
# Then, without extra flags, the library alone: a fresh build tree of the same
# sources builds only spritelib, installs its component `library`, and the
# consumer built against that prefix draws the same.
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

# A copy of the example outside the tree, so that nothing can reach the tree,
# configured and built against one prefix as consumer-<name>.
cp -r "$source_dir/examples/consumer" "$work/consumer-source"
build_consumer() { # <name> <prefix> <flags>
  cmake -S "$work/consumer-source" -B "$work/consumer-$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$3" -DCMAKE_EXE_LINKER_FLAGS="$3" \
    -DCMAKE_PREFIX_PATH="$2" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF > "$work/configure-$1.log" ||
    { cat "$work/configure-$1.log"; fail "configuring the consumer against $1"; }
  cmake --build "$work/consumer-$1" > "$work/build-$1.log" ||
    { cat "$work/build-$1.log"; fail "building the consumer against $1"; }
  if grep -rlF "$source_dir" "$work/consumer-$1" --include=build.ninja --include=CMakeCache.txt; then
    fail "the consumer build against $1 refers to the source tree"
  fi
}
build_consumer installed "$prefix" "$flags"

# A unit converted by the installed framesmith, drawn by both builds.
cp -r "$source_dir/examples" "$work/units"
(cd "$work/units" && "$prefix/bin/framesmith" -u 3 > /dev/null)
"$work/consumer-installed/consumer" "$work/units/gu03.spr" "$work/installed.ppm"
"$in_tree_consumer" "$work/units/gu03.spr" "$work/in-tree.ppm"
cmp "$work/installed.ppm" "$work/in-tree.ppm" || fail "the installed and in-tree drawings differ"

header=$(head -n 3 "$work/installed.ppm" | wc -c)
drawn=$(tail -c +"$((header + 1))" "$work/installed.ppm" | tr -d '\0' | wc -c)
[ "$drawn" -gt 1000 ] || fail "the drawing is blank ($drawn coloured bytes)"
echo "installed package: consumer drew $drawn coloured bytes, equal to the in-tree drawing"

# The library alone, as docs/library.md gives it. The install rules are the
# same in every build, so the sanitizer builds (extra flags) leave it to the
# plain one rather than compile the library once more.
[ -z "$flags" ] || exit 0
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
library_build=$work/library-build
cmake -S "$source_dir" -B "$library_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_COMPILER_LAUNCHER="$(cache_value CMAKE_CXX_COMPILER_LAUNCHER)" \
  -DFRAMESMITH_TESTS=OFF -DFRAMESMITH_BENCH=OFF > "$work/configure-library.log" ||
  { cat "$work/configure-library.log"; fail "configuring the library-alone build"; }
cmake --build "$library_build" --target spritelib > "$work/build-library.log" ||
  { cat "$work/build-library.log"; fail "building spritelib alone"; }
[ ! -e "$library_build/framesmith" ] || fail "building spritelib built framesmith too"
library_prefix=$work/library-prefix
cmake --install "$library_build" --component library --prefix "$library_prefix" > "$work/install-library.log" ||
  { cat "$work/install-library.log"; fail "installing the library component after building spritelib alone"; }
[ -n "$(find "$library_prefix" -name libspritelib.a)" ] || fail "no libspritelib.a under the library-alone prefix"
[ -f "$library_prefix/include/framesmith/group/UnitSpriteGroup.h" ] || fail "no headers under the library-alone prefix"
[ -n "$(find "$library_prefix" -name framesmithConfigVersion.cmake)" ] || fail "no CMake package under the library-alone prefix"
[ ! -e "$library_prefix/bin" ] || fail "the library component installed programs"
build_consumer library-alone "$library_prefix" ""
"$work/consumer-library-alone/consumer" "$work/units/gu03.spr" "$work/library-alone.ppm"
cmp "$work/library-alone.ppm" "$work/in-tree.ppm" || fail "the library-alone and in-tree drawings differ"
echo "library alone: spritelib built and installed without the programs; the consumer drew the same"
