/// @file
/// Bounded text copies of the platform library: they never write past the
/// buffer, always terminate it, and never split a UTF-8 sequence at the cut;
/// and the wiping of secrets.
#pragma once

#include <cstddef>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Copies at most size-1 bytes of src into dest and terminates it. A null src
/// copies the empty text; a size of 0 writes nothing. Returns dest.
char* zqstrcpy(char* dest, const char* src, std::size_t size);

/// Same, for a source that is not terminated: at most srcLen bytes are read.
char* zqstrncpy(char* dest, const char* src, std::size_t srcLen, std::size_t size);

/// Fixed arrays: the size comes from the array itself.
template <std::size_t N> inline char* zqstrcpy(char (&dest)[N], const char* src) { return zqstrcpy(dest, src, N); }

/// Length of the longest prefix of text (of len bytes) that is at most max bytes
/// and does not end inside a UTF-8 sequence.
std::size_t zqUtf8Cut(const char* text, std::size_t len, std::size_t max);

/// Clears memory that held a secret, in a way the compiler cannot drop.
void zqWipe(void* p, std::size_t size);

/// Wipes a heap text that holds a secret, releases it (delete[]) and nulls it.
void zqWipeAndDelete(char*& text);

/// The file name part of a path (after its last '/'), for the `":%s:%d: "`
/// source locations of log lines. A pointer into path.
const char* zqBaseName(const char* path);
/// The file name of the source file it is used in (zqBaseName of __FILE__).
#define ZQ_FILE zqBaseName(__FILE__)

ZQMMDB_API_END
