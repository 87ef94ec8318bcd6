/*
 * Writes a small message catalogue to a per-process file, points the MessageCatalogue setting at
 * it and reloads, then checks lookups by id, overrides of embedded texts, formatting with and
 * without arguments, bounded output and error-code and reason texts. TearDown clears the setting,
 * reloads and deletes the file, so the embedded catalogue is back for the next test. The last test
 * runs outside the fixture and reads only the embedded texts.
 */
#include "support/TestSettings.h"

#include "event/EvGetLocText.h"
#include "log/MMS2BaseError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("ZQ_TEST_TMP");
        // An unset or empty ZQ_TEST_TMP falls back to /tmp; the process id in the file name keeps
        // test processes running at once from writing the same file.
        std::string dir = std::string(root && *root ? root : "/tmp");
        ::mkdir(dir.c_str(), 0700);
        m_path = dir + "/catalogue_" + std::to_string(::getpid()) + ".txt";
        std::ofstream out(m_path);
        // Each entry is an id, a tab, then its text. 0x20000001 replaces an embedded text, and
        // E65000 gives error code 65000 a text, as ErrorCodeTexts reads back. The third entry
        // holds three two-byte UTF-8 characters for the truncation test.
        out << "# test catalogue\n"
            << "0x7f000001\tUsage 100%s done %n %d%%\n"
            << "0x7f000002\tPath [%s] has [%d] MB free\n"
            << "0x7f000003\t\xc3\xa9\xc3\xa9\xc3\xa9\n"
            << "0x20000001\tReplaced text.\n"
            << "E65000\tA code of the test.\n";
        out.close();
        // The setting takes effect only on reload, so both steps are needed before any lookup.
        m_settings.set("MessageCatalogue", m_path.c_str());
        zq::catalogue::reload();
    }
    void TearDown() override
    {
        // The setting is cleared before the reload, so the reload goes back to the embedded texts
        // and the file can then be removed.
        m_settings.set("MessageCatalogue", nullptr);
        zq::catalogue::reload();
        std::remove(m_path.c_str());
    }

    ScopedTestSettings m_settings;
    std::string m_path;
};

TEST_F(Catalogue, KnownIdUnknownIdAndOverride)
{
    char buf[2048];
    EXPECT_STREQ(EvGetLocText(0x20000001, buf, 2048, 0), "Replaced text.");
    EXPECT_STREQ(EvGetLocText(0x12345678, buf, 255, 0), "Message id 0x12345678 has no text");

    // With the file dropped, the same id reads its embedded text again, which proves the file had
    // overridden it.
    m_settings.set("MessageCatalogue", nullptr);
    zq::catalogue::reload();
    EXPECT_STREQ(EvGetLocText(0x20000001, buf, 2048, 0), "Failed to allocate memory.");
}

TEST_F(Catalogue, TextIsCopiedAsItStandsWithoutArgumentsAndFormattedWithThem)
{
    char buf[255];
    EXPECT_STREQ(EvGetLocText(0x7f000001, buf, sizeof buf, 0), "Usage 100%s done %n %d%%");
    // Arguments are taken by their own type; %n writes nothing.
    EXPECT_STREQ(EvGetLocText(0x7f000001, buf, sizeof buf, 0, "x", 5), "Usage 100x done  5%");
    EXPECT_STREQ(EvGetLocText(0x7f000002, buf, sizeof buf, 0, std::string("/mnt"), 12LL),
                 "Path [/mnt] has [12] MB free");
    // A conversion without an argument, or with one of another kind, cannot misread memory.
    EXPECT_STREQ(EvGetLocText(0x7f000002, buf, sizeof buf, 0, 7), "Path [7] has [%d] MB free");
}

TEST_F(Catalogue, OutputIsBoundedTerminatedAndKeepsUtf8Whole)
{
    char buf[16];
    std::memset(buf, 'z', sizeof buf);
    // A size of 8 leaves room for 7 characters plus the terminator, so buf[8] keeps its 'z'.
    EvGetLocText(0x12345678, buf, 8, 0);
    EXPECT_STREQ(buf, "Message");
    EXPECT_EQ(buf[8], 'z');
    // Two characters take 4 bytes. The third would need bytes 5 and 6, so it is dropped whole
    // rather than cut in half.
    EvGetLocText(0x7f000003, buf, 6, 0); // three 2-byte characters, room for 5 bytes
    EXPECT_STREQ(buf, "\xc3\xa9\xc3\xa9");
}

TEST_F(Catalogue, ErrorCodeTexts)
{
    char buf[2048] = {};
    EXPECT_STREQ(MMS2BaseError::getErrorStringForCode(103, buf, 2047, 0), "Invalid arguments.");
    EXPECT_STREQ(MMS2BaseError::getErrorStringForCode(65000, buf, 2048, 0), "A code of the test.");
    EXPECT_STREQ(ErrorTrans::getErrorString(-1, buf, 2047, 0), "Error code -1 has no text");
    // Event ids are the code offset by a fixed base. Code 259 has advice, and code 103 has none,
    // so its advice code is 0.
    EXPECT_EQ(MMS2BaseError::getEvEventErrorCodeID(103), zq::catalogue::kErrorTextBase + 103);
    EXPECT_EQ(MMS2BaseError::getEvEventAdviseCode(259), zq::catalogue::kErrorAdviceBase + 259);
    EXPECT_EQ(MMS2BaseError::getEvEventAdviseCode(103), 0);
}

TEST_F(Catalogue, ReasonTextsFallBackToTheUnknownReasonText)
{
    std::string text;
    int id = 0;
    MMS2BaseError::GetDriveOfflineString(static_cast<DriveOfflineReasons>(0), text, id, 0);
    EXPECT_EQ(text, "The drive is online.");
    // 777 and -4 name no reason, so both read the generic unknown-reason text.
    MMS2BaseError::GetDriveOfflineString(static_cast<DriveOfflineReasons>(777), text, id, 0);
    EXPECT_EQ(text, "Unknown drive offline reason.");
    MMS2BaseError::GetMediaStatusReasonString(static_cast<MediaStatusReason>(-4), text, id, 0);
    EXPECT_EQ(text, "Unknown media status reason.");
}

} // namespace

// A code that several operations set has a text that fits each of them (the
// embedded catalogue), not the text of one use only.
TEST(EmbeddedCatalogue, CodesOfSeveralUsesHaveATextThatFitsEach)
{
    // Each text must hold every one of the words, and no text may contain "client or host".
    struct Case {
        int code;
        const char* uses;
        std::vector<std::string> words; // each in the text
    } cases[] = {
        {261,
         "no such NDMP host; a new client id not read; a snapshot set read without its job's statistics row; "
         "the engine row of a release-8.0 snapshot record",
         {"record", "not found or could not be read"}},
        {259,
         "a procedure or cursor read failed; any table call failed, reads and writes, or found no row",
         {"read or write", "no row"}},
        {262, "no row of a procedure or a table read; a list of the configuration listing failed", {"no row", "list"}},
        {288,
         "the client record of an NDMP host not made; an archive file not added to the key pruning",
         {"client record", "key pruning"}},
        {289,
         "sealing a store failed; the job of the external data-management product not written",
         {"seal", "data-management"}},
        {322,
         "no drive pool to read a volume; a pool without the recording format",
         {"drive pool", "recording format"}},
        {60264,
         "adding a volume-snapshot set failed; a whole storage provisioning add or update failed",
         {"volume-snapshot set", "storage provisioning"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uses);
        char text[2048];
        const std::string got = MMS2BaseError::getErrorStringForCode(c.code, text, sizeof text, 0);
        for (const std::string& word : c.words)
            EXPECT_NE(std::string::npos, got.find(word)) << c.code << ": " << got;
        EXPECT_EQ(std::string::npos, got.find("client or host")) << got;
    }
}
