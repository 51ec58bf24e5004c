#!/usr/bin/env python3
"""Every test of the build runs with XDG_RUNTIME_DIR, TMPDIR and HOME in the
build's scratch folder (cmake/test_scratch.cmake), so none reaches the user's
own default places: ctest's own list of the tests and their properties must
show it for each one, discovered Google Test cases included.

Usage: scratch_environment.py CTEST BUILD_DIR SCRATCH_DIR
"""

import json
import subprocess
import sys


def main() -> int:
    ctest, build_dir, scratch = sys.argv[1:4]
    wanted = {
        "XDG_RUNTIME_DIR": f"{scratch}/run",
        "TMPDIR": f"{scratch}/tmp",
        "HOME": f"{scratch}/home",
    }
    listing = subprocess.run(
        [ctest, "--test-dir", build_dir, "--show-only=json-v1"],
        capture_output=True, text=True, timeout=60, check=True)
    tests = json.loads(listing.stdout)["tests"]
    without = []
    for test in tests:
        settings = {}
        for prop in test.get("properties", []):
            if prop["name"] == "ENVIRONMENT_MODIFICATION":
                for entry in prop["value"]:
                    name, _, operation = entry.partition("=")
                    settings[name] = operation
        missing = [name for name, folder in wanted.items()
                   if settings.get(name) != f"set:{folder}"]
        if missing:
            without.append(f"{test['name']}: {', '.join(missing)}")
    if without:
        print("tests that would see the user's own default places (give them "
              "${MARQUEON_TEST_ENVIRONMENT}, or use marqueon_discover_tests):")
        print("\n".join(without))
        return 1
    print(f"all {len(tests)} tests run with XDG_RUNTIME_DIR, TMPDIR and HOME in {scratch}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
