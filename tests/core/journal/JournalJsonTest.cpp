// Journal record <-> JSON through the facade base.
#include "core/ZQMMDBbase.h"

#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Copies at most DDB_JOURNAL_TEXT_LEN - 1 bytes and always terminates, because strncpy writes no
// terminator when the source reaches the limit.
void setText(char (&field)[DDB_JOURNAL_TEXT_LEN], const char* text)
{
    std::strncpy(field, text, DDB_JOURNAL_TEXT_LEN - 1);
    field[DDB_JOURNAL_TEXT_LEN - 1] = '\0';
}

// A record with every field set, so that a field left alone is visible.
DDBJournalInfo_t filledRecord()
{
    // The numbers 11 to 18 go one to each number field, so a value written into the wrong member
    // shows up as a mismatch.
    DDBJournalInfo_t r;
    setText(r.StartSeq, "start-0");
    setText(r.EndSeq, "end-0");
    setText(r.ReconSnapSeq, "recon-0");
    setText(r.OldestSnapSeq, "oldest-0");
    r.PrimaryId = 11;
    r.SetExtFlags = 12;
    r.UnSetExtFlags = 13;
    r.ZeroRefBatch = 14;
    r.MaxAFPerSecFile = 15;
    r.MarkNSweepOpInterval = 16;
    r.DoNotRefBeforeTime = 17;
    r.MnSOpRunTime = 18;
    return r;
}

// Compares all twelve fields, four texts and eight numbers; context names the case in every
// failure message, since the callers loop over tables.
void expectSameRecord(const DDBJournalInfo_t& a, const DDBJournalInfo_t& b, const std::string& context)
{
    EXPECT_STREQ(a.StartSeq, b.StartSeq) << context;
    EXPECT_STREQ(a.EndSeq, b.EndSeq) << context;
    EXPECT_STREQ(a.ReconSnapSeq, b.ReconSnapSeq) << context;
    EXPECT_STREQ(a.OldestSnapSeq, b.OldestSnapSeq) << context;
    EXPECT_EQ(a.PrimaryId, b.PrimaryId) << context;
    EXPECT_EQ(a.SetExtFlags, b.SetExtFlags) << context;
    EXPECT_EQ(a.UnSetExtFlags, b.UnSetExtFlags) << context;
    EXPECT_EQ(a.ZeroRefBatch, b.ZeroRefBatch) << context;
    EXPECT_EQ(a.MaxAFPerSecFile, b.MaxAFPerSecFile) << context;
    EXPECT_EQ(a.MarkNSweepOpInterval, b.MarkNSweepOpInterval) << context;
    EXPECT_EQ(a.DoNotRefBeforeTime, b.DoNotRefBeforeTime) << context;
    EXPECT_EQ(a.MnSOpRunTime, b.MnSOpRunTime) << context;
}

TEST(JournalJson, FreshRecordIsEmpty)
{
    DDBJournalInfo_t r;
    EXPECT_STREQ(r.StartSeq, "");
    EXPECT_STREQ(r.EndSeq, "");
    EXPECT_STREQ(r.ReconSnapSeq, "");
    EXPECT_STREQ(r.OldestSnapSeq, "");
    // ORing the unsigned fields checks them all for zero in one assertion; the two signed fields
    // are checked separately.
    EXPECT_EQ(r.PrimaryId | r.SetExtFlags | r.UnSetExtFlags | r.ZeroRefBatch | r.MarkNSweepOpInterval | r.MnSOpRunTime,
              0u);
    EXPECT_EQ(r.MaxAFPerSecFile, 0);
    EXPECT_EQ(r.DoNotRefBeforeTime, 0);
}

TEST(JournalJson, SetCopiesOnlyGivenValuesOfReadMembers)
{
    struct Case {
        const char* name;
        const char* request;
        std::function<void(DDBJournalInfo_t&)> change; // applied to filledRecord()
    };
    // In each case the record must equal filledRecord() with change applied, the names list must
    // stay untouched, and nothing may be logged. Empty texts, zero numbers and a zero or negative
    // MaxAFPerSecFile count as not given; members the reader does not read are ignored; and a
    // request with neither Get nor Set changes nothing.
    const Case cases[] = {
        {"empty text and zero id are not given", R"({"Set": {"StartSeq": "", "PrimaryId": 0}})",
         [](DDBJournalInfo_t&) {}},
        {"negative MaxAFPerSecFile", R"({"Set": {"MaxAFPerSecFile": -4}})", [](DDBJournalInfo_t&) {}},
        {"zero MaxAFPerSecFile and numbers", R"({"Set": {"MaxAFPerSecFile": 0, "SetExtFlags": 0, "MnSOpRunTime": 0}})",
         [](DDBJournalInfo_t&) {}},
        {"members not read from a request",
         R"({"Set": {"ReconSnapSeq": "r", "MarkNSweepOpInterval": 5, "DoNotRefBeforeTime": 6, "Other": 7}})",
         [](DDBJournalInfo_t&) {}},
        {"neither Get nor Set", R"({"Other": {"StartSeq": "x"}})", [](DDBJournalInfo_t&) {}},
        {"every read member",
         R"({"Set": {"StartSeq": "s1", "EndSeq": "e1", "OldestSnapSeq": "o1", "PrimaryId": 18446744073709551615,
                     "SetExtFlags": 4, "UnSetExtFlags": 8, "ZeroRefBatch": 4294967296, "MaxAFPerSecFile": 2147483647,
                     "MnSOpRunTime": 1700000000}})",
         [](DDBJournalInfo_t& r) {
             setText(r.StartSeq, "s1");
             setText(r.EndSeq, "e1");
             setText(r.OldestSnapSeq, "o1");
             // UINT64_MAX here and 4294967296 in ZeroRefBatch, one past 32 bits, both arrive
             // intact, so these members are read as 64-bit unsigned values.
             r.PrimaryId = UINT64_MAX;
             r.SetExtFlags = 4;
             r.UnSetExtFlags = 8;
             r.ZeroRefBatch = 4294967296ull;
             // 2147483647 is the largest value MaxAFPerSecFile takes; 2147483648 is refused in the
             // bad-request table.
             r.MaxAFPerSecFile = 2147483647;
             r.MnSOpRunTime = 1700000000;
         }},
        {"some members", R"({"Set": {"EndSeq": "e2", "MaxAFPerSecFile": 3, "PrimaryId": 0}})",
         [](DDBJournalInfo_t& r) {
             // PrimaryId 0 in this request counts as not given, so only EndSeq and MaxAFPerSecFile
             // change.
             setText(r.EndSeq, "e2");
             r.MaxAFPerSecFile = 3;
         }},
    };
    for (const Case& c : cases) {
        // A fresh base and log sink for each case, so one case's state or log lines cannot leak
        // into the next.
        ZQMMDBbase base;
        RecordingLogSink log;
        DDBJournalInfo_t record = filledRecord();
        DDBJournalInfo_t expected = filledRecord();
        c.change(expected);
        // Set never touches the names list; the single entry shows that nothing is appended and
        // nothing is cleared.
        std::vector<std::string> names {"kept"};
        EXPECT_TRUE(base.parseDDBJournalInfo(c.request, record, names)) << c.name;
        expectSameRecord(record, expected, c.name);
        EXPECT_EQ(names, std::vector<std::string> {"kept"}) << c.name;
        EXPECT_TRUE(log.lines().empty()) << c.name;
    }
}

TEST(JournalJson, GetAppendsNamesInOrderAndLeavesTheRecord)
{
    ZQMMDBbase base;
    DDBJournalInfo_t record = filledRecord();
    std::vector<std::string> names {"EndSeq"};
    // Get appends the requested names after those already in the list, in request order, and
    // leaves the record as it was.
    ASSERT_TRUE(base.parseDDBJournalInfo(R"({"Get": ["StartSeq", "PrimaryId"]})", record, names));
    EXPECT_EQ(names, (std::vector<std::string> {"EndSeq", "StartSeq", "PrimaryId"}));
    expectSameRecord(record, filledRecord(), "Get only");

    // An empty Get adds no names, and a Set in the same request still applies.
    ASSERT_TRUE(base.parseDDBJournalInfo(R"({"Get": [], "Set": {"ZeroRefBatch": 9}})", record, names));
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(record.ZeroRefBatch, 9u);
}

TEST(JournalJson, BadRequestReturnsFalseLeavesEverythingAndLogsOneLine)
{
    struct Case {
        const char* request;
        const char* logged;
    };
    // Each bad request must leave the record and names untouched and log exactly one line. The
    // first four are not a readable JSON object; the rest name the first member of the wrong type.
    // Get is reported before Set, and a good member before a bad one, such as EndSeq beside a null
    // OldestSnapSeq, is not written either.
    const Case cases[] = {
        {"", "Failed to unserialize jsonString"},
        {"not json", "Failed to unserialize jsonString"},
        {R"({"Set": {"StartSeq": "x"})", "Failed to unserialize jsonString"},
        {R"(["Get"])", "Failed to unserialize jsonString"},
        {R"({"Get": "StartSeq", "Set": {"StartSeq": "x"}})", "Malformed member [Get]"},
        {R"({"Get": ["StartSeq", 5], "Set": {"StartSeq": "x"}})", "Malformed member [Get]"},
        {R"({"Get": ["StartSeq"], "Set": ["StartSeq"]})", "Malformed member [Set]"},
        {R"({"Get": ["StartSeq"], "Set": {"StartSeq": 5}})", "Malformed member [StartSeq]"},
        {R"({"Set": {"EndSeq": "e", "OldestSnapSeq": null}})", "Malformed member [OldestSnapSeq]"},
        {R"({"Set": {"StartSeq": "s", "PrimaryId": -1}})", "Malformed member [PrimaryId]"},
        {R"({"Set": {"StartSeq": "s", "SetExtFlags": "4"}})", "Malformed member [SetExtFlags]"},
        {R"({"Set": {"StartSeq": "s", "ZeroRefBatch": 1.5}})", "Malformed member [ZeroRefBatch]"},
        {R"({"Set": {"StartSeq": "s", "MaxAFPerSecFile": 2147483648}})", "Malformed member [MaxAFPerSecFile]"},
        {R"({"Set": {"StartSeq": "s", "MnSOpRunTime": true}})", "Malformed member [MnSOpRunTime]"},
    };
    for (const Case& c : cases) {
        ZQMMDBbase base;
        RecordingLogSink log;
        DDBJournalInfo_t record = filledRecord();
        std::vector<std::string> names {"kept"};
        EXPECT_FALSE(base.parseDDBJournalInfo(c.request, record, names)) << c.request;
        expectSameRecord(record, filledRecord(), c.request);
        EXPECT_EQ(names, std::vector<std::string> {"kept"}) << c.request;
        std::vector<RecordedLogLine> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.request;
        // The log tag is the method's qualified name in every case.
        EXPECT_EQ(lines[0].tag, "ZQMMDBbase::parseDDBJournalInfo");
        EXPECT_NE(lines[0].text.find(c.logged), std::string::npos) << lines[0].text;
        // An error line: the source file and line are left out (debug lines keep them).
        EXPECT_EQ(lines[0].text.find("ZQMMDBbaseJournal.cpp"), std::string::npos) << lines[0].text;
    }
}

// A request that cannot be read leaves 103 and a text saying why (where the
// parser stopped, or which member is not of its type) in the facade, never
// the holder as it was.
TEST(JournalJson, BadRequestLeavesItsOwnCodeAndWhy)
{
    // parse builds the callable the helper runs: a fresh record and names list on each call, with
    // the bool result mapped to 0 or -1.
    const auto parse = [](const char* request) {
        return [request](ZQMMDBbase& base) {
            DDBJournalInfo_t record = filledRecord();
            std::vector<std::string> names;
            return base.parseDDBJournalInfo(request, record, names) ? 0 : -1;
        };
    };
    zqExpectOwnFailures<ZQMMDBbase>({
        {"empty", parse(""), -1, 103, "Invalid arguments.: the journal text is not readable: the document is not JSON"},
        {"not JSON", parse("{\"Get\": [\"StartSeq\"}"), -1, 103,
         "the journal text is not readable: the document is not JSON (parse error at line 1, column 20: "},
        {"not an object", parse(R"(["Get"])"), -1, 103, "the document is not a JSON object"},
        {"Get not a list", parse(R"({"Get": "StartSeq"})"), -1, 103, "member [Get] is not a list of texts"},
        {"Set not an object", parse(R"({"Set": ["StartSeq"]})"), -1, 103, "member [Set] is not an object"},
        {"a text member", parse(R"({"Set": {"EndSeq": 5}})"), -1, 103, "member [EndSeq] is not a text"},
        {"a 64-bit member", parse(R"({"Set": {"PrimaryId": -1}})"), -1, 103,
         "member [PrimaryId] is not a whole number from 0 to 2^64 - 1"},
        {"a 32-bit member", parse(R"({"Set": {"MaxAFPerSecFile": 2147483648}})"), -1, 103,
         "member [MaxAFPerSecFile] is not a 32-bit whole number"},
    });
}

TEST(JournalJson, TextsAreCutTo127BytesAndTerminated)
{
    // 127 bytes is the longest text a field keeps.
    const std::string s127(127, 'a');
    const std::string accent = "\xc3\xa9"; // one 2-byte character
    struct Case {
        std::string in;
        std::string stored;
    };
    // Cutting respects character boundaries. 126 ASCII bytes plus a 2-byte character would need
    // 128 bytes, so the whole character is dropped and 126 bytes stay. With 125 bytes before it,
    // the character fits in bytes 126 and 127, and only the trailing f is cut.
    const Case cases[] = {
        {s127, s127},
        {s127 + "b", s127},
        {std::string(500, 'c'), std::string(127, 'c')},
        {std::string(126, 'd') + accent, std::string(126, 'd')}, // never half a character
        {std::string(125, 'e') + accent + "f", std::string(125, 'e') + accent},
    };
    for (const Case& c : cases) {
        ZQMMDBbase base;
        DDBJournalInfo_t record;
        // EndSeq is filled with x and no terminator, so the stored text must be terminated by the
        // parser and cannot rely on a zero already in the field.
        std::memset(record.EndSeq, 'x', sizeof(record.EndSeq)); // no terminator of its own
        std::vector<std::string> names;
        nlohmann::json request = {{"Set", {{"StartSeq", c.in}, {"EndSeq", c.in}, {"OldestSnapSeq", c.in}}}};
        ASSERT_TRUE(base.parseDDBJournalInfo(request.dump(), record, names));
        for (const char* field : {record.StartSeq, record.EndSeq, record.OldestSnapSeq}) {
            // A terminator must lie inside the field before the field is read as a C string.
            ASSERT_NE(std::memchr(field, '\0', DDB_JOURNAL_TEXT_LEN), nullptr);
            EXPECT_EQ(std::string(field), c.stored) << c.in.size();
        }
    }
}

TEST(JournalJson, CreateWritesGivenMembersWithTheirTypes)
{
    ZQMMDBbase base;
    std::string text = "old";

    // UnSetExtFlags is never written, and a negative MaxAFPerSecFile or DoNotRefBeforeTime counts
    // as not given, so this record yields an empty object.
    DDBJournalInfo_t onlyUnset;
    onlyUnset.UnSetExtFlags = 0xff;
    onlyUnset.MaxAFPerSecFile = -3;
    onlyUnset.DoNotRefBeforeTime = -1;
    ASSERT_TRUE(base.createDDBJournalInfo(text, onlyUnset));
    // The reply replaces the earlier content "old" completely.
    EXPECT_EQ(nlohmann::json::parse(text), nlohmann::json::object());

    DDBJournalInfo_t some;
    // DoNotRefBeforeTime is a signed field, yet its value is written as an unsigned JSON number;
    // the quoted text must come back with its quotes intact after escaping.
    some.DoNotRefBeforeTime = 2147483647;
    setText(some.ReconSnapSeq, "recon \"q\"");
    ASSERT_TRUE(base.createDDBJournalInfo(text, some));
    nlohmann::json reply = nlohmann::json::parse(text);
    EXPECT_EQ(reply.size(), 2u) << text;
    EXPECT_TRUE(reply["DoNotRefBeforeTime"].is_number_unsigned());
    EXPECT_EQ(reply["DoNotRefBeforeTime"].get<uint64_t>(), 2147483647u);
    EXPECT_EQ(reply["ReconSnapSeq"], "recon \"q\"");

    ASSERT_TRUE(base.createDDBJournalInfo(text, filledRecord()));
    reply = nlohmann::json::parse(text);
    // Eleven members: all twelve fields except UnSetExtFlags.
    EXPECT_EQ(reply.size(), 11u) << text;
    EXPECT_FALSE(reply.contains("UnSetExtFlags"));
    EXPECT_EQ(reply["StartSeq"], "start-0");
    EXPECT_EQ(reply["EndSeq"], "end-0");
    EXPECT_EQ(reply["ReconSnapSeq"], "recon-0");
    EXPECT_EQ(reply["OldestSnapSeq"], "oldest-0");
    struct Num {
        const char* name;
        uint64_t value;
    };
    for (const Num& n : {Num {"PrimaryId", 11}, Num {"SetExtFlags", 12}, Num {"ZeroRefBatch", 14},
                         Num {"MarkNSweepOpInterval", 16}, Num {"DoNotRefBeforeTime", 17}, Num {"MnSOpRunTime", 18}}) {
        EXPECT_TRUE(reply[n.name].is_number_unsigned()) << n.name;
        EXPECT_EQ(reply[n.name].get<uint64_t>(), n.value) << n.name;
    }
    // MaxAFPerSecFile is the only number checked as a signed integer rather than an unsigned one.
    EXPECT_TRUE(reply["MaxAFPerSecFile"].is_number_integer());
    EXPECT_EQ(reply["MaxAFPerSecFile"].get<int>(), 15);
}

TEST(JournalJson, CreatedTextParsesBackIntoTheSameRecord)
{
    ZQMMDBbase base;
    DDBJournalInfo_t original;
    // Edge values: a full 127-byte text, a text with a backslash, quotes and a 2-byte character,
    // and 64-bit values with the top bit set.
    setText(original.StartSeq, std::string(127, 's').c_str());
    setText(original.EndSeq, "end \\ \"quoted\" \xc3\xa9");
    setText(original.OldestSnapSeq, "o");
    original.PrimaryId = UINT64_MAX;
    original.SetExtFlags = 1ull << 63;
    original.ZeroRefBatch = 5;
    original.MaxAFPerSecFile = 2147483647;
    original.MnSOpRunTime = 1;

    std::string text;
    ASSERT_TRUE(base.createDDBJournalInfo(text, original));

    // Checked with the JSON parser directly, not through ZqJson.
    nlohmann::json reply = nlohmann::json::parse(text);
    EXPECT_EQ(reply["StartSeq"].get<std::string>(), original.StartSeq);
    EXPECT_EQ(reply["EndSeq"].get<std::string>(), original.EndSeq);
    EXPECT_EQ(reply["PrimaryId"].get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(reply["SetExtFlags"].get<uint64_t>(), 1ull << 63);

    // The response, sent back as "Set", fills a fresh record the same way.
    nlohmann::json request = {{"Set", reply}, {"Get", nlohmann::json::array({"EndSeq"})}};
    DDBJournalInfo_t back;
    std::vector<std::string> names;
    ASSERT_TRUE(base.parseDDBJournalInfo(request.dump(), back, names));
    expectSameRecord(back, original, "round trip");
    EXPECT_EQ(names, std::vector<std::string> {"EndSeq"});
}

// A request read and a response written leave the error holder whole: clean
// on a new base, an earlier failure kept.
TEST(JournalJson, ARequestReadOrAResponseWrittenLeavesTheHolderWhole)
{
    // Each lambda maps a true result to 1, so the expected value 1 checks that the call succeeded.
    zqExpectWholeAfterSuccesses<ZQMMDBbase>({
        {"parseDDBJournalInfo",
         [](ZQMMDBbase& base) {
             DDBJournalInfo_t record;
             std::vector<std::string> names;
             const bool read = base.parseDDBJournalInfo(
                 R"({"Get": ["StartSeq"], "Set": {"StartSeq": "s-1", "PrimaryId": 5}})", record, names);
             EXPECT_STREQ("s-1", record.StartSeq);
             return read ? 1 : 0;
         },
         1},
        {"parseDDBJournalInfo of an empty request",
         [](ZQMMDBbase& base) {
             DDBJournalInfo_t record;
             std::vector<std::string> names;
             // An empty object is a valid request that does nothing, not a failure.
             return base.parseDDBJournalInfo("{}", record, names) ? 1 : 0;
         },
         1},
        {"createDDBJournalInfo",
         [](ZQMMDBbase& base) {
             std::string text;
             return base.createDDBJournalInfo(text, filledRecord()) ? 1 : 0;
         },
         1},
    });
}

} // namespace
