#!/bin/sh
# The Windows zip: marqueon.exe at the top, and our own betabriteusb.dll only
# in a folder of its own with its note, never beside marqueon.exe, where it
# would be loaded in place of the maker's DLL for the USB model.
set -eu
cpack_config=$1
scratch=$2
rm -rf "$scratch"
cpack --config "$cpack_config" -G ZIP -B "$scratch" >"$scratch.log" 2>&1 || { cat "$scratch.log"; exit 1; }
zip=$(ls "$scratch"/*.zip)
entries=$(cd "$scratch" && cmake -E tar tf "$(basename "$zip")" | sed 's|^[^/]*/||' | sort)
echo "$entries"
status=0
for wanted in marqueon.exe serial-and-network-sign-library/betabriteusb.dll serial-and-network-sign-library/README.txt; do
  echo "$entries" | grep -qx "$wanted" || { echo "$zip lacks $wanted"; status=1; }
done
if echo "$entries" | grep -qx "betabriteusb.dll"; then
  echo "$zip has a betabriteusb.dll beside marqueon.exe"
  status=1
fi
exit $status
