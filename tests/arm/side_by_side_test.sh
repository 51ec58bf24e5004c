#!/bin/sh
# tests/arm/side_by_side.sh against small packages made here: the two
# library packages for amd64 and armhf, each architecture's files in its
# multiarch folder and the shared ones alike, unpack side by side; each case
# of the table changes the armhf packages (the library's place: every
# architecture's) in one way that keeps a multiarch system from having
# both, and the check must fail naming it.
# Usage: side_by_side_test.sh SOURCE_DIR
set -u
check="$1/tests/arm/side_by_side.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0

# make_debs FOLDER ARCH CASE: libbetabriteusb1 and -dev for ARCH, changed as CASE says when ARCH is armhf.
make_debs() {
  folder=$1 arch=$2 case=$3
  multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
  mkdir -p "$folder"
  for package in libbetabriteusb1 libbetabriteusb-dev; do
    tree="$scratch/tree-$arch-$package"
    rm -rf "$tree"
    lib="$tree/usr/lib/$multiarch"
    mkdir -p "$tree/DEBIAN" "$lib" "$tree/usr/share/doc/$package"
    echo "changes" >"$tree/usr/share/doc/$package/changelog"
    multi="Multi-Arch: same\n"
    if [ "$package" = libbetabriteusb1 ]; then
      echo "$arch code" >"$lib/libbetabriteusb.so.1"
    else
      mkdir -p "$tree/usr/include" "$lib/pkgconfig" "$lib/cmake/betabriteusb"
      echo "header" >"$tree/usr/include/betabrite_usb.h"
      ln -s libbetabriteusb.so.1 "$lib/libbetabriteusb.so"
      echo "libdir=/usr/lib/$multiarch" >"$lib/pkgconfig/betabriteusb.pc"
      echo "$arch" >"$lib/cmake/betabriteusb/betabriteusbConfig.cmake"
    fi
    # The library outside the multiarch folder is so on every architecture.
    if [ "$arch" = armhf ] || [ "$case" = the_library_outside_multiarch ]; then
      case $case:$package in
        no_multi_arch_field:libbetabriteusb-dev) multi="" ;;
        a_shared_file_differs:libbetabriteusb1) echo "changes, stamped" >"$tree/usr/share/doc/$package/changelog" ;;
        a_header_differs:libbetabriteusb-dev) echo "header for armhf" >"$tree/usr/include/betabrite_usb.h" ;;
        the_library_outside_multiarch:libbetabriteusb1)
          mv "$lib/libbetabriteusb.so.1" "$tree/usr/lib/"
          ln -s ../libbetabriteusb.so.1 "$lib/libbetabriteusb.so.1"
          ;;
      esac
    fi
    printf "Package: %s\nVersion: 1.0\nArchitecture: %s\n${multi}Maintainer: m <m@example.org>\nDescription: demo\n" \
      "$package" "$arch" >"$tree/DEBIAN/control"
    dpkg-deb --root-owner-group -Zgzip -b "$tree" "$folder/${package}_1.0_$arch.deb" >/dev/null ||
      { echo "dpkg-deb could not make the $arch $package"; exit 1; }
  done
}

# case                          expected status  what the output must name
while read -r case expected named; do
  rm -rf "$scratch/package-"*
  for arch in amd64 armhf; do
    make_debs "$scratch/package-$arch/debs" "$arch" "$case"
  done
  output=$("$check" "$scratch/package-amd64/debs" "$scratch/package-armhf/debs" 2>&1)
  result=$?
  if [ "$result" -ne "$expected" ]; then
    echo "$case: ended with $result, not $expected:"; echo "$output"; status=1
  elif ! printf '%s\n' "$output" | grep -qF -- "$named"; then
    echo "$case: the output does not name '$named':"; echo "$output"; status=1
  fi
done <<'TABLE'
alike                             0 side by side: amd64 armhf
no_multi_arch_field               1 libbetabriteusb-dev_1.0_armhf.deb does not say Multi-Arch: same
a_shared_file_differs             1 /usr/share/doc/libbetabriteusb1/changelog
a_header_differs                  1 /usr/include/betabrite_usb.h
the_library_outside_multiarch     1 /usr/lib/libbetabriteusb.so.1
TABLE
[ "$status" -ne 0 ] || echo "the side-by-side check finds what keeps two architectures apart"
exit "$status"
