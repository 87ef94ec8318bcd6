"""Rules of the description format that the generated C++ cannot show:
bodies, native routines and indexes, and what the DDL makes of them; and
that the headers generated from the system's own descriptions, which are
installed, name no file of the source tree."""

import os
import re
import sqlite3
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dbgen  # noqa: E402

REPO = Path(__file__).resolve().parents[2]

TABLE = """
name = "Box"
kind = "table"
revision = "1.0"
registration = {{ header = "x" }}
primary_key = ["BoxId"]
generated_key = "BoxId"
foreign_keys = [ {{ table = "Shelf", columns = [["ShelfId", "ShelfId"]] }} ]
columns = [
  {{ name = "BoxId",   type = "i" }},
  {{ name = "ShelfId", type = "i" }},
  {{ name = "Name",    type = "s65" }},
  {{ name = "Owner",   type = "i" }},
]
{extra}
"""

PROC = """
name = "BoxList"
kind = "procedure"
stamp = "00d:0000000000000000"
registration = {{ header = "x" }}
inputs = [ {{ name = "shelf", type = "int" }}, {{ name = "names", type = "ntext" }} ]
columns = [ {{ name = "o_id", type = "i" }}, {{ name = "o_name", type = "s65" }} ]
{extra}
"""


def load(tables: str = "", procs: str = ""):
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp) / "schema"
        (root / "tables").mkdir(parents=True)
        (root / "procedures").mkdir()
        if tables:
            (root / "tables" / "Box.toml").write_text(textwrap.dedent(tables))
        if procs:
            (root / "procedures" / "BoxList.toml").write_text(textwrap.dedent(procs))
        return dbgen.load_all(root)


class DescriptionRules(unittest.TestCase):
    def test_refused_descriptions(self):
        cases = [
            (TABLE.format(extra='indexes = [["Nope"]]'), "", "unknown column 'Nope'"),
            (TABLE.format(extra='indexes = [["Name", "Name"]]'), "", "repeats a column"),
            (TABLE.format(extra='indexes = [["Name"], ["Name"]]'), "", "declared twice"),
            (TABLE.format(extra='indexes = [["BoxId"]]'), "", "identity column"),
            (TABLE.format(extra='indexes = "Name"'), "", "list of column lists"),
            (TABLE.format(extra='indexes = [[]]'), "", "non-empty list"),
            (TABLE.format(extra='small = "yes"'), "", "'small' must be true or false"),
            ("", PROC.format(extra='body = "SELECT 1"\nnative = "x"'), "not both"),
            ("", PROC.format(extra='body = "SELECT ?3"'), "?1..?2"),
            ("", PROC.format(extra='body = "SELECT ?"'), "numbered parameters"),
            ("", PROC.format(extra='body = "SELECT :name"'), "numbered parameters"),
            ("", PROC.format(extra='body = "  "'), "'body' must be SQL text"),
            ("", PROC.format(extra='native = "no such"'), "'native' must name"),
            ("", PROC.format(extra='indexes = [["o_id"]]'), "keys not used by a procedure"),
        ]
        for tables, procs, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(dbgen.DescriptionError) as ctx:
                    load(tables, procs)
                self.assertIn(message, str(ctx.exception))

    def test_parameters_in_literals_and_comments_are_text(self):
        body = 'body = """\n-- is it ?\nSELECT o_id, \'?x :y\' AS o_name FROM t WHERE a = ?2 /* ?9 */\n"""'
        (d,) = load("", PROC.format(extra=body))
        self.assertIn("?2", d.body)


class Ddl(unittest.TestCase):
    def ddl_of(self, tables: str, procs: str) -> sqlite3.Connection:
        descs = load(tables, procs)
        conn = sqlite3.connect(":memory:")
        conn.executescript(dbgen.tables_ddl(descs) + dbgen.routines_sql(descs))
        return conn

    def test_indexes_and_foreign_keys_become_indexes(self):
        conn = self.ddl_of(TABLE.format(extra='small = true\nindexes = [["Owner", "Name"]]'), "")
        got = {
            name: [r[2] for r in conn.execute(f"PRAGMA index_info('{name}')")]
            for (name,) in conn.execute("SELECT name FROM sqlite_master WHERE type = 'index' "
                                        "AND name NOT LIKE 'sqlite_%' ORDER BY name")
        }
        self.assertEqual({"ix_Box_Owner_Name": ["Owner", "Name"], "ix_Box_ShelfId": ["ShelfId"]}, got)

    def test_foreign_key_already_leading_an_index_gets_no_second_one(self):
        conn = self.ddl_of(TABLE.format(extra='indexes = [["ShelfId", "Name"]]'), "")
        names = [n for (n,) in conn.execute("SELECT name FROM sqlite_master WHERE type = 'index' "
                                            "AND name NOT LIKE 'sqlite_%'")]
        self.assertEqual(["ix_Box_ShelfId_Name"], names)

    def test_bodies_are_stored_under_the_procedure_name(self):
        body = "SELECT BoxId AS o_id, Name AS o_name FROM Box WHERE ShelfId = ?1 AND Name <> 'it''s'"
        conn = self.ddl_of(TABLE.format(extra=""), PROC.format(extra=f'body = """{body}"""'))
        self.assertEqual([("BoxList", body)], conn.execute("SELECT name, body FROM zq_routine").fetchall())

    def test_native_procedure_calls_its_routine_with_every_input(self):
        conn = self.ddl_of("", PROC.format(extra='native = "box_list"'))
        self.assertEqual([('SELECT "o_id", "o_name" FROM box_list(?1, ?2)',)],
                         conn.execute("SELECT body FROM zq_routine WHERE name = 'BoxList'").fetchall())

    def test_version_covers_tables_and_indexes_and_the_bodies_have_their_own(self):
        body = 'body = "SELECT 1 AS o_id, 2 AS o_name"'
        base = load(TABLE.format(extra=""), PROC.format(extra=body))
        ddl, version = dbgen.full_ddl(base, sequence=4)
        conn = sqlite3.connect(":memory:")
        conn.executescript(ddl)
        routines = dbgen.routines_version(base)
        self.assertEqual([(4, version, routines)], conn.execute("SELECT * FROM zq_schema").fetchall())
        self.assertIn(f'"{version}"', dbgen.schema_source(base))
        self.assertIn(f'"{routines}"', dbgen.schema_source(base))
        # A table or index changed: another table version.
        indexed = load(TABLE.format(extra='indexes = [["Name"]]'), PROC.format(extra=body))
        self.assertNotEqual(version, dbgen.tables_version(indexed))
        # A body changed: the same table version, other bodies.
        mended = load(TABLE.format(extra=""), PROC.format(extra='body = "SELECT 1 AS o_id, 3 AS o_name"'))
        self.assertEqual(version, dbgen.tables_version(mended))
        self.assertNotEqual(routines, dbgen.routines_version(mended))
        # Comments (a description moved to another folder) change neither.
        self.assertEqual(dbgen.digest("-- a\nCREATE TABLE t (x);\n"), dbgen.digest("-- b\n\nCREATE TABLE t (x);"))

    def test_migration_steps_run_in_order_and_lead_to_the_tables(self):
        base = load(TABLE.format(extra=""), "")
        now = dbgen.tables_version(base)
        step1 = 'sequence = 1\nversion = "zq2-00000000000000aa"\nfrom = ["zq1-00000000000000bb"]\nsql = "SELECT 1;"\n'
        step2 = f'sequence = 2\nversion = "{now}"\nsql = """\nCREATE INDEX x ON Box (Name);\n"""\n'
        with tempfile.TemporaryDirectory() as tmp:
            folder = Path(tmp) / "migrations"
            folder.mkdir()
            (folder / "0002-name-index.toml").write_text(step2)
            (folder / "0001-first.toml").write_text(step1)
            steps = dbgen.load_steps(Path(tmp))
        self.assertEqual([1, 2], [s.sequence for s in steps])
        self.assertEqual([["zq1-00000000000000bb"], ["zq2-00000000000000aa"]], [s.accepts for s in steps])
        dbgen.check_steps(base, steps)
        source = dbgen.schema_source(base, steps)
        self.assertIn("int schemaSequence() { return 2; }", source)
        self.assertIn('{2, "zq2-00000000000000aa", "' + now + '",', source)
        self.assertIn("INSERT INTO zq_schema (sequence, version, routines) VALUES (2, ",
                      dbgen.full_ddl(base, dbgen.table_sequence(steps))[0])


class DocComments(unittest.TestCase):
    """The generated headers carry Doxygen comments: the file, the row
    structure (with the description's own comment), every field, and the
    members a caller uses."""

    def test_row_structure_fields_and_members_are_documented(self):
        table = TABLE.replace('{{ name = "Name",    type = "s65" }},',
                              '{{ name = "Name",    type = "s65" }},   # label <shown> on the box\n'
                              '  {{ name = "Key",     type = "s",  secret = true }},')
        (box, proc) = load("# Boxes on shelves & racks.\n" + table.format(extra=""),
                           "# Boxes of a shelf.\n" + PROC.format(extra='body = "SELECT 1 AS o_id, 2 AS o_name"'))
        header, _ = dbgen.header_text(box)
        lines = header.splitlines()
        self.assertEqual("// Generated by the library's binding generator from the description of Box. Do not edit.",
                         lines[0])
        self.assertEqual("/// @file", lines[1])
        self.assertIn("/// One row of the table Box: one field per column, in column order.", lines)
        self.assertIn("/// Boxes on shelves \\& racks.", lines)
        fields = [line for line in lines if line.startswith("    ") and line.rstrip().endswith(".")
                  and "///<" in line]
        self.assertEqual(5, len(fields))
        self.assertIn("char Name[65]; ///< Column Name, TEXT: text of at most 64 bytes", header)
        self.assertIn("(label \\<shown\\> on the box).", header)
        self.assertIn("refers to Shelf.ShelfId", header)
        self.assertRegex(header, r"char\* Key; ///< .*secret: masked in row dumps, wiped")
        # Every public member of the statement and row schema classes has a
        # comment on the line before it.
        for cls in ("Box_t2", "Box"):
            body = header.split(f"class {cls} : public ")[1].split("private:")[0].splitlines()[2:]
            for k, line in enumerate(body):
                if line.strip() and not line.strip().startswith("///"):
                    self.assertTrue(body[k - 1].strip().startswith("///"), f"{cls}: {line}")
        header, _ = dbgen.header_text(proc)
        self.assertIn("/// Call of the procedure BoxList.\n///\n/// Boxes of a shelf.", header)
        prose = " ".join(line.strip()[4:] for line in header.splitlines() if line.strip().startswith("/// "))
        self.assertIn("in parameter order: shelf, 32-bit integer (?1); names, Unicode text (?2).", prose)

    def test_comment_text_is_escaped_and_wrapped(self):
        self.assertEqual("a \\<b\\> \\& c \\%d \\#1 \\@x \\\\", dbgen.doc_escape("a <b> & c %d #1 @x \\"))
        lines = dbgen.doc_block(["word " * 40 + "- 1. x"], "    ")
        self.assertTrue(all(len(line) <= dbgen.DOC_WIDTH for line in lines))
        self.assertFalse(any(dbgen.DOC_RISKY_START.match(line[len("    /// "):]) for line in lines))


class InstalledHeaders(unittest.TestCase):
    """The headers generated from schema/ are installed: none names a file or
    folder of the source tree, their first line (the generator and the
    description it read) included."""

    # Top-level folders of the tree as a path names them ("platform/db/...").
    FOLDERS = re.compile(r"(?<![\w/.-])(?:platform|src|include|tests|tools|schema|cmake|scripts|docs|bench|"
                         r"examples|data)/[\w.-]")
    # A file name with an extension ("ZqSMDataSets.cpp", "catalogue.txt").
    FILE_NAME = re.compile(r"[\w-]+(?:\.[\w-]+)*\.[A-Za-z]+\b")

    @staticmethod
    def source_file_names() -> set[str]:
        """The names of the tree's files that are not installed headers."""
        names = set()
        for folder in ("src", "platform", "tests", "tools", "schema", "cmake", "scripts", "data", "bench",
                       "examples"):
            for base, dirs, files in os.walk(REPO / folder):
                dirs[:] = [d for d in dirs if d != "__pycache__"]
                internal = folder != "platform" or "routines" in Path(base).parts
                names.update(f for f in files if internal or not f.endswith(".h"))
        return names

    def test_no_generated_header_names_a_file_of_the_source_tree(self):
        schema = REPO / "schema"
        descs = dbgen.load_all(schema)
        names = self.source_file_names()
        self.assertIn("ZqSMDataSets.cpp", names)
        with tempfile.TemporaryDirectory() as tmp:
            dbgen.generate(descs, Path(tmp), steps=dbgen.load_steps(schema))
            headers = sorted((Path(tmp) / "include").rglob("*.h"))
            self.assertGreater(len(headers), len(descs))
            for header in headers:
                if header.name == "BindingCatalog.h":  # the binding tests' own, not installed
                    continue
                lines = header.read_text().splitlines()
                self.assertTrue(lines[0].startswith("// Generated by the library's binding generator"), header.name)
                for number, line in enumerate(lines, 1):
                    if line.startswith("#include "):
                        continue
                    where = f"{header.relative_to(tmp)}:{number}: {line.strip()}"
                    self.assertIsNone(self.FOLDERS.search(line), where)
                    for name in self.FILE_NAME.findall(line):
                        self.assertNotIn(name, names, where)


if __name__ == "__main__":
    unittest.main()
