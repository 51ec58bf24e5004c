#!/bin/sh
# The Windows zip holds exactly its files: marqueon.exe at the top with a
# README.txt for Windows and the licences, and our own betabriteusb.dll only
# in a folder of its own with its note, never beside marqueon.exe, where it
# would be loaded in place of the maker's DLL for the USB model. Each
# README.txt has Windows line ends, every file it names is in the zip, and
# the top one is not the Linux README (scripts, packages, the emulated sign).
set -eu
cpack_config=$1
scratch=$2
rm -rf "$scratch"
cpack --config "$cpack_config" -G ZIP -B "$scratch" >"$scratch.log" 2>&1 || { cat "$scratch.log"; exit 1; }
zip=$(ls "$scratch"/*.zip)
mkdir "$scratch/unpacked"
(cd "$scratch/unpacked" && cmake -E tar xf "$zip")
top=$(ls -d "$scratch"/unpacked/*/)
entries=$(cd "$top" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
expected="FONT-LICENSE.txt
LICENSE
README.txt
marqueon.exe
serial-and-network-sign-library/README.txt
serial-and-network-sign-library/betabriteusb.dll"
status=0
if [ "$entries" != "$expected" ]; then
  echo "$zip holds other files than expected:"
  printf '%s\n' "$expected" >"$scratch/expected"; printf '%s\n' "$entries" >"$scratch/actual"
  diff "$scratch/expected" "$scratch/actual" || true
  status=1
fi
for readme in README.txt serial-and-network-sign-library/README.txt; do
  [ -f "$top/$readme" ] || continue
  if grep -qv "$(printf '\r')\$" "$top/$readme"; then
    echo "$readme has lines without a Windows line end"; status=1
  fi
  # Files it names (not those a command writes to, after >).
  for named in $(tr -d '\r' <"$top/$readme" | sed 's/> *[^ ]*//g' |
                 grep -oE '[A-Za-z0-9_\\-]+(\\[A-Za-z0-9_.-]+)*\.(exe|dll|txt)|FONT-LICENSE\.txt|\bLICENSE\b' | sort -u); do
    # A path from the top or from the README's folder; a bare name anywhere.
    file=$(printf '%s' "$named" | tr '\\' '/')
    [ -e "$top/$file" ] || [ -e "$top/$(dirname "$readme")/$file" ] ||
      { [ "$file" = "${file##*/}" ] && echo "$entries" | grep -q "\(^\|/\)$file\$"; } ||
      { echo "$readme names $named, which the zip does not hold"; status=1; }
  done
done
if [ -f "$top/README.txt" ] && tr -d '\r' <"$top/README.txt" | grep -nE 'scripts/|apt |Debian|sign-emulator|\.md\b|/usr/|LD_LIBRARY_PATH|libbetabriteusb\.so'; then
  echo "README.txt speaks of Linux"; status=1
fi
exit $status
