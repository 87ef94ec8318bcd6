#!/usr/bin/env python3
"""Tests of areaincludes.py: how it reads the Areas table, where it places a
file, and that it refuses an include the table does not allow.

Each case builds a tiny source tree (an Areas table, a few files) and names
the refusals the check must report for it: (file, line, area it includes).
"""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import areaincludes  # noqa: E402

TABLE = """# Architecture

### Areas

| area | what lives there | may use |
| --- | --- | --- |
| `core` | the base | the platform only |
| `media` | media | core; tables of `drives` (a mount path's devices) |
| `drives` | drives | core; facades of `media` (the listing) |
| `snapshot/sets` | sets | core; `snapshot/prune` (one class) |
| `snapshot/prune` | prune | core |

## Build
"""

# Files every case has: one facade, one table class and one description per
# area, and a shared table class at the top.
BASE = {
    "src/facades/media/ZQMMDBMediaInfo.cpp": '#include "facades/ZQMMDBMediaInfo.h"\n',
    "include/facades/ZQMMDBMediaInfo.h": "#pragma once\n",
    "src/facades/drives/ZQMMDBDriveInfo.cpp": '#include "facades/ZQMMDBDriveInfo.h"\n',
    "include/facades/ZQMMDBDriveInfo.h": "#pragma once\n",
    "src/facades/snapshot/sets/ZQMMDBSnapInfo.cpp": "\n",
    "src/facades/snapshot/prune/SnapPrune.cpp": '#include "snapshot/prune/SnapPrune.h"\n',
    "src/facades/snapshot/prune/SnapPrune.h": "#pragma once\n",
    "platform/tables/drives/MMDriveDB.h": '#include "Db/Tbl/MMDrive.h"\n',
    "platform/tables/media/MMMountPathDB.h": '#include "Db/Tbl/MMMountPath.h"\n',
    "platform/tables/MMMediaDB.h": '#include "Db/Platform/MMMedia.h"\n',
    "platform/db/routines/drives/ZqDriveCheck.cpp": "#include <string>\n",
    "schema/tables/drives/MMDrive.toml": "",
    "schema/tables/media/MMMountPath.toml": "",
    "schema/platform/core/MMMedia.toml": "",
    "docs/architecture.md": TABLE,
}


def check(files, table=TABLE):
    """The refusals of a tree of BASE and files: (file, line, area refused)."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**BASE, "docs/architecture.md": table, **files}.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        rules = areaincludes.read_table(os.path.join(root, "docs", "architecture.md"))
        return [(path, line, text.split(" of area ")[-1].split(",")[0])
                for path, line, text in areaincludes.refusals(root, rules)]


class Includes(unittest.TestCase):
    CASES = [
        ("the tree as it is", {}, []),
        (
            "an area's facade including a facade its row does not name",
            {"src/facades/media/ZQMMDBMediaInfoMoves.cpp":
             '#include <vector>\n\n#include "facades/ZQMMDBDriveInfo.h"\n'},
            [("src/facades/media/ZQMMDBMediaInfoMoves.cpp", 3, "drives")],
        ),
        (
            "tables its row allows, its own, the top and core descriptions",
            {"src/facades/media/ZQMMDBMediaInfoMoves.cpp":
             '#include "tables/drives/MMDriveDB.h"\n#include "Db/Tbl/MMDrive.h"\n'
             '#include "tables/media/MMMountPathDB.h"\n#include "tables/MMMediaDB.h"\n'
             '#include "Db/Platform/MMMedia.h"\n#include "core/Base.h"\n',
             "include/core/Base.h": "#pragma once\n"},
            [],
        ),
        (
            "facades allowed but not tables, nor routines",
            {"src/facades/drives/ZQMMDBConfig.cpp":
             '#include "facades/ZQMMDBMediaInfo.h"\n#include "tables/media/MMMountPathDB.h"\n'
             '#include "Db/Tbl/MMMountPath.h"\n',
             "src/facades/media/ZQMMDBMountPath.cpp": '#include "db/routines/drives/ZqDriveCheck.cpp"\n'},
            [("src/facades/drives/ZQMMDBConfig.cpp", 2, "media"),
             ("src/facades/drives/ZQMMDBConfig.cpp", 3, "media"),
             ("src/facades/media/ZQMMDBMountPath.cpp", 1, "drives")],
        ),
        (
            "core including an area, a table class at the top included",
            {"src/core/ZQMMDBbaseLookups.cpp": '#include "tables/drives/MMDriveDB.h"\n',
             "platform/tables/MMMiscDB.h": '#  include "Db/Tbl/MMMountPath.h"\n'},
            [("platform/tables/MMMiscDB.h", 1, "media"), ("src/core/ZQMMDBbaseLookups.cpp", 1, "drives")],
        ),
        (
            "snapshot areas: one way allowed, the other refused; a relative include",
            {"src/facades/snapshot/sets/SnapSets.cpp": '#include "../prune/SnapPrune.h"\n',
             "src/facades/snapshot/prune/SnapPruneSets.cpp": '#include "facades/snapshot/sets/SnapSets.h"\n',
             "src/facades/snapshot/sets/SnapSets.h": "#pragma once\n"},
            [("src/facades/snapshot/prune/SnapPruneSets.cpp", 1, "snapshot/sets")],
        ),
    ]

    def test_cases(self):
        for name, files, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(sorted(check(files)), sorted(expected))

    def test_a_file_of_an_area_without_a_row(self):
        self.assertEqual(check({"src/facades/sprov/ZQMMDBSProv.cpp": "\n"}),
                         [("src/facades/sprov/ZQMMDBSProv.cpp", 1, "lies in area sprov")])


class Table(unittest.TestCase):
    REFUSED = [
        ("no Areas section", TABLE.replace("### Areas", "### Layers"), "no section"),
        ("a clause in other words", TABLE.replace("tables of `drives`", "the table classes of `drives`"),
         "cannot read the clause"),
        ("an area that has no row", TABLE.replace("facades of `media`", "facades of `reports`"),
         "which is no area"),
        ("an area not written as a name", TABLE.replace("| `drives` | drives |", "| drives | drives |"),
         "not written as `name`"),
    ]

    def test_refused_tables(self):
        for name, table, message in self.REFUSED:
            with self.subTest(name):
                with self.assertRaises(areaincludes.TableError) as caught:
                    check({}, table)
                self.assertIn(message, str(caught.exception))

    def test_a_facade_header_no_source_places(self):
        with self.assertRaises(areaincludes.TableError) as caught:
            check({"include/facades/ZQMMDBOrphan.h": "#pragma once\n"})
        self.assertIn("ZQMMDBOrphan", str(caught.exception))

    def test_the_command_fails_and_names_the_include(self):
        with tempfile.TemporaryDirectory() as root:
            for name, text in {**BASE, "src/facades/media/Bad.cpp": '#include "facades/ZQMMDBDriveInfo.h"\n'}.items():
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            out = io.StringIO()
            with contextlib.redirect_stdout(out):
                status = areaincludes.main(["--root", root])
            self.assertEqual(status, 1)
            self.assertIn("src/facades/media/Bad.cpp:1: area media includes include/facades/ZQMMDBDriveInfo.h",
                          out.getvalue())
            os.remove(os.path.join(root, "src/facades/media/Bad.cpp"))
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(areaincludes.main(["--root", root]), 0)


if __name__ == "__main__":
    unittest.main()
