#!/usr/bin/env python3
"""Refuses every exported symbol of a shared library that names what no
installed header declares.

    tools/exportcheck.py --headers DIR [--also HEADER ...] [--compiler CXX]
                         [--cflags FLAGS] LIBRARY

DIR is the installed header tree (<prefix>/include/zqmmdb); --also adds a
header that is not installed but whose declarations the library exports on
purpose (db/ZqDbTesting.h, the hooks of the test programs and benchmarks).
The headers are read as a program reads them: one unit including each of
them is preprocessed by CXX (default c++) with -I DIR and FLAGS (the include
options of what they include), so every macro is expanded and every
condition decided; what their includes from outside the tree bring is left
out, and Universal Ctags (scripts/setup installs it) lists the declarations
of the rest. The exported table is that of `nm -DC --defined-only LIBRARY`.

What a symbol names: every qualified name in its demangled form, the one it
defines (a function, a variable, the vtable or type information of a type,
the guard variable of a static) and those of its return, parameter and
template argument types; a function-local name with its function
(f()::columns names f and f::columns), a lambda or an unnamed type with the
function it is in. A symbol is refused as soon as one of them
  - is in an anonymous namespace;
  - is declared by none of the headers (ctags' classes, structs, unions,
    enums and enumerators, typedefs, namespaces, functions, prototypes,
    members, variables, extern variables, the local variables of inline
    functions, and the classes only declared: "struct Call;"); a class's
    constructor, destructor and assignment are declared with the class, a
    lambda and an unnamed type with the function that holds them;
  - is what the symbol defines and belongs to a library the headers build on
    (a namespace they use as "ns::" and do not declare, such as std): such a
    name may appear as a type, but its code, data, vtable and type
    information are that library's, not this one's interface;
  - or the symbol is the vtable or type information of a class that the
    headers only declare.

Exit status: 0 when every symbol names only what the headers declare, 1 when
some do not (a line for each name refused and why: how many symbols, and
one of them), 2 when the compiler, ctags or nm cannot be run or on a bad
command line.

Standard library only (and the compiler, ctags and nm).
"""

import argparse
import json
import os
import re
import subprocess
import shlex
import sys
import tempfile

# Words of the demangler's output that name no declaration (and the
# compiler's own type of a va_list).
KEYWORDS = {
    "__va_list_tag",
    "const", "volatile", "unsigned", "signed", "char", "short", "int", "long", "float", "double", "bool",
    "void", "wchar_t", "char8_t", "char16_t", "char32_t", "__int128", "__float128", "true", "false",
    "decltype", "auto", "noexcept", "typename", "sizeof", "nullptr", "restrict", "__restrict", "throw",
}
# What the demangler writes before an entity for what it is to that entity.
SPECIAL = re.compile(
    r"^(?:vtable for |VTT for |construction vtable for |typeinfo for |typeinfo name for |typeinfo fn for "
    r"|guard variable for |TLS init function for |TLS wrapper function for |reference temporary #\d+ for "
    r"|non-virtual thunk to |virtual thunk to |covariant return thunk to |transaction clone for "
    r"|non-transaction clone for )"
)
TYPE_DATA = re.compile(r"^(?:vtable|VTT|construction vtable|typeinfo)")
STRIPPED = re.compile(r"\[abi:[^\]]*\]|\s*\[clone [^\]]*\]")
TOKEN = re.compile(
    r"""(?P<op>operator(?:\s*(?:\(\)|\[\]|->\*|->|<=>|<<=|>>=|<<|>>|<=|>=|==|!=|&&|\|\||\+\+|--
                             |[-+*/%^&|~!=<>,]=?)
                       |\s+(?:new|delete)(?:\[\])?|\s*""\s*[A-Za-z_]\w*))
      |(?P<anon>\(anonymous\ namespace\))
      |(?P<ident>~?[A-Za-z_$][A-Za-z0-9_$]*)
      |(?P<num>\d[A-Za-z0-9_.]*)
      |(?P<sym>::|&&|\.\.\.|[<>(){}\[\],*&#:=.+\-!~|^%/])
      |(?P<ws>\s+)""",
    re.X,
)
CLOSE = {"(": ")", "<": ">", "[": "]"}
QUALIFIERS = {"const", "volatile", "&", "&&", "noexcept"}
CONVERSION = "operator conversion"
LAMBDA = "{lambda}"
UNNAMED = "{unnamed}"
ANONYMOUS = "(anonymous namespace)"
CLASS_KINDS = {"class", "struct", "union"}
COMMENTS = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
LINE_MARKER = re.compile(r'^# \d+ "([^"]*)"')
FORWARD = re.compile(r"(?<![\w:])(?<!friend )(class|struct|union)\s+([A-Za-z_]\w*)\s*;")
QUALIFIED_USE = re.compile(r"(?<![\w:])([A-Za-z_]\w*)((?:::[A-Za-z_]\w*)+)")


class CheckError(Exception):
    """The compiler, ctags or nm could not be run, or gave what this check
    cannot read."""


def operator_name(name):
    """The name of an operator as both sides compare it: no blanks, and every
    conversion operator one name (the type is spelt differently by each)."""
    m = re.match(r"operator\b\s*(.*)$", name)
    if not m:
        return name
    rest = m.group(1)
    if re.match(r"[A-Za-z_]", rest) and not re.match(r"(new|delete)\b", rest):
        return CONVERSION
    return "operator" + re.sub(r"\s+", "", rest)


class Declared:
    """What the headers declare: qualified names, which of them are classes,
    and the outside namespaces they use."""

    def __init__(self, names=(), classes=(), external=(), incomplete=()):
        self.names = set(names)
        self.classes = set(classes)
        self.external = set(external)
        self.incomplete = set(incomplete)  # classes only declared, never defined

    def add(self, scope, name, kind):
        full = operator_name(name) if scope is None else scope + "::" + operator_name(name)
        self.names.add(full)
        if kind in CLASS_KINDS:
            self.classes.add(full)


def anonymous(part):
    return part.startswith("__anon")


def read_tags(tags, declared):
    """Adds the tags of ctags' JSON output to declared; the scopes of
    anonymous enums, structs and unions are those of their typedef (typedef
    struct { ... } Name_t) or are left out, as C++ names their members."""
    aliases = {}
    for tag in tags:
        ref = tag.get("typeref", "")
        if tag.get("kind") == "typedef" and ":" in ref and anonymous(ref.split(":", 1)[1]):
            scope = tag.get("scope")
            aliases[ref.split(":", 1)[1]] = tag["name"] if not scope else scope + "::" + tag["name"]
    for tag in tags:
        if tag.get("_type") != "tag":
            continue
        scope = tag.get("scope")
        if scope:
            parts = scope.split("::")
            for i, part in enumerate(parts):
                if anonymous(part) and part in aliases:
                    parts = aliases[part].split("::") + parts[i + 1 :]
                    break
            parts = [p for p in parts if not anonymous(p)]
            scope = "::".join(parts) or None
        if anonymous(tag["name"]):
            continue
        declared.add(scope, tag["name"], tag.get("kind"))
        if tag.get("kind") == "enumerator" and scope and "::" in scope:
            # An enumerator of an unscoped enum is a name of the enum's scope too.
            declared.add(scope.rsplit("::", 1)[0], tag["name"], "enumerator")


def outside_namespaces(texts, declared):
    """The namespaces of the libraries the headers build on: the names they
    use as a qualifier ("std::string") that they do not declare (a name
    declared only inside a scope is that scope's, used there unqualified), or
    that they declare as a namespace under which they use a name they do not
    declare (a header that specialises std::hash still uses std::string)."""
    inner = {n.rsplit("::", 1)[-1] for n in declared.names if "::" in n}
    outside = set()
    for text in texts:
        for m in QUALIFIED_USE.finditer(COMMENTS.sub(" ", text)):
            first = m.group(1)
            if first in outside or first in declared.classes:
                continue
            if first in declared.names:
                if first + m.group(2) not in declared.names:
                    outside.add(first)
            elif first not in inner:
                outside.add(first)
    return outside


def tokenize(text):
    tokens = []
    pos = 0
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise CheckError("cannot read the symbol at '%s': %s" % (text[pos : pos + 20], text))
        pos = m.end()
        kind = m.lastgroup
        if kind == "ws":
            continue
        word = m.group()
        if kind == "ident" and word == "operator":
            kind = "conversion"
        tokens.append((kind, word))
    return tokens


class Chain:
    """A qualified name in a symbol: its parts, and whether it stands at the
    top level (what the symbol defines is the last such chain)."""

    def __init__(self, parts, top):
        self.parts = parts
        self.top = top


class Parser:
    def __init__(self, tokens):
        self.tokens = tokens
        self.chains = []

    def text(self, i):
        return self.tokens[i][1] if i < len(self.tokens) else ""

    def kind(self, i):
        return self.tokens[i][0] if i < len(self.tokens) else ""

    def matching(self, i):
        """The index of the ")" that closes the "(" at i."""
        depth = 0
        for j in range(i, len(self.tokens)):
            if self.tokens[j] == ("sym", "("):
                depth += 1
            elif self.tokens[j] == ("sym", ")"):
                depth -= 1
                if depth == 0:
                    return j
        raise CheckError("unbalanced parentheses in a symbol")

    def sequence(self, i, top, closer=None):
        """Reads names up to closer (at this level); the index of closer."""
        while i < len(self.tokens):
            kind, text = self.tokens[i]
            if kind == "sym" and text == closer:
                return i
            if kind == "sym" and text in CLOSE:
                i = self.sequence(i + 1, False, CLOSE[text]) + 1
            elif (kind == "ident" and text not in KEYWORDS) or kind in ("op", "anon", "conversion") or text == "{":
                i = self.chain(i, top)
            else:
                i += 1
        return i

    def part(self, i, parts):
        """Reads one part of a qualified name at i into parts; the next index."""
        kind, text = self.tokens[i]
        if text == "{":
            end = i + 1
            while end < len(self.tokens) and self.text(end) != "}":
                end = self.matching(end) + 1 if self.text(end) == "(" else end + 1
            if self.text(i + 1) == "lambda" and self.text(i + 2) == "(":
                self.sequence(i + 3, False, ")")
            parts.append(LAMBDA if self.text(i + 1) == "lambda" else UNNAMED)
            return end + 1
        if kind == "anon":
            parts.append(ANONYMOUS)
            return i + 1
        if kind == "conversion":
            # operator <type>(): the type's names are read as those of a type.
            parts.append(CONVERSION)
            return self.sequence(i + 1, False, "(")
        parts.append(operator_name(text) if kind == "op" else text)
        return i + 1

    def chain(self, i, top):
        parts = []
        while True:
            i = self.part(i, parts)
            if self.text(i) == "<":
                i = self.sequence(i + 1, False, ">") + 1
            if self.text(i) == "(":
                # f(...)::name: a name local to f.
                close = self.matching(i)
                after = close + 1
                while self.text(after) in QUALIFIERS:
                    after += 1
                if self.text(after) != "::":
                    break
                self.sequence(i + 1, False, ")")
                i = after
            if self.text(i) == "::" and (self.kind(i + 1) in ("ident", "op", "anon", "conversion")
                                         or self.text(i + 1) == "{"):
                i += 1
                continue
            break
        self.chains.append(Chain(parts, top))
        return i


def chains_of(symbol):
    """The qualified names a demangled symbol names, the one it defines (None
    when it defines none that can be read), and whether the symbol is that
    type's type information or vtable."""
    text = STRIPPED.sub("", symbol)
    of_type = False
    while True:
        m = SPECIAL.match(text)
        if not m:
            break
        text = text[m.end() :]
        of_type = of_type or TYPE_DATA.match(m.group()) is not None
        if m.group().startswith("construction vtable"):
            text = text.replace("-in-", " ", 1)
    parser = Parser(tokenize(text))
    parser.sequence(0, True)
    top = [c for c in parser.chains if c.top]
    return parser.chains, (top[-1] if top else None), of_type


NOT_DECLARED = "declared by no installed header"
NOT_DEFINED = "a type no installed header defines (only declares)"
IN_ANONYMOUS = "in an anonymous namespace"
OUTSIDE = "code or type information of a library the headers build on"


def refused_name(chain, defined, declared):
    """(the part of chain that is refused, as "a::b", and why), or None."""
    parts = chain.parts
    if ANONYMOUS in parts:
        return "::".join(parts[: parts.index(ANONYMOUS) + 1]), IN_ANONYMOUS
    scope = None
    for part in parts:
        if part in (LAMBDA, UNNAMED) and scope is not None:
            return None  # declared with the function or class that holds it
        name = part if scope is None else scope + "::" + part
        if name in declared.names:
            scope = name
            continue
        last = scope.rsplit("::", 1)[-1] if scope else None
        if scope in declared.classes and part in (last, "~" + last, "operator="):
            scope = name
            continue
        if parts[0] in declared.external:
            return None if not defined else ("::".join(parts[:2]), OUTSIDE)
        return name, NOT_DECLARED
    return None


def check(symbols, declared):
    """{(refused name, why): [symbols]} of the symbols (demangled)."""
    refused = {}
    for symbol in symbols:
        chains, defined, of_type = chains_of(symbol)
        reason = None
        if defined is not None:
            reason = refused_name(defined, True, declared)
            if reason is None and of_type and "::".join(defined.parts) in declared.incomplete:
                reason = "::".join(defined.parts), NOT_DEFINED
        for chain in chains:
            if reason is not None:
                break
            if chain is not defined:
                reason = refused_name(chain, False, declared)
        if reason is not None:
            refused.setdefault(reason, []).append(symbol)
    return refused


def run(command):
    try:
        done = subprocess.run(command, check=True, capture_output=True, text=True)
    except (OSError, subprocess.CalledProcessError) as error:
        raise CheckError("cannot run %s: %s" % (command[0], error))
    return done.stdout


def preprocessed(folder, also, compiler, cflags):
    """The text of the headers as the compiler reads them (every macro
    expanded, every condition decided), less what their includes from outside
    the tree bring: one TU including each header of folder and each of also."""
    files = []
    for root, _, names in os.walk(folder):
        files.extend(os.path.join(root, n) for n in names if n.endswith(".h"))
    files = sorted(os.path.realpath(f) for f in files) + [os.path.realpath(f) for f in also]
    unit = "".join('#include "%s"\n' % f for f in files)
    try:
        done = subprocess.run([compiler, "-std=c++17", "-E", "-x", "c++", "-I", folder] + cflags + ["-"],
                              input=unit, check=True, capture_output=True, text=True)
    except (OSError, subprocess.CalledProcessError) as error:
        raise CheckError("cannot preprocess the headers with %s: %s" % (compiler, getattr(error, "stderr", error)))
    ours = set(files)
    root = os.path.realpath(folder) + os.sep
    seen = {}
    keep = False
    lines = []
    for line in done.stdout.splitlines():
        m = LINE_MARKER.match(line)
        if m:
            if m.group(1) not in seen:
                path = os.path.realpath(m.group(1))
                seen[m.group(1)] = path in ours or path.startswith(root)
            keep = seen[m.group(1)]
            continue
        if keep and not line.startswith("#"):
            lines.append(line)
    return "\n".join(lines) + "\n"


def forward_declarations(text, tags, declared):
    """Adds the classes the text declares without defining them
    ("struct Call;"), each in the innermost scope ctags found around it."""
    scopes = []
    for tag in tags:
        if tag.get("kind") in CLASS_KINDS | {"namespace"} and "end" in tag and not anonymous(tag["name"]):
            scope = tag.get("scope")
            name = tag["name"] if not scope else scope + "::" + tag["name"]
            scopes.append((tag["line"], tag["end"], name))
    for number, line in enumerate(text.splitlines(), 1):
        for m in FORWARD.finditer(line):
            around = [s for s in scopes if s[0] <= number <= s[1]]
            inner = max(around, key=lambda s: (s[0], -s[1]))[2] if around else None
            name = m.group(2) if inner is None else inner + "::" + m.group(2)
            if name not in declared.names:
                declared.incomplete.add(name)
                declared.add(inner, m.group(2), m.group(1))


def read_headers(folder, also, compiler, cflags):
    version = run(["ctags", "--version"])
    if "Universal Ctags" not in version:
        raise CheckError("ctags is not Universal Ctags (scripts/setup installs it)")
    text = preprocessed(folder, also, compiler, cflags)
    with tempfile.NamedTemporaryFile("w", suffix=".h", encoding="utf-8") as unit:
        unit.write(text)
        unit.flush()
        out = run(["ctags", "--options=NONE", "--language-force=C++", "--kinds-C++=+plx", "--fields=+KZne",
                   "--output-format=json", "-o", "-", unit.name])
    tags = [json.loads(line) for line in out.splitlines() if line.strip()]
    declared = Declared()
    read_tags(tags, declared)
    forward_declarations(text, tags, declared)
    declared.external = outside_namespaces([text], declared)
    return declared


def exported(library):
    symbols = []
    for line in run(["nm", "-DC", "--defined-only", library]).splitlines():
        fields = line.split(None, 2)
        if len(fields) == 3:
            symbols.append(fields[2])
    return symbols


def shorten(text, limit=200):
    return text if len(text) <= limit else text[: limit - 3] + "..."


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--headers", required=True, help="the installed header tree")
    parser.add_argument("--also", action="append", default=[], help="a header not installed, exported on purpose")
    parser.add_argument("--compiler", default="c++", help="the C++ compiler that reads the headers")
    parser.add_argument("--cflags", default="", help="its include options for what the headers include")
    parser.add_argument("library")
    args = parser.parse_args(argv)
    try:
        declared = read_headers(args.headers, args.also, args.compiler, shlex.split(args.cflags))
        symbols = exported(args.library)
        refused = check(symbols, declared)
    except CheckError as error:
        print("exportcheck: %s" % error, file=sys.stderr)
        return 2
    if not refused:
        print("exportcheck: %s exports %d symbols, each naming only what the installed headers declare"
              % (os.path.basename(args.library), len(symbols)))
        return 0
    total = sum(len(v) for v in refused.values())
    print("exportcheck: %s exports %d symbols that name what no installed header declares:"
          % (os.path.basename(args.library), total), file=sys.stderr)
    for name, why in sorted(refused):
        symbols = sorted(refused[(name, why)])
        print("  %s, %s: %d, e.g. %s" % (name, why, len(symbols), shorten(symbols[0])), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
