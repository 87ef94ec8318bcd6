"""Descriptions the generator refuses: every rule that stops a build names the
file and says what is wrong."""

import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import dbgen  # noqa: E402

# Valid descriptions of each kind; {extra} adds keys, {columns} replaces the
# column list where a case needs it.
TABLE = """
name = "Crate"
kind = "table"
revision = "1.0"
registration = {{ header = "x" }}
primary_key = ["CrateId"]
generated_key = "CrateId"
columns = {columns}
{extra}
"""
TABLE_COLUMNS = """[
  { name = "CrateId", type = "i" },
  { name = "Label",   type = "s33" },
  { name = "Weight",  type = "b" },
]"""

PROC = """
name = "CrateList"
kind = "procedure"
stamp = "00d:0000000000000000"
registration = {{ header = "x" }}
inputs = [ {{ name = "label", type = "ntext" }} ]
columns = [ {{ name = "o_id", type = "i" }} ]
{extra}
"""

CURSOR = """
name = "CrateCursor"
kind = "cursor"
registration = {{ header = "x" }}
inputs = [ {{ name = "minimum", type = "int" }} ]
columns = [ {{ name = "o_id", type = "i" }} ]
tsql = {tsql}
sqlite = "SELECT CrateId AS o_id FROM Crate WHERE Weight >= ?1"
{extra}
"""

PLATFORM = """
name = "CrateRow"
kind = "platform"
primary_key = ["id"]
columns = [ {{ name = "id", type = "i" }}, {{ name = "ratio", type = "f" }} ]
{extra}
"""


def table(extra: str = "", columns: str = TABLE_COLUMNS) -> str:
    return TABLE.format(extra=extra, columns=columns)


def cursor(tsql: str = '"select CrateId from Crate where Weight >= %d"', extra: str = "") -> str:
    return CURSOR.format(tsql=tsql, extra=extra)


def load(files: dict[str, str]):
    """Loads a schema made of files {"tables/Crate.toml": text, ...}."""
    with tempfile.TemporaryDirectory() as tmp:
        root = Path(tmp) / "schema"
        root.mkdir()
        for rel, text in files.items():
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(textwrap.dedent(text))
        return dbgen.load_all(root)


class Refusals(unittest.TestCase):
    def assertRefused(self, files: dict[str, str], message: str, file: str | None = None):
        with self.assertRaises(dbgen.DescriptionError) as ctx:
            load(files)
        self.assertIn(message, str(ctx.exception))
        if file is not None:
            self.assertIn(file, str(ctx.exception))

    def test_the_valid_set_loads(self):
        descs = load({
            "tables/Crate.toml": table(),
            "procedures/CrateList.toml": PROC.format(extra=""),
            "cursors/CrateCursor.toml": cursor(),
            "platform/CrateRow.toml": PLATFORM.format(extra=""),
        })
        self.assertEqual(["Crate", "CrateList", "CrateCursor", "CrateRow"], [d.name for d in descs])

    def test_file_and_key_rules(self):
        cases = [
            ("not TOML", {"tables/Crate.toml": "name = "}, "not valid TOML"),
            ("unknown key", {"tables/Crate.toml": table('colour = "red"')}, "unknown keys: colour"),
            ("no kind", {"tables/Crate.toml": table().replace('kind = "table"', "")}, "'kind' must be one of"),
            ("kind in the wrong folder", {"procedures/Crate.toml": table()}, "does not belong in procedures/"),
            ("key of another kind", {"tables/Crate.toml": table('tsql = "x"')}, "keys not used by a table: tsql"),
            ("name not an identifier", {"tables/Crate.toml": table().replace('"Crate"', '"Cr ate"', 1)},
             "'name' must be a C++ identifier"),
            ("file named otherwise", {"tables/Box.toml": table()}, "file must be named Crate.toml"),
            ("db_name not an identifier", {"tables/Crate.toml": table('db_name = "a-b"')},
             "'db_name' must be an identifier"),
            ("table without revision", {"tables/Crate.toml": table().replace('revision = "1.0"', "")},
             "a table needs 'revision'"),
            ("NUL in a text", {"tables/Crate.toml": table().replace('"1.0"', '"1\\u00000"')},
             "revision holds a NUL character"),
            ("procedure without stamp",
             {"procedures/CrateList.toml": PROC.format(extra="").replace('stamp = "00d:0000000000000000"', "")},
             "a procedure needs 'stamp'"),
            ("registration of another shape", {"tables/Crate.toml": table().replace('{ header = "x" }', '"x"')},
             "'registration' must be"),
            ("registration line not positive",
             {"tables/Crate.toml": table().replace('{ header = "x" }', '{ header = "x", line = 0 }')},
             "registration 'line' must be a positive number"),
            ("copy flag not a boolean", {"tables/Crate.toml": table("copy_constructor = 1")},
             "'copy_constructor' must be true or false"),
            ("unknown folder", {"views/Crate.toml": table()}, "unknown schema directory"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                self.assertRefused(files, message, next(iter(files)).split("/")[0])

    def test_column_rules(self):
        cases = [
            ("no columns", "[]", "'columns' must be a non-empty list"),
            ("column not a table", '["CrateId"]', "column 1 must be a table"),
            ("unknown column key", '[{ name = "CrateId", type = "i", width = 4 }]', "column 1: unknown keys width"),
            ("column name not an identifier", '[{ name = "1st", type = "i" }]', "column 1: 'name' must be an identifier"),
            ("column twice", '[{ name = "CrateId", type = "i" }, { name = "CrateId", type = "b" }]', "appears twice"),
            ("unknown type", '[{ name = "CrateId", type = "q" }]', "type must be i, b, x, t, s, u, sN or uN"),
            ("sized text too small", '[{ name = "CrateId", type = "i" }, { name = "L", type = "s1" }]', "needs N >= 2"),
            ("float outside platform rows", '[{ name = "CrateId", type = "i" }, { name = "R", type = "f" }]',
             "'f' is for platform rows only"),
            ("secret not a boolean", '[{ name = "CrateId", type = "i" }, { name = "P", type = "s9", secret = 1 }]',
             "'secret' must be true or false"),
            ("sql with a statement end", '[{ name = "CrateId", type = "i" }, { name = "L", type = "s9", sql = "x; y" }]',
             "'sql' must not hold ';'"),
        ]
        for what, columns, message in cases:
            with self.subTest(what):
                self.assertRefused({"tables/Crate.toml": table(columns=columns)}, message, "Crate.toml")

    def test_key_rules(self):
        cases = [
            ("primary key of an unknown column", table().replace('["CrateId"]', '["Nope"]', 1),
             "primary_key names unknown column 'Nope'"),
            ("primary key repeats a column", table().replace('primary_key = ["CrateId"]',
                                                             'primary_key = ["CrateId", "CrateId"]'),
             "primary_key repeats a column"),
            ("order by an unknown column", table('order_by = ["Nope"]'), "order_by names unknown column 'Nope'"),
            ("generated key of text", table().replace('generated_key = "CrateId"', 'generated_key = "Label"'),
             "generated_key must be an integer column"),
            ("foreign key of another shape", table('foreign_keys = [ "Shelf" ]'), "a foreign key is"),
            ("foreign key table not an identifier",
             table('foreign_keys = [ { table = "a b", columns = [["Weight", "W"]] } ]'),
             "foreign key 'table' must be an identifier"),
            ("foreign key without pairs", table('foreign_keys = [ { table = "Shelf", columns = ["Weight"] } ]'),
             "must be a list of [column, referenced column] pairs"),
            ("foreign key of an unknown column",
             table('foreign_keys = [ { table = "Shelf", columns = [["Nope", "ShelfId"]] } ]'),
             "foreign key to Shelf names unknown column 'Nope'"),
            ("extra sql with a statement end", table('sql_extra = ["CHECK (1); DROP TABLE x"]'),
             "sql_extra entries must not hold ';'"),
            ("identity of text", table('sql_identity = "Label"'), "sql_identity must be an integer column"),
            ("identity with its own sql",
             table(columns='[{ name = "CrateId", type = "i", sql = "INTEGER" }, { name = "Label", type = "s33" }]'),
             "is the identity column: leave out its 'sql'"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                self.assertRefused({"tables/Crate.toml": text}, message, "Crate.toml")

    def test_input_and_cursor_rules(self):
        proc = PROC.format(extra="")
        cases = [
            ("inputs not a list", {"procedures/CrateList.toml": proc.replace(
                'inputs = [ { name = "label", type = "ntext" } ]', 'inputs = "label"')}, "'inputs' must be a list"),
            ("input of another shape", {"procedures/CrateList.toml": proc.replace(
                '{ name = "label", type = "ntext" }', '"label"')}, "input 1 must be { name = ..., type = ... }"),
            ("input named twice", {"procedures/CrateList.toml": proc.replace(
                '{ name = "label", type = "ntext" }', '{ name = "a", type = "int" }, { name = "a", type = "int" }')},
             "input 2: 'name' must be a new identifier"),
            ("input named like a member", {"procedures/CrateList.toml": proc.replace('"label"', '"m_label"')},
             "input 'm_label' clashes with a member name"),
            ("input named like a column", {"procedures/CrateList.toml": proc.replace('"label"', '"o_id"')},
             "input 'o_id' clashes with a member name"),
            ("input of an unknown type", {"procedures/CrateList.toml": proc.replace('"ntext"', '"blob"')},
             "input 'label': type must be one of"),
            ("cursor input beyond int and text",
             {"cursors/CrateCursor.toml": cursor().replace('type = "int"', 'type = "ntext"')},
             "input 'minimum': type must be one of"),
            ("cursor without its query",
             {"cursors/CrateCursor.toml": cursor().replace(
                 'sqlite = "SELECT CrateId AS o_id FROM Crate WHERE Weight >= ?1"', "")},
             "a cursor needs 'tsql' (the batch) and 'sqlite'"),
            ("batch placeholder beyond %d and %s", {"cursors/CrateCursor.toml": cursor('"where Weight >= %f"')},
             "tsql: placeholder %f"),
            ("batch ends with a lone %", {"cursors/CrateCursor.toml": cursor('"where Weight >= %d %"')},
             "tsql ends with a lone %"),
            ("batch placeholders other than the inputs",
             {"cursors/CrateCursor.toml": cursor('"where Weight >= %d and Label = %s"')},
             "tsql placeholders ['int', 'text'] do not match the inputs ['int']"),
            ("query parameter beyond the inputs",
             {"cursors/CrateCursor.toml": cursor().replace(">= ?1", ">= ?2")}, "sqlite: parameters must be ?1..?1"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                self.assertRefused(files, message, next(iter(files)).split("/")[-1])

    def test_rules_across_files(self):
        other = table().replace('"Crate"', '"Box"', 1).replace('revision = "1.0"', 'revision = "1.0"\ndb_name = "crate"')
        cases = [
            ("one name twice", {"tables/Crate.toml": table(), "platform/Crate.toml": PLATFORM.format(extra="").replace(
                '"CrateRow"', '"Crate"')}, "name 'Crate' also used by"),
            ("one table twice (names ignore case)", {"tables/Crate.toml": table(), "tables/Box.toml": other},
             "also described by"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                self.assertRefused(files, message)

    def test_migration_step_rules(self):
        first = 'sequence = 1\nversion = "zq2-00000000000000aa"\nfrom = ["zq1-00000000000000bb"]\nsql = "SELECT 1;"\n'
        second = 'sequence = 2\nversion = "zq2-00000000000000cc"\nsql = "SELECT 2;"\n'
        cases = [
            ("not a step", {"0001-a.sql": "SELECT 1;"}, "only migration steps"),
            ("unknown key", {"0001-a.toml": first + 'down = "x"\n'}, "unknown keys: down"),
            ("no sequence", {"0001-a.toml": first.replace("sequence = 1\n", "")}, "'sequence' must be"),
            ("named otherwise", {"1-a.toml": first}, "file must be named 0001-<what>.toml"),
            ("version of another form", {"0001-a.toml": first.replace("zq2-00000000000000aa", "zq2-x")},
             "'version' must be the tables version"),
            ("no statements", {"0001-a.toml": first.replace('sql = "SELECT 1;"', 'sql = " "')},
             "'sql' must hold the statements"),
            ("first step without from", {"0001-a.toml": first.replace('from = ["zq1-00000000000000bb"]\n', "")},
             "'from' must list the versions"),
            ("later step with from", {"0001-a.toml": first, "0002-b.toml": second + 'from = ["zq1-00000000000000bb"]\n'},
             "'from' belongs to step 1 only"),
            ("a gap", {"0001-a.toml": first, "0003-b.toml": second.replace("sequence = 2", "sequence = 3")},
             "without a gap: this one should be 2"),
            ("one step twice", {"0001-a.toml": first, "0001-b.toml": first}, "step 1 is also"),
        ]
        for what, files, message in cases:
            with self.subTest(what):
                with tempfile.TemporaryDirectory() as tmp:
                    folder = Path(tmp) / "migrations"
                    folder.mkdir()
                    for name, text in files.items():
                        (folder / name).write_text(text)
                    with self.assertRaises(dbgen.DescriptionError) as ctx:
                        dbgen.load_steps(Path(tmp))
                self.assertIn(message, str(ctx.exception))
                self.assertIn("migrations/", str(ctx.exception))

    def test_tables_changed_without_a_step(self):
        descs = load({"tables/Crate.toml": table()})
        with tempfile.TemporaryDirectory() as tmp:
            folder = Path(tmp) / "migrations"
            folder.mkdir()
            (folder / "0001-a.toml").write_text(
                'sequence = 1\nversion = "zq2-00000000000000aa"\nfrom = ["zq1-00000000000000bb"]\nsql = "SELECT 1;"\n')
            steps = dbgen.load_steps(Path(tmp))
        with self.assertRaises(dbgen.DescriptionError) as ctx:
            dbgen.check_steps(descs, steps)
        message = str(ctx.exception)
        self.assertIn("no longer those of table version 1 (zq2-00000000000000aa)", message)
        self.assertIn(f'Add migration step 2, schema/migrations/0002-<what>.toml, with sequence = 2, '
                      f'version = "{dbgen.tables_version(descs)}"', message)

    def test_missing_schema_folder(self):
        with self.assertRaises(dbgen.DescriptionError) as ctx:
            dbgen.load_all(Path(tempfile.gettempdir()) / "no-such-schema-folder")
        self.assertIn("no such directory", str(ctx.exception))


if __name__ == "__main__":
    unittest.main()
