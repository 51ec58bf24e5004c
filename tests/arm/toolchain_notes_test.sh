#!/bin/sh
# The ARM toolchains build without GCC's -Wpsabi notes, also when the
# compiler flags are given on the command line as scripts/package gives
# them: a small project whose code draws the notes (a vector of
# std::pair<int64_t, int> grows, and an element goes in by iterator) is
# built with each ARM toolchain, warnings as errors, and its output has no
# note. A toolchain whose compiler is not installed is skipped.
# Usage: toolchain_notes_test.sh SOURCE_DIR
# shellcheck disable=SC2016 # the inner shell expands its own arguments
set -u
source_dir=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
built=0

cat >"$scratch/pairs.cpp" <<'CODE'
#include <cstdint>
#include <utility>
#include <vector>
void addPairs(std::vector<std::pair<std::int64_t, int>>& pairs)
{
    pairs.emplace_back(1, 2);
    pairs.insert(pairs.begin(), {3, 4});
}
CODE
cat >"$scratch/CMakeLists.txt" <<'CODE'
cmake_minimum_required(VERSION 3.16)
project(pairs CXX)
add_library(pairs STATIC pairs.cpp)
CODE
for arch in armhf arm64; do
  triple=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
  if ! command -v "$triple-g++" >/dev/null; then
    echo "$arch: no $triple-g++, skipped"
    continue
  fi
  for flags in "" "-O2 -g"; do
    build="$scratch/build-$arch-${flags:+flags}"
    if ! timeout 120 sh -c 'cmake -S "$1" -B "$2" --toolchain "$3" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
           ${4:+"-DCMAKE_CXX_FLAGS=$4"} && cmake --build "$2" --verbose' \
         build "$scratch" "$build" "$source_dir/cmake/toolchains/linux-$arch.cmake" "$flags" >"$build.log" 2>&1; then
      echo "$arch (flags '${flags}'): the build failed:"; cat "$build.log"; status=1; continue
    fi
    built=$((built + 1))
    if grep -n "note:\|changed in GCC" "$build.log"; then
      echo "$arch (flags '${flags}'): the compiler printed notes"; status=1
    fi
  done
done
[ "$status" -ne 0 ] || echo "the ARM toolchains built $built times without a compiler note"
[ "$built" -gt 0 ] || exit 77
exit "$status"
