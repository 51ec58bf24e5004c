#!/bin/sh
# The Windows zip holds exactly its files: marqueon.exe at the top with a
# README.txt for Windows and the licences, and our own betabriteusb.dll only
# in a folder of its own with its note, never beside marqueon.exe, where it
# would be loaded in place of the maker's DLL for the USB model. Every text
# file (README.txt and the licences, each a .txt so that Windows opens it)
# has Windows line ends, every file a README.txt names is in the zip, the
# top one is not the Linux README (scripts, packages, the emulated sign) and
# its quoting example is one command a prompt takes as written.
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
LICENSE.txt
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
for text in README.txt LICENSE.txt FONT-LICENSE.txt serial-and-network-sign-library/README.txt; do
  [ -f "$top/$text" ] || continue
  if grep -qv "$(printf '\r')\$" "$top/$text"; then
    echo "$text has lines without a Windows line end"; status=1
  fi
done
for readme in README.txt serial-and-network-sign-library/README.txt; do
  [ -f "$top/$readme" ] || continue
  # Files it names (not those a command writes to, after >).
  for named in $(tr -d '\r' <"$top/$readme" | sed 's/> *[^ ]*//g' |
                 grep -oE '[A-Za-z0-9_\\-]+(\\[A-Za-z0-9_.-]+)*\.(exe|dll|txt)|(FONT-)?LICENSE(\.txt)?\b' | sort -u); do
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
# The text in quotes on a line of its own, as typed at the prompt: quotes
# around that command would nest and end the quoted text early.
if [ -f "$top/README.txt" ]; then
  tr -d '\r' <"$top/README.txt" | grep -qx '    marqueon "Sale  50% off"' ||
    { echo "README.txt does not show the quoted message as a command of its own"; status=1; }
  ! tr -d '\r' <"$top/README.txt" | grep -n '"marqueon "' ||
    { echo "README.txt nests quotes around a command"; status=1; }
fi
exit $status
