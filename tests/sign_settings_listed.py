#!/usr/bin/env python3
"""The library keeps one list of the sign settings the product reads
(sign-usb-library/src/settings/setting_names.h), and the test environment
unsets each listed name for every test. A BETABRITE_SIGN_* name the product's
code or documents use but the list lacks would reach the tests from the
user's environment, so every such name must be listed; and every listed
setting has its row in the library's table of settings (docs/sign-library.md)
and its place in marqueon's man page.

Usage: sign_settings_listed.py SOURCE_DIR
"""

import pathlib
import re
import sys

LIST = "sign-usb-library/src/settings/setting_names.h"
# The same lines cmake/sign_settings.cmake reads.
ENTRY = re.compile(r'^ *\{"(BETABRITE_SIGN_[A-Z0-9_]+)", ')
# A whole name: "BETABRITE_SIGN_..._MS" in prose is a pattern, not a name.
NAME = re.compile(r"BETABRITE_SIGN_[A-Z0-9_]*[A-Z0-9](?![A-Z0-9_.])")
PRODUCT = ["src", "sign-usb-library/src", "sign-usb-library/include", "sign-usb-library/windows",
           "sign-emulator/src", "scripts/run", "tools/packaging"]
DOCUMENTS = ["README.md", "docs"]
TABLE = "docs/sign-library.md"
MAN_PAGE = "docs/man/marqueon.1"


def listed(source: pathlib.Path) -> list[str]:
    lines = (source / LIST).read_text().splitlines()
    return [m.group(1) for line in lines if (m := ENTRY.match(line))]


def files(source: pathlib.Path, places: list[str]):
    for place in places:
        path = source / place
        if path.is_file():
            yield path
        else:
            yield from (each for each in sorted(path.rglob("*")) if each.is_file())


def unlisted(source: pathlib.Path, names: set[str], places: list[str]) -> list[str]:
    found = []
    for path in files(source, places):
        try:
            text = path.read_text()
        except UnicodeDecodeError:
            continue
        for number, line in enumerate(text.splitlines(), 1):
            for name in NAME.findall(line):
                if name not in names:
                    found.append(f"{path.relative_to(source)}:{number}: {name}")
    return found


def main() -> int:
    source = pathlib.Path(sys.argv[1])
    names = listed(source)
    if not names:
        print(f"no settings found in {LIST}")
        return 1
    faults = [f"{entry} (not in {LIST})" for entry in unlisted(source, set(names), PRODUCT + DOCUMENTS)]
    table = (source / TABLE).read_text()
    man = (source / MAN_PAGE).read_text()
    for name in names:
        if not re.search(rf"^\| `{name}[=`]", table, re.M):
            faults.append(f"{name}: no row in the table of settings in {TABLE}")
        if name not in man:
            faults.append(f"{name}: not in {MAN_PAGE}")
    if faults:
        print("\n".join(faults))
        return 1
    print(f"{len(names)} settings listed, each documented; the code and documents use no other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
