# Sourced by the install tests. run_against_emulator BIN_DIR MESSAGE: starts
# BIN_DIR/sign-emulator headless on a private socket, runs BIN_DIR/marqueon
# with MESSAGE against it with nothing from the environment to help it find
# its library, and checks that the emulated sign decoded the message.
run_against_emulator() {
  bin_dir=$1
  message=$2
  scratch=$(mktemp -d)
  socket="$scratch/sign.sock"
  # Bounded: a marqueon that never connects must not leave it waiting.
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 "$bin_dir/sign-emulator" --headless --socket "$socket" \
    --exit-after 1 >"$scratch/emulator.log" 2>&1 &
  emulator=$!
  tries=0
  while [ ! -S "$socket" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || ! kill -0 "$emulator" 2>/dev/null; then
      echo "the installed sign-emulator did not start:"; cat "$scratch/emulator.log"
      kill "$emulator" 2>/dev/null; rm -rf "$scratch"; return 1
    fi
    sleep 0.05
  done
  report=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u LD_LIBRARY_PATH \
    BETABRITE_SIGN_SOCKET="$socket" "$bin_dir/marqueon" "$message" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || kill "$emulator" 2>/dev/null
  wait "$emulator"
  emulator_status=$?
  result=0
  if [ "$status" -ne 0 ]; then
    echo "installed marqueon ended with status $status:"; echo "$report"; result=1
  elif [ "$emulator_status" -ne 0 ]; then
    echo "installed sign-emulator ended with status $emulator_status"; result=1
  elif ! grep -q "text file A.*: $message\$" "$scratch/emulator.log"; then
    echo "the emulated sign did not show '$message':"; cat "$scratch/emulator.log"; result=1
  fi
  rm -rf "$scratch"
  return "$result"
}
