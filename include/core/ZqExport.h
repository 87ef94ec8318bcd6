/// \file
/// What the shared library exports. The library is built with hidden
/// visibility, inline functions included; a public header puts its
/// declarations between ZQMMDB_API_BEGIN and ZQMMDB_API_END (after its own
/// includes), and a single declaration may carry ZQMMDB_API. A template that
/// a public header defines is defined inline, so that the library's own
/// instantiations of it (over its lambdas too) stay inside as well. A class
/// of the library's own nested in a public one (a pimpl, a facade's call
/// state) is defined with ZQMMDB_INTERNAL, as it would otherwise take its
/// outer class's visibility and export its members and the statics of its
/// inline members. The library's version script keeps inside the code and
/// type information of the standard library and Boost. So the library
/// exports what the public headers declare: the functions and static data
/// they declare but do not define inline, the vtables and type information of
/// their classes, their inline variables and the statics of their inline
/// functions (one copy shared with the program); and the hooks its own tests
/// and benchmarks use, which no installed header declares. The library's
/// build checks that no exported symbol names anything else.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define ZQMMDB_API __attribute__((visibility("default")))
#define ZQMMDB_API_BEGIN _Pragma("GCC visibility push(default)")
#define ZQMMDB_API_END _Pragma("GCC visibility pop")
#define ZQMMDB_INTERNAL __attribute__((visibility("hidden")))
#else
#define ZQMMDB_API
#define ZQMMDB_API_BEGIN
#define ZQMMDB_API_END
#define ZQMMDB_INTERNAL
#endif
