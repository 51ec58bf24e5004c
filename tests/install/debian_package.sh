#!/bin/sh
# Checks a Debian package built by `cpack -G DEB`: lintian finds no error, it
# holds exactly the expected files, and the programs unpacked from it into a
# throwaway root run: marqueon sends to sign-emulator, both from the package.
set -u
package=$1
here=$(dirname "$0")
. "$here/emulated_run.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

echo "-- lintian"
lintian --fail-on error "$package" || {
  echo "lintian reports errors on $package"; exit 1; }

echo "-- file list"
expected="./usr/bin/marqueon
./usr/bin/sign-emulator
./usr/include/betabrite_usb.h
./usr/lib/libbetabriteusb.so
./usr/lib/libbetabriteusb.so.1
./usr/lib/libbetabriteusb.so.1.0.0
./usr/lib/marqueon/libmarqueon_window_sdl.so
./usr/lib/pkgconfig/betabriteusb.pc
./usr/lib/udev/rules.d/70-betabrite-sign.rules
./usr/share/doc/marqueon/FONT-LICENSE.txt
./usr/share/doc/marqueon/LICENSE
./usr/share/doc/marqueon/README.md
./usr/share/doc/marqueon/changelog.gz
./usr/share/doc/marqueon/copyright
./usr/share/man/man1/marqueon.1.gz
./usr/share/man/man1/sign-emulator.1.gz"
actual=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sort)
if [ "$actual" != "$expected" ]; then
  echo "the package holds other files than expected:"
  printf '%s\n' "$expected" >"$root/expected"; printf '%s\n' "$actual" >"$root/actual"
  diff "$root/expected" "$root/actual"
  exit 1
fi
depends=$(dpkg-deb -f "$package" Depends)
case "$depends" in
  *libusb-1.0-0*libsdl*|*libsdl*libusb-1.0-0*) ;;
  *) echo "computed dependencies lack libusb or SDL: $depends"; exit 1 ;;
esac
[ "$(dpkg-deb --ctrl-tarfile "$package" | tar -xO ./triggers)" != "" ] || { echo "no ldconfig trigger"; exit 1; }

echo "-- run from the unpacked package"
dpkg -x "$package" "$root"
mkdir "$root/man"
MANWIDTH=80 man --warnings=w -l "$root/usr/share/man/man1/marqueon.1.gz" >"$root/man/out" 2>"$root/man/err" &&
  [ ! -s "$root/man/err" ] && grep -q "EXIT STATUS" "$root/man/out" || {
  echo "the packaged man page does not render cleanly:"; cat "$root/man/err"; exit 1; }
run_against_emulator "$root/usr/bin" "Hello from the package" || exit 1
echo "package ok"
