#!/bin/sh
# The sign library's packages of several architectures side by side, as a
# system with more than one architecture (an arm64 board with armhf
# programs, a PC cross building for a Pi) has them: libbetabriteusb1 and
# libbetabriteusb-dev say Multi-Arch: same, and dpkg unpacks those of every
# DEBS_DIR into one root of its own. dpkg refuses a second architecture of a
# package without that field, and a file both hold at one path (the header,
# the udev rule, the documents, changelog.gz) unless its bytes are the same.
# Each architecture's library and development files end up in its own
# multiarch folder.
# Usage: side_by_side.sh DEBS_DIR... (each built by scripts/package for one architecture)
set -u
[ "$#" -ge 2 ] || { echo "usage: $0 DEBS_DIR DEBS_DIR..." >&2; exit 2; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "$*"; exit 1; }
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
packages="libbetabriteusb1 libbetabriteusb-dev"
native=$(dpkg --print-architecture)

arches=""
for folder in "$@"; do
  set --
  for package in $packages; do
    deb=$(echo "$folder/${package}_"*.deb)
    [ -f "$deb" ] || fail "no $package in $folder"
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] || fail "$(basename "$deb") does not say Multi-Arch: same"
    set -- "$@" "$deb"
  done
  arch=$(dpkg-deb -f "$1" Architecture)
  arches="$arches $arch"
  [ "$arch" = "$native" ] || dpkg --root="$root" --add-architecture "$arch"
  # Unpacked only: configuring would need libusb in this root. The
  # preinst runs outside it (an armhf one asks this machine's processor).
  dpkg --root="$root" --log=/dev/null --force-script-chrootless --force-depends --unpack "$@" \
    >"$root/$arch.log" 2>&1 || { cat "$root/$arch.log"; fail "the $arch packages do not unpack beside$arches"; }
done

for arch in $arches; do
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  for package in $packages; do
    state=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' "$package:$arch")
    [ "$state" = unpacked ] || fail "$package:$arch is $state"
  done
  for file in libbetabriteusb.so.1 libbetabriteusb.so pkgconfig/betabriteusb.pc cmake/betabriteusb/betabriteusbConfig.cmake; do
    [ -e "$root/usr/lib/$multiarch/$file" ] || fail "$arch: no /usr/lib/$multiarch/$file"
  done
  machine=$(readelf -hW "$root/usr/lib/$multiarch/libbetabriteusb.so.1" 2>/dev/null | sed -n 's/.*Machine: *//p')
  echo "$arch: $machine library in /usr/lib/$multiarch"
done
echo "side by side:$arches"
