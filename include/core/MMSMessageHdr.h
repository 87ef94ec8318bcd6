/// \file
/// Headers at the start of every request and response message structure.
///
/// The header words belong to the services that fill and read them; the
/// facades only release the response's error text (ZQMMDBbase::freeResponseStatus).
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

struct MMSRequestHdr {
    std::int32_t msgCode;
    unsigned char hdrFlags[4];
    std::int64_t sessionId;
    std::int32_t word1;
    std::int32_t word2;
    std::int32_t word3;
    std::int32_t word4;

    MMSRequestHdr() : msgCode(0), hdrFlags {}, sessionId(0), word1(0), word2(0), word3(0), word4(0) { }
};

struct MMSResponseHdr {
    std::int32_t msgCode;
    unsigned char hdrFlags[4];
    std::int32_t errorCode;
    /// Error text owned by the header: allocated with new char[], released
    /// with delete[] (ZQMMDBbase::freeResponseStatus), null when there is none.
    /// A copy of the header shares the text; only one of them may release it.
    char* errorString;
    std::int32_t word1;
    std::int32_t word2;

    MMSResponseHdr() : msgCode(0), hdrFlags {}, errorCode(0), errorString(nullptr), word1(0), word2(0) { }
};

ZQMMDB_API_END
