#!/usr/bin/env bash
# Makes the Debian packages of a build (cpack -G DEB) and checks them from the
# outside: unpacked into a temporary root (dpkg -x), the programs run and tell
# their version, every manual page renders without a warning, the completion
# scripts are where each shell looks, lintian finds no error, and
# examples/consumer builds with find_package(framesmith 1.0) against the
# unpacked -dev package alone and draws a unit the unpacked framesmith made.
#
#   check-debian-package.sh <build dir> <c++ compiler>
set -euo pipefail
build=$(cd "$1" && pwd)
compiler=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/packages" > "$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
programs=$(find "$work/packages" -maxdepth 1 -name 'framesmith_*.deb')
dev=$(find "$work/packages" -maxdepth 1 -name 'framesmith-dev_*.deb')
[ -n "$programs" ] && [ -n "$dev" ] || fail "cpack made $(ls "$work/packages"), not framesmith and framesmith-dev"
# The shared libraries' packages, as dpkg-shlibdeps found them.
depends=$(dpkg-deb -f "$programs" Depends)
grep -q 'libc6' <<< "$depends" || fail "framesmith's Depends has no shared library packages: '$depends'"

root=$work/root
dpkg -x "$programs" "$root"
dpkg -x "$dev" "$root"
bin=$root/usr/bin
"$bin/framesmith" --version | grep -qE '^framesmith [0-9]+\.[0-9]+\.[0-9]+' || fail "framesmith --version"
"$bin/sprtool" --help | grep -q '^  unpack ' || fail "sprtool --help"
"$bin/savemend" --version | grep -qE '^savemend [0-9]' || fail "savemend --version"

for page in framesmith sprtool savemend; do
  manual=$root/usr/share/man/man1/$page.1.gz
  [ -f "$manual" ] || fail "no manual page $page(1)"
  warnings=$(zcat "$manual" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "$page(1) renders with warnings: $warnings"
done
for completion in bash-completion/completions/sprtool bash-completion/completions/framesmith \
                  zsh/site-functions/_framesmith fish/vendor_completions.d/sprtool.fish; do
  [ -f "$root/usr/share/$completion" ] || fail "no completion usr/share/$completion"
done

if command -v lintian > /dev/null; then
  lintian --fail-on error "$programs" "$dev" > "$work/lintian.log" 2>&1 ||
    { cat "$work/lintian.log"; fail "lintian found errors"; }
  grep -E '^[EW]:' "$work/lintian.log" || true
else
  fail "lintian is not installed (scripts/install-deps.sh installs it)"
fi

# The consumer, built outside the tree against the unpacked -dev package.
cp -r "$source_dir/examples/consumer" "$work/consumer-source"
cmake -S "$work/consumer-source" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF \
  > "$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "configuring the consumer"; }
grep -q "find_package(framesmith 1.0" "$work/consumer-source/CMakeLists.txt" ||
  fail "examples/consumer no longer asks for find_package(framesmith 1.0)"
cmake --build "$work/consumer" >> "$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "building the consumer"; }
grep -q "$root/usr/lib" "$work/consumer/CMakeCache.txt" || fail "the consumer did not find the unpacked package"

cp -r "$source_dir/examples" "$work/units"
(cd "$work/units" && "$bin/framesmith" -u 3 > /dev/null) || fail "the unpacked framesmith converting gu03"
"$work/consumer/consumer" "$work/units/gu03.spr" "$work/unit.ppm" > /dev/null || fail "the consumer drawing gu03"
header=$(head -n 3 "$work/unit.ppm" | wc -c)
drawn=$(tail -c +"$((header + 1))" "$work/unit.ppm" | tr -d '\0' | wc -c)
[ "$drawn" -gt 1000 ] || fail "the consumer's drawing is blank ($drawn coloured bytes)"
echo "Debian packages: $(basename "$programs") and $(basename "$dev") unpack, run, render their manual pages and build the consumer"
