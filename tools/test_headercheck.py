#!/usr/bin/env python3
"""Tests of headercheck.py: what it takes for a name of the source tree in an
installed header, and what it leaves (include lines, installed headers, names
that are no file of the tree)."""

import os
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import headercheck  # noqa: E402


class HeaderCheck(unittest.TestCase):
    def check(self, header_text: str) -> list[str]:
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp) / "tree"
            for name in ("tools/exportcheck.py", "platform/xml/ZqXmlDocument.h", "include/core/Kept.h",
                         "data/catalogue.txt"):
                (root / name).parent.mkdir(parents=True, exist_ok=True)
                (root / name).write_text("")
            headers = Path(tmp) / "prefix"
            (headers / "core").mkdir(parents=True)
            (headers / "core" / "Kept.h").write_text(header_text)
            return headercheck.findings(headers, root)

    def test_names_of_the_tree_are_refused(self):
        cases = [
            ("/// checked by the build (tools/exportcheck.py)", 2),  # its folder and its name
            ("/// of XML (ZqXmlDocument.h)", 1),
            ("/// the texts of catalogue.txt", 1),
            ("/// see src/core", 1),
        ]
        for text, count in cases:
            with self.subTest(text=text):
                found = self.check(text + "\n")
                self.assertEqual(count, len(found), found)
                self.assertTrue(all(f.startswith("core/Kept.h:1: ") for f in found), found)

    def test_what_a_user_has_is_left(self):
        for text in ('#include "platform/xml/ZqXmlDocument.h"',  # the install's compile check covers it
                     "/// as core/Kept.h says", "/// \"file.cpp:12: \" leads a debug line",
                     "/// json/ZqJson.h and db/ZqDatabase.h"):
            with self.subTest(text=text):
                self.assertEqual([], self.check(text + "\n"))


if __name__ == "__main__":
    unittest.main()
