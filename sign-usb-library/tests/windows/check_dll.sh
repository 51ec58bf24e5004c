#!/bin/sh
# betabriteusb.dll as the program binds it: exactly its four entry points,
# under their plain names (a 32-bit standard-call name left decorated, as
# _USBBULK_Open@0, would not be found), and nothing to import but DLLs that
# come with Windows: the C and C++ runtimes are linked in. On 32-bit x86 the
# entry points also remove their own arguments (__stdcall): USBBULK_Write
# returns with "ret $0x8", the others with a plain "ret".
set -eu
objdump=$1
library=$2
headers=$("$objdump" -p "$library")
status=0

exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
if [ "$exports" != "USBBULK_Close USBBULK_Open USBBULK_Release USBBULK_Write " ]; then
  echo "$library exports: $exports(wanted exactly USBBULK_Close USBBULK_Open USBBULK_Release USBBULK_Write)"
  status=1
fi

imports=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "$library: no import table found"; exit 1; }
for dll in $imports; do
  case "$dll" in
    kernel32.dll | msvcrt.dll | ws2_32.dll | advapi32.dll | user32.dll) ;;
    *)
      echo "$library imports $dll, which Windows does not ship"
      status=1
      ;;
  esac
done

if echo "$headers" | grep -q "^Magic[[:space:]]*010b"; then
  # PE32: each export's address from the export table, then its code up to the first return.
  base=$(echo "$headers" | sed -n 's/^ImageBase[[:space:]]*//p')
  for entry in USBBULK_Open:ret USBBULK_Write:'ret    $0x8' USBBULK_Close:ret USBBULK_Release:ret; do
    name=${entry%%:*}
    wanted=${entry#*:}
    # The name table's index of the name is its row in the address table.
    index=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
      sed -n "s/^[[:space:]]*\[ *\([0-9]*\)\] $name\$/\1/p")
    rva=$(echo "$headers" | sed -n '/^Export Address Table/,/^$/p' |
      sed -n "s/^[[:space:]]*\[ *$index\] +base\[ *[0-9]*\] \([0-9a-f]*\) .*/\1/p")
    start=$(printf '0x%x' $((0x$base + 0x$rva)))
    returned=$("$objdump" -d --start-address="$start" --stop-address=$((start + 4096)) "$library" |
      grep -m1 -E '\bret\b' | sed 's/^.*\t//; s/[[:space:]]*$//')
    if [ "$returned" != "$wanted" ]; then
      echo "$name at $start returns with '$returned', not '$wanted' (not standard-call)"
      status=1
    fi
  done
fi
echo "$library exports: $exports"
echo "$library imports:" $imports
exit $status
