/// @file
/// Byte order of integers handed to the event layer: little-endian.
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The value whose bytes in memory are the little-endian bytes of v.
inline int littleEndianInt(int v)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<int>(__builtin_bswap32(static_cast<std::uint32_t>(v)));
#else
    return v;
#endif
}

/// The value whose bytes in memory are the little-endian bytes of v.
inline unsigned long long ulittleEndianLongLong(unsigned long long v)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap64(v);
#else
    return v;
#endif
}

ZQMMDB_API_END
