#!/usr/bin/env python3
"""Binding generator of the management database.

Reads one TOML description per database object under a schema directory
(tables/, procedures/, cursors/, platform/; migrations/ holds the steps that
upgrade older databases) and writes, under an output
directory:

  include/Db/Tbl|Proc|Cursor/<Name>.h   row structure, row schema class, statement class
  include/Db/Platform/<Name>.h          row structure of a table-layer table
  include/Db/DbgenSupport.h             small helpers the generated code shares
  include/Db/BindingCatalog.h           every binding with its description (tests)
  dbgen/src/<Tbl|Proc|Cursor>/<Name>.cpp  out-of-line members of one binding
  dbgen/schema.sql                      SQLite DDL of the whole database
  dbgen/src/ZqSchema.cpp                that DDL (tables, bodies), its versions, its tables
                                        and the migration steps, compiled into the library
  dbgen/stamp                           touched on every run

Files are rewritten only when their content changes. Standard library only.
See README.md for the description format.
"""

from __future__ import annotations

import argparse
import hashlib
import os
import re
import sys
import tomllib
from dataclasses import dataclass, field
from pathlib import Path

KINDS = {
    # kind: (schema sub-directory, header directory, header type, description prefix)
    "table": ("tables", "Tbl", 1, "Table "),
    "procedure": ("procedures", "Proc", 2, "Procedure "),
    "cursor": ("cursors", "Cursor", 3, "Cursor "),
    "platform": ("platform", "Platform", 0, ""),
}
SUBDIR_KIND = {v[0]: k for k, v in KINDS.items()}

INPUT_TYPES = {
    # input type: (C++ parameter type, values-clause item, estimate, typed value)
    "int": ("int", "%d", 14, "ZQDBInt"),
    "longlong": ("long long", "%lld", 26, "ZQDBInt64"),
    "text": ("const char*", "'%s'", None, "ZQDB_string"),
    "ntext": ("const char*", "N'%s'", None, "ZQDB_string"),
}

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
ITEM = re.compile(r"^(?:(i|b|x|t|f)|(s|u)(\d+)?)$")
STAMP_FORMS = (
    re.compile(r"^0001\d{12}0000$"),
    re.compile(r"^00d:0000000000000000$"),
    re.compile(r"^v\d+(?:\.\d+)*$"),
)


class DescriptionError(Exception):
    pass


@dataclass
class Column:
    name: str
    item: str           # declared schema item: i b x t f s u sN uN
    base: str           # i b x t f s u
    size: int           # N of sN/uN, 0 otherwise
    sql: str | None     # SQLite type and constraints (None: from the item)
    secret: bool

    @property
    def heap(self) -> bool:
        return self.base in ("s", "u") and self.size == 0

    @property
    def fixed_text(self) -> bool:
        return self.base in ("s", "u") and self.size > 0

    @property
    def is_integer(self) -> bool:
        return self.base in ("i", "b", "x")

    def cpp_decl(self) -> str:
        if self.base == "i":
            return f"int {self.name};"
        if self.base in ("b", "x"):
            return f"long long {self.name};"
        if self.base == "t":
            return f"DB_DATETIME {self.name};"
        if self.base == "f":
            return f"float {self.name};"
        if self.heap:
            return f"char* {self.name};"
        return f"char {self.name}[{self.size}];"

    def value_class(self) -> str:
        if self.base == "i":
            return "ZQDBInt"
        if self.base in ("b", "x"):
            return "ZQDBInt64"
        if self.base == "t":
            return "ZQDB_datetime"
        return "ZQDB_string"

    def field_kind(self) -> str:
        if self.base == "i":
            return "ZqFieldKind::Int32"
        if self.base in ("b", "x"):
            return "ZqFieldKind::Int64"
        if self.base == "t":
            return "ZqFieldKind::DateTime"
        if self.base == "f":
            return "ZqFieldKind::Float32"
        if self.heap:
            return "ZqFieldKind::HeapText"
        return "ZqFieldKind::FixedText"

    def default_sql(self) -> str:
        if self.is_integer:
            return "INTEGER"
        if self.base == "f":
            return "REAL"
        return "TEXT"


@dataclass
class Input:
    name: str
    type: str


@dataclass
class ForeignKey:
    table: str
    pairs: list[tuple[str, str]]


@dataclass
class Description:
    path: Path
    rel: str
    name: str
    db_name: str
    kind: str
    columns: list[Column]
    primary_key: list[str] = field(default_factory=list)
    serial: str = ""
    generated_key: str = ""
    order_by: list[str] = field(default_factory=list)
    foreign_keys: list[ForeignKey] = field(default_factory=list)
    revision: str = ""
    stamp: str = ""
    reg_header: str = ""
    reg_line: int | None = None
    copy_constructor: bool = False
    copy_assignment: bool = False
    inputs: list[Input] = field(default_factory=list)
    tsql: str = ""
    sqlite: str = ""
    sql_extra: list[str] = field(default_factory=list)
    sql_identity: str | None = None   # None: automatic
    indexes: list[list[str]] = field(default_factory=list)
    small: bool = False
    body: str = ""                    # procedures: SQLite body
    native: str = ""                  # procedures: registered table function
    comment: list[str] = field(default_factory=list)              # its leading comment, in paragraphs
    column_comments: dict[str, str] = field(default_factory=dict)  # column -> comment on its line

    def all_indexes(self) -> list[list[str]]:
        """Declared indexes, then one per foreign key that no index, primary
        key or identity column starts with already."""
        out = [list(ix) for ix in self.indexes]
        def covered(cols: list[str]) -> bool:
            low = [c.lower() for c in cols]
            starts = out + [self.primary_key] + ([[self.identity()]] if self.identity() else [])
            return any([c.lower() for c in ix[:len(low)]] == low for ix in starts if ix)
        for fk in self.foreign_keys:
            cols = [next(c.name for c in self.columns if c.name.lower() == a.lower()) for a, _ in fk.pairs]
            if not covered(cols):
                out.append(cols)
        return out

    @property
    def routine_body(self) -> str:
        """What the database stores in zq_routine for a procedure ("" when none)."""
        if self.body:
            return self.body
        if self.native:
            args = ", ".join(f"?{k + 1}" for k in range(len(self.inputs)))
            cols = ", ".join(q(c.name) for c in self.columns) or "*"
            return f"SELECT {cols} FROM {self.native}({args})"
        return ""

    @property
    def header_dir(self) -> str:
        return KINDS[self.kind][1]

    @property
    def header_type(self) -> int:
        return KINDS[self.kind][2]

    @property
    def is_binding(self) -> bool:
        return self.kind != "platform"

    @property
    def has_table(self) -> bool:
        return self.kind in ("table", "platform")

    @property
    def description_text(self) -> str:
        return KINDS[self.kind][3] + self.name

    @property
    def column_list(self) -> str:
        return ", ".join(c.name for c in self.columns)

    @property
    def declared_schema(self) -> str:
        return "".join(c.item + "|" for c in self.columns)

    @property
    def schema(self) -> str:
        return self.declared_schema.replace("x", "b")

    @property
    def unicode_buffers(self) -> list[Column]:
        if self.kind != "table":
            return []
        return [c for c in self.columns if c.base == "u" and c.size > 0]

    def column(self, name: str) -> Column | None:
        for c in self.columns:
            if c.name == name:
                return c
        return None

    def given_key(self) -> str:
        """The integer key of a table whose rows carry it: the one column of
        its primary key when the database does not generate it."""
        if self.kind != "table" or self.generated_key or len(self.primary_key) != 1:
            return ""
        key = self.column(self.primary_key[0])
        return key.name if key is not None and key.is_integer else ""

    def identity(self) -> str:
        """Column that the DDL makes an INTEGER PRIMARY KEY AUTOINCREMENT."""
        if self.sql_identity is not None:
            return self.sql_identity
        for cand in (self.generated_key, self.serial):
            if cand and self.column(cand).is_integer:
                return cand
        return ""


# --------------------------------------------------------------------------
# Reading and checking descriptions


def _err(rel: str, msg: str) -> DescriptionError:
    return DescriptionError(f"{rel}: {msg}")


def _str_list(rel: str, data: dict, key: str) -> list[str]:
    v = data.get(key, [])
    if isinstance(v, str):
        v = [v] if v else []
    if not isinstance(v, list) or not all(isinstance(x, str) for x in v):
        raise _err(rel, f"'{key}' must be a text or a list of texts")
    return list(v)


def _c_text_ok(rel: str, what: str, text: str) -> None:
    if "\0" in text:
        raise _err(rel, f"{what} holds a NUL character")


ALLOWED_KEYS = {
    "name", "db_name", "kind", "columns", "primary_key", "serial", "generated_key",
    "order_by", "foreign_keys", "revision", "stamp", "registration",
    "copy_constructor", "copy_assignment", "inputs", "tsql", "sqlite",
    "sql_extra", "sql_identity", "indexes", "small", "body", "native",
}
PER_KIND_KEYS = {
    "table": {"revision", "order_by", "primary_key", "serial", "generated_key",
              "foreign_keys", "sql_extra", "sql_identity", "registration", "indexes", "small"},
    "procedure": {"stamp", "inputs", "registration", "body", "native"},
    "cursor": {"inputs", "tsql", "sqlite", "registration"},
    "platform": {"primary_key", "serial", "foreign_keys", "sql_extra", "sql_identity",
                 "indexes", "small"},
}
COMMON_KEYS = {"name", "db_name", "kind", "columns", "copy_constructor", "copy_assignment"}


def load_description(path: Path, rel: str, expected_kind: str | None) -> Description:
    """The description in path, checked step by step; the first rule it
    breaks is raised as a DescriptionError that names the file."""
    data = _read_toml(path, rel)
    kind = _check_kind_and_keys(rel, data, expected_kind)
    name, db_name = _load_names(path, rel, data)
    columns = _load_columns(rel, data, kind)
    d = Description(path=path, rel=rel, name=name, db_name=db_name, kind=kind, columns=columns)
    d.comment, d.column_comments = _read_comments(path)
    _load_keys(d, data)
    _load_foreign_keys(d, data)
    for key in ("copy_constructor", "copy_assignment"):
        setattr(d, key, _bool(rel, data, key))
    _load_revision_and_stamp(d, data)
    if d.is_binding:
        _load_registration(d, data)
    if kind in ("procedure", "cursor"):
        _load_inputs(d, data)
    if kind == "cursor":
        _load_cursor_queries(d, data)
    if kind == "procedure":
        _load_procedure_body(d, data)
    if d.has_table:
        _load_table_options(d, data)
        _load_indexes(d, data)
    if d.copy_assignment or d.copy_constructor:
        if any(c.base == "f" for c in columns) and kind != "platform":
            raise _err(rel, "float columns are for platform rows only")
    return d


def _read_toml(path: Path, rel: str) -> dict:
    try:
        with open(path, "rb") as fh:
            return tomllib.load(fh)
    except tomllib.TOMLDecodeError as exc:
        raise _err(rel, f"not valid TOML: {exc}") from None


COLUMN_COMMENT = re.compile(r'^\s*\{\s*name\s*=\s*"([A-Za-z_][A-Za-z0-9_]*)"[^#]*\}\s*,?\s*#\s*(\S.*?)\s*$')


def _read_comments(path: Path) -> tuple[list[str], dict[str, str]]:
    """The comment a description starts with, as paragraphs (a line of a lone
    '#' parts them), and the comments that follow a column on its line. The
    generated headers carry them as documentation."""
    paragraphs: list[str] = []
    columns: dict[str, str] = {}
    lines = path.read_text(encoding="utf-8").splitlines()
    current: list[str] = []
    for line in lines:
        if not line.strip() and not current and not paragraphs:
            continue  # blank lines before the comment
        if not line.startswith("#"):
            break
        text = line[1:].strip()
        if text:
            current.append(text)
        elif current:
            paragraphs.append(" ".join(current))
            current = []
    if current:
        paragraphs.append(" ".join(current))
    for line in lines:
        m = COLUMN_COMMENT.match(line)
        if m:
            columns[m.group(1)] = m.group(2)
    return paragraphs, columns


def _check_kind_and_keys(rel: str, data: dict, expected_kind: str | None) -> str:
    """The description's kind, once every key it holds is one that kind uses."""
    unknown = set(data) - ALLOWED_KEYS
    if unknown:
        raise _err(rel, f"unknown keys: {', '.join(sorted(unknown))}")
    kind = data.get("kind")
    if kind not in KINDS:
        raise _err(rel, f"'kind' must be one of {', '.join(KINDS)}")
    if expected_kind and kind != expected_kind:
        raise _err(rel, f"kind '{kind}' does not belong in {KINDS[expected_kind][0]}/")
    misplaced = set(data) - COMMON_KEYS - PER_KIND_KEYS[kind]
    if misplaced:
        raise _err(rel, f"keys not used by a {kind}: {', '.join(sorted(misplaced))}")
    return kind


def _load_names(path: Path, rel: str, data: dict) -> tuple[str, str]:
    name = data.get("name")
    if not isinstance(name, str) or not IDENT.match(name):
        raise _err(rel, "'name' must be a C++ identifier")
    if path.stem != name:
        raise _err(rel, f"file must be named {name}.toml")
    db_name = data.get("db_name", name)
    if not isinstance(db_name, str) or not IDENT.match(db_name):
        raise _err(rel, "'db_name' must be an identifier")
    return name, db_name


def _load_columns(rel: str, data: dict, kind: str) -> list[Column]:
    cols_raw = data.get("columns")
    # A procedure may return no columns at all (it only does something).
    if not isinstance(cols_raw, list) or (not cols_raw and kind != "procedure"):
        raise _err(rel, "'columns' must be a non-empty list")
    columns: list[Column] = []
    seen = set()
    for i, c in enumerate(cols_raw):
        cname = _column_name(rel, i, c)
        if cname in seen:
            raise _err(rel, f"column '{cname}' appears twice")
        seen.add(cname)
        columns.append(_load_column(rel, cname, c, kind))
    return columns


def _column_name(rel: str, i: int, c: object) -> str:
    """The name of column i (from 0) of the list, once its keys are known ones."""
    if not isinstance(c, dict):
        raise _err(rel, f"column {i + 1} must be a table")
    extra = set(c) - {"name", "type", "sql", "secret"}
    if extra:
        raise _err(rel, f"column {i + 1}: unknown keys {', '.join(sorted(extra))}")
    cname = c.get("name")
    if not isinstance(cname, str) or not IDENT.match(cname):
        raise _err(rel, f"column {i + 1}: 'name' must be an identifier")
    return cname


def _load_column(rel: str, cname: str, c: dict, kind: str) -> Column:
    item = c.get("type")
    m = ITEM.match(item) if isinstance(item, str) else None
    if not m:
        raise _err(rel, f"column '{cname}': type must be i, b, x, t, s, u, sN or uN")
    base = m.group(1) or m.group(2)
    size = int(m.group(3)) if m.group(3) else 0
    if m.group(3) is not None and size < 2:
        raise _err(rel, f"column '{cname}': a sized text needs N >= 2")
    if base == "f" and kind != "platform":
        raise _err(rel, f"column '{cname}': 'f' is for platform rows only")
    sql = c.get("sql")
    if sql is not None:
        if not isinstance(sql, str) or not sql.strip():
            raise _err(rel, f"column '{cname}': 'sql' must be a text")
        if ";" in sql:
            raise _err(rel, f"column '{cname}': 'sql' must not hold ';'")
        if kind in ("procedure", "cursor"):
            raise _err(rel, f"column '{cname}': result columns have no 'sql'")
    secret = c.get("secret", False)
    if not isinstance(secret, bool):
        raise _err(rel, f"column '{cname}': 'secret' must be true or false")
    return Column(cname, item, base, size, sql, secret)


def _need_column(d: Description, what: str, cname: str) -> None:
    if d.column(cname) is None:
        raise _err(d.rel, f"{what} names unknown column '{cname}'")


def _bool(rel: str, data: dict, key: str) -> bool:
    v = data.get(key, False)
    if not isinstance(v, bool):
        raise _err(rel, f"'{key}' must be true or false")
    return v


def _load_keys(d: Description, data: dict) -> None:
    """primary_key, order_by, serial and generated_key."""
    rel = d.rel
    d.primary_key = _str_list(rel, data, "primary_key")
    for k in d.primary_key:
        _need_column(d, "primary_key", k)
    if len(set(d.primary_key)) != len(d.primary_key):
        raise _err(rel, "primary_key repeats a column")
    d.order_by = _str_list(rel, data, "order_by")
    for k in d.order_by:
        _need_column(d, "order_by", k)
    for key in ("serial", "generated_key"):
        v = data.get(key, "")
        if not isinstance(v, str):
            raise _err(rel, f"'{key}' must be a text")
        if v:
            _need_column(d, key, v)
        setattr(d, key, v)
    if d.generated_key and not d.column(d.generated_key).is_integer:
        raise _err(rel, "generated_key must be an integer column")


def _load_foreign_keys(d: Description, data: dict) -> None:
    rel = d.rel
    for fk in data.get("foreign_keys", []):
        if not isinstance(fk, dict) or set(fk) - {"table", "columns"}:
            raise _err(rel, "a foreign key is { table = ..., columns = [[column, referenced], ...] }")
        table = fk.get("table")
        pairs = fk.get("columns")
        if not isinstance(table, str) or not IDENT.match(table):
            raise _err(rel, "foreign key 'table' must be an identifier")
        if (not isinstance(pairs, list) or not pairs
                or not all(isinstance(p, list) and len(p) == 2 and all(isinstance(x, str) and IDENT.match(x) for x in p)
                           for p in pairs)):
            raise _err(rel, f"foreign key to {table}: 'columns' must be a list of [column, referenced column] pairs")
        for col, _ in pairs:
            # The database matches column names without regard to case, and a
            # foreign-key map may spell a column as the referenced table does.
            if not any(c.name.lower() == col.lower() for c in d.columns):
                raise _err(rel, f"foreign key to {table} names unknown column '{col}'")
        d.foreign_keys.append(ForeignKey(table, [(p[0], p[1]) for p in pairs]))


def _load_revision_and_stamp(d: Description, data: dict) -> None:
    """A table's revision, a procedure's stamp."""
    rel = d.rel
    if d.kind == "table":
        rev = data.get("revision")
        if not isinstance(rev, str) or not rev:
            raise _err(rel, "a table needs 'revision'")
        _c_text_ok(rel, "revision", rev)
        d.revision = rev
    if d.kind == "procedure":
        stamp = data.get("stamp")
        if not isinstance(stamp, str) or len(stamp) > 20 or not any(f.match(stamp) for f in STAMP_FORMS):
            raise _err(rel, "a procedure needs 'stamp': 20 digits 0001...0000, "
                            "\"00d:0000000000000000\" or v<dotted version>, at most 20 characters")
        d.stamp = stamp


def _load_registration(d: Description, data: dict) -> None:
    rel = d.rel
    reg = data.get("registration")
    if not isinstance(reg, dict) or set(reg) - {"header", "line"}:
        raise _err(rel, "'registration' must be { header = \"...\", line = N } (line optional)")
    header = reg.get("header")
    if not isinstance(header, str) or not header:
        raise _err(rel, "registration 'header' must be a text")
    _c_text_ok(rel, "registration header", header)
    line = reg.get("line")
    if line is not None and (not isinstance(line, int) or isinstance(line, bool) or line <= 0):
        raise _err(rel, "registration 'line' must be a positive number")
    d.reg_header, d.reg_line = header, line


def _load_inputs(d: Description, data: dict) -> None:
    """A procedure's or cursor's inputs, in parameter order."""
    rel = d.rel
    inputs_raw = data.get("inputs", [])
    if not isinstance(inputs_raw, list):
        raise _err(rel, "'inputs' must be a list")
    names = set(c.name for c in d.columns)
    used = set()
    for i, inp in enumerate(inputs_raw):
        if not isinstance(inp, dict) or set(inp) - {"name", "type"}:
            raise _err(rel, f"input {i + 1} must be {{ name = ..., type = ... }}")
        iname, itype = inp.get("name"), inp.get("type")
        if not isinstance(iname, str) or not IDENT.match(iname) or iname in used:
            raise _err(rel, f"input {i + 1}: 'name' must be a new identifier")
        if iname.startswith("m_") or iname in names:
            raise _err(rel, f"input '{iname}' clashes with a member name")
        used.add(iname)
        allowed = INPUT_TYPES if d.kind == "procedure" else {"int", "text"}
        if itype not in allowed:
            raise _err(rel, f"input '{iname}': type must be one of {', '.join(allowed)}")
        d.inputs.append(Input(iname, itype))


def _load_cursor_queries(d: Description, data: dict) -> None:
    """A cursor's T-SQL batch (its placeholders those of the inputs) and its SQLite query."""
    rel = d.rel
    tsql, sqlite = data.get("tsql"), data.get("sqlite")
    if not isinstance(tsql, str) or not tsql or not isinstance(sqlite, str) or not sqlite.strip():
        raise _err(rel, "a cursor needs 'tsql' (the batch) and 'sqlite' (the query that runs here)")
    _c_text_ok(rel, "tsql", tsql)
    _c_text_ok(rel, "sqlite", sqlite)
    placeholders = []
    for m in re.finditer(r"%(.)", tsql.replace("%%", "")):
        if m.group(1) not in "ds":
            raise _err(rel, f"tsql: placeholder %{m.group(1)} (only %d, %s and %% are allowed)")
        placeholders.append("int" if m.group(1) == "d" else "text")
    if tsql.replace("%%", "").endswith("%"):
        raise _err(rel, "tsql ends with a lone %")
    if placeholders != [i.type for i in d.inputs]:
        raise _err(rel, f"tsql placeholders {placeholders} do not match the inputs "
                        f"{[i.type for i in d.inputs]}")
    _check_parameters(rel, "sqlite", sqlite, len(d.inputs))
    d.tsql, d.sqlite = tsql, sqlite.strip()


def _load_procedure_body(d: Description, data: dict) -> None:
    """A procedure's SQLite body or the registered routine that stands for it."""
    rel = d.rel
    body, native = data.get("body"), data.get("native")
    if body is not None and native is not None:
        raise _err(rel, "a procedure has either 'body' or 'native', not both")
    if body is not None:
        if not isinstance(body, str) or not body.strip():
            raise _err(rel, "'body' must be SQL text")
        _c_text_ok(rel, "body", body)
        _check_parameters(rel, "body", body, len(d.inputs))
        d.body = body.strip()
    if native is not None:
        if not isinstance(native, str) or not IDENT.match(native):
            raise _err(rel, "'native' must name a registered routine (an identifier)")
        d.native = native


def _load_table_options(d: Description, data: dict) -> None:
    """sql_extra, sql_identity and small of a table or platform row."""
    rel = d.rel
    d.sql_extra = _str_list(rel, data, "sql_extra")
    for s in d.sql_extra:
        if ";" in s:
            raise _err(rel, "sql_extra entries must not hold ';'")
    if "sql_identity" in data:
        v = data["sql_identity"]
        if not isinstance(v, str):
            raise _err(rel, "'sql_identity' must be a column name or the empty text")
        if v:
            _need_column(d, "sql_identity", v)
            if not d.column(v).is_integer:
                raise _err(rel, "sql_identity must be an integer column")
        d.sql_identity = v
    ident = d.identity()
    if ident and d.column(ident).sql is not None:
        raise _err(rel, f"column '{ident}' is the identity column: leave out its 'sql'")
    d.small = _bool(rel, data, "small")


def _load_indexes(d: Description, data: dict) -> None:
    """Declared indexes: known columns, none twice, none that the identity
    column or the primary key has already."""
    rel = d.rel
    ident = d.identity()
    raw = data.get("indexes", [])
    if not isinstance(raw, list):
        raise _err(rel, "'indexes' must be a list of column lists")
    seen_ix: set[tuple[str, ...]] = set()
    for ix in raw:
        if (not isinstance(ix, list) or not ix
                or not all(isinstance(x, str) for x in ix)):
            raise _err(rel, "each index is a non-empty list of column names, e.g. [\"ClientId\", \"Name\"]")
        for cname in ix:
            _need_column(d, "index", cname)
        if len(set(ix)) != len(ix):
            raise _err(rel, f"index {ix} repeats a column")
        key = tuple(x.lower() for x in ix)
        if key in seen_ix:
            raise _err(rel, f"index {ix} is declared twice")
        if ident and key == (ident.lower(),):
            raise _err(rel, f"index {ix} is the identity column, which is the table's key already")
        if d.primary_key and key == tuple(x.lower() for x in d.primary_key):
            raise _err(rel, f"index {ix} repeats the primary key, which has its own index")
        seen_ix.add(key)
        d.indexes.append(list(ix))


def _strip_sql_literals(sql: str) -> str:
    return re.sub(r"'(?:[^']|'')*'", "''", sql)


def _check_parameters(rel: str, what: str, sql: str, count: int) -> None:
    """SQL takes its inputs as ?1..?N only (each may be used more than once)."""
    bare = re.sub(r"--[^\n]*|/\*.*?\*/", " ", _strip_sql_literals(sql), flags=re.S)
    numbers = [int(n) for n in re.findall(r"\?(\d+)", bare)]
    if any(n < 1 or n > count for n in numbers):
        raise _err(rel, f"{what}: parameters must be ?1..?{count}" if count else f"{what}: takes no parameters")
    if re.search(r"\?(?!\d)", bare) or re.search(r"[:@$][A-Za-z_]", bare):
        raise _err(rel, f"{what}: use numbered parameters ?1..?N only")


def load_all(schema_dir: Path) -> list[Description]:
    descs: list[Description] = []
    if not schema_dir.is_dir():
        raise DescriptionError(f"{schema_dir}: no such directory")
    for sub in sorted(p for p in schema_dir.iterdir() if p.is_dir()):
        if sub.name == "migrations":
            continue  # load_steps
        if sub.name not in SUBDIR_KIND:
            raise DescriptionError(f"{sub}: unknown schema directory (use {', '.join(SUBDIR_KIND)}, migrations)")
        for path in sorted(sub.rglob("*.toml")):
            rel = os.path.relpath(path, schema_dir.parent)
            descs.append(load_description(path, rel, SUBDIR_KIND[sub.name]))
    names: dict[str, str] = {}
    tables: dict[str, str] = {}
    for d in descs:
        for key, where in ((d.name, names), ):
            if key in where:
                raise DescriptionError(f"{d.rel}: name '{key}' also used by {where[key]}")
            where[key] = d.rel
        if d.has_table:
            low = d.db_name.lower()
            if low in tables:
                raise DescriptionError(f"{d.rel}: table '{d.db_name}' also described by {tables[low]}")
            tables[low] = d.rel
            for ix in d.all_indexes():
                low = index_name(d, ix).lower()
                if low in tables:
                    raise DescriptionError(f"{d.rel}: index name '{index_name(d, ix)}' also used by {tables[low]}")
                tables[low] = d.rel
    descs.sort(key=lambda d: (list(KINDS).index(d.kind), d.name))
    return descs


# --------------------------------------------------------------------------
# C++ helpers


def c_str(text: str) -> str:
    """A C++ string literal holding text exactly (split at line feeds)."""
    out = []
    for ch in text:
        o = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == "\t":
            out.append("\\t")
        elif ch == "\r":
            out.append("\\r")
        elif ch == "?":
            out.append("\\?")   # no trigraphs
        elif o < 0x20 or o == 0x7F:
            out.append(f"\\{o:03o}")
        elif o > 0x7F:
            out.append("".join(f"\\{b:03o}" for b in ch.encode("utf-8")))
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def c_str_multiline(text: str, indent: str) -> str:
    parts = text.split("\n")
    pieces = [p + "\n" for p in parts[:-1]] + ([parts[-1]] if parts[-1] else [])
    if len(pieces) <= 1:
        return c_str(text)
    return ("\n" + indent).join(c_str(p) for p in pieces)


# --------------------------------------------------------------------------
# Documentation comments of the generated headers (Doxygen, ///): what a
# caller of a binding reads in the reference of the installed headers.

DOC_SPECIAL = re.compile(r"([\\@<>&#%$])")
# A line that Markdown would read as a list item, a quote or a rule.
DOC_RISKY_START = re.compile(r"^(?:[-+*]\s|\d+[.)]\s|[-=]+\s*$)")
DOC_WIDTH = 100


def doc_escape(text: str) -> str:
    """Text for a documentation comment: characters Doxygen reads as
    commands, markup or links stand for themselves."""
    return DOC_SPECIAL.sub(r"\\\1", text)


def _doc_wrap(text: str, width: int) -> list[str]:
    """text in lines of at most width characters (a longer word stands
    alone), none starting as Markdown would read as markup."""
    words = text.split()
    for w in range(width, width - 40, -1):
        lines: list[str] = []
        for word in words:
            if lines and len(lines[-1]) + 1 + len(word) <= w:
                lines[-1] += " " + word
            else:
                lines.append(word)
        if not any(DOC_RISKY_START.match(line) for line in lines[1:]):
            return lines
    return [" ".join(words)]


def doc_block(paragraphs: list[str], indent: str = "") -> list[str]:
    """/// lines of the paragraphs (already escaped), an empty /// line
    between two."""
    out: list[str] = []
    for k, para in enumerate(p for p in paragraphs if p):
        if k:
            out.append(f"{indent}///")
        out += [f"{indent}/// {line}" for line in _doc_wrap(para, DOC_WIDTH - len(indent) - 4)]
    return out


def doc_object(d: Description) -> str:
    """'the table X', 'the procedure X', 'the cursor X'."""
    what = {"table": "table", "platform": "table", "procedure": "procedure", "cursor": "cursor"}[d.kind]
    return f"the {what} {d.db_name}"


def doc_description(d: Description) -> list[str]:
    """The description's own comment, as documentation paragraphs."""
    return [doc_escape(p) for p in d.comment]


def doc_column_type(c: Column) -> str:
    """What a field of the row structure holds, by its column's item."""
    if c.base == "i":
        return "32-bit integer"
    if c.base == "b":
        return "64-bit integer"
    if c.base == "x":
        return "time held in a 64-bit integer"
    if c.base == "t":
        return "timestamp (DB_DATETIME)"
    if c.base == "f":
        return "32-bit floating-point number"
    unicode = "Unicode text (UTF-8)" if c.base == "u" else "text"
    if c.heap:
        return f"{unicode} of any length: a new[] array the row owns, null for NULL"
    return f"{unicode} of at most {c.size - 1} bytes (a longer text read is cut)"


def doc_field(d: Description, c: Column) -> str:
    """The ///< comment of one field: its column, SQL type, what it holds,
    its part in keys, and the description's comment on the column."""
    if d.has_table:
        if c.name == d.identity():
            sql = "INTEGER PRIMARY KEY AUTOINCREMENT"
        else:
            sql = c.sql or c.default_sql()
        head = f"Column {c.name}, {sql}: {doc_column_type(c)}"
    else:
        head = f"Result column {c.name}: {doc_column_type(c)}"
    notes: list[str] = []
    if d.has_table:
        if d.kind == "table" and c.name == d.generated_key:
            notes.append("rowInsert leaves it out and the database numbers the row; rowInsert(true) writes "
                         "that number here")
        if c.name in d.primary_key:
            if len(d.primary_key) == 1:
                notes.append("the primary key")
            else:
                notes.append(f"part {d.primary_key.index(c.name) + 1} of the primary key "
                             f"({', '.join(d.primary_key)})")
        if c.name == d.given_key():
            notes.append("the row carries it (the database does not generate it)")
        for fk in d.foreign_keys:
            for col, ref in fk.pairs:
                if col.lower() == c.name.lower():
                    notes.append(f"refers to {fk.table}.{ref}")
    if c.secret:
        notes.append("secret: masked in row dumps, wiped by the row's destructor and copies")
    text = head + "".join(f"; {n}" for n in notes)
    if c.name in d.column_comments:
        text += f" ({d.column_comments[c.name]})"
    return "///< " + doc_escape(text) + "."


def doc_row_struct(d: Description) -> list[str]:
    """The row structure's comment: what one row is, the description's
    comment, and how its fields are read and written."""
    cols = d.columns
    if d.kind in ("table", "platform"):
        first = f"One row of {doc_object(d)}: one field per column, in column order."
    elif d.kind == "procedure":
        if not cols:
            first = (f"Row of {doc_object(d)}, which returns no rows: the structure is empty (the statement "
                     f"class {d.name} runs the call).")
            return doc_block([doc_escape(first)])
        first = (f"One result row of {doc_object(d)} (its statement class is {d.name}): one field per result "
                 "column, in order.")
    else:
        first = (f"One result row of {doc_object(d)} (its statement class is {d.name}): one field per result "
                 "column, in order.")
    paras = [doc_escape(first)]
    if d.kind in ("table", "platform"):
        paras += doc_description(d)
    kinds = {c.base for c in cols}
    fixed = any(c.fixed_text for c in cols)
    heap = any(c.heap for c in cols)
    nulls = []
    if kinds & {"i", "b", "x", "f"}:
        nulls.append("0 in a number")
    if fixed:
        nulls.append("the empty text in a sized text")
    if heap:
        nulls.append("a null pointer in a heap text")
    if "t" in kinds:
        nulls.append("a cleared time")
    read = "A read fills the fields from the database: NULL gives " + ", ".join(nulls) + "."
    if fixed:
        read += (" A sized text (char[N]) holds at most N-1 bytes and its terminating NUL: a longer text is cut"
                 " at a UTF-8 character boundary.")
    if kinds & {"i", "b", "x"}:
        read += (" A value that does not fit an integer field (a wider number, a fraction, other text) fails the"
                 " read with ZQDB_ERR_OUT_OF_RANGE.")
    paras.append(doc_escape(read))
    if d.has_table:
        write = "A write stores each field as it is"
        parts = []
        if fixed:
            parts.append("a sized text up to its first NUL")
        if heap:
            parts.append("a null heap text as NULL")
        if "t" in kinds:
            parts.append("a cleared time as NULL")
        write += (": " + ", ".join(parts) if parts else "") + "."
        if any(c.base in ("s", "u") for c in cols):
            write += " Texts compare without regard to case."
        paras.append(doc_escape(write))
    if heap:
        paras.append(doc_escape("A heap text (char*) is an array of new[] that the row owns: a read replaces it "
                                "and frees the one before, the destructor frees it. Set one with new[] only."))
    if d.copy_constructor and d.copy_assignment:
        paras.append(doc_escape("A row can be copied and assigned (deep: texts are copied, never shared)."))
    elif d.copy_constructor:
        paras.append(doc_escape("A row can be copied (deep: texts are copied, never shared); it cannot be "
                                "assigned."))
    elif d.copy_assignment:
        paras.append(doc_escape("A row can be assigned (deep: texts are copied, never shared); it cannot be "
                                "copy-constructed."))
    else:
        paras.append(doc_escape("A row cannot be copied: its copy operations are deleted."))
    return doc_block(paras)


def doc_layout(d: Description) -> list[str]:
    n = d.name + "_t"
    return doc_block([doc_escape(
        f"The field table of {n}: {doc_object(d)}, its columns joined by \", \" and one ZqRowField per "
        f"column (its name, offset, kind, width and secret flag), from which the database layer reads and "
        f"writes the row. Static: it lives as long as the process.")])


GENERATED_NOTE = "// Generated by tools/dbgen from {rel}. Do not edit."
# The first line of a generated header, which is installed: it names the
# description by its object, never a file of the source tree.
GENERATED_HEADER_NOTE = "// Generated by the library's binding generator from the description of {name}. Do not edit."
# A binding's foreign keys: referenced table -> column -> referenced column.
FK_MAP_TYPE = "std::map<std::string, std::map<std::string, std::string>>"


def row_struct(d: Description) -> str:
    n = d.name + "_t"
    lines = doc_row_struct(d) + [f"struct {n} {{"]
    for c in d.columns:
        lines.append(f"    {c.cpp_decl()} {doc_field(d, c)}")
    lines.append("")
    # constructor: every byte zero (numbers 0, sized texts empty to their
    # last byte, heap texts null, times cleared), so no byte of a new row is
    # left as the allocator had it
    lines.append("    /// A new row: every byte zero (numbers 0, sized texts empty to their last byte, heap texts")
    lines.append("    /// null, times cleared).")
    lines.append(f"    {n}() {{ zqdbgen::zeroBytes(this); }}")
    heaps = [c for c in d.columns if c.heap]
    secrets = [c for c in d.columns if c.secret and (c.heap or c.fixed_text)]
    if heaps or secrets:
        if heaps and secrets:
            what = "Frees the heap texts and wipes the secret fields" + (
                " (a secret heap text before it is freed)." if any(c.heap for c in secrets) else ".")
        else:
            what = "Frees the heap texts." if heaps else "Wipes the secret fields."
        lines.append(f"    /// {what}")
        lines.append(f"    ~{n}() {{")
        for c in d.columns:
            # Secret columns (passwords, keys) leave nothing behind in memory.
            if c.heap and c.secret:
                lines.append(f"        zqdbgen::wipeAndDelete({c.name});")
            elif c.heap:
                lines.append(f"        delete[] {c.name};")
                lines.append(f"        {c.name} = nullptr;")
            elif c.fixed_text and c.secret:
                lines.append(f"        zqdbgen::wipe({c.name}, sizeof {c.name});")
        lines.append("    }")
    else:
        lines.append(f"    ~{n}() {{}}")

    def copy_numbers_and_texts(src: str, indent: str) -> list[str]:
        out = []
        for c in d.columns:
            if c.fixed_text and c.secret:
                out.append(f"{indent}if (this != &{src}) {{")
                out.append(f"{indent}    zqdbgen::wipe({c.name}, sizeof {c.name});")
                out.append(f"{indent}    zqdbgen::copyText({c.name}, sizeof {c.name}, {src}.{c.name});")
                out.append(f"{indent}}}")
            elif c.fixed_text:
                out.append(f"{indent}zqdbgen::copyText({c.name}, sizeof {c.name}, {src}.{c.name});")
            elif not c.heap:
                out.append(f"{indent}{c.name} = {src}.{c.name};")
        return out

    if d.copy_constructor:
        lines.append("    /// Deep copy: sized texts bounded and terminated, heap texts duplicated.")
        lines.append(f"    {n}(const {n}& other) : {n}() {{")
        lines += copy_numbers_and_texts("other", "        ")
        for c in heaps:
            lines.append(f"        {c.name} = zqdbgen::dupText(other.{c.name});")
        lines.append("    }")
    else:
        lines.append(f"    {n}(const {n}&) = delete;")
    if d.copy_assignment:
        lines.append("    /// Deep assignment; safe on self-assignment, and all-or-nothing on")
        lines.append("    /// allocation failure.")
        lines.append(f"    {n}& operator=(const {n}& other) {{")
        lines.append("        if (this == &other)")
        lines.append("            return *this;")
        for c in heaps:
            lines.append(f"        zqdbgen::HeapText new_{c.name}(zqdbgen::dupText(other.{c.name}));")
        lines += copy_numbers_and_texts("other", "        ")
        for c in heaps:
            if c.secret:
                lines.append(f"        zqdbgen::wipeAndDelete({c.name});")
            else:
                lines.append(f"        delete[] {c.name};")
            lines.append(f"        {c.name} = new_{c.name}.release();")
        lines.append("        return *this;")
        lines.append("    }")
    else:
        lines.append(f"    {n}& operator=(const {n}&) = delete;")
    lines.append("};")

    lines.append("")
    lines += doc_layout(d)
    lines.append(f"inline const ZqRowLayout& zqRowLayout(const {n}*) {{")
    if not d.columns:
        lines.append(f"    static const ZqRowLayout layout = {{{c_str(d.db_name)}, \"\", nullptr, 0}};")
        lines.append("    return layout;")
        lines.append("}")
        return "\n".join(lines)
    lines.append("    static const ZqRowField fields[] = {")
    for c in d.columns:
        width = c.size if c.fixed_text else 0
        secret = "true" if c.secret else "false"
        lines.append(f"        {{{c_str(c.name)}, offsetof({n}, {c.name}), {c.field_kind()}, {width}, {secret}}},")
    lines.append("    };")
    lines.append(f"    static const ZqRowLayout layout = {{{c_str(d.db_name)}, {c_str(d.column_list)}, fields, {len(d.columns)}}};")
    lines.append("    return layout;")
    lines.append("}")
    return "\n".join(lines)


def fk_map(d: Description) -> list[tuple[str, list[tuple[str, str]]]]:
    """Referenced table -> column pairs; keys to one table share its entry."""
    merged: dict[str, list[tuple[str, str]]] = {}
    for fk in d.foreign_keys:
        entry = merged.setdefault(fk.table, [])
        for pair in fk.pairs:
            if pair not in entry:
                entry.append(pair)
    return list(merged.items())


INPUT_DOC = {"int": "32-bit integer", "longlong": "64-bit integer", "text": "text", "ntext": "Unicode text"}


def doc_file(d: Description) -> list[str]:
    n = d.name
    if d.is_binding:
        text = (f"Binding of {doc_object(d)}: the row structure {n}_t, the row schema {n}_t2 and the "
                f"statement class {n}.")
    else:
        text = (f"Row structure of {doc_object(d)} ({n}_t), which the table classes read and write, and its "
                f"field table (zqRowLayout).")
    return ["/// @file"] + doc_block([doc_escape(text)])


def doc_row_schema(d: Description) -> dict[str, list[str]]:
    """The row schema class and its members, documented as the generated
    source implements them."""
    n = d.name
    t2 = n + "_t2"
    header = {"table": "1 (a table)", "procedure": "2 (a procedure)", "cursor": "3 (a cursor)"}[d.kind]
    serial = d.serial if d.kind == "table" else ""
    if serial:
        serial_doc = (f"The index (from 0) of the serial column {serial} in the class-wide column names: "
                      f"{[c.name for c in d.columns].index(serial)}.")
    else:
        serial_doc = f"-1: {doc_object(d)} has no serial column."
    keys = d.primary_key if d.kind == "table" else []
    if keys:
        where_doc = ("The condition of the primary key with a parameter per column: \""
                     + " AND ".join(f"{k} = ?" for k in keys) + "\".")
        data_doc = ("The typed values of the primary key columns (" + ", ".join(keys)
                    + "), in key order; this object keeps them.")
    else:
        where_doc = f"The empty text: {doc_object(d)} has no primary key."
        data_doc = f"An empty list: {doc_object(d)} has no primary key."
    m = {
        "class": [
            f"Row schema of {doc_object(d)}: one typed value (ZQDBDataTypeBase) per column, in column order, "
            f"and the binding's class-wide description (its name, header type, type items, column names and "
            f"foreign keys), filled once per process by the first object made. The statement class {n} makes "
            f"one while DBtable::b_newDBBase is true; the rows themselves go through {n}_t."],
        "ctor": ["Makes one typed value per column (ZQDBInt, ZQDBInt64, ZQDB_datetime or ZQDB_string); the first "
                 "object of the process fills the class-wide description."],
        "dtor": ["Deletes the typed values."],
        "getSerialColNum": [serial_doc],
        "getTableName": [f"The name in the class-wide description: \"{n}\" unless setTableName changed it."],
        "getPrimaryWhere": [where_doc],
        "getPrimaryData": [data_doc],
        "getStructDef": ["The type items of the columns, each followed by \"|\" (i, b, t, sN, uN, s, u; a time "
                         "held in 64 bits reads b)."],
        "setTableName": ["Replaces the name getTableName gives, for every object of this class."],
        "getColumnName_t2": ["The name of column index (from 0), or null outside the columns."],
        "pushColumnName": ["Appends name (null: the empty name) to the class-wide column names, for every "
                           "object of this class."],
        "getHeaderType": [f"{header}."],
        "getForeignKeyMap": ["A copy of the foreign keys: referenced table, then column to referenced column"
                             + ("." if d.foreign_keys else " (empty: none).")],
    }
    return {k: doc_block([doc_escape(p) for p in v], "" if k == "class" else "    ") for k, v in m.items()}


def doc_statement(d: Description) -> dict[str, list[str]]:
    """The statement class and the members a caller uses."""
    n = d.name
    obj = doc_object(d)
    if d.kind == "table":
        order = (f" Reads are ordered by {', '.join(d.order_by)} unless setOrderBy says otherwise."
                 if d.order_by else "")
        paras = [
            f"Statement of {obj}: reads and writes its rows through the row getDataPtr gives ({n}_t).",
            "A read takes the rows setWhere selects (every row without it): getOneRow fills the row with the "
            "first, getNextRow with one row after the other, and both return 100 when there is none (more); "
            "getRowsInTable counts them. rowInsert and rowReplace write the row; rowUpdate and rowDelete change "
            "or delete the rows setWhere selects." + order,
        ]
    elif d.kind == "procedure":
        inputs = ", ".join(f"{i.name} (?{k + 1})" for k, i in enumerate(d.inputs))
        run = (f"setValues sets its inputs, in order: {inputs}. " if d.inputs else "It takes no inputs. ")
        if d.columns:
            run += (f"getOneRow runs the call and fills the row getDataPtr gives ({n}_t) with its first result "
                    "row; getNextRow gives one row after the other; both return 100 when there is none (more).")
        else:
            run += "getOneRow runs the call; it returns no rows, so a call that succeeds ends with 100."
        paras = [f"Call of {obj}."] + d.comment + [run]
    else:
        inputs = ", ".join(f"{i.name} (?{k + 1})" for k, i in enumerate(d.inputs))
        run = (f"setValues sets its arguments, in order: {inputs}. " if d.inputs else "It takes no arguments. ")
        run += (f"getOneRow runs the query and fills the row getDataPtr gives ({n}_t) with its first row; "
                "getNextRow gives one row after the other; both return 100 when there is none (more).")
        paras = [f"Run of {obj}: its T-SQL batch (s_batch) is kept as it was written, and the SQLite query "
                 f"s_sqliteQuery runs in its place."] + d.comment + [run]
    ctor = ("A statement on the calling thread's connection. Given a transaction (tran), it joins it and runs "
            "inside it; a join that fails is logged, and every operation then returns ZQDB_ERR_NOT_JOINED. "
            "Null: it runs inside the transaction the thread has open, if any.")
    m = {
        "class": paras,
        "ctor": [ctor],
        "dtor": ["Closes its result, deletes the inputs it holds and leaves its transaction."],
        "getDataPtr": [f"The row ({n}_t) that reads fill" + (", and rowInsert and rowReplace store"
                                                               if d.kind == "table" else "")
                       + "; it belongs to the statement and lives as long as it."],
        "dataBindClearFirstTime": ["Binds the fields of the row to the statement (the constructor does)."],
        "dataBindClear": ["Unbinds the row: reads fill nothing"
                          + (" and rowInsert fails (ZQDB_ERR_NO_STATEMENT)" if d.kind == "table" else "")
                          + " until dataBindClearFirstTime binds it again."],
    }
    null_text = (" A null text is passed as the empty text."
                 if any(i.type in ("text", "ntext") for i in d.inputs) else "")
    if d.kind == "procedure":
        listed = "; ".join(f"{i.name}, {INPUT_DOC[i.type]} (?{k + 1})" for k, i in enumerate(d.inputs))
        if d.inputs:
            m["setValues"] = [
                f"Sets the inputs of the next call, in parameter order: {listed}.{null_text} While "
                "DBtable::b_newDBBase is true (the default) they are bound as typed values (setZQDBValues); "
                "otherwise the values clause is printed (getPrintedText) and its arguments bound. Returns 0, or "
                "the layer's code."]
            m["setZQDBValues"] = [
                "Binds typed values as the inputs, in parameter order, in place of those bound before; the "
                "statement takes them over and deletes them. Returns 0."]
        else:
            m["setValues"] = ["The procedure takes no inputs: there is nothing to set. Returns 0."]
            m["setZQDBValues"] = ["Clears the inputs bound before (the procedure takes none). Returns 0."]
    if d.kind == "cursor":
        listed = "; ".join(f"{i.name}, {INPUT_DOC[i.type]} (%{'d' if i.type == 'int' else 's'}, ?{k + 1})"
                           for k, i in enumerate(d.inputs))
        if d.inputs:
            m["setValues"] = [
                f"Sets the arguments of the next run, one per placeholder of the batch, in order: {listed}."
                f"{null_text} They are bound to the SQLite query; the batch printed with "
                "them is kept (getPrintedText) and never runs. Returns 0, or the layer's code."]
        else:
            m["setValues"] = ["The batch has no placeholders: nothing to set. Returns 0."]
        m["s_batch"] = ["The T-SQL batch as it was written, with its %d and %s placeholders; it never runs."]
        m["s_sqliteQuery"] = ["The SQLite query that runs in place of the batch; the batch's placeholders are its "
                              "?1..?N, in order."]
    return {k: doc_block([doc_escape(p) for p in v], "" if k == "class" else "    ") for k, v in m.items()}


def _with_doc(doc: list[str], *code: str) -> str:
    """One element of a header's line list: the documentation, then the code
    (an element of several lines; header_text counts the lines)."""
    return "\n".join(doc + list(code))


def header_text(d: Description) -> tuple[str, int]:
    """Header of one description; also the line of the statement constructor."""
    n = d.name
    L: list[str] = ["\n".join([GENERATED_HEADER_NOTE.format(name=d.name)] + doc_file(d)), "#pragma once", ""]
    L += ["#include <cstddef>", "#include <cstdint>"]
    if d.is_binding:
        L += ["#include <atomic>", "#include <map>", "#include <string>", "#include <vector>"]
    L += ["", '#include "Db/DbgenSupport.h"', '#include "db/ZQDBDataType.h"']
    if d.is_binding:
        L += ['#include "core/ZQDBRowBase.h"']
    L += ['#include "db/DBtable.h"', "", '#include "core/ZqExport.h"', "", "ZQMMDB_API_BEGIN", "",
          row_struct(d), ""]
    ctor_line = 0
    if d.is_binding:
        rs = doc_row_schema(d)
        st = doc_statement(d)
        L += [
            "\n".join(rs["class"]),
            f"class {n}_t2 : public ZQDBRowBase {{",
            "public:",
            _with_doc(rs["ctor"], f"    {n}_t2();"),
            _with_doc(rs["dtor"], f"    ~{n}_t2() override;"),
            "",
            _with_doc(rs["getSerialColNum"], "    int getSerialColNum() override;"),
            _with_doc(rs["getTableName"], "    std::string getTableName() override;"),
            _with_doc(rs["getPrimaryWhere"], "    std::string getPrimaryWhere() override;"),
            _with_doc(rs["getPrimaryData"], "    std::vector<ZQDBDataTypeBase*> getPrimaryData() override;"),
            _with_doc(rs["getStructDef"], "    std::string getStructDef() override;"),
            _with_doc(rs["setTableName"], "    void setTableName(const std::string& name) override;"),
            _with_doc(rs["getColumnName_t2"], "    const char* getColumnName_t2(const int& index) const override;"),
            _with_doc(rs["pushColumnName"], "    void pushColumnName(const char* name) override;"),
            _with_doc(rs["getHeaderType"], "    int getHeaderType() override;"),
            _with_doc(rs["getForeignKeyMap"], f"    virtual {FK_MAP_TYPE} getForeignKeyMap();"),
            "",
            "private:",
            "    friend struct ZqDbgenCatalog;",
            "    static std::atomic<bool> s_isInitialized;",
            "    static std::string m_name;",
            "    static int m_type;",
            "    static std::string structSchema;",
            "    static std::vector<std::string> m_staticColumnVec;",
            f"    static {FK_MAP_TYPE} m_foreignKeyMap;",
            "};",
            "",
            "\n".join(st["class"]),
            f"class {n} : public DBtable {{",
            "public:",
        ]
        L += st["ctor"]
        L += [
            f"    explicit {n}(DBtran* tran);",
        ]
        # The constructor's line in the header, the registration's default
        # (an element of L may hold several lines).
        ctor_line = sum(e.count("\n") + 1 for e in L)
        L += st["dtor"]
        L += [
            f"    ~{n}() override;",
            "",
        ]
        if d.columns:  # a procedure without columns has no row to hand out
            L += st["getDataPtr"] + [f"    {n}_t* getDataPtr() {{ return &m_row; }}", ""]
        L += st["dataBindClearFirstTime"] + [
            "    void dataBindClearFirstTime() override;",
        ] + st["dataBindClear"] + [
            "    void dataBindClear() override;",
        ]
        if d.given_key():
            k = d.given_key()
            L += [
                "",
                f"    /// The database does not generate {k}: the row carries it. An",
                f"    /// insert asked for the new id while {k} is 0 is refused",
                "    /// (ZQDB_ERR_BAD_ARGUMENT) and writes nothing; otherwise as",
                "    /// DBtable::rowInsert.",
                "    int rowInsert(bool returnKey = true);",
            ]
        if d.kind == "procedure":
            params = ", ".join(f"{INPUT_TYPES[i.type][0]} {i.name}" for i in d.inputs)
            typed = ", ".join(f"{INPUT_TYPES[i.type][3]}* {i.name}" for i in d.inputs)
            L += [""] + st["setValues"] + [
                f"    int setValues({params});",
            ] + st["setZQDBValues"] + [
                f"    int setZQDBValues({typed});",
            ]
        if d.kind == "cursor":
            params = ", ".join(f"{INPUT_TYPES[i.type][0]} {i.name}" for i in d.inputs)
            L += [""] + st["setValues"] + [
                f"    int setValues({params});",
                "",
            ] + st["s_batch"] + [
                "    static const char s_batch[];",
            ] + st["s_sqliteQuery"] + [
                "    static const char s_sqliteQuery[];",
            ]
        L += ["", "private:", "    friend struct ZqDbgenCatalog;"]
        if d.kind == "table":
            L.append("    const char* m_revision;")
        L.append(f"    {n}_t m_row;")
        for c in d.unicode_buffers:
            L.append(f"    unsigned char m_{c.name}Unicode[{(c.size - 1) // 4 + 1}];")
        if d.columns:
            L.append(f"    std::int64_t m_indicators[{len(d.columns)}];")
        L.append("};")
    L += ["", "ZQMMDB_API_END"]
    return "\n".join(L) + "\n", ctor_line


# The constants of a binding's source; the code after them names them with
# their namespace.
SOURCE_CONSTANT = re.compile(r"\b(kName|kDbName|kDescription|kColumnList|kSchema|kRegistrationHeader|"
                             r"kRegistrationLine|kRevision|kOrderBy|kKeyColumn|kStamp)\b")


def source_text(d: Description, ctor_line: int) -> str:
    """Out-of-line members of one binding: its constants, the row schema
    class, the statement class and, for procedures and cursors, setValues."""
    n = d.name
    header = f"Db/{d.header_dir}/{n}.h"
    L = [GENERATED_NOTE.format(rel=d.rel), f'#include "{header}"', "",
         "#include <cstring>", "#include <memory>", "#include <utility>", "",
         '#include "sys/FXLocks.h"', ""]
    # The constants sit in a namespace of the binding's own so that the
    # library's unity build can compile several bindings in one unit.
    ns = f"k_{n}"
    L += _source_constants(d, ns, ctor_line)
    code = _source_class_data(d)
    code += _source_schema_constructor(d)
    code += _source_schema_members(d.name + "_t2")
    code += _source_statement_constructor(d)
    code += _source_statement_members(d)
    if d.kind == "procedure":
        code += _source_procedure_values(d)
    if d.kind == "cursor":
        code += _source_cursor_values(d)
    L += [SOURCE_CONSTANT.sub(ns + r"::\1", line) for line in code]
    return "\n".join(L)


def _source_constants(d: Description, ns: str, ctor_line: int) -> list[str]:
    reg_line = d.reg_line if d.reg_line is not None else ctor_line
    L = [
        f"namespace {{ namespace {ns} {{",
        f"const char kName[] = {c_str(d.name)};",
        f"const char kDbName[] = {c_str(d.db_name)};",
        f"const char kDescription[] = {c_str(d.description_text)};",
        f"const char kColumnList[] = {c_str(d.column_list)};",
        f"const char kSchema[] = {c_str(d.declared_schema)};",
        f"const char kRegistrationHeader[] = {c_str(d.reg_header)};",
        f"const int kRegistrationLine = {reg_line};",
    ]
    if d.kind == "table":
        L.append(f"const char kRevision[] = {c_str(d.revision)};")
        L.append(f"const char kOrderBy[] = {c_str(', '.join(d.order_by))};")
        L.append(f"const char kKeyColumn[] = {c_str(d.generated_key)};")
    if d.kind == "procedure":
        L.append(f"const char kStamp[] = {c_str(d.stamp)};")
    L += [f"}} }}  // namespace {ns}", ""]
    return L


def _source_class_data(d: Description) -> list[str]:
    """The row schema's class-wide data; a cursor's batch and query."""
    n, t2 = d.name, d.name + "_t2"
    L = [
        f"std::atomic<bool> {t2}::s_isInitialized{{false}};",
        f"std::string {t2}::m_name;",
        f"int {t2}::m_type = 0;",
        f"std::string {t2}::structSchema;",
        f"std::vector<std::string> {t2}::m_staticColumnVec;",
        f"{FK_MAP_TYPE} {t2}::m_foreignKeyMap;",
        "",
    ]
    if d.kind == "cursor":
        L.append(f"const char {n}::s_batch[] =\n    {c_str_multiline(d.tsql, '    ')};")
        L.append(f"const char {n}::s_sqliteQuery[] =\n    {c_str_multiline(d.sqlite, '    ')};")
        L.append("")
    return L


def _source_schema_constructor(d: Description) -> list[str]:
    """The row schema's constructor: its typed values, the class-wide data set up once."""
    t2 = d.name + "_t2"
    L = [f"{t2}::{t2}() {{", "    m_isGenerated = true;"]
    for c in d.columns:
        L.append(f"    addColumn({c_str(c.name)}, new {c.value_class()}());")
    L += [f"    zqSchemaSetupOnce(*this, s_isInitialized, [this] {{",
          "        setTableName(kName);",
          f"        m_type = {d.header_type};",
          "        structSchema = fillForTime(kSchema);"]
    for table, pairs in fk_map(d):
        L.append("        {")
        L.append("            std::map<std::string, std::string> pairs;")
        for col, ref in pairs:
            L.append(f"            pairs[{c_str(col)}] = {c_str(ref)};")
        L.append(f"            m_foreignKeyMap[{c_str(table)}] = std::move(pairs);")
        L.append("        }")
    for c in d.columns:
        L.append(f"        pushColumnName({c_str(c.name)});")
    L.append("    });")
    if d.kind == "table":
        for k in d.primary_key:
            L.append(f"    m_primaryKeys.push_back({c_str(k)});")
        if d.serial:
            L.append(f"    m_serialColumn = {c_str(d.serial)};")
    L += ["}", "", f"{t2}::~{t2}() {{}}", ""]
    return L


def _source_schema_members(t2: str) -> list[str]:
    """The row schema's members, the same for every binding."""
    return [
        f"int {t2}::getSerialColNum() {{",
        "    if (m_serialColumn.empty())",
        "        return -1;",
        "    for (std::size_t i = 0; i < m_staticColumnVec.size(); ++i)",
        "        if (m_staticColumnVec[i] == m_serialColumn)",
        "            return static_cast<int>(i);",
        "    return -1;",
        "}",
        "",
        f"std::string {t2}::getTableName() {{ return m_name; }}",
        "",
        f"std::string {t2}::getPrimaryWhere() {{",
        "    std::string where;",
        "    for (const std::string& key : m_primaryKeys) {",
        "        if (!where.empty())",
        '            where += " AND ";',
        "        where += key;",
        '        where += " = ?";',
        "    }",
        "    return where;",
        "}",
        "",
        f"std::vector<ZQDBDataTypeBase*> {t2}::getPrimaryData() {{",
        "    std::vector<ZQDBDataTypeBase*> data;",
        "    for (const std::string& key : m_primaryKeys) {",
        "        auto it = m_columnMap.find(key);",
        "        if (it != m_columnMap.end())",
        "            data.push_back(it->second);",
        "    }",
        "    return data;",
        "}",
        "",
        f"std::string {t2}::getStructDef() {{ return structSchema; }}",
        "",
        f"void {t2}::setTableName(const std::string& name) {{ m_name = name; }}",
        "",
        f"const char* {t2}::getColumnName_t2(const int& index) const {{",
        "    if (index < 0 || static_cast<std::size_t>(index) >= m_staticColumnVec.size())",
        "        return nullptr;",
        "    return m_staticColumnVec[static_cast<std::size_t>(index)].c_str();",
        "}",
        "",
        f"void {t2}::pushColumnName(const char* name) {{ m_staticColumnVec.emplace_back(name ? name : \"\"); }}",
        "",
        f"int {t2}::getHeaderType() {{ return m_type; }}",
        "",
        f"{FK_MAP_TYPE} {t2}::getForeignKeyMap() {{ return m_foreignKeyMap; }}",
        "",
    ]


def _source_statement_constructor(d: Description) -> list[str]:
    """The statement's constructor: its members set, the row bound, and the
    statement registered with its transaction."""
    n, t2 = d.name, d.name + "_t2"
    inits = ["DBtable(kDbName, 0, tran)"]
    if d.kind == "table":
        inits.append("m_revision(nullptr)")
    inits.append("m_row()")
    for c in d.unicode_buffers:
        inits.append(f"m_{c.name}Unicode()")
    if d.columns:
        inits.append("m_indicators()")
    L = [f"{n}::{n}(DBtran* tran)"]
    L.append("    : " + ",\n      ".join(inits) + " {")
    L.append(f"    m_headerType = {d.header_type};")
    L.append("    m_columnList = kColumnList;")
    if d.kind == "table":
        L.append("    m_revision = kRevision;")
        L.append("    m_keyColumn = kKeyColumn;")
        L.append("    m_keyRow = " + ("&m_row;" if d.generated_key else "nullptr;"))
        L.append("    m_keyRow2 = nullptr;")
    else:
        L.append("    m_keyColumn = nullptr;")
        L.append("    m_keyRow = nullptr;")
    L.append("    m_description = kDescription;")
    if d.kind == "table":
        L.append("    setOrderBy(kOrderBy);")
    if d.kind == "cursor":
        L.append("    setCursorQuery(s_sqliteQuery);")
    L.append("    dataBindClearFirstTime();")
    if d.columns:
        L.append("    setExtIndicatorArray(m_indicators);")
    L += [
        f"    m_rowSchema = DBtable::b_newDBBase ? new {t2}() : nullptr;",
        "    try {",
    ]
    if d.kind == "procedure":
        L.append("        zqdbgen::copyText(m_stamp, sizeof m_stamp, kStamp);")
    L += [
        "        zqdbgen::ScopedLock<FXCriticalSection> registration(DBtable::DBCriticalSection);",
        "        if (tran != nullptr) {",
        "            try {",
        "                tran->addObject(this);",
        "            } catch (...) {",
        "                log_error(kRegistrationHeader, kRegistrationLine,",
        f"                          {c_str(n + ' Constructor [0x%08x], caught an exception')},",
        "                          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));",
        "            }",
        "        }",
        "    } catch (...) {",
        "        delete m_rowSchema;",
        "        m_rowSchema = nullptr;",
        "        throw;",
        "    }",
        "}",
        "",
    ]
    return L


def _source_statement_members(d: Description) -> list[str]:
    """The statement's destructor and its row binding."""
    n = d.name
    L = [f"{n}::~{n}() {{"]
    if d.kind == "table":
        L.append("    dataBindClear();")
    L += ["    delete m_rowSchema;", "    m_rowSchema = nullptr;", "}", ""]
    L += [
        f"void {n}::dataBindClearFirstTime() {{",
        f"    const ZqRowLayout& layout = zqRowLayout(&m_row);",
        "    bindRowFields(layout.fields, layout.count, &m_row);",
        "}",
        "",
        f"void {n}::dataBindClear() {{ bindRowFields(nullptr, 0, nullptr); }}",
        "",
    ]
    if d.given_key():
        k = d.given_key()
        L += [
            f"int {n}::rowInsert(bool returnKey) {{",
            f"    return rowInsertGivenKey(returnKey, {c_str(k)}, m_row.{k});",
            "}",
            "",
        ]
    return L


def _source_procedure_values(d: Description) -> list[str]:
    """A procedure's setValues (typed values, or the printed values clause)
    and setZQDBValues."""
    n = d.name
    params = ", ".join(f"{INPUT_TYPES[i.type][0]} {i.name}" for i in d.inputs)
    L = [f"int {n}::setValues({params}) {{"]
    texts = [i for i in d.inputs if INPUT_TYPES[i.type][3] == "ZQDB_string"]
    for i in texts:
        L.append(f"    if ({i.name} == nullptr)")
        L.append(f'        {i.name} = "";')
    L.append("    if (DBtable::b_newDBBase) {")
    for i in d.inputs:
        cls = INPUT_TYPES[i.type][3]
        L.append(f"        std::unique_ptr<{cls}> v_{i.name}(new {cls}({i.name}));")
    args = ", ".join(f"v_{i.name}.release()" for i in d.inputs)
    L.append(f"        const int rc = setZQDBValues({args});")
    L.append("        m_inputsBound = true;")
    L.append("        return rc;")
    L.append("    }")
    L += _source_values_clause(d)
    L.append("}")
    L.append("")
    typed = ", ".join(f"{INPUT_TYPES[i.type][3]}* {i.name}" for i in d.inputs)
    L.append(f"int {n}::setZQDBValues({typed}) {{")
    for i in d.inputs:
        L.append(f"    std::unique_ptr<ZQDBDataTypeBase> v_{i.name}({i.name});")
    L.append("    ClearBoundInputs();")
    for i in d.inputs:
        L.append(f"    BindInput(v_{i.name}.release());")
    L.append("    return 0;")
    L.append("}")
    L.append("")
    return L


def _source_values_clause(d: Description) -> list[str]:
    """The end of a procedure's setValues: its values clause printed, within
    an estimate of its length."""
    if not d.inputs:
        return ["    return 0; // no inputs: no values clause"]
    fmt = ",".join(INPUT_TYPES[i.type][1] for i in d.inputs)
    fixed = len(fmt)
    estimate_terms = []
    const = 0
    for i in d.inputs:
        item = INPUT_TYPES[i.type][1]
        if i.type in ("int", "longlong"):
            const += INPUT_TYPES[i.type][2] - len(item)
        else:
            # "%s" counts as the text's length plus 2, i.e. its own two characters
            estimate_terms.append(f"static_cast<int>(std::strlen({i.name}))")
    estimate = " + ".join([str(fixed + const)] + estimate_terms)
    cargs = "".join(f", {i.name}" for i in d.inputs)
    return [
        f"    const int estimate = {estimate};",
        "    int rc = valuesClauseCheck(estimate);",
        "    if (rc != 0)",
        "        return rc;",
        f"    return CallDBsprintfWrapper({c_str(fmt)}{cargs});",
    ]


def _source_cursor_values(d: Description) -> list[str]:
    """A cursor's setValues: its batch printed with the arguments, within a
    bound of its size."""
    n = d.name
    params = ", ".join(f"{INPUT_TYPES[i.type][0]} {i.name}" for i in d.inputs)
    L = [f"int {n}::setValues({params}) {{"]
    for i in d.inputs:
        if i.type == "text":
            L.append(f"    if ({i.name} == nullptr)")
            L.append(f'        {i.name} = "";')
    terms = ["static_cast<long long>(sizeof s_batch - 1)"]
    for i in d.inputs:
        if i.type == "int":
            terms.append("12")
        else:
            terms.append(f"static_cast<long long>(std::strlen({i.name}))")
    L.append(f"    const long long size = 2 * ({' + '.join(terms)});")
    L.append("    int rc = querySizeCheck(size > 0x7fffffff ? 0x7fffffff : static_cast<int>(size), false);")
    L.append("    if (rc != 0)")
    L.append("        return rc;")
    cargs = "".join(f", {i.name}" for i in d.inputs)
    L.append("    return CallDBsprintfWrapper(")
    L.append(f"        {c_str_multiline(d.tsql, '        ')}{cargs});")
    L.append("}")
    L.append("")
    return L


SUPPORT_H = """// Generated by the library's binding generator. Do not edit.
/// @file
/// What the generated bindings and row structures share: ZqRowLayout, the
/// field table of a row structure (zqRowLayout of each row structure gives
/// it), and small helpers of the generated code (namespace zqdbgen).
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "db/DBtable.h"
#include "sys/ZqString.h"

/// A row structure described to the database layer: its table, its columns
/// joined by ", " and one field entry per column, in column order. Those of
/// the generated row structures are static data (zqRowLayout).
struct ZqRowLayout {
    const char* table;        ///< Name of the table, procedure or cursor in the database.
    const char* columnList;   ///< The column names joined by ", " (empty when there are none).
    const ZqRowField* fields; ///< One entry per column, in column order (null when there are none).
    int count;                ///< Number of entries in fields.
};

namespace zqdbgen {

// Bounded copy that always terminates and never splits a UTF-8 sequence; a
// null source gives the empty text.
inline void copyText(char* dst, std::size_t size, const char* src) {
    zqstrcpy(dst, src, size);
}

// Sets every byte of a row structure to zero: numbers 0, sized texts empty
// to their last byte, heap texts null, times cleared.
template <class Row>
inline void zeroBytes(Row* row) {
    std::memset(static_cast<void*>(row), 0, sizeof *row);
}

// Clears memory that held a secret, in a way the compiler cannot drop.
inline void wipe(void* p, std::size_t size) { zqWipe(p, size); }

// Wipes and releases a heap text that holds a secret.
inline void wipeAndDelete(char*& text) { zqWipeAndDelete(text); }

// A new[] copy of a text, or null for null.
inline char* dupText(const char* src) {
    if (src == nullptr)
        return nullptr;
    const std::size_t n = std::strlen(src) + 1;
    char* copy = new char[n];
    std::memcpy(copy, src, n);
    return copy;
}

using HeapText = std::unique_ptr<char[]>;

// Holds a lock (Lock/Unlock) for one scope.
template <class Lockable>
class ScopedLock {
public:
    explicit ScopedLock(Lockable& lock) : m_lock(lock) { m_lock.Lock(); }
    ~ScopedLock() { m_lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lockable& m_lock;
};

}  // namespace zqdbgen
"""


def catalog_text(descs: list[Description]) -> str:
    binds = [d for d in descs if d.is_binding]
    L = ["// Generated by tools/dbgen. Do not edit.",
         "// Every binding with what its description says, for the binding tests.",
         "#pragma once", "",
         "#include <cstddef>", "#include <cstdint>", "#include <map>", "#include <string>",
         "#include <vector>", ""]
    for d in binds:
        L.append(f'#include "Db/{d.header_dir}/{d.name}.h"')
    L += ["", """struct ZqCatalogColumn {
    const char* name;
    const char* item;     // declared schema item
    bool secret;
};

struct ZqCatalogForeignKey {
    const char* table;    // referenced table
    const char* column;
    const char* referenced;
};

struct ZqCatalogInput {
    const char* name;
    const char* type;     // int, longlong, text, ntext
};

// What the generated statement wrote into its DBtable base and members.
struct ZqStatementFields {
    const char* description;
    int headerType;
    const char* columnList;
    const char* keyColumn;
    const void* keyRow;
    const void* keyRow2;
    std::string stamp;
    const ZQDBRowBase* rowSchema;
    const char* revision;          // tables; null otherwise
    void* row;                     // the embedded row structure
    const std::int64_t* indicators;
    std::size_t indicatorCount;
    std::vector<std::size_t> unicodeBufferSizes;
};

struct ZqCatalogEntry {
    const char* name;
    const char* dbName;
    int headerType;
    const char* headerPath;        // Db/Tbl/<Name>.h ...
    std::vector<ZqCatalogColumn> columns;
    std::vector<std::string> primaryKey;
    const char* serial;
    const char* generatedKey;
    std::vector<ZqCatalogForeignKey> foreignKeys;
    std::vector<std::string> orderBy;
    const char* revision;
    const char* stamp;
    const char* registrationHeader;
    int registrationLine;
    bool copyConstructor;
    bool copyAssignment;
    std::vector<ZqCatalogInput> inputs;
    const char* tsql;
    const char* sqliteQuery;
    const ZqRowLayout& (*layout)();
    std::size_t rowSize;

    DBtable* (*newStatement)(DBtran* tran);
    ZqStatementFields (*fields)(DBtable* statement);
    ZQDBRowBase* (*newSchema)();
    std::map<std::string, std::map<std::string, std::string>> (*foreignKeyMap)(ZQDBRowBase* schema);
    std::vector<std::string> (*staticColumns)();
    void* (*newRow)();
    void (*deleteRow)(void* row);
    void* (*copyRow)(const void* row);                 // null: no copy constructor
    void (*assignRow)(void* row, const void* other);   // null: no assignment
    const char* routineBody;       // procedures: what zq_routine holds ("" when none)
    const char* native;            // procedures: the registered routine ("" when SQL)
    bool small;                    // tables: may be scanned whole
    std::vector<std::vector<std::string>> indexes;   // tables: secondary indexes
};

struct ZqDbgenCatalog {
    static const std::vector<ZqCatalogEntry>& entries();
};
"""]
    L.append("inline const std::vector<ZqCatalogEntry>& ZqDbgenCatalog::entries() {")
    L.append("    static const std::vector<ZqCatalogEntry> all = {")
    for d in binds:
        n = d.name
        cols = ", ".join(f"{{{c_str(c.name)}, {c_str(c.item)}, {'true' if c.secret else 'false'}}}"
                         for c in d.columns)
        pk = ", ".join(c_str(k) for k in d.primary_key)
        fks = ", ".join(f"{{{c_str(fk.table)}, {c_str(a)}, {c_str(b)}}}"
                        for fk in d.foreign_keys for a, b in fk.pairs)
        ob = ", ".join(c_str(k) for k in d.order_by)
        ins = ", ".join(f"{{{c_str(i.name)}, {c_str(i.type)}}}" for i in d.inputs)
        reg_line = d.reg_line if d.reg_line is not None else -1
        uni = ", ".join(f"sizeof s->m_{c.name}Unicode" for c in d.unicode_buffers)
        revision = "s->m_revision" if d.kind == "table" else "nullptr"
        L.append("        {")
        L.append(f"            {c_str(n)}, {c_str(d.db_name)}, {d.header_type}, {c_str(f'Db/{d.header_dir}/{n}.h')},")
        L.append(f"            {{{cols}}},")
        L.append(f"            {{{pk}}}, {c_str(d.serial)}, {c_str(d.generated_key)},")
        L.append(f"            {{{fks}}},")
        L.append(f"            {{{ob}}}, {c_str(d.revision)}, {c_str(d.stamp)},")
        L.append(f"            {c_str(d.reg_header)}, {reg_line},")
        L.append(f"            {'true' if d.copy_constructor else 'false'}, {'true' if d.copy_assignment else 'false'},")
        L.append(f"            {{{ins}}},")
        L.append(f"            {c_str(d.tsql) if d.kind == 'cursor' else 'nullptr'},")
        L.append(f"            {n}::s_sqliteQuery," if d.kind == "cursor" else "            nullptr,")
        L.append(f"            [] () -> const ZqRowLayout& {{ return zqRowLayout(static_cast<const {n}_t*>(nullptr)); }},")
        L.append(f"            sizeof({n}_t),")
        L.append(f"            [] (DBtran* tran) -> DBtable* {{ return new {n}(tran); }},")
        L.append(f"            [] (DBtable* statement) {{")
        L.append(f"                {n}* s = static_cast<{n}*>(statement);")
        L.append(f"                return ZqStatementFields{{s->m_description, s->m_headerType, s->m_columnList,")
        L.append(f"                    s->m_keyColumn, s->m_keyRow, s->m_keyRow2, std::string(s->m_stamp, sizeof s->m_stamp),")
        if d.columns:
            L.append(f"                    s->m_rowSchema, {revision}, s->getDataPtr(), s->m_indicators,")
            L.append(f"                    sizeof s->m_indicators / sizeof s->m_indicators[0], {{{uni}}}}};")
        else:
            L.append(f"                    s->m_rowSchema, {revision}, &s->m_row, nullptr, 0, {{{uni}}}}};")
        L.append("            },")
        L.append(f"            [] () -> ZQDBRowBase* {{ return new {n}_t2(); }},")
        L.append(f"            [] (ZQDBRowBase* schema) {{ return static_cast<{n}_t2*>(schema)->getForeignKeyMap(); }},")
        L.append(f"            [] () {{ return {n}_t2::m_staticColumnVec; }},")
        L.append(f"            [] () -> void* {{ return new {n}_t(); }},")
        L.append(f"            [] (void* row) {{ delete static_cast<{n}_t*>(row); }},")
        if d.copy_constructor:
            L.append(f"            [] (const void* row) -> void* {{ return new {n}_t(*static_cast<const {n}_t*>(row)); }},")
        else:
            L.append("            nullptr,")
        if d.copy_assignment:
            L.append(f"            [] (void* row, const void* other) {{ *static_cast<{n}_t*>(row) = *static_cast<const {n}_t*>(other); }},")
        else:
            L.append("            nullptr,")
        L.append(f"            {c_str_multiline(d.routine_body, '            ')}, {c_str(d.native)},")
        ixs = ", ".join("{" + ", ".join(c_str(c) for c in ix) + "}" for ix in d.all_indexes())
        L.append(f"            {'true' if d.small else 'false'}, {{{ixs}}},")
        L.append("        },")
    L.append("    };")
    L.append("    return all;")
    L.append("}")
    return "\n".join(L) + "\n"


def q(ident: str) -> str:
    return '"' + ident + '"'


def tables_ddl(descs: list[Description]) -> str:
    """The DDL of the tables and indexes, with the routine and version tables."""
    L = ["-- Generated by tools/dbgen from schema/. Do not edit.",
         "-- SQLite schema of the management database.",
         "",
         "-- Stored procedures: the body of each, in SQLite's dialect, under its name.",
         "CREATE TABLE IF NOT EXISTS zq_routine (name TEXT PRIMARY KEY, body TEXT);",
         ""]
    for d in descs:
        if not d.has_table:
            continue
        ident = d.identity()
        items = []
        for c in d.columns:
            if c.name == ident:
                sql = "INTEGER PRIMARY KEY AUTOINCREMENT"
            else:
                sql = c.sql or c.default_sql()
                # The management database compares texts without regard to
                # case; text columns do the same here unless told otherwise.
                if c.base in ("s", "u") and "COLLATE" not in sql.upper():
                    sql += " COLLATE NOCASE"
            if c.base == "i":
                # A 32-bit field: the database holds nothing it could not
                # give back whole (a text or a wider number is refused).
                sql += f" CHECK ({q(c.name)} BETWEEN -2147483648 AND 2147483647)"
            items.append(f"  {q(c.name)} {sql}")
        if d.primary_key and d.primary_key != [ident]:
            keys = ", ".join(q(k) for k in d.primary_key)
            items.append(f"  {'UNIQUE' if ident else 'PRIMARY KEY'} ({keys})")
        for fk in d.foreign_keys:
            cols = ", ".join(q(a) for a, _ in fk.pairs)
            refs = ", ".join(q(b) for _, b in fk.pairs)
            items.append(f"  FOREIGN KEY ({cols}) REFERENCES {q(fk.table)} ({refs})")
        for extra in d.sql_extra:
            items.append(f"  {extra}")
        L.append(f"-- {d.rel}" + (" (small: may be scanned)" if d.small else ""))
        L.append(f"CREATE TABLE {q(d.db_name)} (")
        L.append(",\n".join(items))
        L.append(");")
        for ix in d.all_indexes():
            L.append(f"CREATE INDEX {q(index_name(d, ix))} ON {q(d.db_name)} ({', '.join(q(c) for c in ix)});")
        L.append("")
    L += ["-- The version of the database: its table version (a sequence number and a",
          "-- digest of its tables and indexes) and the digest of the procedure bodies it holds.",
          VERSION_TABLE,
          ""]
    return "\n".join(L)


# The version record's table; migration step 1 makes it in databases of the
# earlier record (one column: a digest of tables and bodies together).
VERSION_TABLE = "CREATE TABLE zq_schema (sequence INTEGER NOT NULL, version TEXT NOT NULL, routines TEXT NOT NULL);"


def routines_sql(descs: list[Description]) -> str:
    """The procedure bodies: one INSERT into zq_routine each."""
    routines = [d for d in descs if d.kind == "procedure" and d.routine_body]
    L = ["-- Procedure bodies."] if routines else []
    for d in routines:
        L.append(f"INSERT INTO zq_routine (name, body) VALUES ({sql_str(d.db_name)},")
        L.append(f"  {sql_str(d.routine_body)});")
    return "\n".join(L) + "\n" if L else ""


def digest(text: str) -> str:
    """A digest of the statements of an SQL text: comment lines and blank
    lines do not count, so moving a description to another folder changes
    nothing."""
    kept = "\n".join(line for line in text.split("\n") if line.strip() and not line.lstrip().startswith("--"))
    return hashlib.sha256(kept.encode("utf-8")).hexdigest()[:16]


def tables_version(descs: list[Description]) -> str:
    """The version a database of these tables records: a digest of the tables
    and indexes only. Procedure bodies are not part of it; the library
    refreshes them at open."""
    return "zq2-" + digest(tables_ddl(descs))


def routines_version(descs: list[Description]) -> str:
    """The digest of the procedure bodies a database holds."""
    return "zqr-" + digest(routines_sql(descs))


def full_ddl(descs: list[Description], sequence: int = 1) -> tuple[str, str]:
    """The whole DDL (tables, indexes, bodies and the version record) and the
    tables version it records."""
    version = tables_version(descs)
    return tables_ddl(descs) + routines_sql(descs) + version_sql(descs, sequence), version


def version_sql(descs: list[Description], sequence: int) -> str:
    return (f"INSERT INTO zq_schema (sequence, version, routines) VALUES "
            f"({sequence}, {sql_str(tables_version(descs))}, {sql_str(routines_version(descs))});\n")


# --------------------------------------------------------------------------
# Migration steps (schema/migrations/NNNN-<what>.toml)


@dataclass
class Step:
    sequence: int        # the table version the step makes
    version: str         # the tables version a database has after it
    accepts: list[str]   # the versions of table version sequence-1 it takes
    sql: str
    rel: str


STEP_KEYS = {"sequence", "version", "from", "sql"}
VERSION_FORM = re.compile(r"^zq2-[0-9a-f]{16}$")
OLD_VERSION_FORM = re.compile(r"^zq1-[0-9a-f]{16}$")


def load_steps(schema_dir: Path) -> list[Step]:
    """The migration steps of schema/migrations, in order: step N takes a
    database of table version N-1 to table version N."""
    folder = schema_dir / "migrations"
    if not folder.is_dir():
        return []
    steps: list[Step] = []
    for path in sorted(folder.iterdir()):
        rel = os.path.relpath(path, schema_dir.parent)
        if path.suffix != ".toml" or not path.is_file():
            raise _err(rel, "only migration steps (NNNN-<what>.toml) belong in migrations/")
        try:
            with open(path, "rb") as fh:
                data = tomllib.load(fh)
        except tomllib.TOMLDecodeError as exc:
            raise _err(rel, f"not valid TOML: {exc}") from None
        unknown = set(data) - STEP_KEYS
        if unknown:
            raise _err(rel, f"unknown keys: {', '.join(sorted(unknown))}")
        sequence = data.get("sequence")
        if not isinstance(sequence, int) or isinstance(sequence, bool) or sequence < 1:
            raise _err(rel, "'sequence' must be the table version the step makes, 1 or more")
        if not path.name.startswith(f"{sequence:04d}-"):
            raise _err(rel, f"file must be named {sequence:04d}-<what>.toml")
        version = data.get("version")
        if not isinstance(version, str) or not VERSION_FORM.match(version):
            raise _err(rel, "'version' must be the tables version after the step (zq2- and 16 hex digits)")
        sql = data.get("sql")
        if not isinstance(sql, str) or not sql.strip():
            raise _err(rel, "'sql' must hold the statements of the step")
        accepts = data.get("from")
        if sequence == 1:
            if (not isinstance(accepts, list) or not accepts or
                    not all(isinstance(v, str) and OLD_VERSION_FORM.match(v) for v in accepts)):
                raise _err(rel, "'from' must list the versions (zq1- and 16 hex digits) of the databases step 1 takes")
        elif accepts is not None:
            raise _err(rel, "'from' belongs to step 1 only: a later step takes the version of the step before")
        steps.append(Step(sequence, version, list(accepts or []), sql, rel))
    steps.sort(key=lambda s: s.sequence)
    for i, s in enumerate(steps):
        if i > 0 and steps[i - 1].sequence == s.sequence:
            raise _err(s.rel, f"step {s.sequence} is also {steps[i - 1].rel}")
        if s.sequence != i + 1:
            raise _err(s.rel, f"steps are numbered 1, 2, ... without a gap: this one should be {i + 1}")
        if i > 0:
            s.accepts = [steps[i - 1].version]
    return steps


def check_steps(descs: list[Description], steps: list[Step]) -> None:
    """The last step leads to the tables the descriptions give: any change of
    a table or index comes with a step that makes it in existing databases."""
    if not steps:
        return
    last = steps[-1]
    now = tables_version(descs)
    if last.version != now:
        n = last.sequence + 1
        raise DescriptionError(
            f"{last.rel}: the tables and indexes are no longer those of table version {last.sequence} "
            f"({last.version}) but {now}. Add migration step {n}, schema/migrations/{n:04d}-<what>.toml, with "
            f"sequence = {n}, version = \"{now}\" and sql = the statements that take a database of table "
            f"version {last.sequence} to these tables (tools/dbgen/README.md, \"Migration steps\")")


def table_sequence(steps: list[Step]) -> int:
    return steps[-1].sequence if steps else 1


def schema_source(descs: list[Description], steps: list[Step] | None = None) -> str:
    steps = steps or []
    sequence = table_sequence(steps)
    tables = [d for d in descs if d.has_table]
    L = ["// Generated by tools/dbgen from schema/. Do not edit.",
         "// The schema of the management database, compiled into the library.",
         '#include "db/ZqSchema.h"', "",
         "namespace zqdb {", "",
         "namespace {", "",
         "const char kTables[] =",
         "    " + c_str_multiline(tables_ddl(descs), "    ") + ";", "",
         "const char kRoutines[] =",
         "    " + c_str_multiline(routines_sql(descs) or "\n", "    ") + ";", "",
         "const SchemaTable kTableList[] = {"]
    for d in tables:
        L.append(f"    {{{c_str(d.db_name)}, {'true' if d.small else 'false'}}},")
    L += ["};", ""]
    L.append("const SchemaStep kSteps[] = {")
    for s in steps:
        L.append(f"    {{{s.sequence}, {c_str(chr(10).join(s.accepts))}, {c_str(s.version)},")
        L.append("     " + c_str_multiline(s.sql, "     ") + "},")
    if not steps:
        L.append('    {0, "", "", ""},')
    L += ["};", "",
          "} // namespace", "",
          "const char* schemaTablesDdl() { return kTables; }", "",
          "const char* schemaRoutinesSql() { return kRoutines; }", "",
          f"int schemaSequence() {{ return {sequence}; }}", "",
          f"const char* schemaVersion() {{ return {c_str(tables_version(descs))}; }}", "",
          f"const char* schemaRoutinesVersion() {{ return {c_str(routines_version(descs))}; }}", "",
          "const SchemaTable* schemaTables(std::size_t& count)",
          "{",
          "    count = sizeof kTableList / sizeof kTableList[0];",
          "    return kTableList;",
          "}", "",
          "const SchemaStep* schemaSteps(std::size_t& count)",
          "{",
          f"    count = {len(steps)};",
          "    return kSteps;",
          "}", "",
          "} // namespace zqdb", ""]
    return "\n".join(L)


def index_name(d: Description, columns: list[str]) -> str:
    return "ix_" + d.db_name + "_" + "_".join(columns)


def sql_str(text: str) -> str:
    return "'" + text.replace("'", "''") + "'"


# --------------------------------------------------------------------------
# Output


def outputs_of(descs: list[Description], bindings_only: bool = False) -> dict[str, str | None]:
    """Relative output path -> description name (None for the shared files)."""
    outs: dict[str, str | None] = {}
    if not bindings_only:
        outs["include/Db/DbgenSupport.h"] = None
        outs["include/Db/BindingCatalog.h"] = None
        outs["dbgen/schema.sql"] = None
        outs["dbgen/src/ZqSchema.cpp"] = None
    for d in descs:
        outs[f"include/Db/{d.header_dir}/{d.name}.h"] = d.name
        if d.is_binding:
            outs[f"dbgen/src/{d.header_dir}/{d.name}.cpp"] = d.name
    outs["dbgen/stamp"] = None
    return outs


def write_if_changed(path: Path, text: str) -> bool:
    data = text.encode("utf-8")
    try:
        if path.read_bytes() == data:
            return False
    except FileNotFoundError:
        pass
    path.parent.mkdir(parents=True, exist_ok=True)
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_bytes(data)
    os.replace(tmp, path)
    return True


def prune(descs: list[Description], out: Path, bindings_only: bool) -> None:
    """Removes generated headers and sources of descriptions that are gone."""
    wanted = set(outputs_of(descs, bindings_only))
    for sub in ("include/Db", "dbgen/src"):
        root = out / sub
        if not root.is_dir():
            continue
        for p in root.rglob("*"):
            if p.is_file() and p.suffix in (".h", ".cpp"):
                rel = p.relative_to(out).as_posix()
                if rel not in wanted:
                    p.unlink()


def generate(descs: list[Description], out: Path, bindings_only: bool = False,
             steps: list[Step] | None = None) -> int:
    files: dict[str, str] = {}
    for d in descs:
        header, ctor_line = header_text(d)
        files[f"include/Db/{d.header_dir}/{d.name}.h"] = header
        if d.is_binding:
            files[f"dbgen/src/{d.header_dir}/{d.name}.cpp"] = source_text(d, ctor_line)
    if not bindings_only:
        files["include/Db/DbgenSupport.h"] = SUPPORT_H
        files["include/Db/BindingCatalog.h"] = catalog_text(descs)
        files["dbgen/schema.sql"] = full_ddl(descs, table_sequence(steps or []))[0]
        files["dbgen/src/ZqSchema.cpp"] = schema_source(descs, steps)
    changed = 0
    for rel, text in files.items():
        changed += write_if_changed(out / rel, text)
    prune(descs, out, bindings_only)
    stamp = out / "dbgen/stamp"
    stamp.parent.mkdir(parents=True, exist_ok=True)
    stamp.write_text(f"{len(descs)} descriptions, {changed} files changed\n")
    return changed


def main(argv: list[str] | None = None) -> int:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--schema", required=True, type=Path, help="schema directory (tables/, procedures/, ...)")
    ap.add_argument("--out", required=True, type=Path, help="output root (the build tree)")
    ap.add_argument("--list-outputs", action="store_true",
                    help="print the files a run writes, one per line, and write nothing")
    ap.add_argument("--prune", action="store_true",
                    help="with --list-outputs: also remove generated files of descriptions that are gone")
    ap.add_argument("--list-inputs", action="store_true",
                    help="print the description files, one per line, and write nothing")
    ap.add_argument("--bindings-only", action="store_true",
                    help="write only the headers and sources of the descriptions (no shared "
                         "header, catalog or DDL); for extra bindings built beside the main set")
    args = ap.parse_args(argv)
    try:
        descs = load_all(args.schema)
        steps = [] if args.bindings_only else load_steps(args.schema)
        check_steps(descs, steps)
    except DescriptionError as exc:
        print(f"dbgen: {exc}", file=sys.stderr)
        return 1
    if args.list_outputs or args.list_inputs:
        if args.list_inputs:
            for d in descs:
                print(d.path.resolve().as_posix())
        if args.list_outputs:
            for rel in outputs_of(descs, args.bindings_only):
                print((args.out / rel).as_posix())
            if args.prune:
                prune(descs, args.out, args.bindings_only)
        return 0
    generate(descs, args.out, args.bindings_only, steps)
    return 0


if __name__ == "__main__":
    sys.exit(main())
