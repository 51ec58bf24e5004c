# Sourced by scripts/test. The README has users leave an emulated sign at its
# default socket (`sign-emulator &`); the plain test run must pass beside one
# and must not touch it, as every test has its own XDG_RUNTIME_DIR, TMPDIR
# and HOME (cmake/test_scratch.cmake).
#
# start_default_socket_sign BUILD_DIR: starts BUILD_DIR's sign-emulator,
# headless, at the caller's own default socket (none is chosen for it), or
# keeps the one already listening there.
# check_default_socket_sign: names every process that connected to the one
# started, fails when one of them belongs to this test run, and stops it.
# stop_default_socket_sign: stops the one started, if it still runs; the
# sourcing script calls it when it exits, however it exits.
#
# The emulated sign logs who connected: "connection opened by pid 4242
# (marqueon), started from 4240 (sh) < 4100 (ctest) < ...", read from /proc
# as it accepts. A process belongs to the test run when the shell that sourced
# this file is among those that started it. Another, such as the user's own
# marqueon sending meanwhile, is named but not held against the run; one that
# cannot be traced (it ended before the sign took the call) is, as it may have
# been a test.
default_sign=""
default_sign_log=""
default_sign_run=$$

start_default_socket_sign() {
  default_sign_log="$1/default-socket-sign.log"
  "$1/bin/sign-emulator" --headless >"$default_sign_log" 2>&1 &
  default_sign=$!
  tries=0
  until grep -q "^sign-emulator ready" "$default_sign_log"; do
    if ! kill -0 "$default_sign" 2>/dev/null; then
      if grep -q "another emulator is already listening" "$default_sign_log"; then
        echo "an emulated sign already listens at the default socket; the tests run beside it"
        default_sign=""
        return 0
      fi
      echo "the emulated sign at the default socket did not start:"; cat "$default_sign_log"
      return 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
      echo "the emulated sign at the default socket did not start within 10 s"
      return 1
    fi
    sleep 0.05
  done
  echo "while the tests run, an emulated sign listens at the default socket: $(head -n 1 "$default_sign_log")"
}

# Whether the log's line LINE ("connection opened ...") came from this test
# run, or from a process that cannot be traced.
default_sign_from_run() {
  case "$1" in
    *", started from "*) ;;
    *) return 0 ;;
  esac
  for pid in $(printf '%s\n' "${1#*, started from }" | grep -o '[0-9][0-9]* (' | tr -d ' ('); do
    [ "$pid" = "$default_sign_run" ] && return 0
  done
  return 1
}

check_default_socket_sign() {
  [ -n "$default_sign" ] || return 0
  kill "$default_sign" 2>/dev/null || true
  wait "$default_sign" || true
  default_sign=""
  blamed=0
  while IFS= read -r line; do
    case "$line" in
      "connection opened"*) ;;
      *) continue ;;
    esac
    if default_sign_from_run "$line"; then
      echo "a test reached the emulated sign at the default socket (the user's own): $line"
      blamed=1
    else
      echo "not of this test run, so not held against it: the emulated sign at the default socket logged: $line"
    fi
  done <"$default_sign_log"
  if [ "$blamed" = 1 ]; then
    echo "its whole log:"
    cat "$default_sign_log"
    return 1
  fi
}

stop_default_socket_sign() {
  if [ -n "$default_sign" ]; then
    kill "$default_sign" 2>/dev/null || true
    wait "$default_sign" || true
    default_sign=""
  fi
}
