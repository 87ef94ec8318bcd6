#!/usr/bin/env python3
"""Refuses every #include between areas that the Areas table does not allow.

The table is the one of docs/architecture.md ("Areas"): a row per area, its
last column ("may use") saying what of other areas the area's sources may
include. This check reads that table, places every C++ file of the library
(src, platform and include of the source tree) in an area, and reports each
include of a file of another area that the includer's row does not allow.

    tools/areaincludes.py [--root DIR] [--table FILE]

Where a file belongs:
  - src/facades/<area>/..., platform/tables/<area>/...,
    platform/db/routines/<area>/... and the bindings generated from
    schema/<kind>/<area>/... (included as "Db/<Dir>/<Name>.h") belong to that
    area; under snapshot/ the area is snapshot/<next folder>;
  - include/facades/<Class>.h belongs to the area of its class's sources (the
    folder of src/facades that holds <Class>.cpp);
  - everything else (src/core, the top of src/facades and platform/tables,
    the rest of platform, include/core, include/msg, schema/<kind>/core) is
    core, which every area may include.

What an area may use of another: its facades (include/facades headers of
its classes and its headers under src/facades), its tables (its table
classes and descriptions: platform/tables and schema), or all of it (its
routines too). A "may use" cell is a list of clauses separated by ";", each
with remarks in parentheses that the check passes over:
    core                       (nothing more: core is always allowed)
    the platform only          (the same, for core's own row)
    `a`, `b` and `c`           everything of those areas
    facades of `a` and `b`     their facades
    tables of `a`, `b`         their tables

Exit status: 0 when every include is allowed, 1 when some are not (one line
each: file, line, what it includes and why it is refused) or when the table
or a file cannot be read as this describes, 2 on a bad command line.

Standard library only.
"""

import argparse
import os
import re
import sys

DEFAULT_TABLE = os.path.join("docs", "architecture.md")
SOURCE_FOLDERS = ("src", "platform", "include")
SUFFIXES = (".cpp", ".h")
# Where a quoted include is looked for after the includer's own folder, in
# the compiler's order (the generated bindings and version header come from
# the build tree: "Db/..." is placed by its description).
INCLUDE_FOLDERS = ("include", "platform", "src")
BINDING_FOLDERS = {"Tbl": "tables", "Proc": "procedures", "Cursor": "cursors", "Platform": "platform"}
CORE_BINDINGS = {"Db/DbgenSupport.h", "Db/BindingCatalog.h"}

KINDS = ("facades", "tables", "routines")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"]+)"|<([^>]+)>)', re.M)


class TableError(Exception):
    """The Areas table is missing or a cell cannot be read."""


def area_below(parts):
    """The area of a path below an area folder (its parts from the area's
    folder on): the folder, or snapshot/<next folder>; None (core) at the
    top and in a folder named core."""
    if len(parts) < 2 or parts[0] == "core":
        return None
    if parts[0] == "snapshot":
        return "snapshot/" + parts[1] if len(parts) > 2 else "snapshot"
    return parts[0]


def split_outside(text, separator):
    """text split at separator where it stands outside parentheses and
    backticks."""
    pieces, depth, quoted, current = [], 0, False, []
    for c in text:
        if c == "`":
            quoted = not quoted
        elif not quoted and c == "(":
            depth += 1
        elif not quoted and c == ")":
            depth = max(0, depth - 1)
        if c == separator and depth == 0 and not quoted:
            pieces.append("".join(current))
            current = []
        else:
            current.append(c)
    pieces.append("".join(current))
    return pieces


def without_remarks(text):
    """text without its parenthesised remarks (nested ones too)."""
    out, depth, quoted = [], 0, False
    for c in text:
        if c == "`":
            quoted = not quoted
        if not quoted and c == "(":
            depth += 1
            continue
        if not quoted and c == ")" and depth > 0:
            depth -= 1
            continue
        if depth == 0:
            out.append(c)
    return "".join(out)


def parse_may_use(cell, areas):
    """The permissions of a "may use" cell: {area: set of kinds}."""
    allowed = {}
    for clause in split_outside(cell, ";"):
        text = " ".join(without_remarks(clause).split())
        if text in ("", "core", "the platform only"):
            continue
        kinds = KINDS
        for prefix, kind in (("facades of ", "facades"), ("tables of ", "tables")):
            if text.startswith(prefix):
                text, kinds = text[len(prefix):], (kind,)
        names = re.findall(r"`([^`]+)`", text)
        rest = re.sub(r"`[^`]+`", " ", text).replace(",", " ").split()
        if not names or any(word != "and" for word in rest):
            raise TableError(f"cannot read the clause '{clause.strip()}' of a 'may use' cell")
        for name in names:
            if name not in areas:
                raise TableError(f"'may use' names `{name}`, which is no area of the table")
            allowed.setdefault(name, set()).update(kinds)
    return allowed


def table_rows(text):
    """The rows (area, may-use cell) of the first table under "### Areas"."""
    lines = text.splitlines()
    try:
        start = next(i for i, line in enumerate(lines) if line.strip() == "### Areas")
    except StopIteration:
        raise TableError("no section '### Areas'") from None
    rows, header = [], None
    for line in lines[start + 1:]:
        stripped = line.strip()
        if not stripped.startswith("|"):
            if header is not None:
                break
            if stripped.startswith("#"):
                break
            continue
        cells = [c.strip() for c in split_outside(stripped.strip("|"), "|")]
        if header is None:
            header = [c.lower() for c in cells]
            if "area" not in header or "may use" not in header:
                raise TableError("the Areas table has no columns 'area' and 'may use'")
            continue
        if all(set(c) <= set("-: ") for c in cells):
            continue
        if len(cells) != len(header):
            raise TableError(f"a row of the Areas table has {len(cells)} cells, its header {len(header)}")
        name = re.fullmatch(r"`([^`]+)`", cells[header.index("area")])
        if not name:
            raise TableError(f"the area '{cells[header.index('area')]}' is not written as `name`")
        rows.append((name.group(1), cells[header.index("may use")]))
    if not rows:
        raise TableError("the Areas table has no rows")
    return rows


def read_table(path):
    """{area: {area: kinds}} from the Areas table of the file at path."""
    with open(path, encoding="utf-8") as f:
        rows = table_rows(f.read())
    areas = [name for name, _ in rows]
    return {name: parse_may_use(cell, areas) for name, cell in rows}


class Tree:
    """The files of a source tree and the area each belongs to."""

    def __init__(self, root):
        self.root = root
        self.facade_areas = {}
        for path in self.files(("src/facades",), (".cpp",)):
            parts = path.split("/")[2:]
            area = area_below(parts)
            if area is not None:
                self.facade_areas.setdefault(os.path.splitext(parts[-1])[0], area)
        self.descriptions = {}
        for path in self.files(("schema",), (".toml",)):
            parts = path.split("/")
            if len(parts) >= 3 and parts[1] != "migrations":
                self.descriptions[(parts[1], os.path.splitext(parts[-1])[0])] = area_below(parts[2:])

    def files(self, folders, suffixes):
        for folder in folders:
            for dirpath, dirnames, filenames in os.walk(os.path.join(self.root, folder)):
                dirnames.sort()
                for filename in sorted(filenames):
                    if filename.endswith(suffixes):
                        yield os.path.relpath(os.path.join(dirpath, filename), self.root).replace(os.sep, "/")

    def place(self, path):
        """(area, kind) of a file of the tree; area None for core."""
        parts = path.split("/")
        if parts[:2] == ["src", "facades"]:
            return area_below(parts[2:]), "facades"
        if parts[:2] == ["platform", "tables"]:
            return area_below(parts[2:]), "tables"
        if parts[:3] == ["platform", "db", "routines"]:
            return area_below(parts[3:]), "routines"
        if parts[:2] == ["include", "facades"] and len(parts) == 3:
            name = os.path.splitext(parts[2])[0]
            if name not in self.facade_areas:
                raise TableError(f"{path}: no src/facades/<area>/{name}.cpp places this facade header")
            return self.facade_areas[name], "facades"
        return None, None

    def resolve(self, includer, name, quoted):
        """(shown name, area, kind) of an include; None for one outside the
        tree (the standard library, packages, generated files of core)."""
        folders = ([os.path.dirname(includer)] if quoted else []) + list(INCLUDE_FOLDERS)
        for folder in folders:
            path = os.path.normpath(os.path.join(folder, name)).replace(os.sep, "/")
            if os.path.isfile(os.path.join(self.root, path)):
                area, kind = self.place(path)
                return path, area, kind
        parts = name.split("/")
        if parts[0] == "Db" and name not in CORE_BINDINGS:
            key = (BINDING_FOLDERS.get(parts[1], "") if len(parts) == 3 else "", os.path.splitext(parts[-1])[0])
            if key not in self.descriptions:
                raise TableError(f"{includer}: no description under schema/ gives {name}")
            return f"{name} (schema/{key[0]})", self.descriptions[key], "tables"
        return None


def refusals(root, table):
    """(file, line, text) of every include the table does not allow."""
    tree = Tree(root)
    found = []
    for path in tree.files(SOURCE_FOLDERS, SUFFIXES):
        area, _ = tree.place(path)
        if area is not None and area not in table:
            found.append((path, 1, f"lies in area {area}, which has no row in the Areas table"))
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for m in INCLUDE.finditer(text):
            target = tree.resolve(path, m.group(1) or m.group(2), m.group(1) is not None)
            if target is None:
                continue
            shown, to, kind = target
            if to is None or to == area:
                continue
            if area is not None and kind in table[area].get(to, ()):
                continue
            line = text.count("\n", 0, m.start()) + 1
            who = f"area {area}" if area is not None else "core"
            found.append((path, line, f"{who} includes {shown}, {kind} of area {to}, which its row does not allow"))
    return found


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Refuses includes between areas that the Areas table does not allow.")
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree (this script's parent)")
    parser.add_argument("--table", default=None, help=f"the file of the Areas table ({DEFAULT_TABLE})")
    args = parser.parse_args(argv)
    try:
        table = read_table(args.table or os.path.join(args.root, DEFAULT_TABLE))
        found = refusals(args.root, table)
    except (TableError, OSError) as e:
        print(f"areaincludes: {e}")
        return 1
    for path, line, message in found:
        print(f"{path}:{line}: {message}")
    if found:
        print(f"{len(found)} includes the Areas table does not allow")
        return 1
    print(f"every include between the {len(table)} areas is one the Areas table allows")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
