#!/usr/bin/env python3
"""Tests of funclen.py: what it takes for a function and how it counts lines.

Each case is a small source and the functions (name, first line, last line)
the scanner must find in it; braces inside literals, comments and directives
must count for nothing.
"""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import funclen  # noqa: E402


def found(text):
    return funclen.functions(funclen.tokenize(text))


class FunctionsFound(unittest.TestCase):
    CASES = [
        (
            "braces in literals and comments",
            'int f()\n{\n    const char* a = "}{";\n    char b = \'}\';\n    // }\n    /* { */\n'
            '    const char* c = R"x(})x";\n    return 1\'000;\n}\nint g() { return \'{\'; }\n',
            [("f", 1, 9), ("g", 10, 10)],
        ),
        (
            "preprocessor lines",
            "#define OPEN {\n#define TWO \\\n    }\nvoid f() {\n}\n",
            [("f", 4, 5)],
        ),
        (
            "namespaces, an export marker, classes and access specifiers",
            "EXPORT_BEGIN\nnamespace a {\nclass C : public B {\n    FIELDS(x, y)\npublic:\n"
            "    int get() const { return 1; }\n    C() : m_a {1}, m_b(2) { }\n    int m_c {3};\n};\n"
            "void C::set(int v) { }\n}\n",
            [("get", 6, 6), ("C", 7, 7), ("C::set", 10, 10)],
        ),
        (
            "initialisers and lambdas at file scope are no functions",
            "static const int kTable[] = {1, 2};\nauto f = [](int x) {\n    return x;\n};\n"
            "bool registered = add([] { return 1; });\n"
            "template <class T = int> T twice(T v)\n{\n    auto l = [&] { return v; };\n    return l() * 2;\n}\n",
            [("twice", 6, 10)],
        ),
        (
            "operators and destructors",
            "bool operator==(const A&, const A&) { return true; }\nA::~A() { }\n"
            "int A::operator()(int x) const noexcept(true) { return x; }\n",
            [("operator==", 1, 1), ("A::~A", 2, 2), ("A::operator()", 3, 3)],
        ),
    ]

    def test_cases(self):
        for title, text, expected in self.CASES:
            with self.subTest(title):
                self.assertEqual(found(text), expected)

    def test_unpaired_braces_are_refused(self):
        for text in ("void f() {\n", "void f() { }\n}\n", 'const char* s = "\n'):
            with self.subTest(text):
                with self.assertRaises(funclen.SourceError):
                    found(text)


class PythonFunctionsFound(unittest.TestCase):
    def test_functions_methods_and_nested_definitions(self):
        text = (
            "import os\n"
            "def f(a,\n      b):\n    def inner():\n        return '}'\n    return inner()\n\n"
            "class C:\n    @staticmethod\n    def m():\n        pass\n\n"
            '    class D:\n        async def n(self):\n            """\n            text\n            """\n'
            "if os.name:\n    def g(): return 1\n"
        )
        # A nested function is part of its function; a method is named with
        # its classes; a definition's lines run from "def" to its last line.
        self.assertEqual(
            funclen.python_functions(text),
            [("f", 2, 6), ("C.m", 10, 11), ("C.D.n", 14, 17), ("g", 19, 19)],
        )

    def test_invalid_python_is_refused(self):
        with self.assertRaises(funclen.SourceError):
            funclen.python_functions("def f(:\n    pass\n")


class Report(unittest.TestCase):
    def run_on(self, text, limit):
        with tempfile.TemporaryDirectory() as root:
            os.mkdir(os.path.join(root, "src"))
            with open(os.path.join(root, "src", "a.cpp"), "w") as f:
                f.write(text)
            with open(os.devnull, "w") as quiet:
                stdout = sys.stdout
                sys.stdout = quiet
                try:
                    return funclen.main(["--root", root, "--limit", str(limit), "src"])
                finally:
                    sys.stdout = stdout

    def test_limit_counts_from_the_name_to_the_closing_brace(self):
        text = "int\nf(int a,\n  int b)\n{\n" + "    ++a;\n" * 5 + "    return a + b;\n}\n"
        # f: lines 2 to 11, ten lines.
        self.assertEqual(self.run_on(text, 10), 0)
        self.assertEqual(self.run_on(text, 9), 1)


if __name__ == "__main__":
    unittest.main()
