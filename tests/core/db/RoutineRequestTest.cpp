// Requests of the routines written in C++, as hostile texts reach them: a
// request is one whole document or refused with its reason (never read up to
// a NUL or its first root, never walked when nested too deep), its numbers
// are whole and within 64 bits (never taken at the limit), a request without
// the numbers it needs writes nothing, and a routine whose rows carry no code
// fails the call rather than answer nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/ZqDatabase.h"
#include "db/ZqTableFunction.h"
#include "support/ZqTestDb.h"

namespace {

// Result of one direct call: the body's return code, the rows it produced and its error text. rc
// is -1 when no connection or no routine of that name could be had.
struct Called {
    int rc = 0;
    std::vector<zqdb::TableRow> rows;
    std::string error;
};

// Runs routine name with the request text (other arguments NULL) on the
// thread's connection, as a procedure's statement would.
Called call(const char* name, const std::string& request)
{
    Called out;
    int code = 0;
    std::string text;
    // On failure threadConnection leaves its reason in text, and that becomes the error. A
    // connection without a routine instead reports "no routine" with the name.
    std::shared_ptr<zqdb::Connection> conn = zqdb::threadConnection(code, text);
    const zqdb::TableFunction* routine = zqdb::findTableFunction(name);
    if (!conn || routine == nullptr) {
        out.rc = -1;
        out.error = conn ? std::string("no routine ") + name : text;
        return out;
    }
    // Every declared argument starts as NULL, and only the first one carries the request. The body
    // is then called on the connection's backend, the same way a procedure's statement would reach
    // it.
    std::vector<zqdb::Param> args(routine->arguments.size(), zqdb::Param::null());
    args[0] = zqdb::Param::text(request);
    out.rc = routine->body(*conn->backend, args, out.rows, out.error);
    return out;
}

// Wraps depth nested OpType elements in the root. For example, nested("r", 2) gives
// "<r><OpType><OpType></OpType></OpType></r>". Depths 50000 and 300 go past the 256 levels the
// refusals name.
std::string nested(const char* root, int depth)
{
    std::string text = std::string("<") + root + ">";
    for (int i = 0; i < depth; ++i)
        text += "<OpType>";
    for (int i = 0; i < depth; ++i)
        text += "</OpType>";
    return text + "</" + root + ">";
}

// A whole, well-formed request with each of its nine numbers given once. The cases below break one
// thing in it at a time.
const char kStats[] = "<MM_SMUpdateReconStatus><OpType>2</OpType><SnapShotEngineId>2</SnapShotEngineId>"
                      "<ControlHostId>5</ControlHostId><ReconJobId>70</ReconJobId><ReconHostId>40</ReconHostId>"
                      "<FirstSMSnapId>7</FirstSMSnapId><LastSMSnapId>9</LastSMSnapId><TotalSnaps>2</TotalSnaps>"
                      "<InvalidSnaps>1</InvalidSnaps></MM_SMUpdateReconStatus>";

class RoutineRequestTest : public ZqDbTest { };

TEST_F(RoutineRequestTest, HostileRequestsAreRefusedAndWriteNothing)
{
    const std::string stats = kStats;
    // Replaces the 9 characters "<OpType>2" with "<OpType>NUMBER", so numbered can swap the
    // 6-character NUMBER for any text. For example, numbered("2147483648") sets OpType one past
    // its 32-bit column.
    const std::string withNumber = [&stats] {
        std::string text = stats;
        text.replace(text.find("<OpType>2"), 9, "<OpType>NUMBER");
        return text;
    }();
    const auto numbered = [&withNumber](const char* number) {
        std::string text = withNumber;
        text.replace(text.find("NUMBER"), 6, number);
        return text;
    };
    // The reason is a fragment that must appear in the second column of the refusal row. For a
    // NUL, the byte given is stats.size(), the NUL's own offset.
    const struct {
        const char* name;
        std::string request;
        std::string reason;
    } cases[] = {
        {"no text", "", "not well-formed XML (no root element)"},
        {"no content", "<MM_SMUpdateReconStatus/>", "has no <OpType>"},
        {"a number missing", "<MM_SMUpdateReconStatus><OpType>2</OpType></MM_SMUpdateReconStatus>",
         "has no <SnapShotEngineId>"},
        {"a number twice", "<MM_SMUpdateReconStatus><OpType>2</OpType><OpType>3</OpType></MM_SMUpdateReconStatus>",
         "given once"},
        {"above its 32-bit column", numbered("2147483648"), "out of range"},
        {"below its 32-bit column", numbered("-2147483649"), "out of range"},
        {"at the 64-bit limit", numbered("9223372036854775807"), "out of range"},
        {"above 64 bits", numbered("9223372036854775808"), "not a whole number"},
        {"below 64 bits", numbered("-9223372036854775809"), "not a whole number"},
        {"far above 64 bits", numbered("99999999999999999999999999"), "not a whole number"},
        {"not decimal", numbered("0x10"), "not a whole number"},
        {"a second root", stats + "<MM_SMUpdateReconStatus/>", "more than one root"},
        {"text after the root", stats + "junk", "text outside its root"},
        {"a NUL part-way", stats + std::string(1, '\0') + "<x/>", "NUL byte at byte " + std::to_string(stats.size())},
        {"a document type declaration", "<!DOCTYPE MM_SMUpdateReconStatus [<!ENTITY e \"2\">]>" + stats,
         "document type declaration"},
        {"nested far too deep", nested("MM_SMUpdateReconStatus", 50000), "deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the whole database before and after shows any write a refusal made, including
        // a partial one.
        const std::string before = db->contents();
        const Called got = call("zq_SMUpdateReconStatus", c.request);
        // A refusal is still a successful call: rc 0 and exactly one row whose first column is
        // 103.
        EXPECT_EQ(0, got.rc) << got.error;
        ASSERT_EQ(1u, got.rows.size());
        EXPECT_EQ(103, got.rows[0][0].i);
        EXPECT_NE(std::string::npos, got.rows[0][1].s.find(c.reason)) << got.rows[0][1].s;
        EXPECT_EQ(before, db->contents()) << "a refused request wrote";
    }
    // The whole request, and the limits of its columns themselves, are taken.
    for (const std::string& request : {stats, numbered("2147483647"), numbered("-2147483648")}) {
        // An accepted request answers with 0 in its first column. The three accepted requests
        // leave three SMReconStats rows, and only the second one set OpType to 2147483647.
        const Called got = call("zq_SMUpdateReconStatus", request);
        ASSERT_EQ(1u, got.rows.size()) << request;
        EXPECT_EQ(0, got.rows[0][0].i) << got.rows[0][1].s;
    }
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMReconStats"));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMReconStats WHERE OpType = 2147483647"));
}

TEST_F(RoutineRequestTest, UnsignedFlagsBeyond64BitsAreRefusedNotTakenAtTheLimit)
{
    // Builds a request holding one JobIndexMAPair whose flags attribute is the given text.
    const auto pair = [](const char* flags) {
        return std::string("<MM_SMSetSMSnapIndexMAReq><JobIndexMAPair jobId=\"7\" kelVaneId=\"2\" "
                           "snapIndexMAClientId=\"12\" flags=\"") +
            flags + "\"/></MM_SMSetSMSnapIndexMAReq>";
    };
    // Gives the pair's snapIndexMAClientId 12 an APP_Client row of its own.
    db->insert("APP_Client", {{"id", "12"}, {"name", "'ma12'"}});
    // 18446744073709551615 is 2^64 - 1. It is taken, and Flags then holds -1, the same 64 bits
    // read as a signed number.
    const Called limit = call("zq_SMSetSMSnapIndexMA", pair("18446744073709551615"));
    ASSERT_EQ(1u, limit.rows.size()) << limit.error;
    EXPECT_EQ(0, limit.rows[0][0].i) << limit.rows[0][1].s;
    EXPECT_EQ(-1, db->queryInt("SELECT Flags FROM SMSnapIndexMA WHERE JobId = 7"));
    // 2^64 and a far larger number must be refused with 103, leaving the database unchanged.
    for (const char* flags : {"18446744073709551616", "99999999999999999999999"}) {
        SCOPED_TRACE(flags);
        const std::string before = db->contents();
        const Called got = call("zq_SMSetSMSnapIndexMA", pair(flags));
        ASSERT_EQ(0, got.rc) << got.error;
        ASSERT_EQ(1u, got.rows.size());
        EXPECT_EQ(103, got.rows[0][0].i);
        EXPECT_EQ(before, db->contents());
    }
}

TEST_F(RoutineRequestTest, ARoutineWithoutACodeColumnFailsOnARequestItCannotRead)
{
    // A control host with id 5 lets the well-formed request with ArrayNum 5 find "arr5".
    db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SMArrayId", "'arr5'"}, {"SVMUUID", "'uuid-5'"}});
    const Called good = call("zq_SMFetchSVMNameUsingArrayNum",
                             "<MM_SMFetchSVMNameUsingArrayNum><ArrayNum>5</ArrayNum></MM_SMFetchSVMNameUsingArrayNum>");
    ASSERT_EQ(0, good.rc) << good.error;
    ASSERT_EQ(1u, good.rows.size());
    EXPECT_EQ("arr5", good.rows[0][1].s);
    // An unclosed root, a document type declaration that names an outside file, and a non-numeric
    // ArrayNum. Each must fail the call with an error and no rows, since this routine's rows have
    // no code column to carry a refusal.
    for (const char* request :
         {"<MM_SMFetchSVMNameUsingArrayNum><ArrayNum>5</ArrayNum>",
          "<!DOCTYPE MM_SMFetchSVMNameUsingArrayNum SYSTEM \"http://example.invalid/x.dtd\">"
          "<MM_SMFetchSVMNameUsingArrayNum><ArrayNum>5</ArrayNum></MM_SMFetchSVMNameUsingArrayNum>",
          "<MM_SMFetchSVMNameUsingArrayNum><ArrayNum>x</ArrayNum></MM_SMFetchSVMNameUsingArrayNum>"}) {
        SCOPED_TRACE(request);
        const Called got = call("zq_SMFetchSVMNameUsingArrayNum", request);
        EXPECT_NE(0, got.rc);
        EXPECT_TRUE(got.rows.empty());
        EXPECT_FALSE(got.error.empty());
    }
}

TEST_F(RoutineRequestTest, BadChunkDocumentsAreReadWholeOrNotAtAll)
{
    const std::string good = "<r><h chunk=\"1\" volId=\"2\"/></r>";
    EXPECT_EQ(0, call("zq_badChunkDocument", good).rc);
    // A second root after a good one, a NUL after a good one, and nesting 300 deep. Each must fail
    // whole, with no rows from the good first part and the refusal named in the error.
    for (const std::string& document :
         {good + "<r><h chunk=\"9\"/></r>", good + std::string(1, '\0') + "<r/>", nested("r", 300)}) {
        const Called got = call("zq_badChunkDocument", document);
        EXPECT_NE(0, got.rc);
        EXPECT_TRUE(got.rows.empty());
        EXPECT_NE(std::string::npos, got.error.find("bad-chunk document refused")) << got.error;
    }
}

} // namespace
