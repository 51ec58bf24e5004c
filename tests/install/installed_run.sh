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
here=$(cd "$(dirname "$0")" && pwd)
. "$here/emulated_run.sh"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
prefix="$home/.local"

# The install writes its manifest into the build folder; a user installing
# their own build owns it, so give the test user that one file.
manifest="$build_dir/install_manifest_Unspecified.txt"
as_user=""
if [ "$(id -u)" -eq 0 ] &&
   setpriv --reuid=65534 --regid=65534 --clear-groups test -r "$build_dir/cmake_install.cmake"; then
  : >"$manifest"
  chown 65534:65534 "$home" "$manifest"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
if ! $as_user env HOME="$home" cmake --install "$build_dir" --component Unspecified --prefix "$prefix" \
     >"$home/install.log" 2>&1; then
  echo "install into $prefix failed${as_user:+ as a user who is not root}:"; cat "$home/install.log"; exit 1
fi

outside=$(grep -v "^$prefix/" "$manifest")
[ -z "$outside" ] || { echo "installed outside the prefix:"; echo "$outside"; exit 1; }
expected="bin/marqueon
bin/sign-emulator
include/betabrite_usb.h
lib/libbetabriteusb.so
lib/libbetabriteusb.so.1
lib/libbetabriteusb.so.1.0.0
lib/marqueon/libmarqueon_window_sdl.so
lib/pkgconfig/betabriteusb.pc
lib/udev/rules.d/70-betabrite-sign.rules
share/doc/marqueon/FONT-LICENSE.txt
share/doc/marqueon/LICENSE
share/doc/marqueon/README.md
share/doc/marqueon/changelog.gz
share/doc/marqueon/copyright
share/man/man1/marqueon.1.gz
share/man/man1/sign-emulator.1.gz"
actual=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
  printf '%s\n' "$expected" >"$home/expected"; printf '%s\n' "$actual" >"$home/actual"
  echo "the install holds other files than expected:"; diff "$home/expected" "$home/actual"; exit 1
fi

run_against_emulator "$prefix/bin" "Hello from the prefix" || exit 1

# On a display the installed program loads its installed window module: the
# report goes to the window, none of it to standard output.
shown=$(cd / && env -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH SDL_AUDIODRIVER=dummy \
  BETABRITE_SIGN_SOCKET="$home/nothing.sock" xvfb-run -a "$prefix/bin/marqueon" Hello 2>/dev/null)
[ -z "$shown" ] || { echo "the installed program reported on the terminal, not in its window:"; echo "$shown"; exit 1; }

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
libdir=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir betabriteusb)
# shellcheck disable=SC2086 # the flags are meant to split into words
cc -std=c11 -Wall -Werror "$home/client.c" -o "$home/client" $flags -Wl,-rpath,"$libdir" ||
  { echo "a C program does not build against the installed header"; exit 1; }
readelf -d "$home/client" | grep -q 'NEEDED.*\[libbetabriteusb\.so\.1\]' ||
  { echo "a program linked against the library does not record its SONAME"; exit 1; }
opened=$(BETABRITE_SIGN_SOCKET="$home/nothing.sock" "$home/client" 2>/dev/null)
[ "$opened" = 0 ] || { echo "USBBULK_Open through the installed header gave '$opened'"; exit 1; }

# A runtime-only install has the SONAME file but not the bare-name link.
rm "$prefix/lib/libbetabriteusb.so"
run_against_emulator "$prefix/bin" "Hello from the runtime library" || exit 1
echo "installed into the prefix, ran from it${as_user:+, as a user who is not root}"
