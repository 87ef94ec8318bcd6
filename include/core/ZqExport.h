/// \file
/// What the shared library exports. The library is built with hidden
/// visibility; a public header puts its declarations between
/// ZQMMDB_API_BEGIN and ZQMMDB_API_END (after its own includes), and a single
/// declaration may carry ZQMMDB_API. Everything else stays inside the library;
/// a class of the library's own nested in a public one (a pimpl) is defined
/// with ZQMMDB_INTERNAL, as it would otherwise take its outer class's
/// visibility.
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
