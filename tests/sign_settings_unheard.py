#!/usr/bin/env python3
"""A user who exported sign settings (BETABRITE_SIGN_LINE=/dev/ttyUSB0 and the
rest) runs the tests: none may send to that sign, and each must pass as
without them. Runs a selection of the build's tests that open links, once
with every setting of the library's list exported toward a serial line this
script holds (a pseudo-terminal) and once toward a Unix socket it listens on
as an emulated sign would, and fails when a byte arrives on the line, anyone
connects to the socket, or a test fails.

Usage: sign_settings_unheard.py CTEST BUILD_DIR SETTINGS_LIST SELF SELECTION
(SELF: this test's name, left out of the selection; SELECTION: ctest -R regex)
"""

import os
import pathlib
import re
import select
import socket
import subprocess
import sys
import tempfile
import time

ENTRY = re.compile(r'^ *\{"(BETABRITE_SIGN_[A-Z0-9_]+)", ')
# Set in the selection's environment: this script refuses to run inside itself.
INSIDE = "MARQUEON_SETTINGS_UNHEARD"
# The longest the selection may take each time.
DEADLINE_SECONDS = 240


def user_settings(line: str, sock: str) -> list[tuple[str, dict[str, str]]]:
    """A user's settings toward the line, then toward the socket (the library
    refuses the two together, which would send nowhere and test nothing)."""
    common = {"BETABRITE_SIGN_DEVICE": "1:2", "BETABRITE_SIGN_SERIAL": "USERS-SIGN",
              "BETABRITE_SIGN_TIMEOUT_MS": "2000", "BETABRITE_SIGN_GAP_MS": "0",
              "BETABRITE_SIGN_SETTLE_MS": "0", "BETABRITE_SIGN_VERIFY": "1"}
    return [("a serial line", {**common, "BETABRITE_SIGN_LINE": line,
                               "BETABRITE_SIGN_LINE_SETTINGS": "9600,8N1",
                               "BETABRITE_SIGN_KEEP_CONFIGURATION": "1"}),
            ("an emulated sign's socket", {**common, "BETABRITE_SIGN_SOCKET": sock})]


def watch(command: list[str], environment: dict[str, str], line_fd: int,
          listener: socket.socket) -> tuple[int, str, bytes, int]:
    """Runs the selection; returns its status, its output, what arrived on
    the line and how many connected to the socket meanwhile."""
    heard, callers = b"", 0
    with tempfile.TemporaryFile() as output:
        run = subprocess.Popen(command, env=environment, stdout=output, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + DEADLINE_SECONDS
        while True:
            finished = run.poll() is not None
            ready, _, _ = select.select([line_fd, listener], [], [], 0 if finished else 0.2)
            if line_fd in ready:
                heard += os.read(line_fd, 4096)
            if listener in ready:
                caller, _ = listener.accept()
                caller.close()
                callers += 1
            if finished and not ready:
                break
            if not finished and time.monotonic() > deadline:
                run.kill()
                run.wait()
                output.seek(0)
                return -1, output.read().decode(errors="replace"), heard, callers
        output.seek(0)
        return run.returncode, output.read().decode(errors="replace"), heard, callers


def main() -> int:
    ctest, build_dir, settings_list, self_name, selection = sys.argv[1:6]
    if os.environ.get(INSIDE):
        print(f"{self_name} was started by its own selection; it must leave itself out")
        return 1
    names = [m.group(1) for text in pathlib.Path(settings_list).read_text().splitlines()
             if (m := ENTRY.match(text))]
    with tempfile.TemporaryDirectory() as folder:
        # ctest keeps its logs and times where it runs: a folder of its own that takes the
        # build's tests, so the run around this one keeps its own.
        tests = pathlib.Path(folder, "tests")
        tests.mkdir()
        (tests / "CTestTestfile.cmake").write_text(f'subdirs("{pathlib.Path(build_dir).resolve()}")\n')
        command = [ctest, "--test-dir", str(tests), "--output-on-failure", "-j2",
                   "-R", selection, "-E", f"^{re.escape(self_name)}$"]
        # The line's far end stays open, so the near end only ever reads what a sender wrote.
        near, far = os.openpty()
        listener = socket.socket(socket.AF_UNIX)
        sock = os.path.join(folder, "sign.sock")
        listener.bind(sock)
        listener.listen(16)
        runs = user_settings(os.ttyname(far), sock)
        missing = set(names) - set().union(*(settings for _, settings in runs))
        if missing:
            print(f"settings without a value here: {', '.join(sorted(missing))}")
            return 1
        faults = []
        for toward, settings in runs:
            environment = {**os.environ, **settings, INSIDE: "1"}
            status, output, heard, callers = watch(command, environment, near, listener)
            counted = re.search(r"tests passed, \d+ tests failed out of (\d+)", output)
            print(f"== settings toward {toward}: status {status}, "
                  f"{counted.group(1) if counted else 'no'} tests run")
            if status != 0 or not counted or counted.group(1) == "0":
                faults.append(f"with the settings toward {toward} the selection did not pass:\n{output}")
            if heard:
                faults.append(f"with the settings toward {toward} the user's line got {len(heard)} bytes: "
                              f"{heard[:200]!r}")
            if callers:
                faults.append(f"with the settings toward {toward} {callers} connected to the user's socket")
        os.close(near)
        os.close(far)
        listener.close()
    if faults:
        print("\n".join(faults))
        return 1
    print(f"with all {len(names)} settings exported, nothing reached the user's line or socket, "
          "and every test passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
