#!/bin/sh
# Checks the Debian packages built by scripts/package (the folder of .deb
# files is the argument): lintian --pedantic finds nothing, each package holds
# exactly its files, their versions are their changelog's, the library
# packages say Multi-Arch: same, only the armhf ones have a preinst (which
# refuses ARMv6), the library is hardened and its symbols file matches
# it, the programs unpacked from the packages run against each other, a
# program of your own builds against the -dev package (pkg-config and CMake),
# and the dependencies pull in everything the programs load: each library the
# programs map in a real run (window, critical-error box, emulated sign's
# window) belongs to a package that a simulated install of ours, on a system
# of only Debian's required packages, brings in; each package's README is
# written for whoever installed it and points only to what is installed. The packages may be for
# another architecture (scripts/package DIR arm64): its programs then run
# under qemu-user through binfmt_misc, and the client is built with its cross
# compiler (docs/arm-boards.md).
set -u
debs=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/emulated_run.sh"
. "$here/installed_readmes.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
deb() { echo "$debs/$1_"*.deb; }
arch=$(dpkg-deb -f "$(deb libbetabriteusb1)" Architecture)
multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
cross_cmake=""
cross=""
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  cross_cmake="--toolchain=$here/../../cmake/toolchains/linux-$arch.cmake"
  cross="$multiarch-"
  # What the target's pkg-config (a cross wrapper) leaves out as the system's own.
  export PKG_CONFIG_SYSTEM_LIBRARY_PATH="/usr/lib/$multiarch:/lib/$multiarch:/usr/lib:/lib"
fi
fail() { echo "$*"; exit 1; }

echo "-- cpack's own output"
# scripts/package keeps it beside the folder of packages.
if [ -f "$debs/../cpack.log" ] && grep -q "Warning" "$debs/../cpack.log"; then
  cat "$debs/../cpack.log"; fail "cpack warned while making the packages"
fi

echo "-- lintian --pedantic"
lintian --pedantic --fail-on error,warning,pedantic "$debs"/*.deb || fail "lintian has something to say"

echo "-- file lists"
check_files() {
  actual=$(dpkg-deb --fsys-tarfile "$(deb "$1")" | tar -t | grep -v '/$' | sort)
  expected=$(printf '%s\n' "$2" | sed "s|@MA@|$multiarch|" | sort)
  if [ "$actual" != "$expected" ]; then
    printf '%s\n' "$expected" >"$root/expected"; printf '%s\n' "$actual" >"$root/actual"
    echo "$1 holds other files than expected:"; diff "$root/expected" "$root/actual"; exit 1
  fi
}
docs() { printf './usr/share/doc/%s/changelog.gz\n./usr/share/doc/%s/copyright\n' "$1" "$1"; }
check_files marqueon "./usr/bin/marqueon
./usr/lib/@MA@/marqueon/libmarqueon_window_sdl.so
./usr/share/doc/marqueon/FONT-LICENSE.txt
./usr/share/doc/marqueon/LICENSE
./usr/share/doc/marqueon/README.md
./usr/share/doc/marqueon/arm-boards.md
./usr/share/doc/marqueon/marqueon.md
$(docs marqueon)
./usr/share/man/man1/marqueon.1.gz"
check_files sign-emulator "./usr/bin/sign-emulator
./usr/share/doc/sign-emulator/README.md
./usr/share/doc/sign-emulator/character-table.md
./usr/share/doc/sign-emulator/emulated-sign-banner.png
./usr/share/doc/sign-emulator/emulated-sign.md
./usr/share/doc/sign-emulator/show-pictures.md
./usr/share/doc/sign-emulator/terminal-face.md
$(docs sign-emulator)
./usr/share/man/man1/sign-emulator.1.gz"
check_files libbetabriteusb1 "./usr/lib/@MA@/libbetabriteusb.so.1
./usr/lib/@MA@/libbetabriteusb.so.1.0.0
./usr/lib/udev/rules.d/70-betabrite-sign.rules
./usr/share/doc/libbetabriteusb1/README.md
./usr/share/doc/libbetabriteusb1/serial-and-network.md
./usr/share/doc/libbetabriteusb1/sign-library.md
$(docs libbetabriteusb1)"
check_files libbetabriteusb-dev "./usr/include/betabrite_usb.h
./usr/lib/@MA@/cmake/betabriteusb/betabriteusbConfig.cmake
./usr/lib/@MA@/cmake/betabriteusb/betabriteusbConfigVersion.cmake
./usr/lib/@MA@/cmake/betabriteusb/betabriteusbTargets-none.cmake
./usr/lib/@MA@/cmake/betabriteusb/betabriteusbTargets.cmake
./usr/lib/@MA@/libbetabriteusb.so
./usr/lib/@MA@/pkgconfig/betabriteusb.pc
./usr/share/doc/libbetabriteusb-dev/README.md
$(docs libbetabriteusb-dev)"

echo "-- control files"
depends() { dpkg-deb -f "$(deb "$1")" Depends | tr ',' '\n' | sed 's/^ *//'; }
has_depends() {
  depends "$1" | grep -qx "$2" || fail "$1 does not depend on '$2': $(depends "$1" | tr '\n' ' ')"
}
# The version each package names is its own changelog's newest (the same
# changelog in each, byte for byte, as Multi-Arch: same needs); the shlibs
# line asks for the newest version its symbols file names.
version=$(dpkg-deb -f "$(deb libbetabriteusb1)" Version)
for package in marqueon sign-emulator libbetabriteusb1 libbetabriteusb-dev; do
  dpkg-deb --fsys-tarfile "$(deb "$package")" | tar -xO "./usr/share/doc/$package/changelog.gz" >"$root/changelog-$package.gz"
  [ "$(dpkg-deb -f "$(deb "$package")" Version)" = "$version" ] || fail "$package is not at version $version"
  cmp -s "$root/changelog-$package.gz" "$root/changelog-marqueon.gz" || fail "$package's changelog.gz differs"
done
newest=$(zcat "$root/changelog-marqueon.gz" | dpkg-parsechangelog -l - -S Version)
[ "$newest" = "$version" ] || fail "the packages are at $version, their changelog's newest entry at $newest"
has_depends marqueon "libbetabriteusb1 (>= $version)"
has_depends marqueon "libsdl2-2.0-0 (>= 2.0.12)"
has_depends marqueon "libsdl1.2-compat-shim (>= 1.2.60)"
has_depends sign-emulator "libsdl1.2-compat-shim (>= 1.2.60)"
has_depends libbetabriteusb1 "libusb-1.0-0 (>= 2:1.0.16)"
has_depends libbetabriteusb-dev "libbetabriteusb1 (= $version)"
control() { dpkg-deb --ctrl-tarfile "$(deb "${2:-libbetabriteusb1}")" | tar -xO "./$1" 2>/dev/null; }
since=$(control symbols | sed -n 's/^ [^ ]* \([^ ]*\).*/\1/p' | sort -V | tail -n 1)
[ "$(control shlibs)" = "libbetabriteusb 1 libbetabriteusb1 (>= $since)" ] || fail "shlibs: $(control shlibs)"
# The two library packages install beside those of another architecture
# (tests/arm/side_by_side.sh tries it); the programs do not.
for package in marqueon:no sign-emulator:no libbetabriteusb1:same libbetabriteusb-dev:same; do
  field=$(dpkg-deb -f "$(deb "${package%:*}")" Multi-Arch)
  [ "${field:-no}" = "${package#*:}" ] || fail "${package%:*} says Multi-Arch: '$field'"
done
# An armhf package with programs or the library refuses an ARMv6 processor
# (tests/arm/armv6_refusal.sh); no other has a preinst.
for package in marqueon sign-emulator libbetabriteusb1 libbetabriteusb-dev; do
  if [ "$arch" = armhf ] && [ "$package" != libbetabriteusb-dev ]; then
    control preinst "$package" | grep -q "needs an ARMv7 processor" || fail "the armhf $package has no ARMv6 preinst"
  elif [ -n "$(control preinst "$package")" ]; then
    fail "$package has a preinst"
  fi
done
control triggers | grep -qx "activate-noawait ldconfig" || fail "no ldconfig trigger"
dpkg -x "$(deb libbetabriteusb1)" "$root/lib1"
library="$root/lib1/usr/lib/$multiarch/libbetabriteusb.so.1.0.0"
exported=$("${cross}nm" -D --defined-only "$library" | awk '{print $3}' | sort | tr '\n' ' ')
listed=$(control symbols | sed -n 's/^ \([^@]*\)@Base .*/\1/p' | sort | tr '\n' ' ')
[ "$exported" = "$listed" ] || fail "the symbols file lists '$listed', the library exports '$exported'"

echo "-- hardening"
for package in marqueon sign-emulator libbetabriteusb1; do
  dpkg -x "$(deb "$package")" "$root/hardening"
done
for binary in "$root"/hardening/usr/bin/* "$root"/hardening/usr/lib/"$multiarch"/libbetabriteusb.so.1.0.0 \
              "$root"/hardening/usr/lib/"$multiarch"/marqueon/*.so; do
  name=${binary#"$root"/hardening}
  readelf -lW "$binary" | grep -q GNU_RELRO || fail "$name has no RELRO"
  readelf -dW "$binary" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' || fail "$name is not bound now (partial RELRO)"
  readelf -hW "$binary" | grep -q 'Type:.*DYN' || fail "$name is not position independent"
  symbols=$(readelf --dyn-syms -W "$binary")
  # The module calls no function that FORTIFY_SOURCE guards (lintian's
  # hardening-no-fortify-functions, information only); the others do.
  case "$name" in
    */marqueon/*.so) ;;
    *) echo "$symbols" | grep -q '__[a-z_]*_chk@' || fail "$name calls no fortified function" ;;
  esac
  echo "$symbols" | grep -q '__stack_chk_fail@' || fail "$name has no stack protector"
done

echo "-- run from the unpacked packages"
for package in marqueon sign-emulator libbetabriteusb1 libbetabriteusb-dev; do
  dpkg -x "$(deb "$package")" "$root/system"
done
mkdir "$root/man"
MANWIDTH=80 man --warnings=w -l "$root/system/usr/share/man/man1/marqueon.1.gz" >"$root/man/out" 2>"$root/man/err" &&
  [ ! -s "$root/man/err" ] && grep -q "EXIT STATUS" "$root/man/out" || {
  echo "the packaged man page does not render cleanly:"; cat "$root/man/err"; exit 1; }
# Each installed file a man page points to is in the packages.
for page in "$root"/system/usr/share/man/man1/*.1.gz; do
  for path in $(zcat "$page" | sed 's/\\-/-/g' | grep -o '/usr/share/doc/[^ ]*\|/usr/lib/udev/rules.d/[^ ]*' |
                sed 's/[.,;]*$//' | sort -u); do
    [ -e "$root/system$path" ] || fail "$(basename "$page" .gz) points to $path, which no package holds"
  done
done
check_installed_readmes "$root/system" /usr "$here/../../README.md" || fail "(the READMEs of the packages)"
run_against_emulator "$root/system/usr/bin" "Hello from the packages" || exit 1

echo "-- a program of your own, against the -dev package"
mkdir "$root/client"
cat >"$root/client/client.c" <<'CODE'
#include <betabrite_usb.h>
#include <stdio.h>
int main(void)
{
    printf("%g\n", (double)USBBULK_Open());
    return 0;
}
CODE
cat >"$root/client/CMakeLists.txt" <<'CODE'
cmake_minimum_required(VERSION 3.16)
project(client C)
find_package(betabriteusb ${version} REQUIRED)
add_executable(client client.c)
target_link_libraries(client PRIVATE betabriteusb::betabriteusb)
CODE
version=$(dpkg-deb -f "$(deb libbetabriteusb-dev)" Version)
{ cmake -S "$root/client" -B "$root/client/build" ${cross_cmake:+"$cross_cmake"} -DCMAKE_PREFIX_PATH="$root/system/usr" -Dversion="$version" &&
  cmake --build "$root/client/build"; } >"$root/client.log" 2>&1 ||
  { cat "$root/client.log"; fail "find_package(betabriteusb) does not give a library to link"; }
pc_dir="$root/system/usr/lib/$multiarch/pkgconfig"
# Installed, the library and its header are in the system's own folders,
# which pkg-config leaves out of the flags; its version is the packages'.
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs betabriteusb)
# shellcheck disable=SC2086 # one blank between the flags
[ "$(echo $flags)" = "-lbetabriteusb" ] || fail "pkg-config gives '$flags' for the installed package, not just -lbetabriteusb"
pc_version=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --modversion betabriteusb)
[ "$pc_version" = "$version" ] || fail "betabriteusb.pc says version $pc_version, the package $version"
# Here they are unpacked elsewhere: pkg-config is told where.
# shellcheck disable=SC2046 # the flags are meant to split into words
"${cross}gcc" -std=c11 -Wall -Werror "$root/client/client.c" -o "$root/client/by-pkg-config" \
  $(PKG_CONFIG_PATH="$pc_dir" pkg-config --define-variable=prefix="$root/system/usr" --cflags --libs betabriteusb) ||
  fail "pkg-config gives no usable flags"
for client in "$root/client/build/client" "$root/client/by-pkg-config"; do
  opened=$(LD_LIBRARY_PATH="$root/system/usr/lib/$multiarch" BETABRITE_SIGN_SOCKET="$root/nothing.sock" \
    "$client" 2>/dev/null)
  [ "$opened" = 0 ] || fail "USBBULK_Open from $client gave '$opened'"
done

echo "-- what the programs load"
# The loader's own record (LD_DEBUG=files, one file per process, the box's
# child process included) of real runs on a private X server: the report
# window with a bell, the critical-error box, and the emulated sign's window.
loads="$root/loads"
mkdir "$loads"
socket="$root/sign.sock"
env -u WAYLAND_DISPLAY xvfb-run -a sh -c '
  bin=$1 loads=$2 socket=$3
  LD_DEBUG=files LD_DEBUG_OUTPUT="$loads/emulator" "$bin/sign-emulator" --socket "$socket" --exit-after 1 \
    >"$loads/emulator.log" 2>&1 &
  tries=0
  while [ ! -S "$socket" ] && [ "$tries" -lt 200 ]; do tries=$((tries + 1)); sleep 0.05; done
  LD_DEBUG=files LD_DEBUG_OUTPUT="$loads/marqueon" BETABRITE_SIGN_SOCKET="$socket" BETABRITE_SIGN_GAP_MS=0 \
    BETABRITE_SIGN_SETTLE_MS=0 "$bin/marqueon" "Ring$(printf "\a")" >/dev/null 2>&1
  wait
  mkdir "$loads/nolibrary"
  cp "$bin/marqueon" "$loads/nolibrary/"
  LD_DEBUG=files LD_DEBUG_OUTPUT="$loads/box" "$loads/nolibrary/marqueon" >/dev/null 2>&1 &
  box=$!
  tries=0
  until xwininfo -root -children | grep -q "\"Critical Error\"" || [ "$tries" -gt 200 ]; do
    tries=$((tries + 1)); sleep 0.05
  done
  kill -TERM "$box"; wait "$box"
' loads "$root/system/usr/bin" "$loads" "$socket" || true
ls "$loads"/marqueon.* "$loads"/emulator.* "$loads"/box.* >/dev/null 2>&1 || fail "the programs did not run under the loader's trace"
grep -l libSDL2 "$loads"/box.* >/dev/null || fail "the critical-error box did not load SDL2"
grep -l libmarqueon_window_sdl "$loads"/marqueon.* >/dev/null || fail "the report window was not shown"
# Every file mapped, by its real path; ours are in the unpacked root.
# (a library found by the search is named by its path where its
# initialisation runs; one found by a path, also where it is mapped).
sed -n -e 's/.*calling init: \(\/.*\)$/\1/p' -e 's/.*file=\(\/[^ ]*\) \[[0-9]*\];  generating link map.*/\1/p' \
  "$loads"/marqueon.* "$loads"/emulator.* "$loads"/box.* | sort -u >"$root/loaded-files"
: >"$root/loaded-packages"
while read -r file; do
  case "$file" in "$root"/*) continue ;; esac
  real=$(readlink -f "$file")
  # Under qemu-user the loader's record has qemu's own libraries too: this machine's, not the packages'.
  if [ -n "$cross" ] && ! readelf -hW "$real" 2>/dev/null | grep -q "Machine: *$(readelf -hW "$root/system/usr/bin/marqueon" | sed -n 's/.*Machine: *//p')\$"; then
    continue
  fi
  owner=$(dpkg -S "$real" 2>/dev/null || dpkg -S "$file" 2>/dev/null) || fail "no package holds $file"
  echo "${owner%%:*}" | tr ',' '\n' | sed 's/^ *//; s/:.*//' >>"$root/loaded-packages"
done <"$root/loaded-files"
sort -u -o "$root/loaded-packages" "$root/loaded-packages"
grep -qx libsdl2-2.0-0 "$root/loaded-packages" || fail "SDL2 not among the loaded libraries"

echo "-- a simulated install on a system of only the required packages"
# The status file of a minimal Debian system: the packages of priority
# required and the essential ones, with what they depend on, as this machine
# has them (an alternative or a virtual package by the first installed one
# that fills it).
dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Priority}\t${Essential}\t${Provides}\t${Pre-Depends}, ${Depends}\n' |
  awk -F'\t' '
    $1 ~ /^ii/ {
      installed[$2] = 1; needs[$2] = $6
      if ($3 == "required" || $4 == "yes") { keep[$2] = 1; queue[++last] = $2 }
      count = split($5, provided, /, */)
      for (i = 1; i <= count; i++) { sub(/ .*/, "", provided[i]); if (!(provided[i] in filler)) filler[provided[i]] = $2 }
    }
    END {
      for (at = 1; at <= last; at++) {
        groups = split(needs[queue[at]], group, /, */)
        for (g = 1; g <= groups; g++) {
          choices = split(group[g], choice, / *\| */)
          for (c = 1; c <= choices; c++) {
            name = choice[c]; sub(/^ */, "", name); sub(/[ :(].*/, "", name)
            if (name == "") continue
            if (!(name in installed) && (name in filler)) name = filler[name]
            if (name in installed) { if (!(name in keep)) { keep[name] = 1; queue[++last] = name }; break }
          }
        }
      }
      for (name in keep) print name
    }' | sort >"$root/minimal"
awk -v list="$root/minimal" 'BEGIN { while ((getline name < list) > 0) minimal[name] = 1; RS = ""; ORS = "\n\n" }
     { line = $0; sub(/^Package: /, "", line); sub(/\n.*/, "", line); if (line in minimal) print }' \
  /var/lib/dpkg/status >"$root/status"
mkdir -p "$root/apt-cache/archives/partial"
apt-get --simulate -o Dir::State::status="$root/status" -o Dir::Cache="$root/apt-cache" \
  -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Debug::NoLocking=1 \
  install "$(deb marqueon)" "$(deb sign-emulator)" "$(deb libbetabriteusb1)" >"$root/simulated" 2>&1 ||
  { cat "$root/simulated"; fail "a simulated install does not resolve"; }
{ sed -n 's/^Inst \([^ :]*\).*/\1/p' "$root/simulated"
  awk 'BEGIN { RS = "" } { sub(/^Package: /, ""); sub(/\n.*/, ""); print }' "$root/status"; } | sort -u >"$root/present"
missing=$(comm -23 "$root/loaded-packages" "$root/present")
[ -z "$missing" ] || fail "loaded by the programs but not pulled in by the dependencies: $missing"
grep -qx libsdl1.2-compat-shim "$root/present" || fail "the SDL 1.2 compatibility library is not chosen"
! grep -qx libsdl1.2debian "$root/present" || fail "apt chose the classic SDL 1.2 over the compatibility library"
echo "packages ok: the libraries of $(wc -l <"$root/loaded-packages") packages loaded, all pulled in:" \
  $(cat "$root/loaded-packages")
