#!/usr/bin/env python3
"""Tests of scripts/docs on a copy of the source tree in a folder of its own
(a clone at another path): the reference is built from the generated headers
of whichever build tree the generator ran in last (a release tree as well as
an asan one), its pages are named and written without the clone's path, a
class page lists under its static member functions only static members, and a
tree without any build says what to build.

    test_docs.py --generated <build tree>/include
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
GENERATED = None  # the include folder of the build tree this test runs in


def copy_headers(source, target):
    shutil.copytree(source, target, ignore=shutil.ignore_patterns("*.cpp", "*.c", "*.txt", "*.py"))


def make_clone(where):
    """The files scripts/docs reads, copied under where (no build)."""
    for name in ("Doxyfile", "README.md"):
        shutil.copy(os.path.join(ROOT, name), where)
    for folder in ("docs", "include"):
        shutil.copytree(os.path.join(ROOT, folder), os.path.join(where, folder))
    copy_headers(os.path.join(ROOT, "platform"), os.path.join(where, "platform"))
    os.makedirs(os.path.join(where, "cmake"))
    shutil.copy(os.path.join(ROOT, "cmake", "install.cmake"), os.path.join(where, "cmake"))
    os.makedirs(os.path.join(where, "scripts"))
    shutil.copy(os.path.join(ROOT, "scripts", "docs"), os.path.join(where, "scripts"))


def add_build_tree(clone, tree, stamp_time):
    """A build tree whose generator ran at stamp_time (seconds)."""
    shutil.copytree(GENERATED, os.path.join(clone, tree, "include"),
                    ignore=shutil.ignore_patterns("BindingCatalog.h"))
    stamp = os.path.join(clone, tree, "dbgen", "stamp")
    os.makedirs(os.path.dirname(stamp))
    with open(stamp, "w") as f:
        f.write("stamp\n")
    os.utime(stamp, (stamp_time, stamp_time))


def listed_static_but_not(html):
    """The members that a class page lists under a heading of static member
    functions without declaring them static ("page: member")."""
    found = []
    for page in sorted(os.listdir(html)):
        if not (page.startswith("class") and page.endswith(".html")):
            continue
        with open(os.path.join(html, page), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for table in re.findall(r'<h2 class="groupheader"><a id="[\w-]+-static-methods".*?</table>', text, re.S):
            for left, right in re.findall(r'<td class="memItemLeft"[^>]*>(.*?)</td><td class="memItemRight"[^>]*>(.*?)</td>',
                                          table, re.S):
                if not re.sub(r"<[^>]+>", "", left).strip().startswith("static "):
                    found.append(page + ": " + re.sub(r"<[^>]+>", "", right).strip())
    return found


def run_docs(clone, *args):
    env = {k: v for k, v in os.environ.items() if k != "ZQ_DOCS_GENERATED"}
    return subprocess.run(["bash", os.path.join(clone, "scripts", "docs")] + list(args), capture_output=True,
                          text=True, env=env)


@unittest.skipIf(shutil.which("doxygen") is None, "doxygen is not installed")
class Reference(unittest.TestCase):
    def setUp(self):
        self.clone = tempfile.mkdtemp(prefix="zq-clone-")
        self.addCleanup(shutil.rmtree, self.clone, True)
        make_clone(self.clone)

    def test_built_from_the_last_build_tree_without_the_clone_path(self):
        now = time.time()
        add_build_tree(self.clone, "build/asan", now - 3600)  # an older asan build
        add_build_tree(self.clone, "build/release", now)      # the release build after it
        result = run_docs(self.clone, "--check")
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        self.assertIn("docs: generated headers of build/release/include", result.stdout)
        html = os.path.join(self.clone, "build", "docs", "html")
        pages = os.listdir(html)
        for page in ("md_docs_errors.html", "ZQMMDBConfig_8h.html", "MMDrive_8h.html"):
            self.assertTrue(page in pages, f"no page {page}")
        # The clone's path, as written and as Doxygen turns it into a name.
        path = re.escape(self.clone)
        name = re.escape(re.sub(r"[/.-]", "_", self.clone))
        carrying = re.compile(f"{path}|{name}")
        for page in pages:
            self.assertIsNone(carrying.search(page), page)
            file = os.path.join(html, page)
            if os.path.isfile(file):
                with open(file, encoding="utf-8", errors="replace") as f:
                    self.assertIsNone(carrying.search(f.read()), page)
        # A member group that spans two sections (a field's accessors with the
        # private field) is listed after the last section, which can be that
        # of the static members.
        self.assertEqual([], listed_static_but_not(html))

    def test_a_tree_without_a_build_names_the_presets(self):
        result = run_docs(self.clone)
        self.assertEqual(1, result.returncode)
        self.assertIn("no generated headers under build/", result.stderr)
        self.assertIn("cmake --preset release", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.clone, "build", "docs", "html")))


def main():
    global GENERATED
    parser = argparse.ArgumentParser()
    parser.add_argument("--generated", required=True, help="the include folder of a build tree")
    args, rest = parser.parse_known_args()
    GENERATED = os.path.abspath(args.generated)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
