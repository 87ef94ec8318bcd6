#!/usr/bin/env python3
"""Tests of formatcheck.py on a small tree: a formatted file passes, one that
differs is named and fails the check, --fix mends it, and files outside the
checked folders or of other kinds are not looked at."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import formatcheck  # noqa: E402

TOOL = formatcheck.find_clang_format()
STYLE = os.path.join(HERE, "..", ".clang-format")


def run(root, *args):
    return subprocess.run([sys.executable, os.path.join(HERE, "formatcheck.py"), "--root", root] + list(args),
                          capture_output=True, text=True)


@unittest.skipIf(TOOL is None, "clang-format 14 is not installed")
class FormatCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        shutil.copy(STYLE, os.path.join(self.root, ".clang-format"))
        self.write("src/good.cpp", "int f() { return 1; }\n")

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)

    def test_a_formatted_tree_passes(self):
        self.write("docs/ignored.cpp", "int  f( ){return 1;}\n")
        self.write("src/ignored.txt", "int  f( ){return 1;}\n")
        done = run(self.root)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_a_file_that_differs_is_named_and_fix_mends_it(self):
        self.write("include/bad.h", "int  g( ){return 2;}\n")
        done = run(self.root)
        self.assertEqual(done.returncode, 1)
        self.assertIn("include/bad.h: not formatted", done.stdout)
        self.assertNotIn("good.cpp", done.stdout)
        self.assertEqual(run(self.root, "--fix").returncode, 0)
        self.assertEqual(run(self.root).returncode, 0)


if __name__ == "__main__":
    unittest.main()
