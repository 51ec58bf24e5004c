#!/bin/sh
# The udev rule matches the ids the sign library looks for, and gives the
# sign both to the user at the seat (uaccess) and to group plugdev with mode
# 0660, for users without a seat (cron, ssh, headless).
set -u
rule=$1
ids=$2
vendor=$(sed -n 's/.*VendorId = 0x\([0-9a-fA-F]*\).*/\1/p' "$ids" | tr 'A-F' 'a-f')
product=$(sed -n 's/.*ProductId = 0x\([0-9a-fA-F]*\).*/\1/p' "$ids" | tr 'A-F' 'a-f')
[ -n "$vendor" ] && [ -n "$product" ] || { echo "cannot read the ids from $ids"; exit 1; }
lines=$(grep -v '^#' "$rule" | grep -v '^$')
[ "$(printf '%s\n' "$lines" | wc -l)" -eq 1 ] || { echo "expected one rule line"; exit 1; }
for key in 'SUBSYSTEM=="usb"' "ATTR{idVendor}==\"$vendor\"" "ATTR{idProduct}==\"$product\"" \
           'TAG+="uaccess"' 'GROUP="plugdev"' 'MODE="0660"'; do
  case "$lines" in
    *"$key"*) ;;
    *) echo "the rule lacks $key"; exit 1 ;;
  esac
done
echo "udev rule ok"
