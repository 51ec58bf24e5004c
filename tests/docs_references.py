#!/usr/bin/env python3
"""The documents' pointers lead somewhere: in README.md and docs/*.md every
relative Markdown link names a file that is there, and its #anchor a heading
of that file; a pointer in words (see "Some heading") names a heading of its
own file; the man pages' references to our own man pages name pages that are
there, each file they name under docs/ is there, each installed document
they name (/usr/share/doc/...) is one the install puts there, and a section
they name is a heading of that document.

Usage: docs_references.py SOURCE_DIR INSTALLED_DOCS
(INSTALLED_DOCS: the build's installed-docs.txt, lines "share/doc/PACKAGE/NAME<tab>SOURCE FILE")
"""

import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
SEE_HEADING = re.compile(r'\b[Ss]ee "([^"]+)"')
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")


def prose(text: str) -> str:
    """The text outside fenced code blocks and code spans."""
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    return re.sub(r"`[^`\n]*`", "", text)


def slug(heading: str) -> str:
    """The anchor GitHub gives a heading."""
    text = heading.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def headings(path: pathlib.Path) -> list[str]:
    text = re.sub(r"^```.*?^```", "", path.read_text(), flags=re.S | re.M)
    return [m.group(1) for line in text.splitlines() if (m := HEADING.match(line))]


def markdown_problems(source: pathlib.Path, document: pathlib.Path) -> list[str]:
    problems = []
    text = prose(document.read_text())
    name = document.relative_to(source)
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        linked = (document.parent / path).resolve() if path else document
        if not linked.exists():
            problems.append(f"{name}: link to {target}: no such file")
        elif anchor and linked.suffix == ".md" and anchor not in map(slug, headings(linked)):
            problems.append(f"{name}: link to {target}: no heading with that anchor")
    own = headings(document)
    for pointer in SEE_HEADING.findall(text):
        if pointer not in own:
            problems.append(f'{name}: see "{pointer}": no such heading here (link to where it is)')
    return problems


def man_problems(source: pathlib.Path, page: pathlib.Path, installed: dict[str, str]) -> list[str]:
    problems = []
    text = page.read_text()
    name = page.relative_to(source)
    for path in re.findall(r"/usr/(share/doc/[\w\\./-]*)", text):
        path = path.replace("\\-", "-").rstrip(".")
        if not any(file == path or file.startswith(path.rstrip("/") + "/") for file in installed):
            problems.append(f"{name}: /usr/{path}: not installed")
    for section in re.findall(r"section\n\.I (.+)\n(?!of\n\.IR? /usr/share/doc/)", text):
        problems.append(f"{name}: section {section}: say which installed document it is in (of /usr/share/doc/...)")
    for section, path in re.findall(r"^The section\n\.I (.+)\nof\n\.IR? /usr/(\S+)", text, flags=re.M):
        document = installed.get(path.replace("\\-", "-"))
        if document and section not in headings(pathlib.Path(document)):
            problems.append(f"{name}: section {section} of /usr/{path}: no such heading there")
    for title, section in re.findall(r"^\.BR? (marqueon|sign\\-emulator) \((\d)\)", text, flags=re.M):
        title = title.replace("\\-", "-")
        if not (page.parent / f"{title}.{section}").exists():
            problems.append(f"{name}: {title}({section}): no such page in docs/man")
    for path in re.findall(r"\bdocs/[\w\\./-]+", text):
        path = path.replace("\\-", "-").rstrip(".")
        if not (source / path).exists():
            problems.append(f"{name}: {path}: no such file")
    return problems


def main() -> int:
    source = pathlib.Path(sys.argv[1]).resolve()
    installed = dict(line.split("\t") for line in pathlib.Path(sys.argv[2]).read_text().splitlines())
    documents = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    pages = sorted((source / "docs" / "man").glob("*.[1-8]"))
    problems = []
    for document in documents:
        problems += markdown_problems(source, document)
    for page in pages:
        problems += man_problems(source, page, installed)
    if problems:
        print("\n".join(problems))
        return 1
    print(f"the pointers of {len(documents)} documents and {len(pages)} man pages resolve")
    return 0


if __name__ == "__main__":
    sys.exit(main())
