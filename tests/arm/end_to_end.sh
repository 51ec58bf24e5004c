#!/bin/sh
# An ARM build end to end, under qemu-user: BIN_DIR's marqueon (ARM) loads
# the ARM sign library beside it and sends to BIN_DIR's sign-emulator (ARM),
# once over its Unix socket and once over its serial face (a
# pseudo-terminal), each with the read-back on (BETABRITE_SIGN_VERIFY=1).
# Checked by reading back: marqueon's exit status, the loader's own record
# of which library it mapped, the emulated sign's log (the message decoded,
# the read answered) and its memory as JSON.
# Usage: end_to_end.sh BIN_DIR MACHINE (readelf's name: AArch64 or ARM)
set -u
bin=$(cd "$1" && pwd)
machine=$2
scratch=$(mktemp -d)
# Places of its own: nothing here may meet the user's default socket.
mkdir "$scratch/home" "$scratch/run" "$scratch/tmp"
chmod 700 "$scratch/run"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run" TMPDIR="$scratch/tmp"
# Nor the user's sign settings: every one the library's list names.
for setting in $(sed -n 's/^ *{"\(BETABRITE_SIGN_[A-Z0-9_]*\)", .*/\1/p' \
  "$(dirname "$0")/../../sign-usb-library/src/settings/setting_names.h"); do
  unset "$setting"
done
emulator=""
cleanup() {
  [ -n "$emulator" ] && kill "$emulator" 2>/dev/null && wait "$emulator" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "$*"; exit 1; }

for program in "$bin/marqueon" "$bin/sign-emulator" "$bin/../lib/libbetabriteusb.so"; do
  readelf -hW "$program" | grep -Eq "Machine: +$machine\$" ||
    fail "$program is not built for $machine: $(readelf -hW "$program" | grep Machine:)"
done

# start_emulator NAME OPTIONS...: a headless emulated sign in the scratch
# folder with its socket, its memory as JSON and its log; waits (bounded)
# until WAIT_FOR (a path) exists.
start_emulator() {
  name=$1; shift
  timeout 120 "$bin/sign-emulator" --headless --socket "$scratch/$name.sock" --state-json "$scratch/$name.json" \
    "$@" >"$scratch/$name-emulator.log" 2>&1 &
  emulator=$!
  tries=0
  until [ -e "$wait_for" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ] || ! kill -0 "$emulator" 2>/dev/null; then
      cat "$scratch/$name-emulator.log"; fail "the $machine sign-emulator did not start ($name)"
    fi
    sleep 0.05
  done
}

# send NAME MESSAGE VARIABLE=VALUE...: marqueon sends MESSAGE with the read-back
# on, under the loader's record of what it maps; checks what came of it.
send() {
  name=$1 message=$2; shift 2
  report=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH \
    BETABRITE_SIGN_VERIFY=1 LD_DEBUG=files LD_DEBUG_OUTPUT="$scratch/$name-loads" "$@" \
    timeout 120 "$bin/marqueon" "$message" 2>&1 </dev/null)
  status=$?
  [ "$status" -eq 0 ] || { echo "$report"; cat "$scratch/$name-emulator.log"; fail "marqueon ended with $status ($name)"; }
  # The loader names a library by its path where its initialisation runs.
  library=$(sed -n 's/.*calling init: \(\/.*libbetabriteusb\.so[^ ]*\)$/\1/p' "$scratch/$name-loads".* | head -n 1)
  [ -n "$library" ] || fail "marqueon did not load the sign library ($name)"
  library=$(readlink -f "$library")
  [ "$library" = "$(readlink -f "$bin/../lib/libbetabriteusb.so")" ] ||
    fail "marqueon loaded $library, not the library of this build ($name)"
  # The emulated sign writes its log and memory as it goes: wait (bounded)
  # for the message decoded, the read-back answered and the memory holding it.
  tries=0
  until grep -q "text file A.*: $message\$" "$scratch/$name-emulator.log" &&
        grep -q "read of text file A answered" "$scratch/$name-emulator.log" &&
        grep -q "\"text\": \"$message\"" "$scratch/$name.json" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 400 ]; then
      cat "$scratch/$name-emulator.log" "$scratch/$name.json"
      fail "the emulated sign did not decode '$message', answer its read-back and hold it in its memory ($name)"
    fi
    sleep 0.05
  done
  echo "$machine $name: marqueon -> $(basename "$library") -> sign-emulator: '$message' delivered and read back"
}

wait_for="$scratch/socket.sock"
start_emulator socket --exit-after 1
send socket "Hello over the socket" BETABRITE_SIGN_SOCKET="$scratch/socket.sock"
wait "$emulator" || fail "the $machine sign-emulator did not end well after its one connection"
emulator=""

wait_for="$scratch/ttySign"
start_emulator serial --serial "$scratch/ttySign"
send serial "Hello over the line" BETABRITE_SIGN_LINE="$scratch/ttySign"
grep -q "serial port: $scratch/ttySign" "$scratch/serial-emulator.log" || fail "the serial face was not used"
