// Code-to-text lookups of the facade base: every fixed map, the statuses,
// the reason forwarders, the volume-full text, and the lookups through the
// database (with their failures); every lookup that succeeds leaves the error
// holder whole.
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "core/ZQMMDBbase.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "event/EvGetLocText.h"
#include "tables/MMMediaDB.h"
#include "tables/MMTableBase.h"
#include "tables/MMVolumeDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exposes the protected state of the base.
class Facade : public ZQMMDBbase {
public:
    using ZQMMDBbase::m_cloudTypeString;
    using ZQMMDBbase::m_driveTypeString;
    using ZQMMDBbase::m_mediaTypeId;
};

// Fetches the catalogue text of a message id; a missing id is reported in hex but the test goes on
// with an empty text.
std::string textOf(int id)
{
    std::string text;
    EXPECT_TRUE(zq::catalogue::lookup(id, text)) << std::hex << "no catalogue text for 0x" << id;
    return text;
}

// One input code and the message id whose catalogue text it must give; an id of 0 stands for the
// literal "Unknown" instead of a catalogue text.
struct CodeCase {
    long long code;
    int id; // 0: the text "Unknown"
};

using StringLookup = void (*)(Facade&, long long, std::string&);

// All cases run on one shared Facade, so any state carried from one call to the next is checked
// too; SCOPED_TRACE tags each failure with the lookup's name and the code.
void checkStringLookup(const char* name, StringLookup lookup, const std::vector<CodeCase>& cases)
{
    Facade f;
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(c.code));
        // The output starts non-empty, so a lookup that appended to it or left it untouched would
        // fail the comparison.
        std::string text = "old text";
        lookup(f, c.code, text);
        EXPECT_EQ(c.id ? textOf(c.id) : std::string("Unknown"), text);
    }
}

// Codes 1 to 3 and 10001 have their own texts; 0, 4, 10000 and -1 all get the same text as code 0.
TEST(Lookups, DrivePoolTypes)
{
    checkStringLookup("getDrivePoolString",
                      [](Facade& f, long long c, std::string& t) { f.getDrivePoolString(static_cast<int>(c), t, 0); },
                      {{1, 0x40000057},
                       {2, 0x40000058},
                       {3, 0x40000059},
                       {10001, 0x4000005b},
                       {0, 0x40000056},
                       {4, 0x40000056},
                       {10000, 0x40000056},
                       {-1, 0x40000056}});
}

// Export states 0 to 16 map to consecutive ids, and 17 and -1 just outside that range give
// "Unknown".
TEST(Lookups, ExportStatesAndDrivePhases)
{
    std::vector<CodeCase> exports;
    // The id is the first id plus the state, e.g. state 16 gives 0x40000045 + 16 = 0x40000055.
    for (int s = 0; s <= 16; ++s)
        exports.push_back({s, 0x40000045 + s});
    exports.push_back({17, 0});
    exports.push_back({-1, 0});
    checkStringLookup(
        "getMediaExportString",
        [](Facade& f, long long c, std::string& t) { f.getMediaExportString(static_cast<MLMExportStates>(c), t, 0); },
        exports);
    // Pins the last generated id, so a mistake in the loop's arithmetic cannot go unnoticed.
    EXPECT_EQ(0x40000055, exports[16].id);

    // Drive phases 0 to 12 follow the same pattern from 0x40000075, so phase 12 gives 0x40000081.
    std::vector<CodeCase> phases;
    for (int p = 0; p <= 12; ++p)
        phases.push_back({p, 0x40000075 + p});
    // One past the last phase and a negative phase both give "Unknown".
    phases.push_back({13, 0});
    phases.push_back({-3, 0});
    checkStringLookup(
        "getDriveOperationPhaseString",
        [](Facade& f, long long c, std::string& t) {
            f.getDriveOperationPhaseString(static_cast<DriveOpPhase>(c), t, 0);
        },
        phases);
    EXPECT_EQ(0x40000081, phases[12].id);
}

// Reasons 0 to 6 each have their own text; 7 and -1 fall back to the text of reason 0.
TEST(Lookups, IndexCacheOfflineReasons)
{
    checkStringLookup("getIndexCacheOfflineString",
                      [](Facade& f, long long c, std::string& t) {
                          f.getIndexCacheOfflineString(static_cast<IndexCacheOfflineReason>(c), t, 0);
                      },
                      {{0, 0x40000062},
                       {1, 0x40000063},
                       {2, 0x40000064},
                       {3, 0x40000065},
                       {4, 0x40000322},
                       {5, 0x4000039a},
                       {6, 0x40000399},
                       {7, 0x40000062},
                       {-1, 0x40000062}});
}

// The ids do not follow reason order (reason 2 takes a later id than 3 to 11), and 16 and -1 fall
// back to reason 0's id.
TEST(Lookups, IndexAccessPathOfflineReasons)
{
    const std::vector<CodeCase> cases = {
        {0, 0x40000066},  {1, 0x40000067},  {2, 0x40000070},  {3, 0x40000068},  {4, 0x40000069},  {5, 0x4000006a},
        {6, 0x4000006b},  {7, 0x4000006c},  {8, 0x4000006d},  {9, 0x4000006e},  {10, 0x4000006f}, {11, 0x40000071},
        {12, 0x40000103}, {13, 0x40000065}, {14, 0x40000064}, {15, 0x400003fc}, {16, 0x40000066}, {-1, 0x40000066},
    };
    Facade f;
    // The event code is compared as a number, so the string lookup must give the catalogue text of
    // the same id the event code gives.
    for (const CodeCase& c : cases)
        EXPECT_EQ(c.id, f.getIndexAccessPathOfflineEvEventCode(static_cast<IndexAccessPathOfflineReason>(c.code)))
            << c.code;
    checkStringLookup(
        "getIndexAccessPathOfflineString",
        [](Facade& fa, long long c, std::string& t) {
            fa.getIndexAccessPathOfflineString(static_cast<IndexAccessPathOfflineReason>(c), t, 0);
        },
        cases);
    // Lack of space: cache reason 3 and access path reason 13 share one text.
    std::string cache, path;
    f.getIndexCacheOfflineString(static_cast<IndexCacheOfflineReason>(3), cache, 0);
    f.getIndexAccessPathOfflineString(static_cast<IndexAccessPathOfflineReason>(13), path, 0);
    // Both tables list 0x40000065 for these reasons, so the two lookups must agree when actually
    // called.
    EXPECT_EQ(cache, path);
}

// The codes have gaps; unlisted codes such as 17, 31, 399, 0, 1 and -2 all give one shared
// fallback text.
TEST(Lookups, CloudStorageTypes)
{
    const std::vector<CodeCase> cases = {
        {2, 0x400001af},   {3, 0x400001b0},   {4, 0x400001b1},   {5, 0x400001b2},   {6, 0x400001b3},
        {7, 0x400001b4},   {8, 0x400001b5},   {9, 0x400001b6},   {10, 0x400001ef},  {11, 0x400001eb},
        {12, 0x400001ec},  {13, 0x400001ed},  {14, 0x4000021a},  {15, 0x2400033c},  {16, 0x24000340},
        {18, 0x24000341},  {19, 0x24000342},  {20, 0x24000347},  {21, 0x24000348},  {22, 0x24000351},
        {23, 0x24000352},  {24, 0x24000358},  {25, 0x2400035a},  {26, 0x24000359},  {27, 0x2400035b},
        {28, 0x2400035c},  {29, 0x2400035d},  {30, 0x2400035e},  {32, 0x24000360},  {33, 0x24000362},
        {34, 0x24000361},  {40, 0x24000363},  {51, 0x400001ee},  {52, 0x4000020a},  {53, 0x24000353},
        {54, 0x2400033f},  {59, 0x2400035f},  {63, 0x400001b7},  {200, 0x24000364}, {201, 0x24000365},
        {202, 0x24000366}, {203, 0x24000367}, {204, 0x24000368}, {205, 0x24000369}, {206, 0x2400036a},
        {207, 0x2400036b}, {208, 0x2400036c}, {209, 0x2400036d}, {210, 0x2400036e}, {400, 0x2400036f},
        {17, 0x400001b8},  {31, 0x400001b8},  {399, 0x400001b8}, {0, 0x400001b8},   {1, 0x400001b8},
        {-2, 0x400001b8},
    };
    Facade f;
    for (const CodeCase& c : cases) {
        // The text comes back as a pointer into the facade's own buffer, so each call overwrites
        // the previous result.
        char* text = f.getCloudTypeString(static_cast<int>(c.code), 0);
        // Comparing two char pointers with EXPECT_EQ compares addresses, so this proves the
        // returned pointer is the member buffer itself.
        EXPECT_EQ(f.m_cloudTypeString, text);
        EXPECT_EQ(textOf(c.id), std::string(text)) << c.code;
    }
}

TEST(Lookups, CloudTypeBufferIsClearedBeforeEveryRead)
{
    Facade f;
    // Filling the whole buffer first makes any stale byte after the new terminator visible.
    std::memset(f.m_cloudTypeString, 'x', sizeof f.m_cloudTypeString);
    const char* shortText = f.getCloudTypeString(2, 0);
    const std::size_t len = std::strlen(shortText);
    // The text must leave room for at least one terminator byte inside the buffer.
    ASSERT_LT(len, sizeof f.m_cloudTypeString);
    for (std::size_t i = len; i < sizeof f.m_cloudTypeString; ++i)
        ASSERT_EQ('\0', f.m_cloudTypeString[i]) << i;
}

TEST(Lookups, MediaStatusFromConsoleAttributes)
{
    // The first matching rule decides. E.g. 0x200|0x20|0x40 matches the 0x200-with-0x20 rule
    // before 0x240 is tried, and 0x40|0x20 gives 0x40's text because 0x40 is tested before 0x20.
    // Bits 0x1, 0x4, 0x10 and 0x400 take no part, so they give the same text as 0.
    const std::vector<CodeCase> cases = {
        {0x20000, 0x40000376},
        {0x20000 | 0x80000 | 0x200 | 0x40 | 0x1, 0x40000376}, // rule 1 wins over every other bit
        {0x80000, 0x40000004},
        {0x80000 | 0x1000000, 0x40000004},
        {0x1000000, 0x3d000774},
        {0x20000000, 0x3d000774},
        {0x100000, 0x40000378},
        {0x200 | 0x20, 0x40000374},
        {0x200 | 0x20 | 0x40, 0x40000374},
        {0x240, 0x40000375},
        {0x200, 0x40000007},
        {0x200 | 0x800, 0x40000007},
        {0x40, 0x40000005},
        {0x40 | 0x20, 0x40000005},
        {0x800000, 0x40000371},
        {0x20, 0x40000373},
        {0x800, 0x40000373},
        {0x80, 0x40000370},
        {0x200000, 0x40000372},
        {0x100, 0x40000377},
        {0, 0x40000379},
        {0x1 | 0x4 | 0x10 | 0x400, 0x40000379},
    };
    checkStringLookup(
        "getMediaStatusStringFromGUIAttributes",
        [](Facade& f, long long c, std::string& t) {
            f.getMediaStatusStringFromGUIAttributes(static_cast<unsigned long>(c), t, 0);
        },
        cases);
    // Only where unsigned long is wider than 32 bits can the high bits be set at all.
    if (sizeof(unsigned long) > 4) {
        // Only the low 32 bits take part.
        Facade f;
        std::string text;
        // 0x20000 moved to bit 49 is ignored, so the text is the one for no bits set.
        f.getMediaStatusStringFromGUIAttributes(static_cast<unsigned long>(0x20000ULL << 32), text, 0);
        EXPECT_EQ(textOf(0x40000379), text);
        // Bit 40 is dropped and only 0x100 decides the text.
        f.getMediaStatusStringFromGUIAttributes(static_cast<unsigned long>((1ULL << 40) | 0x100), text, 0);
        EXPECT_EQ(textOf(0x40000377), text);
    }
}

TEST(Lookups, MediaAndVolumeStatuses)
{
    Facade f;
    MMDebug debug;
    MMMediaDB media(debug);
    MMVolumeDB volumes(debug);

    // Outside the known statuses, positive or negative, the short name is "Unknown".
    EXPECT_STREQ("Full", f.getMediaStatusString(MEDIA_STATUS_FULL));
    EXPECT_STREQ("Unknown", f.getMediaStatusString(static_cast<MediaFlags>(99)));
    EXPECT_STREQ("Unknown", f.getMediaStatusString(static_cast<MediaFlags>(-1)));
    // For every media status the facade's short name equals the media table's, and it fits in 15
    // characters.
    for (int s = MEDIA_STATUS_NONE; s <= MEDIA_STATUS_RETIRED; ++s) {
        const char* name = media.getStatusString(static_cast<MediaFlags>(s));
        ASSERT_NE(nullptr, name);
        EXPECT_LE(std::strlen(name), 15u);
        EXPECT_STREQ(name, f.getMediaStatusString(static_cast<MediaFlags>(s)));
    }

    // The message id is the base plus the status, and the facade's flag text is that id's
    // catalogue text.
    for (int s = MEDIA_STATUS_APPENDABLE; s <= MEDIA_STATUS_RETIRED; ++s) {
        const int id = media.getStatusEvEventCode(static_cast<MediaFlags>(s));
        EXPECT_EQ(MM_MEDIA_STATUS_MSG_BASE + s, id);
        EXPECT_EQ(textOf(id), std::string(f.getMediaFlagString(static_cast<MediaFlags>(s), 0)));
    }
    // Volume statuses follow the same base-plus-status rule with their own base.
    for (int s = VOLUME_STATUS_ACTIVE; s <= VOLUME_STATUS_FOREIGN; ++s) {
        const int id = volumes.getStatusEvEventCode(static_cast<VolumeFlags>(s));
        EXPECT_EQ(MM_VOLUME_STATUS_MSG_BASE + s, id);
        EXPECT_EQ(textOf(id), std::string(f.getVolumeStatusString(static_cast<VolumeFlags>(s), 0)));
    }

    // A status without a message id gives the empty text, also after a text.
    for (int s : {0, 7, -1, 1000}) {
        // A valid status fills the buffer just before each call, so the empty result proves the
        // buffer is cleared rather than left with old text.
        ASSERT_NE('\0', f.getVolumeStatusString(VOLUME_STATUS_FULL, 0)[0]);
        // These statuses have no message id, which is why their text is empty.
        EXPECT_EQ(0, volumes.getStatusEvEventCode(static_cast<VolumeFlags>(s)));
        EXPECT_STREQ("", f.getVolumeStatusString(static_cast<VolumeFlags>(s), 0)) << s;
    }
    for (int s : {0, 9, -1}) {
        // The same clearing is checked for media flags, with FULL as the filler.
        ASSERT_NE('\0', f.getMediaFlagString(MEDIA_STATUS_FULL, 0)[0]);
        EXPECT_STREQ("", f.getMediaFlagString(static_cast<MediaFlags>(s), 0)) << s;
    }
}

TEST(Lookups, ReasonForwardersPassEverythingOn)
{
    Facade f;
    // Includes 0 and -1, so the forwarders are also checked at and below the bottom of each reason
    // range.
    for (int reason : {0, 1, 5, -1}) {
        std::string mine, holder;
        int myId = -7, holderId = -7;
        // Text and id from the facade must equal those from the MMS2BaseError static of the same
        // name, for all four forwarders.
        f.getMountPathOfflineString(static_cast<MountPathOfflineReason>(reason), mine, myId, 0);
        MMS2BaseError::GetMountPathOfflineString(static_cast<MountPathOfflineReason>(reason), holder, holderId, 0);
        EXPECT_EQ(holder, mine);
        EXPECT_EQ(holderId, myId);
        f.getMediaStatusReasonString(static_cast<MediaStatusReason>(reason), mine, myId, 0);
        MMS2BaseError::GetMediaStatusReasonString(static_cast<MediaStatusReason>(reason), holder, holderId, 0);
        EXPECT_EQ(holder, mine);
        EXPECT_EQ(holderId, myId);
        f.getDriveOfflineString(static_cast<DriveOfflineReasons>(reason), mine, myId, 0);
        MMS2BaseError::GetDriveOfflineString(static_cast<DriveOfflineReasons>(reason), holder, holderId, 0);
        EXPECT_EQ(holder, mine);
        EXPECT_EQ(holderId, myId);
        f.getMediaAgentOfflineString(static_cast<HostOfflineReasons>(reason), mine, myId, 0);
        MMS2BaseError::GetMediaAgentOfflineString(static_cast<HostOfflineReasons>(reason), holder, holderId, 0);
        EXPECT_EQ(holder, mine);
        EXPECT_EQ(holderId, myId);
        // Only the last forwarder's text is checked for being non-empty, for every reason tried.
        EXPECT_FALSE(mine.empty());
    }
}

std::string errorText(int code)
{
    // The buffer starts empty, so a code that writes nothing gives "" rather than stack garbage.
    char buf[2048];
    buf[0] = '\0';
    MMS2BaseError::getErrorStringForCode(code, buf, sizeof buf, 0);
    return buf;
}

// The C library's calendar text of local time, without its line feed.
std::string calendar(std::time_t t)
{
    char buf[64];
    // ctime_r needs at least 26 bytes and writes a trailing line feed, which the substr below
    // drops; without one the whole text is kept.
    ctime_r(&t, buf);
    std::string s = buf;
    return s.substr(0, s.find('\n'));
}

TEST(Lookups, LibraryStatusAndVolumeFullReasons)
{
    Facade f;
    std::string text;
    int unused = 3;
    // The id argument is not written here, so it keeps its starting value of 3.
    f.getLibraryStatusReasonString(259, text, unused, 0);
    EXPECT_EQ(errorText(259), text);
    EXPECT_EQ(3, unused);

    // A zero or negative job id or time gives the bare error text with no suffix.
    f.getVolumeFullReasonString(259, text, 0, 1700000000, 0);
    EXPECT_EQ(errorText(259), text);
    f.getVolumeFullReasonString(259, text, 42, 0, 0);
    EXPECT_EQ(errorText(259), text);
    f.getVolumeFullReasonString(259, text, -5, 1700000000, 0);
    EXPECT_EQ(errorText(259), text);
    f.getVolumeFullReasonString(259, text, 42, -1, 0);
    EXPECT_EQ(errorText(259), text);

    // 4294967301 is 2^32 + 5 and is printed in full, so the job id is not narrowed to 32 bits;
    // both values positive add " JobId : <id> Date : <calendar time>".
    f.getVolumeFullReasonString(259, text, 4294967301LL, 1700000000, 0);
    EXPECT_EQ(errorText(259) + " JobId : 4294967301 Date : " + calendar(1700000000), text);
}

TEST(Lookups, VolumeFullReasonTimesAreThreadSafe)
{
    // Two threads format different times at once; each must always get its own.
    const std::int32_t times[2] = {1000000000, 2000000000};
    std::string expected[2];
    for (int i = 0; i < 2; ++i)
        expected[i] = errorText(254) + " JobId : 7 Date : " + calendar(times[i]);
    int wrong[2] = {0, 0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            // Each thread has its own Facade, so only state shared between instances could mix up
            // the dates.
            Facade f;
            std::string text;
            // Many repetitions make overlapping calls likely; each counter is written by one
            // thread only and read after the join.
            for (int n = 0; n < 2000; ++n) {
                f.getVolumeFullReasonString(254, text, 7, times[i], 0);
                if (text != expected[i])
                    ++wrong[i];
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, wrong[0]);
    EXPECT_EQ(0, wrong[1]);
}

// ---------------------------------------------------------------- through the database

class DbLookups : public ZqDbTest { };

TEST_F(DbLookups, NamesAreReadAndCutToTheirBuffers)
{
    // The drive type name is 19 characters, longer than the facade's buffer can hold.
    db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName) VALUES (3, 'ABCDEFGHIJKLMNOPQRS')");
    db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName) VALUES (10001, 'Disk media type name "
             "of forty characters')");
    db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName) VALUES (5, 'Tape')");
    db->exec("INSERT INTO MMRecordingFormats (RecordingFormatId, RecordingFormatName) VALUES (9, 'F9')");

    Facade f;
    const char* drive = f.getDriveTypeString(3);
    ASSERT_NE(nullptr, drive);
    // The drive type buffer keeps 15 characters plus the terminator.
    EXPECT_STREQ("ABCDEFGHIJKLMNO", drive); // 15 of the 16 characters the row holds
    const char* media = f.getMediaTypeString(10001);
    ASSERT_NE(nullptr, media);
    // The media type name is cut to 31 characters.
    EXPECT_EQ(std::string("Disk media type name of forty characters").substr(0, 31), media);
    const char* format = f.getRecordingFormatString(9);
    ASSERT_NE(nullptr, format);
    EXPECT_STREQ("F9", format);
    // The conversion by name returns the id and also stores it in m_mediaTypeId.
    EXPECT_EQ(5, f.convertMedTypeString("Tape"));
    EXPECT_EQ(5, f.m_mediaTypeId);
    // Successful reads leave the error code at 0.
    EXPECT_EQ(0, f.getErrorCode());
}

TEST_F(DbLookups, FailedReadsCopyTheErrorAndReturnNull)
{
    db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName) VALUES (1, 'D1')");
    db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName) VALUES (1, 'M1')");
    db->exec("INSERT INTO MMRecordingFormats (RecordingFormatId, RecordingFormatName) VALUES (1, 'R1')");

    struct Case {
        const char* what;
        const char* table;
        // Runs the lookup of id; true when it returned its "found" result.
        bool (*run)(Facade&, int);
        const char* previous; // the buffer's text from the successful call
    } cases[] = {
        {"drive type", "MMDriveType", [](Facade& f, int id) { return f.getDriveTypeString(id) != nullptr; }, "D1"},
        {"media type", "MMMediaType", [](Facade& f, int id) { return f.getMediaTypeString(id) != nullptr; }, "M1"},
        {"recording format", "MMRecordingFormats",
         [](Facade& f, int id) { return f.getRecordingFormatString(id) != nullptr; }, "R1"},
        {"media type name", "MMMediaType",
         [](Facade& f, int id) { return f.convertMedTypeString(id == 1 ? "M1" : "none") != 0; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Facade f;
        // Each case first proves that the row is readable on a fresh facade.
        ASSERT_TRUE(c.run(f, 1));

        // No such row.
        EXPECT_FALSE(c.run(f, 2));
        EXPECT_EQ(MM_TABLE_ERR_DB, f.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(f.m_errorString, "no such row"));

        // A database failure.
        f.resetError();
        // Makes statements reading from this table fail with the text "database is locked"; the
        // failures are cleared after the checks so later cases run normally.
        zqArmFault((std::string("FROM \"") + c.table + "\"").c_str(), 1, 5, "database is locked");
        EXPECT_FALSE(c.run(f, 1));
        EXPECT_EQ(MM_TABLE_ERR_DB, f.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(f.m_errorString, "database is locked")) << f.m_errorString;
        zqDbClearFaults();
    }

    // The buffer keeps the text of the last successful read.
    Facade f;
    ASSERT_STREQ("D1", f.getDriveTypeString(1));
    // A failed read returns null but keeps the buffer's last text.
    EXPECT_EQ(nullptr, f.getDriveTypeString(2));
    EXPECT_STREQ("D1", f.m_driveTypeString);
    Facade g;
    EXPECT_EQ(1, g.convertMedTypeString("M1"));
    // A failed conversion returns 0 and leaves m_mediaTypeId at the id found earlier.
    EXPECT_EQ(0, g.convertMedTypeString("none"));
    EXPECT_EQ(1, g.m_mediaTypeId);
}

// Every lookup that succeeds, through the database or not, leaves the error
// holder whole: clean on a new base, an earlier failure kept.
TEST_F(DbLookups, LookupsThatSucceedLeaveTheHolderWhole)
{
    db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName) VALUES (1, 'D1')");
    db->exec("INSERT INTO MMMediaType (MediaTypeId, MediaTypeName) VALUES (1, 'M1')");
    db->exec("INSERT INTO MMRecordingFormats (RecordingFormatId, RecordingFormatName) VALUES (1, 'R1')");
    // A lookup that gives a text: 1 when it gave one.
    const auto gives = [](const char* text) { return text != nullptr ? 1 : 0; };
    // Each entry holds a label, the call, and the value the call must return.
    zqExpectWholeAfterSuccesses<Facade>(
        {
            {"getDriveTypeString", [&](Facade& f) { return gives(f.getDriveTypeString(1)); }, 1},
            {"getMediaTypeString", [&](Facade& f) { return gives(f.getMediaTypeString(1)); }, 1},
            {"getRecordingFormatString", [&](Facade& f) { return gives(f.getRecordingFormatString(1)); }, 1},
            {"convertMedTypeString", [](Facade& f) { return f.convertMedTypeString("M1"); }, 1},
            {"statuses",
             [&](Facade& f) {
                 // Adds up the four results, so 4 means every status lookup gave a text.
                 return gives(f.getMediaStatusString(MEDIA_STATUS_FULL)) +
                     gives(f.getVolumeStatusString(VOLUME_STATUS_FULL, 0)) +
                     gives(f.getMediaFlagString(MEDIA_STATUS_FULL, 0)) + gives(f.getCloudTypeString(2, 0));
             },
             4},
            {"texts of codes and reasons",
             [](Facade& f) {
                 std::string text;
                 int id = 0;
                 f.getMountPathOfflineString(static_cast<MountPathOfflineReason>(1), text, id, 0);
                 f.getMediaStatusReasonString(static_cast<MediaStatusReason>(1), text, id, 0);
                 f.getDriveOfflineString(static_cast<DriveOfflineReasons>(1), text, id, 0);
                 f.getMediaAgentOfflineString(static_cast<HostOfflineReasons>(1), text, id, 0);
                 f.getLibraryStatusReasonString(259, text, id, 0);
                 f.getVolumeFullReasonString(259, text, 42, 1700000000, 0);
                 f.getDrivePoolString(1, text, 0);
                 f.getMediaExportString(static_cast<MLMExportStates>(1), text, 0);
                 f.getDriveOperationPhaseString(static_cast<DriveOpPhase>(1), text, 0);
                 f.getIndexCacheOfflineString(static_cast<IndexCacheOfflineReason>(1), text, 0);
                 f.getIndexAccessPathOfflineString(static_cast<IndexAccessPathOfflineReason>(1), text, 0);
                 f.getMediaStatusStringFromGUIAttributes(0x20000, text, 0);
                 // Only this final event code is compared; per the access path table, reason 1
                 // gives 0x40000067.
                 return f.getIndexAccessPathOfflineEvEventCode(static_cast<IndexAccessPathOfflineReason>(1));
             },
             0x40000067},
            {"freeResponseStatus",
             [](Facade& f) {
                 MMSResponseHdr header;
                 // Zero-filled with new[], so freeResponseStatus has an allocated string to
                 // release.
                 header.errorString = new char[8]();
                 f.freeResponseStatus(header);
                 // The pointer must be nulled after the release for the expected 0.
                 return header.errorString == nullptr ? 0 : 1;
             },
             0},
        },
        db.get());
}

} // namespace
