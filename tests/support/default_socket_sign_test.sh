#!/bin/sh
# The guard scripts/test keeps at the user's default socket
# (default_socket_sign.sh), against a real emulated sign: a process the test
# run started (here a child of this shell) that
# connects fails the run, named with its pid and program; one from outside the
# run (started through setsid by a process that then left, so that this shell
# is not among its parents, as with a user's own marqueon) is named but does
# not fail it.
#
# Usage: default_socket_sign_test.sh SIGN_EMULATOR
set -eu
emulator=$1
scratch=$(mktemp -d)
trap 'stop_default_socket_sign; rm -rf "$scratch"' EXIT
mkdir -p "$scratch/build/bin" "$scratch/run"
chmod 700 "$scratch/run"
ln -s "$emulator" "$scratch/build/bin/sign-emulator"
export XDG_RUNTIME_DIR="$scratch/run"
socket="$scratch/run/sign-emulator.sock"
. "$(dirname "$0")/default_socket_sign.sh"

fail() {
  echo "FAIL: $*"
  exit 1
}

# Connects to the socket and stays until the sign has logged the connection
# (so the sign finds it still running), then leaves and touches DONE.
connector="$scratch/connect.py"
cat >"$connector" <<'PYTHON'
import pathlib, socket, sys, time
path, log, done = sys.argv[1:4]
with socket.socket(socket.AF_UNIX) as peer:
    peer.connect(path)
    deadline = time.monotonic() + 20
    while "connection opened" not in pathlib.Path(log).read_text():
        if time.monotonic() > deadline:
            sys.exit("the sign did not log the connection within 20 s")
        time.sleep(0.02)
pathlib.Path(done).touch()
PYTHON

# Waits up to 20 s for FILE.
wait_for() {
  tries=0
  until [ -e "$1" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 1000 ] || fail "$2"
    sleep 0.02
  done
}

# A test of the run connects: the guard fails and names it.
start_default_socket_sign "$scratch/build" || fail "the emulated sign did not start"
python3 "$connector" "$socket" "$default_sign_log" "$scratch/child.done" &
child=$!
wait "$child" || fail "the child could not connect"
# Not in a subshell: the guard must stop the sign it started before the next starts.
status=0
check_default_socket_sign >"$scratch/guard.out" || status=$?
output=$(cat "$scratch/guard.out")
echo "$output"
[ "$status" = 1 ] || fail "a connection from the run's own child did not fail the guard (status $status)"
echo "$output" | grep -q "^a test reached the emulated sign at the default socket (the user's own): connection opened by pid $child (python3), started from $$ (" ||
  fail "the guard did not name the child (pid $child, python3) and this shell ($$) among its parents"

# A process from outside the run connects: named, not held against the run.
start_default_socket_sign "$scratch/build" || fail "the emulated sign did not start again"
(setsid python3 "$connector" "$socket" "$default_sign_log" "$scratch/outsider.done" &)
wait_for "$scratch/outsider.done" "the outsider did not connect within 20 s"
# Not in a subshell: the guard must stop the sign it started before the next starts.
status=0
check_default_socket_sign >"$scratch/guard.out" || status=$?
output=$(cat "$scratch/guard.out")
echo "$output"
[ "$status" = 0 ] || fail "a connection from outside the run failed the guard"
echo "$output" | grep -q "^not of this test run, so not held against it: .*: connection opened by pid [0-9]* (python3), started from " ||
  fail "the guard did not name the outsider"
if echo "$output" | grep -q "< $$ ("; then
  fail "the outsider was started from this shell after all; the case tests nothing"
fi
echo "PASS: the run's own child was blamed, the outsider only named"
