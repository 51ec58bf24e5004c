#!/bin/sh
# Installs the build with `cmake --install --prefix` into a home folder, as a
# user who is not root where the build folder lets one read it, and checks:
# every file lands under the prefix and nowhere else, the layout is the
# expected one, the installed marqueon finds the installed library with no
# help from the environment and sends to the installed sign-emulator, a C
# program builds against the installed header and pkg-config file, and
# marqueon still runs where only the runtime library (the SONAME) is there.
set -u
build_dir=$(cd "$1" && pwd)
# The build type names the CMake package's file of per-type settings.
config=${2:-noconfig}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/emulated_run.sh"
. "$here/installed_readmes.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
prefix="$home/.local"

# The install writes a manifest per component into the build folder; a user
# installing their own build owns it, so give the test user those files.
components="marqueon sign-emulator libbetabriteusb1 libbetabriteusb-dev"
as_user=""
if [ "$(id -u)" -eq 0 ] &&
   setpriv --reuid=65534 --regid=65534 --clear-groups test -r "$build_dir/cmake_install.cmake"; then
  chown 65534:65534 "$home"
  for component in $components; do
    : >"$build_dir/install_manifest_$component.txt"
    chown 65534:65534 "$build_dir/install_manifest_$component.txt"
  done
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
for component in $components; do
  if ! $as_user env HOME="$home" cmake --install "$build_dir" --component "$component" --prefix "$prefix" \
       >"$home/install.log" 2>&1; then
    echo "install of $component into $prefix failed${as_user:+ as a user who is not root}:"
    cat "$home/install.log"; exit 1
  fi
done

outside=$(for component in $components; do cat "$build_dir/install_manifest_$component.txt"; done |
  grep -v "^$prefix/")
[ -z "$outside" ] || { echo "installed outside the prefix:"; echo "$outside"; exit 1; }
expected="bin/marqueon
bin/sign-emulator
include/betabrite_usb.h
lib/cmake/betabriteusb/betabriteusbConfig.cmake
lib/cmake/betabriteusb/betabriteusbConfigVersion.cmake
lib/cmake/betabriteusb/betabriteusbTargets-$config.cmake
lib/cmake/betabriteusb/betabriteusbTargets.cmake
lib/libbetabriteusb.so
lib/libbetabriteusb.so.1
lib/libbetabriteusb.so.1.0.0
lib/marqueon/libmarqueon_window_sdl.so
lib/pkgconfig/betabriteusb.pc
lib/udev/rules.d/70-betabrite-sign.rules
share/doc/libbetabriteusb-dev/README.md
share/doc/libbetabriteusb1/README.md
share/doc/libbetabriteusb1/serial-and-network.md
share/doc/libbetabriteusb1/sign-library.md
share/doc/marqueon/FONT-LICENSE.txt
share/doc/marqueon/LICENSE
share/doc/marqueon/README.md
share/doc/marqueon/arm-boards.md
share/doc/marqueon/changelog.gz
share/doc/marqueon/copyright
share/doc/marqueon/marqueon.md
share/doc/sign-emulator/README.md
share/doc/sign-emulator/character-table.md
share/doc/sign-emulator/emulated-sign-banner.png
share/doc/sign-emulator/emulated-sign.md
share/doc/sign-emulator/show-pictures.md
share/doc/sign-emulator/terminal-face.md
share/man/man1/marqueon.1.gz
share/man/man1/sign-emulator.1.gz"
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  printf '%s\n' "$expected" >"$home/expected"; printf '%s\n' "$actual" >"$home/actual"
  echo "the install holds other files than expected:"; diff "$home/expected" "$home/actual"; exit 1
fi

# Each package's README names this install's paths, and they are there.
check_installed_readmes "" "$prefix" "$here/../../README.md" || { echo "(the READMEs of an install into $prefix)"; exit 1; }

run_against_emulator "$prefix/bin" "Hello from the prefix" || exit 1

# On a display the installed program loads its installed window module (the
# loader's own log says which files it mapped).
(cd / && env -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH SDL_AUDIODRIVER=dummy LD_DEBUG=files \
  LD_DEBUG_OUTPUT="$home/loader" BETABRITE_SIGN_SOCKET="$home/nothing.sock" \
  xvfb-run -a "$prefix/bin/marqueon" Hello >/dev/null 2>&1)
grep -q "file=$prefix/lib/marqueon/libmarqueon_window_sdl.so .*generating link map" "$home"/loader.* ||
  { echo "the installed program did not load its installed window module"; exit 1; }

cat >"$home/client.c" <<'CODE'
#include <betabrite_usb.h>
#include <stdio.h>
int main(void)
{
    /* Nothing listens on the socket: the open fails and says so. */
    printf("%g\n", (double)USBBULK_Open());
    return 0;
}
CODE
pc_dir="$prefix/lib/pkgconfig"
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs betabriteusb) || { echo "pkg-config cannot read betabriteusb.pc"; exit 1; }
# It names the prefix given to the install, and the project's version.
# shellcheck disable=SC2086 # one blank between the flags
[ "$(echo $flags)" = "-I$prefix/include -L$prefix/lib -lbetabriteusb" ] ||
  { echo "pkg-config gives '$flags' for a library installed in $prefix"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
pc_version=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --modversion betabriteusb)
[ "$pc_version" = "$version" ] || { echo "betabriteusb.pc says version $pc_version, the project $version"; exit 1; }
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir betabriteusb)
# shellcheck disable=SC2086 # the flags are meant to split into words
cc -std=c11 -Wall -Werror "$home/client.c" -o "$home/client" $flags -Wl,-rpath,"$libdir" ||
  { echo "a C program does not build against the installed header"; exit 1; }
readelf -d "$home/client" | grep -q 'NEEDED.*\[libbetabriteusb\.so\.1\]' ||
  { echo "a program linked against the library does not record its SONAME"; exit 1; }
opened=$(BETABRITE_SIGN_SOCKET="$home/nothing.sock" "$home/client" 2>/dev/null)
[ "$opened" = 0 ] || { echo "USBBULK_Open through the installed header gave '$opened'"; exit 1; }

# A CMake project finds the installed library as a package.
mkdir "$home/cmake-client"
cp "$home/client.c" "$home/cmake-client/client.c"
cat >"$home/cmake-client/CMakeLists.txt" <<'CODE'
cmake_minimum_required(VERSION 3.16)
project(client C)
find_package(betabriteusb ${version} REQUIRED)
add_executable(client client.c)
target_link_libraries(client PRIVATE betabriteusb::betabriteusb)
CODE
{ cmake -S "$home/cmake-client" -B "$home/cmake-client/build" -DCMAKE_PREFIX_PATH="$prefix" -Dversion="$version" &&
  cmake --build "$home/cmake-client/build"; } >"$home/cmake-client.log" 2>&1 ||
  { echo "find_package(betabriteusb) does not give a library to link:"; cat "$home/cmake-client.log"; exit 1; }
opened=$(BETABRITE_SIGN_SOCKET="$home/nothing.sock" "$home/cmake-client/build/client" 2>/dev/null)
[ "$opened" = 0 ] || { echo "USBBULK_Open through the CMake package gave '$opened'"; exit 1; }

# A runtime-only install has the SONAME file but not the bare-name link.
rm "$prefix/lib/libbetabriteusb.so"
run_against_emulator "$prefix/bin" "Hello from the runtime library" || exit 1
echo "installed into the prefix, ran from it${as_user:+, as a user who is not root}"
