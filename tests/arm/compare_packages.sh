#!/bin/sh
# The Debian packages of several architectures side by side, for a release:
# each folder (built by scripts/package for one architecture) holds the same
# packages at the same version, each with the same files (the multiarch
# folder's name made alike) and the same control fields, Depends included
# (the packages named; their lowest versions may differ by architecture, as
# the C library's symbol versions do). An architecture that silently loses a
# file or a dependency fails here.
# Usage: compare_packages.sh DEBS_DIR... (the first is the one compared with)
set -u
[ "$#" -ge 2 ] || { echo "usage: $0 DEBS_DIR DEBS_DIR..." >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# describe DEBS_DIR: one text for all its packages, with nothing of the
# architecture left in it; the architecture goes to $scratch/arch.
describe() {
  arches=""
  for deb in "$1"/*.deb; do
    [ -e "$deb" ] || { echo "no packages in $1" >&2; return 1; }
    arch=$(dpkg-deb -f "$deb" Architecture)
    package=$(dpkg-deb -f "$deb" Package)
    arches="$arches $arch"
    multiarch=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
    echo "== $package"
    # Every field but those that differ by architecture by nature.
    dpkg-deb -f "$deb" | awk '/^[A-Za-z-]+:/ { keep = $1 !~ /^(Architecture|Installed-Size|Depends):$/ } keep'
    printf 'Depends names:'
    dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ *(.*//; s/:any$//' | sort | tr '\n' ' '
    echo
    dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed "s|/$multiarch/|/@MULTIARCH@/|" | sort
  done
  echo "$arches" | tr ' ' '\n' | sed '/^$/d' | sort -u >"$scratch/arch"
}

status=0
first=""
for folder in "$@"; do
  name=$(basename "$(dirname "$folder")")
  describe "$folder" >"$scratch/$name.txt" || exit 1
  if [ "$(wc -l <"$scratch/arch")" -ne 1 ]; then
    echo "$folder mixes architectures: $(tr '\n' ' ' <"$scratch/arch")"; exit 1
  fi
  arch=$(cat "$scratch/arch")
  for deb in "$folder"/*.deb; do
    case $deb in *_"$arch".deb) ;; *) echo "$deb is not named for $arch"; status=1 ;; esac
  done
  if [ -z "$first" ]; then
    first=$name first_arch=$arch
  elif ! diff -u "$scratch/$first.txt" "$scratch/$name.txt" >"$scratch/diff"; then
    echo "the $arch packages differ from the $first_arch ones:"
    sed "s|^--- .*|--- $first_arch|; s|^+++ .*|+++ $arch|" "$scratch/diff"
    status=1
  else
    echo "$arch packages: as the $first_arch ones ($(grep -c '^== ' "$scratch/$name.txt") packages," \
      "$(grep -c '^\./' "$scratch/$name.txt") files)"
  fi
done
exit "$status"
