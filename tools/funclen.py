#!/usr/bin/env python3
"""Reports every function definition longer than a limit of lines.

Keeps the rule "no function over 150 lines" true for the library's sources
and its tools: it scans the C++ files (.cpp, .h) and the Python files (.py)
below the folders it is given (default: src, platform and tools of the
source tree that holds this script) and reports each function definition
whose length is over the limit. A C++ function (member or free) is counted
from the line of its name to the line of its closing brace, a Python one
from its "def" line to its last line.

    tools/funclen.py [--limit N] [--root DIR] [FOLDER ...]

Exit status: 0 when no function is too long, 1 when some are (one line each:
file, line, function, length) or when a file's braces do not pair up (the
count would not be trustworthy there), 2 on a bad command line.

How it reads C++: comments, string literals (raw ones too), character
literals and preprocessor lines are skipped before braces are paired, so a
brace inside any of them counts for nothing. A brace that opens a namespace,
a linkage block or a class opens a scope in which definitions are looked
for; any other brace outside a function (an initialiser, a lambda at file
scope) is passed over whole. Lambdas and local classes inside a function are
part of that function.

How it reads Python: with the language's own parser (ast). Functions and
the methods of classes are counted, a method named Class.method; a function
defined inside another is part of that function.

Standard library only.
"""

import argparse
import ast
import os
import re
import sys

DEFAULT_LIMIT = 150
DEFAULT_FOLDERS = ("src", "platform", "tools")
SUFFIXES = (".cpp", ".h", ".py")

CLASS_KEYS = {"class", "struct", "union", "enum"}
ACCESS = {"public", "private", "protected"}
# Names that take a parenthesised operand in a declaration without being the
# declared function.
NOT_A_NAME = {"noexcept", "throw", "decltype", "alignas", "__attribute__", "__declspec", "requires", "sizeof"}

STRING_PREFIXES = {"", "L", "u", "U", "u8"}
IDENT_START = re.compile(r"[A-Za-z_$]")
IDENT = re.compile(r"[A-Za-z_$0-9]*")
PP_NUMBER = re.compile(r"(?:[0-9A-Za-z_.]|'(?=[0-9A-Za-z_])|[eEpP][+-])*")
PUNCT2 = ("::", "->", "==", "!=", "&&", "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=")


class SourceError(Exception):
    """A file the scanner cannot read as C++ (unclosed literal, unpaired brace)."""

    def __init__(self, line, message):
        super().__init__(message)
        self.line = line


def tokenize(text):
    """The tokens of text as (token, line): identifiers, numbers, punctuation;
    a string literal becomes '""' and a character literal "''"; comments and
    preprocessor lines are dropped."""
    tokens = []
    i = 0
    n = len(text)
    line = 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "\\" and i + 1 < n and text[i + 1] == "\n":
            line += 1
            i += 2
            continue
        if c == "#" and at_line_start:
            i, line = skip_directive(text, i, line)
            continue
        at_line_start = False
        if text.startswith("//", i):
            i, line = skip_line_comment(text, i, line)
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise SourceError(line, "unclosed comment")
            line += text.count("\n", i, end)
            i = end + 2
            continue
        if IDENT_START.match(c):
            m = IDENT.match(text, i + 1)
            word = text[i : m.end()]
            j = m.end()
            if j < n and text[j] == '"' and word.endswith("R") and word[:-1] in STRING_PREFIXES:
                i, line = skip_raw_string(text, j, line)
                tokens.append(('""', line))
                continue
            if j < n and text[j] in "\"'" and word in STRING_PREFIXES:
                start_line = line
                i, line = skip_quoted(text, j, line)
                tokens.append(('""' if text[j] == '"' else "''", start_line))
                continue
            tokens.append((word, line))
            i = j
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            m = PP_NUMBER.match(text, i)
            tokens.append((text[i : m.end()], line))
            i = m.end()
            continue
        if c in "\"'":
            start_line = line
            i, line = skip_quoted(text, i, line)
            tokens.append(('""' if c == '"' else "''", start_line))
            continue
        two = text[i : i + 2]
        if two in PUNCT2:
            tokens.append((two, line))
            i += 2
            continue
        tokens.append((c, line))
        i += 1
    return tokens


def skip_line_comment(text, i, line):
    """Past a // comment (a backslash at the end of its line continues it)."""
    n = len(text)
    while i < n:
        end = text.find("\n", i)
        if end < 0:
            return n, line
        if text[i:end].rstrip("\r").endswith("\\"):
            line += 1
            i = end + 1
            continue
        return end, line
    return n, line


def skip_directive(text, i, line):
    """Past a preprocessor line with its continuations and comments."""
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            return i, line
        if c == "\\" and text.startswith("\n", i + 1):
            line += 1
            i += 2
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise SourceError(line, "unclosed comment")
            line += text.count("\n", i, end)
            i = end + 2
            continue
        if text.startswith("//", i):
            return skip_line_comment(text, i, line)
        if c in "\"'":
            i, line = skip_quoted(text, i, line)
            continue
        i += 1
    return n, line


def skip_quoted(text, i, line):
    """Past a "..." or '...' literal that starts at i (escapes honoured)."""
    quote = text[i]
    n = len(text)
    j = i + 1
    while j < n:
        c = text[j]
        if c == "\\":
            if text.startswith("\n", j + 1):
                line += 1
            j += 2
            continue
        if c == quote:
            return j + 1, line
        if c == "\n":
            # An apostrophe in an #error text or the like: no literal.
            if quote == "'":
                return i + 1, line
            raise SourceError(line, "unclosed string literal")
        j += 1
    raise SourceError(line, "unclosed literal")


def skip_raw_string(text, i, line):
    """Past a raw string literal whose opening quote is at i."""
    open_paren = text.find("(", i)
    if open_paren < 0:
        raise SourceError(line, "bad raw string literal")
    delimiter = text[i + 1 : open_paren]
    closing = ")" + delimiter + '"'
    end = text.find(closing, open_paren + 1)
    if end < 0:
        raise SourceError(line, "unclosed raw string literal")
    line += text.count("\n", i, end)
    return end + len(closing), line


def matching_brace(tokens, k):
    """Index of the brace that closes the one at k."""
    depth = 0
    for j in range(k, len(tokens)):
        t = tokens[j][0]
        if t == "{":
            depth += 1
        elif t == "}":
            depth -= 1
            if depth == 0:
                return j
    raise SourceError(tokens[k][1], "brace without its closing brace")


def merge_operators(head):
    """operator names as one token: 'operator==', 'operator()', 'operator bool'."""
    out = []
    k = 0
    while k < len(head):
        tok, ln = head[k]
        if tok != "operator":
            out.append((tok, ln))
            k += 1
            continue
        name = "operator"
        k += 1
        if k + 1 < len(head) and head[k][0] == "(" and head[k + 1][0] == ")":
            name += "()"
            k += 2
        else:
            while k < len(head) and head[k][0] != "(":
                piece = head[k][0]
                name += (" " if piece[0].isalnum() or piece[0] == "_" else "") + piece
                k += 1
        out.append((name, ln))
    return out


def strip_prefix(head):
    """head without leading access specifiers and template parameter lists."""
    k = 0
    while k < len(head):
        tok = head[k][0]
        if tok in ACCESS and k + 1 < len(head) and head[k + 1][0] == ":":
            k += 2
            continue
        if tok == "template" and k + 1 < len(head) and head[k + 1][0] == "<":
            depth = 0
            j = k + 1
            while j < len(head):
                if head[j][0] == "<":
                    depth += 1
                elif head[j][0] == ">":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            k = j + 1
            continue
        break
    return head[k:]


def classify(head):
    """What a brace that follows head opens at namespace or class scope:
    ('scope', None) for a namespace, linkage block or class; ('function',
    (name, line)) for a function body; ('other', None) for anything else."""
    head = strip_prefix(merge_operators(head))
    if not head:
        return "other", None
    words = [t for t, _ in head]
    # A macro without a semicolon (an export marker) may stand before either.
    if "namespace" in words or words[-2:] == ["extern", '""']:
        return "scope", None
    depth = 0
    key_at = -1
    paren_after_key = False
    for idx, tok in enumerate(words):
        if tok in "([":
            if tok == "(" and depth == 0 and key_at >= 0:
                paren_after_key = True
            depth += 1
        elif tok in ")]":
            depth -= 1
        elif depth == 0 and tok == "=":
            return "other", None
        elif depth == 0 and tok in CLASS_KEYS and key_at < 0:
            key_at = idx
    if key_at >= 0 and not paren_after_key:
        return "scope", None
    name = function_name(head)
    if name is None:
        return "other", None
    return "function", name


def function_name(head):
    """(qualified name, line) of the function whose head this is, or None.
    The parameter list is the last parenthesised group at depth 0, before a
    constructor's initialiser list and a trailing return type, that follows a
    name."""
    depth = 0
    end = len(head)
    closed_once = False
    for idx, (tok, _) in enumerate(head):
        if tok in "([":
            depth += 1
        elif tok in ")]":
            depth -= 1
            if depth == 0 and tok == ")":
                closed_once = True
        elif depth == 0 and closed_once and tok in (":", "->"):
            end = idx
            break
    best = None
    depth = 0
    for idx in range(end):
        tok = head[idx][0]
        if tok == "(" and depth == 0 and idx > 0:
            before = head[idx - 1][0]
            if (before[0].isalpha() or before[0] == "_" or before[0] == "~") and before not in NOT_A_NAME:
                best = idx - 1
        if tok in "([":
            depth += 1
        elif tok in ")]":
            depth -= 1
    if best is None:
        return None
    parts = [head[best][0]]
    line = head[best][1]
    k = best - 1
    if k >= 0 and head[k][0] == "~":
        parts.insert(0, "~")
        k -= 1
    while k >= 1 and head[k][0] == "::" and (head[k - 1][0][0].isalpha() or head[k - 1][0][0] == "_"):
        parts.insert(0, head[k - 1][0] + "::")
        line = head[k - 1][1]
        k -= 2
    return "".join(parts), line


def in_ctor_init_list(head):
    """Whether head has reached a constructor's initialiser list (a ':' at
    depth 0 after the parameter list), where a brace after a name is a
    member's initialiser and not the body."""
    depth = 0
    closed_once = False
    for tok, _ in strip_prefix(head):
        if tok in "([":
            depth += 1
        elif tok in ")]":
            depth -= 1
            if depth == 0 and tok == ")":
                closed_once = True
        elif depth == 0 and closed_once and tok == ":":
            return True
    return False


def paren_depth(head):
    depth = 0
    for tok, _ in head:
        if tok in "([":
            depth += 1
        elif tok in ")]":
            depth -= 1
    return depth


def functions(tokens):
    """Every function definition in tokens as (name, first line, last line)."""
    found = []
    scope_ends = []  # closing-brace indexes of the scopes we are inside
    head = []
    k = 0
    while k < len(tokens):
        tok, ln = tokens[k]
        if tok == ";" or (tok == ":" and head and head[-1][0] in ACCESS):
            # A statement or an access specifier ends what came before (a
            # macro without a semicolon among them).
            head = []
            k += 1
            continue
        if tok == "}":
            if not scope_ends or scope_ends[-1] != k:
                raise SourceError(ln, "closing brace without its opening brace")
            scope_ends.pop()
            head = []
            k += 1
            continue
        if tok != "{":
            head.append((tok, ln))
            k += 1
            continue
        close = matching_brace(tokens, k)
        previous = head[-1][0] if head else ""
        if paren_depth(head) > 0 or (
            in_ctor_init_list(head) and (previous[:1].isalnum() or previous[:1] == "_" or previous == ">")
        ):
            # A brace inside an expression or a member's initialiser: part of
            # the statement, passed over.
            head.append(("{}", ln))
            k = close + 1
            continue
        kind, name = classify(head)
        if kind == "scope":
            scope_ends.append(close)
            head = []
            k += 1
            continue
        if kind == "function":
            found.append((name[0], name[1], tokens[close][1]))
            head = []
        else:
            head.append(("{}", ln))
        k = close + 1
    if scope_ends:
        raise SourceError(tokens[-1][1] if tokens else 1, "opening brace without its closing brace")
    return found


def python_functions(text):
    """Every function definition of Python source text as (name, first
    line, last line): module functions and the methods of classes (nested
    ones named Outer.Inner.method); functions inside functions are part of
    them."""
    try:
        tree = ast.parse(text)
    except SyntaxError as e:
        raise SourceError(e.lineno or 1, f"not valid Python: {e.msg}") from None
    found = []

    def visit(body, prefix):
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
                found.append((prefix + node.name, node.lineno, node.end_lineno))
            elif isinstance(node, ast.ClassDef):
                visit(node.body, prefix + node.name + ".")
            elif not isinstance(node, ast.Expr):
                # Definitions under if/try/with at module or class level.
                for field in ("body", "orelse", "finalbody", "handlers"):
                    visit(getattr(node, field, []), prefix)

    visit(tree.body, "")
    return found


def source_files(root, folders):
    for folder in folders:
        base = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for filename in sorted(filenames):
                if filename.endswith(SUFFIXES):
                    yield os.path.join(dirpath, filename)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Reports function definitions longer than a limit of lines.")
    parser.add_argument("--limit", type=int, default=DEFAULT_LIMIT, help="most lines a function may take (150)")
    parser.add_argument("--root", default=os.path.dirname(here), help="the source tree (this script's parent)")
    parser.add_argument("folders", nargs="*", default=list(DEFAULT_FOLDERS), help="folders below the root")
    args = parser.parse_args(argv)

    long_ones = []
    unreadable = []
    count = 0
    for path in source_files(args.root, args.folders):
        shown = os.path.relpath(path, args.root)
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            found = python_functions(text) if path.endswith(".py") else functions(tokenize(text))
            for name, first, last in found:
                count += 1
                length = last - first + 1
                if length > args.limit:
                    long_ones.append((shown, first, name, length))
        except SourceError as e:
            unreadable.append((shown, e.line, str(e)))

    for shown, first, name, length in long_ones:
        print(f"{shown}:{first}: {name} is {length} lines long (at most {args.limit})")
    for shown, line, message in unreadable:
        print(f"{shown}:{line}: cannot be read: {message}")
    if long_ones or unreadable:
        print(f"{len(long_ones)} of {count} functions over {args.limit} lines; {len(unreadable)} files unread")
        return 1
    print(f"{count} functions, none over {args.limit} lines")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
