#!/bin/sh
# scripts/run with no sign and no exported socket starts a headless emulated
# sign of its own, sends to it, and shows marqueon's report whole, then what
# the emulated sign received (its log, kept in build/run), then where its
# picture is. It runs from a copy of the repository's scripts whose
# dependency step and build are stand-ins, with the real marqueon and
# sign-emulator of this build as build/run's output.
set -u
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT

mkdir -p "$repo/scripts" "$repo/tools" "$repo/build/run/bin" "$repo/stand-ins"
cp "$source_dir/scripts/run" "$repo/scripts/run"
cp "$source_dir/tools/build-progress" "$repo/tools/build-progress"
printf '#!/bin/sh\nexit 0\n' >"$repo/scripts/install-dependencies"
printf '#!/bin/sh\nexit 0\n' >"$repo/stand-ins/cmake"
chmod +x "$repo/scripts/"* "$repo/stand-ins/cmake"
ln -s "$build_dir/bin/marqueon" "$repo/build/run/bin/marqueon"
ln -s "$build_dir/bin/sign-emulator" "$repo/build/run/bin/sign-emulator"

output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u BETABRITE_SIGN_SOCKET -u BETABRITE_SIGN_LINE PATH="$repo/stand-ins:$PATH" \
  BETABRITE_SIGN_GAP_MS=0 BETABRITE_SIGN_SETTLE_MS=0 timeout 60 "$repo/scripts/run" "Hello from scripts/run" 2>&1)
status=$?
fail() { echo "$*"; echo "$output"; exit 1; }
[ "$status" -eq 0 ] || fail "scripts/run ended with status $status:"
case "$output" in
  *"No sign attached"*) ;;
  *) echo "a sign is attached to this machine: scripts/run sent to it; nothing to check"; exit 0 ;;
esac
# The build's progress, one line, then the report from its first line to
# its last with nothing of the emulated sign's before it or through it.
before=$(printf '%s\n' "$output" | sed '/^DISPLAY PROPERTIES$/,$d')
[ "$(printf '%s\n' "$before" | grep -v '^Building marqueon')" = "No sign attached: sending to the emulated sign." ] ||
  fail "more than the build's progress and one line before the report:"
printf '%s\n' "$before" | grep -qx "Building marqueon: done" || fail "the build's progress does not end in 'done':"
report=$(printf '%s\n' "$output" | sed -n '/^DISPLAY PROPERTIES$/,/^Close USBBulk Device$/p')
printf '%s\n' "$report" | grep -q "sign-emulator\|connection\|memory configured\|text file" &&
  fail "the emulated sign's log ran through the report:"
after=$(printf '%s\n' "$output" | sed -n '/^Close USBBulk Device$/,$p')
printf '%s\n' "$after" | grep -q "^What the emulated sign received (its log, build/run/emulated-sign.log):$" &&
  printf '%s\n' "$after" | grep -q "^  text file A.*: Hello from scripts/run$" &&
  [ "$(printf '%s\n' "$output" | tail -n 1)" = "What the emulated sign shows: build/run/emulated-sign.png" ] ||
  fail "after the report, the emulated sign's log and its picture are not shown:"
[ -s "$repo/build/run/emulated-sign.png" ] || fail "no picture in build/run:"
echo "scripts/run showed the report whole, then what the emulated sign received"
