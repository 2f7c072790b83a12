#!/usr/bin/env bash
# Installs the build tools and libraries the project needs, where missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libtiff-dev zlib1g-dev libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libwebp-dev libxxhash-dev nlohmann-json3-dev libcpp-httplib-dev clang clang-format libclang-rt-14-dev
  chromium pandoc groff-base dpkg-dev lintian)
# The benchmarks' SDL2 reference (bench_sdl_rle) and scripts/bench-framesmith-processes.sh.
packages+=(libsdl2-dev hyperfine)
# `sprtool render` and its tests; Debian's Blender reads glTF only with numpy.
packages+=(blender python3-numpy)
# The sheet tests make sheets with ImageMagick's montage.
packages+=(imagemagick)
# The viewer's browser tests run on node; a node installed another way (with
# its own npm) is left alone, as Debian's npm would conflict with it.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
