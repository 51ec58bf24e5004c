#!/bin/sh
# tests/arm/compare_packages.sh against small packages made here, one folder
# per architecture (amd64, arm64, armhf): alike but for what differs by
# architecture by nature (the Architecture field, the multiarch folder's
# name, the lowest versions in Depends), it passes; each case of the table
# changes one architecture's package in one way a release must not let
# through, and it must fail naming what changed.
# Usage: compare_packages_test.sh SOURCE_DIR
set -u
compare="$1/tests/arm/compare_packages.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# make_deb FOLDER ARCH CASE: the package "libdemo1" for ARCH, changed as CASE says when ARCH is armhf.
make_deb() {
  folder=$1 arch=$2 case=$3
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  tree="$scratch/tree-$arch"
  rm -rf "$tree"
  mkdir -p "$tree/DEBIAN" "$tree/usr/lib/$multiarch" "$tree/usr/share/doc/libdemo1"
  : >"$tree/usr/lib/$multiarch/libdemo.so.1"
  : >"$tree/usr/share/doc/libdemo1/copyright"
  version=1.0 depends="libc6 (>= 2.34), libusb-1.0-0 (>= 2:1.0.16)"
  [ "$arch" = arm64 ] && depends="libc6 (>= 2.17), libusb-1.0-0 (>= 2:1.0.16)"
  if [ "$arch" = armhf ]; then
    case $case in
      a_file_lost) rm "$tree/usr/share/doc/libdemo1/copyright" ;;
      the_library_outside_multiarch) mv "$tree/usr/lib/$multiarch/libdemo.so.1" "$tree/usr/lib/" ;;
      a_dependency_lost) depends="libc6 (>= 2.34)" ;;
      another_version) version=1.1 ;;
    esac
  fi
  printf 'Package: libdemo1\nVersion: %s\nArchitecture: %s\nMaintainer: m <m@example.org>\nDepends: %s\nDescription: demo\n' \
    "$version" "$arch" "$depends" >"$tree/DEBIAN/control"
  mkdir -p "$folder"
  dpkg-deb --root-owner-group -b "$tree" "$folder/libdemo1_${version}_$arch.deb" >/dev/null ||
    { echo "dpkg-deb could not make the $arch package"; exit 1; }
}

# case                          expected status  what the output must name
while read -r case expected named; do
  rm -rf "$scratch/package-"*
  for arch in amd64 arm64 armhf; do
    make_deb "$scratch/package-$arch/debs" "$arch" "$case"
  done
  [ "$case" = a_mixed_folder ] && cp "$scratch/package-amd64/debs/"*.deb "$scratch/package-armhf/debs/"
  output=$("$compare" "$scratch/package-amd64/debs" "$scratch/package-arm64/debs" "$scratch/package-armhf/debs" 2>&1)
  result=$?
  if [ "$result" -ne "$expected" ]; then
    echo "$case: ended with $result, not $expected:"; echo "$output"; status=1
  elif ! printf '%s\n' "$output" | grep -qF -- "$named"; then
    echo "$case: the output does not name '$named':"; echo "$output"; status=1
  fi
done <<'TABLE'
alike                             0 armhf packages: as the amd64 ones (1 packages, 2 files)
a_file_lost                       1 -./usr/share/doc/libdemo1/copyright
the_library_outside_multiarch     1 +./usr/lib/libdemo.so.1
a_dependency_lost                 1 -Depends names:libc6 libusb-1.0-0
another_version                   1 +Version: 1.1
a_mixed_folder                    1 mixes architectures
TABLE
[ "$status" -ne 0 ] || echo "the comparison finds what one architecture lost or changed"
exit "$status"
