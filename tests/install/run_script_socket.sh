#!/bin/sh
# scripts/run with BETABRITE_SIGN_SOCKET exported sends to that socket and
# starts no emulated sign of its own. It runs from a copy of the repository's
# scripts whose dependency step and build are stand-ins, with the real
# marqueon and sign library of this build as build/run's output.
set -u
source_dir=$1
build_dir=$2
here=$(cd "$(dirname "$0")" && pwd)
repo=$(mktemp -d)
trap 'kill "$emulator" 2>/dev/null; rm -rf "$repo"' EXIT
emulator=""

mkdir -p "$repo/scripts" "$repo/tools" "$repo/build/run/bin" "$repo/stand-ins"
cp "$source_dir/scripts/run" "$repo/scripts/run"
cp "$source_dir/tools/build-progress" "$repo/tools/build-progress"
printf '#!/bin/sh\nexit 0\n' >"$repo/scripts/install-dependencies"
printf '#!/bin/sh\nexit 0\n' >"$repo/stand-ins/cmake"
# An emulator started by scripts/run would leave this mark.
printf '#!/bin/sh\ntouch "%s/started-its-own"\nexit 1\n' "$repo" >"$repo/build/run/bin/sign-emulator"
chmod +x "$repo/scripts/"* "$repo/stand-ins/cmake" "$repo/build/run/bin/sign-emulator"
ln -s "$build_dir/bin/marqueon" "$repo/build/run/bin/marqueon"

socket="$repo/user.sock"
env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$build_dir/bin/sign-emulator" --headless --socket "$socket" \
  --exit-after 1 >"$repo/emulator.log" 2>&1 &
emulator=$!
tries=0
while [ ! -S "$socket" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 200 ] && kill -0 "$emulator" 2>/dev/null || { echo "emulator did not start"; exit 1; }
  sleep 0.05
done

output=$(env -u DISPLAY -u WAYLAND_DISPLAY PATH="$repo/stand-ins:$PATH" BETABRITE_SIGN_SOCKET="$socket" \
  "$repo/scripts/run" "Hello from scripts/run" 2>&1)
status=$?
wait "$emulator"
emulator=""
[ "$status" -eq 0 ] || { echo "scripts/run ended with status $status:"; echo "$output"; exit 1; }
[ ! -e "$repo/started-its-own" ] || { echo "scripts/run started its own emulated sign"; exit 1; }
case "$output" in
  *"No sign attached"*) echo "scripts/run ignored the exported socket:"; echo "$output"; exit 1 ;;
esac
grep -q 'text file A.*: Hello from scripts/run$' "$repo/emulator.log" ||
  { echo "the emulated sign at the exported socket did not get the message:"; cat "$repo/emulator.log"; exit 1; }
echo "scripts/run sent to the exported socket"
