#!/bin/sh
# The test betabriteusb.dll exports the three entry points under their plain
# names, as the program looks them up: a standard-call name left decorated
# (_USBBULK_Open@0 on 32-bit x86) would not be found.
set -eu
objdump=$1
library=$2
exports=$("$objdump" -p "$library" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')
status=0
for name in USBBULK_Open USBBULK_Close USBBULK_Write; do
  if ! echo "$exports" | grep -Eq "\] ${name}\$"; then
    echo "$library does not export $name by that name"
    status=1
  fi
done
echo "$exports"
exit $status
