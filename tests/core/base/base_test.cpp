/*
 * Checks the state a fresh ZQMMDBbase starts with, how it releases a response header's error text,
 * and how error code and text move from a binding's MMS2BaseError into a facade. Appends to the
 * error text are checked against the fixed text size, and a second object is shown to keep
 * separate error state. PeekBase only re-exports protected buffers, so the tests can read them
 * directly.
 */
#include "core/ZQMMDBbase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Opens the protected members of the base for inspection.
class PeekBase : public ZQMMDBbase {
public:
    using ZQMMDBbase::m_cloudTypeString;
    using ZQMMDBbase::m_debug;
    using ZQMMDBbase::m_driveTypeString;
    using ZQMMDBbase::m_mediaFlagString;
    using ZQMMDBbase::m_mediaStatusString;
    using ZQMMDBbase::m_mediaTypeId;
    using ZQMMDBbase::m_mediaTypeString;
    using ZQMMDBbase::m_recordingFormatString;
    using ZQMMDBbase::m_volumeStatusString;
};

TEST(ZQMMDBbase, FreshObjectHasEmptyBuffersNoErrorAndIsNotOnHubkeeper)
{
    PeekBase b;
    for (const char* s : {b.m_volumeStatusString, b.m_mediaStatusString, b.m_recordingFormatString, b.m_mediaTypeString,
                          b.m_driveTypeString, b.m_mediaFlagString, b.m_cloudTypeString})
        EXPECT_STREQ(s, "");
    EXPECT_EQ(b.m_mediaTypeId, 0);
    EXPECT_FALSE(b.isOnHubkeeper());
    EXPECT_EQ(b.getErrorCode(), 0);
    EXPECT_STREQ(b.m_errorString, "");
    EXPECT_FALSE(b.m_bDBError);
}

TEST(ZQMMDBbase, FreeResponseStatusReleasesOnceAndTouchesNothingElse)
{
    ZQMMDBbase b;
    MMSResponseHdr fresh;
    // A default-built header carries no text, and releasing it leaves the pointer null.
    b.freeResponseStatus(fresh); // null stays null
    EXPECT_EQ(fresh.errorString, nullptr);

    MMSResponseHdr hdr;
    hdr.errorCode = 259;
    hdr.word2 = 7;
    hdr.errorString = new char[6];
    std::strcpy(hdr.errorString, "error");
    // The text is freed and the pointer nulled, which makes the second release below a no-op;
    // errorCode and word2 are left untouched.
    b.freeResponseStatus(hdr);
    EXPECT_EQ(hdr.errorString, nullptr);
    b.freeResponseStatus(hdr); // a second release does nothing
    EXPECT_EQ(hdr.errorString, nullptr);
    EXPECT_EQ(hdr.errorCode, 259);
    EXPECT_EQ(hdr.word2, 7);
}

TEST(MMS2BaseError, CopyAppendAndResetStayWithinTheText)
{
    MMS2BaseError table;
    table.setError(259, "no such procedure");
    table.m_bDBError = true;

    ZQMMDBbase facade;
    // Copies code and text from the binding; the DB error flag stays behind.
    facade.getErrCodeAndString(table);
    EXPECT_EQ(facade.getErrorCode(), 259);
    EXPECT_STREQ(facade.m_errorString, "no such procedure");
    EXPECT_FALSE(facade.m_bDBError); // code and text only

    // Repeated appends stop at the end of the buffer, always terminated.
    const std::string chunk(700, 'x');
    // 4 × 700 characters follow the 17 already there, far more than fit; the text stops at
    // MMS2_ERROR_TEXT_SIZE - 1 characters plus the terminator.
    for (int i = 0; i < 4; ++i)
        facade.appendError(chunk.c_str());
    EXPECT_EQ(std::strlen(facade.m_errorString), static_cast<std::size_t>(MMS2_ERROR_TEXT_SIZE - 1));

    char small[8];
    // An 8-byte buffer gets the first 7 characters, "no such", and a terminator.
    EXPECT_STREQ(facade.getLastError(small, sizeof small), "no such");

    facade.resetError();
    EXPECT_EQ(facade.getErrorCode(), 0);
    EXPECT_STREQ(facade.m_errorString, "");
    EXPECT_EQ(facade.getDBError(), 0);
}

// Setting an error on a second object leaves the first object's code and text as they were.
TEST(ZQMMDBbase, LocalBaseHasItsOwnErrorState)
{
    ZQMMDBbase outer;
    outer.setError(103, "outer");
    {
        ZQMMDBbase local;
        local.setError(259, "inner");
    }
    EXPECT_EQ(outer.getErrorCode(), 103);
    EXPECT_STREQ(outer.m_errorString, "outer");
}

} // namespace
