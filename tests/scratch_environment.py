#!/usr/bin/env python3
"""Every test of the build runs with XDG_RUNTIME_DIR, TMPDIR and HOME in the
build's scratch folder and without any of the user's sign settings
(cmake/test_scratch.cmake), so none reaches the user's own default places or
sign: ctest's own list of the tests and their properties must show it for
each one, discovered Google Test cases included.

Usage: scratch_environment.py CTEST BUILD_DIR SCRATCH_DIR SETTINGS_LIST
(SETTINGS_LIST: the library's list of its settings, setting_names.h)
"""

import json
import pathlib
import re
import subprocess
import sys

# The lines cmake/sign_settings.cmake reads.
ENTRY = re.compile(r'^ *\{"(BETABRITE_SIGN_[A-Z0-9_]+)", ')


def main() -> int:
    ctest, build_dir, scratch, settings_list = sys.argv[1:5]
    wanted = {
        "XDG_RUNTIME_DIR": f"set:{scratch}/run",
        "TMPDIR": f"set:{scratch}/tmp",
        "HOME": f"set:{scratch}/home",
    }
    settings = [m.group(1) for line in pathlib.Path(settings_list).read_text().splitlines()
                if (m := ENTRY.match(line))]
    if not settings:
        print(f"no sign settings found in {settings_list}")
        return 1
    wanted.update({name: "unset:" for name in settings})
    listing = subprocess.run(
        [ctest, "--test-dir", build_dir, "--show-only=json-v1"],
        capture_output=True, text=True, timeout=60, check=True)
    tests = json.loads(listing.stdout)["tests"]
    without = []
    for test in tests:
        modified = {}
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT_MODIFICATION":
                for entry in prop["value"]:
                    name, _, operation = entry.partition("=")
                    modified[name] = operation
        missing = [name for name, operation in wanted.items()
                   if modified.get(name) != operation]
        if missing:
            without.append(f"{test['name']}: {', '.join(missing)}")
    if without:
        print("tests that would see the user's own default places or sign settings (give them "
              "${MARQUEON_TEST_ENVIRONMENT}, or use marqueon_discover_tests):")
        print("\n".join(without))
        return 1
    print(f"all {len(tests)} tests run with XDG_RUNTIME_DIR, TMPDIR and HOME in {scratch}, "
          f"without the {len(settings)} sign settings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
