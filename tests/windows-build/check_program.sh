#!/bin/sh
# marqueon.exe is one file: a desktop (GUI) program that imports only DLLs
# every Windows has, so nothing of the compiler's runtime must lie beside it.
# The sign's library is loaded at run time and is not imported.
set -eu
objdump=$1
program=$2
headers=$("$objdump" -p "$program")

echo "$headers" | grep -q "^Subsystem[[:space:]]*00000002" || {
  echo "$program: not a Windows GUI program:"
  echo "$headers" | grep "^Subsystem"
  exit 1
}

status=0
imports=$(echo "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
[ -n "$imports" ] || { echo "$program: no import table found"; exit 1; }
for dll in $imports; do
  case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | winmm.dll | msvcrt.dll | advapi32.dll | shell32.dll) ;;
    *)
      echo "$program imports $dll, which Windows does not ship"
      status=1
      ;;
  esac
done
echo "$program imports:" $imports
exit $status
