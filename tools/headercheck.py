#!/usr/bin/env python3
"""The installed headers name nothing a user of the install does not have.

    tools/headercheck.py --headers <prefix>/include/zqmmdb [--root DIR]

Every line of every header under --headers (its #include lines aside, which
the install's own compile check covers) is read for the folders of the source
tree as a path names them ("tools/...", "src/...") and for the names of the
tree's files that are not installed headers ("exportcheck.py",
"ZqXmlDocument.h"). Each one found is printed as <header>:<line>: <what>, and
the exit code is 1; 0 when there is none. --root is the source tree (default:
the parent of this script's folder).
"""
import argparse
import os
import re
import sys
from pathlib import Path

# Top-level folders of the tree as a path names them ("platform/db/...").
FOLDERS = re.compile(r"(?<![\w/.-])(?:platform|src|include|tests|tools|schema|cmake|scripts|docs|bench|"
                     r"examples|data)/[\w.-]")
# A file name with an extension ("ZqSMDataSets.cpp", "catalogue.txt").
FILE_NAME = re.compile(r"[\w-]+(?:\.[\w-]+)*\.[A-Za-z]+\b")
SKIP_DIRS = {"__pycache__", ".git", "build"}


def tree_file_names(root: Path, installed: set[str]) -> set[str]:
    """The names of the tree's files, the installed headers' names aside."""
    names = set()
    for base, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP_DIRS and not d.startswith(".")]
        names.update(f for f in files if f not in installed)
    return names


def findings(headers: Path, root: Path) -> list[str]:
    paths = sorted(headers.rglob("*.h"))
    installed = {p.name for p in paths}
    names = tree_file_names(root, installed)
    found = []
    for path in paths:
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if line.lstrip().startswith("#include"):
                continue
            where = f"{path.relative_to(headers)}:{number}"
            for match in FOLDERS.finditer(line):
                named = re.match(r"[\w./-]+", line[match.start():]).group(0)
                found.append(f"{where}: names {named}, in a folder of the source tree")
            for name in FILE_NAME.findall(line):
                if name in names:
                    found.append(f"{where}: names {name}, a file of the source tree that is not installed")
    return found


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--headers", required=True, type=Path)
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    args = parser.parse_args(argv)
    if not args.headers.is_dir():
        print(f"headercheck: {args.headers} is not a folder", file=sys.stderr)
        return 2
    found = findings(args.headers, args.root)
    for line in found:
        print(f"headercheck: {line}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
