#!/bin/sh
# Installs the build into a scratch root and runs the installed program there:
# it must find the installed sign library with no help from the environment.
# With no sign attached the link cannot open, so the run reports that and
# ends with status 1, after sending nothing anywhere.
set -u
build_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build_dir" >/dev/null || { echo "install failed"; exit 1; }

program=$(find "$root" -type f -name marqueon -perm -u+x | head -n 1)
library=$(find "$root" -name libbetabriteusb.so | head -n 1)
rule=$(find "$root" -name '*betabrite*.rules' | head -n 1)
window_module=$(find "$root" -name libmarqueon_window_sdl.so | head -n 1)
[ -n "$program" ] || { echo "marqueon not installed"; exit 1; }
[ -n "$library" ] || { echo "libbetabriteusb.so not installed"; exit 1; }
[ -n "$rule" ] || { echo "udev rule not installed"; exit 1; }
[ -n "$window_module" ] || { echo "window module not installed"; exit 1; }
[ "$(dirname "$window_module")" = "$(dirname "$library")" ] || { echo "window module not in the lib folder"; exit 1; }

out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH -u BETABRITE_SIGN_SOCKET \
      BETABRITE_SIGN_DEVICE=999:999 "$program" Hello 2>/dev/null)
status=$?
if [ "$status" -ne 1 ]; then
  echo "expected exit status 1 without a sign, got $status"; echo "$out"; exit 1
fi
case "$out" in
  *"There was a problem opening the USB connection"*"Close USBBulk Device"*) ;;
  *) echo "unexpected report:"; echo "$out"; exit 1 ;;
esac
echo "installed program loaded the installed library"
