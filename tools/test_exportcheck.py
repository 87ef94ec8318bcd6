#!/usr/bin/env python3
"""Tests of exportcheck.py: which exported symbols it takes for the interface
of a small header tree, which it refuses and why, and its verdict on a
library built here.

The headers are read as the check reads them (the compiler, then Universal
Ctags); the cases are skipped where either is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import exportcheck  # noqa: E402

HEADER = r"""
#pragma once
#include <string>
#include <vector>
namespace detail { class Conn; }
#define DECLARE_HANDLE(Name) class Name { public: void dump(std::string& text) const; }
class Table {
public:
    template <class Each> int readEach(Each each);
    static Table& shared();
    virtual ~Table();
    int size() const { static int calls = 0; return ++calls; }
    explicit operator bool() const;
    bool operator==(const Table& other) const;
private:
    struct Call;
    int gather(Call& call);
    std::vector<detail::Conn*> m_conns;
};
DECLARE_HANDLE(RecordInfo);
namespace cfg {
namespace key { inline constexpr const char* Level = "Level"; }
std::string name();
}
#ifdef __cplusplus
extern "C" {
#endif
int api_version(void);
#ifdef __cplusplus
}
#endif
inline int counted() { static int n = 0; auto bump = [] { return 1; }; return n += bump(); }
"""
HOOKS = "#pragma once\nvoid clearFaults();\n"

STRING = "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"
NOT_DECLARED = exportcheck.NOT_DECLARED
CASES = [
    # symbol, (refused name, why) or None
    ("Table::shared()", None),
    ("Table::~Table()", None),
    ("Table::Table(Table const&)", None),
    ("vtable for Table", None),
    ("typeinfo name for Table", None),
    ("Table::size() const::calls", None),
    ("guard variable for Table::size() const::calls", None),
    ("Table::operator bool() const", None),
    ("Table::operator==(Table const&) const", None),
    ("Table::gather(Table::Call&)", None),
    ("int Table::readEach<counted()::{lambda()#1}>(counted()::{lambda()#1})", None),
    ("RecordInfo::dump(%s&) const" % STRING, None),
    ("cfg::key::Level", None),
    ("cfg::name[abi:cxx11]()", None),
    ("api_version", None),
    ("counted()::n", None),
    ("clearFaults()", None),
    ("Table::Call::columns()::columns", ("Table::Call::columns", NOT_DECLARED)),
    ("guard variable for Table::Call::columns()::columns", ("Table::Call::columns", NOT_DECLARED)),
    ("typeinfo for Table::Call", ("Table::Call", exportcheck.NOT_DEFINED)),
    (
        "int Table::readEach<internal::Reader::fetch<int>(Table&)::{lambda(int const&)#1}>"
        "(internal::Reader::fetch<int>(Table&)::{lambda(int const&)#1})",
        ("internal", NOT_DECLARED),
    ),
    ("Table::gather(internal::Call&)", ("internal", NOT_DECLARED)),
    ("detail::Conn::open()", ("detail::Conn::open", NOT_DECLARED)),
    ("Table::operator<(Table const&) const", ("Table::operator<", NOT_DECLARED)),
    ("sqlite3_open", ("sqlite3_open", NOT_DECLARED)),
    ("(anonymous namespace)::helper()", ("(anonymous namespace)", exportcheck.IN_ANONYMOUS)),
    (
        "typeinfo for std::_Sp_counted_base<(__gnu_cxx::_Lock_policy)2>",
        ("std::_Sp_counted_base", exportcheck.OUTSIDE),
    ),
    (
        "void std::vector<Table*, std::allocator<Table*> >::_M_realloc_insert<Table* const&>"
        "(__gnu_cxx::__normal_iterator<Table**, std::vector<Table*, std::allocator<Table*> > >, Table* const&)",
        ("std::vector", exportcheck.OUTSIDE),
    ),
]


def tools_missing():
    if shutil.which("c++") is None or shutil.which("ctags") is None or shutil.which("nm") is None:
        return True
    version = subprocess.run(["ctags", "--version"], capture_output=True, text=True).stdout
    return "Universal Ctags" not in version


@unittest.skipIf(tools_missing(), "needs c++, nm and Universal Ctags")
class Check(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        self.headers = os.path.join(root, "include")
        os.makedirs(os.path.join(self.headers, "api"))
        with open(os.path.join(self.headers, "api", "Table.h"), "w") as f:
            f.write(HEADER)
        self.hooks = os.path.join(root, "Hooks.h")
        with open(self.hooks, "w") as f:
            f.write(HOOKS)

    def tearDown(self):
        self.dir.cleanup()

    def test_symbols_taken_and_refused(self):
        declared = exportcheck.read_headers(self.headers, [self.hooks], "c++", [])
        for symbol, expected in CASES:
            with self.subTest(symbol):
                refused = exportcheck.check([symbol], declared)
                self.assertEqual(list(refused), [expected] if expected else [])

    def build(self, source):
        path = os.path.join(self.dir.name, "lib.cpp")
        with open(path, "w") as f:
            f.write('#include "api/Table.h"\n' + source)
        library = os.path.join(self.dir.name, "lib.so")
        subprocess.run(["c++", "-std=c++17", "-shared", "-fPIC", "-fvisibility=hidden", "-I", self.headers, path,
                        "-o", library], check=True)
        return library

    def verdict(self, library):
        args = ["--headers", self.headers, "--also", self.hooks, "--compiler", "c++", library]
        with open(os.devnull, "w") as quiet:
            out, err = sys.stdout, sys.stderr
            sys.stdout = sys.stderr = quiet
            try:
                return exportcheck.main(args)
            finally:
                sys.stdout, sys.stderr = out, err

    def test_a_library_that_exports_a_helper_fails(self):
        api = '__attribute__((visibility("default"))) int api_version(void) { return 1; }\n'
        self.assertEqual(self.verdict(self.build("extern \"C\" " + api)), 0)
        leak = 'namespace internal { __attribute__((visibility("default"))) int helper() { return 2; } }\n'
        self.assertEqual(self.verdict(self.build("extern \"C\" " + api + leak)), 1)


if __name__ == "__main__":
    unittest.main()
