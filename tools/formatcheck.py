#!/usr/bin/env python3
"""Checks that the C++ sources are formatted as .clang-format says.

Runs clang-format over every .h and .cpp of the source tree (include, src,
platform, tests, bench, examples and tools) and reports the files whose
formatting differs, with the command that mends them:

    tools/formatcheck.py [--root DIR] [--fix]

The formatting is that of clang-format 14, the version the build's setup
installs; another major version formats some constructs differently, so with
no clang-format 14 on the machine the check is skipped (exit 77, which CTest
counts as skipped) rather than failed. --fix formats the files in place.

Exit status: 0 when every file is formatted, 1 when some are not, 77 when
the check cannot run here, 2 on a bad command line.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

FOLDERS = ("include", "src", "platform", "tests", "bench", "examples", "tools")
SUFFIXES = (".h", ".cpp")
SKIP = 77
MAJOR = 14


def find_clang_format():
    for name in (f"clang-format-{MAJOR}", "clang-format"):
        path = shutil.which(name)
        if not path:
            continue
        out = subprocess.run([path, "--version"], capture_output=True, text=True).stdout
        match = re.search(r"version (\d+)\.", out)
        if match and int(match.group(1)) == MAJOR:
            return path
    return None


def sources(root):
    found = []
    for folder in FOLDERS:
        top = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith(".") and d != "build")
            for name in sorted(filenames):
                if name.endswith(SUFFIXES):
                    found.append(os.path.join(dirpath, name))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--fix", action="store_true", help="format the files in place")
    args = parser.parse_args()
    root = os.path.abspath(args.root)

    tool = find_clang_format()
    if tool is None:
        print(f"formatcheck: skipped: clang-format {MAJOR} is not installed (scripts/setup installs it)")
        return SKIP
    files = sources(root)
    if not files:
        print(f"formatcheck: no sources under {root}", file=sys.stderr)
        return 1

    if args.fix:
        subprocess.run([tool, "-i", "--style=file"] + files, check=True, cwd=root)
        print(f"formatcheck: {len(files)} files formatted")
        return 0

    unformatted = []
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        run = subprocess.run([tool, "--dry-run", "--style=file"] + batch, capture_output=True, text=True, cwd=root)
        if run.returncode != 0:
            print(run.stderr, file=sys.stderr)
            return 1
        for line in run.stderr.splitlines():
            match = re.match(r"^(.+?):\d+:\d+: warning: code should be clang-formatted", line)
            if match and match.group(1) not in unformatted:
                unformatted.append(match.group(1))
    if unformatted:
        for path in unformatted:
            print(f"{os.path.relpath(path, root)}: not formatted as .clang-format says")
        print(f"formatcheck: {len(unformatted)} of {len(files)} files differ; "
              "tools/formatcheck.py --fix formats them (clang-format -i)")
        return 1
    print(f"formatcheck: {len(files)} files formatted as .clang-format says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
