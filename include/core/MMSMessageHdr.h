/// \file
/// Headers at the start of every request and response message structure.
///
/// The header words belong to the services that fill and read them; the
/// facades release the response's error text (ZQMMDBbase::freeResponseStatus)
/// and set no word but one response's error code (see MMSResponseHdr).
#pragma once

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Header of a request message. No facade reads or writes it; its fields are
/// the sending and receiving services' own.
struct MMSRequestHdr {
    std::int32_t msgCode;      ///< the message's code, the services' own
    unsigned char hdrFlags[4]; ///< header flag bytes of the services
    std::int64_t sessionId;    ///< session of the services' exchange
    ///@{
    /// Header word of the services.
    std::int32_t word1;
    std::int32_t word2;
    std::int32_t word3;
    std::int32_t word4;
    ///@}

    /// Every field zero.
    MMSRequestHdr() : msgCode(0), hdrFlags {}, sessionId(0), word1(0), word2(0), word3(0), word4(0) { }
};

/// Header of a response message. A facade reports its result in its return
/// value and its error holder, not here: only the configuration listing puts
/// a value into the header (errorCode). Some operations reset the whole
/// response, this header with it, before they fill it; the release
/// operations free errorString.
struct MMSResponseHdr {
    std::int32_t msgCode;      ///< the message's code, the services' own
    unsigned char hdrFlags[4]; ///< header flag bytes of the services
    /// Error code of the response: the services' own, except that
    /// ZQMMDBConfig::getInfoForLDConfig sets it to its code when it fails.
    std::int32_t errorCode;
    /// Error text owned by the header: allocated with new char[], released
    /// with delete[] (ZQMMDBbase::freeResponseStatus), null when there is none.
    /// A copy of the header shares the text; only one of them may release it.
    char* errorString;
    ///@{
    /// Header word of the services.
    std::int32_t word1;
    std::int32_t word2;
    ///@}

    /// Every field zero, errorString null.
    MMSResponseHdr() : msgCode(0), hdrFlags {}, errorCode(0), errorString(nullptr), word1(0), word2(0) { }
};

ZQMMDB_API_END
