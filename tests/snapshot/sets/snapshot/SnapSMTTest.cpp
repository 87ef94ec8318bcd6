// The snapshot management tool's read and update: the request taken from
// the set, the read filling the set from real rows through the tool's
// listing body, the update's body changing volumes and snaps, and the
// failures of both (the read's under every statement and allocation failing
// in turn).
#include "SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetVolSnapsSMT.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The metadata type that marks a record as the tool's request; requestRecord builds records of
// this type, and the first test shows that only transient records of it count as the request.
constexpr int kRequestType = 96;

// The request is built as set-level metadata with record id 0 and reference id 0, transient by
// default. Passing MMSM_DBOP_STORED or MMSM_DBOP_ADD gives records that the facade must not take
// as a request.
SMMetaDataInfo requestRecord(const std::string& text, MMSMDbOpMode mode = MMSM_DBOP_TRANSIENT)
{
    return newMetaData(0, kRequestType, SM_REF_SET, 0, text, mode);
}

// Builds the read's request for one snap job. For example, listing(70) yields
// "<MM_SMGetVolSnapsSMT><SnapJobId>70</SnapJobId></MM_SMGetVolSnapsSMT>", which the real body
// lists job 70 from.
std::string listing(int jobId)
{
    return "<MM_SMGetVolSnapsSMT><SnapJobId>" + std::to_string(jobId) + "</SnapJobId></MM_SMGetVolSnapsSMT>";
}

// buildVolSnapsSMTXmlString returns 0 in every case. It overwrites the text only when the set
// holds a transient type-96 record, and when two qualify the one added first wins.
TEST(SnapSMTRequest, TheFirstTransientRecordOfTypeNinetySix)
{
    ZQMMDBSnapInfo facade;
    // Each case gives the records added to the set, in order, and the text the call must leave
    // behind.
    struct Case {
        const char* what;
        std::vector<SMMetaDataInfo> records;
        std::string text;
    } cases[] = {
        {"none", {newMetaData(1, 6, SM_REF_SET, 0, "other", MMSM_DBOP_TRANSIENT)}, "before"},
        {"stored or to add is no request",
         {requestRecord("stored", MMSM_DBOP_STORED), requestRecord("to add", MMSM_DBOP_ADD)},
         "before"},
        {"first of two", {requestRecord("first"), requestRecord("second")}, "first"},
    };
    for (const Case& c : cases) {
        SMVolSnapInfo set;
        for (const SMMetaDataInfo& r : c.records)
            set.addMetaData(r);
        // The text starts as "before", so a case without a request shows that the call left the
        // caller's text alone rather than clearing it.
        std::string text = "before";
        EXPECT_EQ(0, facade.buildVolSnapsSMTXmlString(set, text)) << c.what;
        EXPECT_EQ(c.text, text) << c.what;
    }
}

// Each test starts from job 70 stored through addXDRInfoToDB, plus an engine row, two host rows
// and the array's metadata inserted as raw rows. The later tests look the stored ids up with MIN
// queries.
class SnapSMTTest : public ZqDbTest {
protected:
    // Job 70: volumes A and B on snap S1 (engine 3, array 3, DFM host 4) and
    // A on snap S2 (array 3); metadata of A, of S1, and of array 3.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // fill is kept apart from SetUp because the fault sweep at the end passes it to
        // zqSweepFaults to rebuild the rows before each run.
        fill();
    }

    void fill()
    {
        // The engine and host rows go in before the set, since the snaps below refer to engine 3
        // and hosts 3 and 4.
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "3"}, {"SnapEngineName", ZqTestDatabase::lit("e3")}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}, {"SMHostName", ZqTestDatabase::lit("array3")}});
        db->insert("SMControlHost", {{"ControlHostId", "4"}, {"SMHostName", ZqTestDatabase::lit("dfm4")}});
        // Array 3's metadata goes in as a raw row; the read test expects its text once although
        // both S1 and S2 name array 3.
        db->insert("SMMetaData",
                   {{"MetaDataType", "128"},
                    {"RefType", "5"},
                    {"RefId", "3"},
                    {"MetaData", ZqTestDatabase::lit("config of 3")}});
        SMVolSnapInfo set;
        set.setJobId(70);
        // The maps below tie records together by these same negative ids; for example, newMap(-1,
        // -11, -21) links A, S1 and A's metadata.
        set.addVolume(newVolume(-1, 70));
        set.addVolume(newVolume(-2, 70));
        SMSnapInfo s1 = newSnap(-11);
        s1.setSnapShotEngineId(3);
        s1.setControlHostId(3);
        // Reserve field 1 of S1 names host 4, which is how the read comes to list a second control
        // host.
        s1.setReserveField1(4);
        set.addSnap(s1);
        SMSnapInfo s2 = newSnap(-12);
        s2.setControlHostId(3);
        set.addSnap(s2);
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        set.addMetaData(newMetaData(-22, 6, SM_REF_SNAP, -11, "of S1"));
        set.addVolSnapMap(newMap(-1, -11, -21));
        set.addVolSnapMap(newMap(-2, -11));
        set.addVolSnapMap(newMap(-1, -12));
        // A null transaction lets addXDRInfoToDB run the store on its own; 0 means the whole set
        // was stored.
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
    }

    // Gives job 70's set as the tool hands it over: one stored record and the request. The read
    // tests check that both disappear, while the update test checks that both stay, giving 2
    // metadata records.
    SMVolSnapInfo toolSet(const std::string& request)
    {
        SMVolSnapInfo set;
        set.setJobId(70);
        // The stored record's text "held before" must not show up after a read, which proves the
        // read replaces what the set held instead of adding to it.
        set.addMetaData(newMetaData(5, 6, SM_REF_VOLUME, 1, "held before", MMSM_DBOP_STORED));
        set.addMetaData(requestRecord(request));
        return set;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapSMTTest, TheReadFillsTheSetFromItsRowsEachRecordOnce)
{
    SMVolSnapInfo set = toolSet(listing(70));
    set.setRetrieveValidFlags(0x800);
    ASSERT_EQ(0, facade.getVolSnapInfoSMT(set, nullptr));
    EXPECT_EQ(SM_OPMODE_SMT, set.getOpMode());
    // The counts trace the fixture: A and B; S1 and S2; three maps; one engine because only S1
    // names one; two hosts, array 3 counted once and host 4 from S1's reserve field.
    EXPECT_EQ(2, set.numOfVolume());
    EXPECT_EQ(2, set.numOfSnap());
    EXPECT_EQ(3u, set.volSnapMaps().size());
    EXPECT_EQ(1, set.numOfSnapShotEngine());
    EXPECT_EQ(2, set.numOfControlHost());
    // A multiset keeps duplicates, so metadata appended twice would show as a second "config of 3"
    // and fail the comparison.
    std::multiset<std::string> texts;
    for (const SMMetaDataInfo& m : set.metaData())
        texts.insert(m.getMetaData());
    // The request and what the set held before are gone; array 3's metadata
    // is read for S1 and for S2 and appended once.
    EXPECT_EQ((std::multiset<std::string> {"config of 3", "of A", "of S1"}), texts);
    EXPECT_EQ(0, set.getStatus());
}

TEST_F(SnapSMTTest, NoVolumeIsNoFailure)
{
    ScopedTestSettings settings;
    // DebugLevel 3 is set before the facade named tracing is built; the no-data line checked below
    // is expected at this level.
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo tracing;
    // Job 99 has no rows, so the read finds nothing and still returns 0, with an empty set and
    // status 0.
    SMVolSnapInfo set = toolSet(listing(99));
    EXPECT_EQ(0, tracing.getVolSnapInfoSMT(set, nullptr));
    EXPECT_EQ(0, set.numOfVolume());
    // Zero metadata means the request and the stored record went too, not only the volumes.
    EXPECT_EQ(0, set.numOfMetaData());
    EXPECT_EQ(0, set.getStatus());
    EXPECT_TRUE(log.contains("Stored procedure MM_SMGetVolSnapsSMT returns no data for XmlStr [<MM_SMGetVolSnapsSMT>"));

    // Rows of metadata only: the set keeps that metadata.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetVolSnapsSMT_t*>(nullptr)), "MM_SMGetVolSnapsSMT");
    // The metadata id is assigned by the database, so it is looked up rather than written as a
    // number.
    const int config = static_cast<int>(db->queryInt("SELECT MetaDataId FROM SMMetaData WHERE RefType = 5"));
    // A row with map 0 and a metadata id carries metadata only; the set keeps that record.
    rows.add({{"o_SMVolSnapMapId", "0"}, {"o_MetaDataId", std::to_string(config)}});
    // A row with a negative map id and metadata 0 adds no record, so exactly one metadata record
    // remains.
    rows.add({{"o_SMVolSnapMapId", "-4"}, {"o_MetaDataId", "0"}});
    // toolSet("") still adds a type-96 record, with empty text, and the read still returns 0 from
    // the canned rows.
    SMVolSnapInfo empty = toolSet("");
    EXPECT_EQ(0, tracing.getVolSnapInfoSMT(empty, nullptr));
    ASSERT_EQ(1, empty.numOfMetaData());
    EXPECT_EQ("config of 3", empty.metaData().front().getMetaData());
}

TEST_F(SnapSMTTest, ReadFailures)
{
    RecordingLogSink log;
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMGetVolSnapsSMT_t*>(nullptr)), "MM_SMGetVolSnapsSMT");
    // MIN picks an existing map, so the first row reads one volume before the error row is
    // reached.
    const int map = static_cast<int>(db->queryInt("SELECT MIN(SMVolSnapMapId) FROM SMVolSnapMap"));
    // A row that reports an error: its code is the result, no further row.
    rows.add({{"o_SMVolSnapMapId", std::to_string(map)}});
    // An error row makes its code the return value (5) and the set's error code, together with the
    // text. The set status and the facade's own code become 60258, so the facade and the set hold
    // different codes.
    rows.add({{"o_ErrorCode", "5"}, {"o_ErrorStr", ZqProcRows::lit("tool request refused")}});
    // Map 999 does not exist, so reading this row would fail with another code; the return of 5
    // shows that rows after an error row are not read.
    rows.add({{"o_SMVolSnapMapId", "999"}});
    SMVolSnapInfo set = toolSet("x");
    EXPECT_EQ(5, facade.getVolSnapInfoSMT(set, nullptr));
    EXPECT_EQ(60258, set.getStatus());
    EXPECT_EQ(5, set.getErrorCode());
    EXPECT_EQ("tool request refused", set.getErrorString());
    EXPECT_EQ(60258, facade.getErrorCode());
    EXPECT_EQ(1, set.numOfVolume()); // what came before the error stays

    // A row naming a map that does not exist fails the read.
    db->exec("DELETE FROM zqfx_MM_SMGetVolSnapsSMT WHERE o_ErrorCode = 5");
    // Each part uses a facade of its own, so its error code comes from that part alone.
    ZQMMDBSnapInfo second;
    SMVolSnapInfo missing = toolSet("x");
    EXPECT_NE(0, second.getVolSnapInfoSMT(missing, nullptr));
    EXPECT_EQ(60258, missing.getStatus());
    EXPECT_EQ(1, missing.numOfVolume());
    EXPECT_TRUE(log.contains("Failed to get SMVolSnapMap info for Map Id [999] with Err["));

    // The procedure itself fails.
    zqArmFault("EXEC MM_SMGetVolSnapsSMT", 1, 5, "database is locked");
    ZQMMDBSnapInfo third;
    SMVolSnapInfo failing = toolSet("x");
    EXPECT_EQ(5, third.getVolSnapInfoSMT(failing, nullptr));
    EXPECT_EQ(60258, failing.getStatus());
    EXPECT_EQ(5, failing.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to run SP MM_SMGetVolSnapsSMT with error [5:"));
}

TEST_F(SnapSMTTest, TheUpdateRunsTheToolsChanges)
{
    // The lowest stored ids stand for volume A and snap S1 here; the request names these rows by
    // their stored ids.
    const int a = static_cast<int>(db->queryInt("SELECT MIN(SMVolumeId) FROM SMVolume"));
    const int s1 = static_cast<int>(db->queryInt("SELECT MIN(SMSnapId) FROM SMSnap"));
    SMVolSnapInfo set = toolSet("<MM_SMUpdateVolSnapsSMT><SMVolume SMVolumeId=\"" + std::to_string(a) +
                                "\" MountStatus=\"59\" VolumeFlags=\"8589934592\"/><SMSnap SMSnapId=\"" +
                                std::to_string(s1) + "\" SnapStatus=\"20\"/></MM_SMUpdateVolSnapsSMT>");
    // 0x8000 is the only retrieve flag value the update accepts, as the refusal cases below show.
    set.setRetrieveValidFlags(0x8000);
    EXPECT_EQ(0, facade.updateVolumeSnapsSMT(set, 7, nullptr));
    EXPECT_EQ(59, db->queryInt("SELECT MountStatus FROM SMVolume WHERE SMVolumeId = " + std::to_string(a)));
    // 8589934592 is 2^33, so VolumeFlags keeps a value beyond 32 bits intact.
    EXPECT_EQ(8589934592LL, db->queryInt("SELECT VolumeFlags FROM SMVolume WHERE SMVolumeId = " + std::to_string(a)));
    // The update stamps MountStatusUpdateTime although the request names no such column.
    EXPECT_LT(0, db->queryInt("SELECT MountStatusUpdateTime FROM SMVolume WHERE SMVolumeId = " + std::to_string(a)));
    EXPECT_EQ(20, db->queryInt("SELECT SnapStatus FROM SMSnap WHERE SMSnapId = " + std::to_string(s1)));
    EXPECT_EQ(0, set.getStatus());
    // The update leaves the set's metadata alone, so the stored record and the request make 2.
    EXPECT_EQ(2, set.numOfMetaData()); // the request stays
}

TEST_F(SnapSMTTest, UpdateRefusalsAndFailuresChangeNothing)
{
    const int a = static_cast<int>(db->queryInt("SELECT MIN(SMVolumeId) FROM SMVolume"));
    const std::string va = std::to_string(a);
    RecordingLogSink log;
    struct Case {
        const char* what;
        int flags;
        std::string request;
        // 0 marks cases where only a nonzero code is required, because the code comes from the
        // database.
        int result; // 0: the database's code, whatever it is
        const char* line;
    } cases[] = {
        {"no flags", 0, "<MM_SMUpdateVolSnapsSMT/>", 60257, "UnSupported / Invalid Flags [0]"},
        {"more flags", 0x8001, "<MM_SMUpdateVolSnapsSMT/>", 60257, "UnSupported / Invalid Flags [32769]"},
        {"no request", 0x8000, "", 60257, "inXmlStr is empty. Check if XML string is set by ZozoRoduRera"},
        {"a column it may not set", 0x8000,
         "<MM_SMUpdateVolSnapsSMT><SMVolume SMVolumeId=\"" + va + "\" JobId=\"1\"/></MM_SMUpdateVolSnapsSMT>", 0,
         "Failed to run SP MM_SMUpadteVolSnapsSMT with error ["},
        {"a value that is no number", 0x8000,
         "<MM_SMUpdateVolSnapsSMT><SMVolume SMVolumeId=\"" + va +
             "\" MountStatus=\"1; DROP TABLE SMVolume\"/></MM_SMUpdateVolSnapsSMT>",
         0, "MountStatus is not a whole number"},
        {"a status beyond 32 bits", 0x8000,
         "<MM_SMUpdateVolSnapsSMT><SMVolume SMVolumeId=\"" + va +
             "\" MountStatus=\"4294967296\"/></MM_SMUpdateVolSnapsSMT>",
         0, "MountStatus is not a whole number its column can hold"},
        {"a record that does not exist, after one that does", 0x8000,
         "<MM_SMUpdateVolSnapsSMT><SMVolume SMVolumeId=\"" + va +
             "\" MountStatus=\"59\"/><SMSnap SMSnapId=\"999\" SnapStatus=\"1\"/></MM_SMUpdateVolSnapsSMT>",
         0, "no SMSnap 999"},
    };
    // The whole database is captured inside a ZqAllowFullScans scope, as is the comparison at the
    // end.
    std::string before;
    {
        ZqAllowFullScans all;
        before = db->contents();
    }
    for (const Case& c : cases) {
        // A fresh facade per case keeps one case's code out of the next case's checks.
        ZQMMDBSnapInfo fresh;
        SMVolSnapInfo set = toolSet(c.request);
        set.setRetrieveValidFlags(c.flags);
        const int rc = fresh.updateVolumeSnapsSMT(set, 0, nullptr);
        if (c.result != 0)
            EXPECT_EQ(c.result, rc) << c.what;
        else
            EXPECT_NE(0, rc) << c.what;
        // Every refusal and every failure leaves status 60257, and the same code in the return
        // value, the set and the facade.
        EXPECT_EQ(60257, set.getStatus()) << c.what;
        EXPECT_EQ(rc, set.getErrorCode()) << c.what;
        EXPECT_EQ(rc, fresh.getErrorCode()) << c.what;
        EXPECT_TRUE(log.contains(c.line)) << c.what;
    }
    ZqAllowFullScans all;
    // The database must match what it held before all the cases. This covers the last case, whose
    // valid volume change must not survive the missing snap 999. It also covers 4294967296 (2^32),
    // which is refused for MountStatus while VolumeFlags took 2^33.
    EXPECT_EQ(before, db->contents());
}

TEST_F(SnapSMTTest, AnUpdateWithoutARowFailsWithOneHundred)
{
    // The update's body is replaced by one selecting no row, since WHERE 0 matches nothing.
    db->installRoutine("MM_SMUpdateVolSnapsSMT", "SELECT '' AS o_xmlTextOutput WHERE 0");
    SMVolSnapInfo set = toolSet("<MM_SMUpdateVolSnapsSMT/>");
    set.setRetrieveValidFlags(0x8000);
    // No answer row gives 100 in the return value and in both codes, with status 60257.
    EXPECT_EQ(100, facade.updateVolumeSnapsSMT(set, 0, nullptr));
    EXPECT_EQ(100, facade.getErrorCode());
    EXPECT_EQ(60257, set.getStatus());
    EXPECT_EQ(100, set.getErrorCode());
}

// Every statement, then every non-throwing allocation, of the read failing
// in turn: the whole set, or a failure with a code and a text.
TEST_F(SnapSMTTest, EveryStatementOrAllocationFailingFailsTheReadOrLeavesItWhole)
{
    // The variable named volumes sums volumes, snaps, control hosts and metadata, so a loss of any
    // kind of record changes it.
    int volumes = 0, code = 0;
    std::string text;
    const auto read = [&] {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = toolSet(listing(70));
        const int rc = f.getVolSnapInfoSMT(set, nullptr);
        // Counts are taken after the call whatever it returned, so the check can tell a whole set
        // from a partial one.
        volumes = set.numOfVolume() + set.numOfSnap() + set.numOfControlHost() + set.numOfMetaData();
        code = f.getErrorCode();
        text = f.m_errorString;
        return rc;
    };
    const auto check = [&](int failing, int result, const std::string& statement) {
        if (failing == 0 || result == 0) {
            // 2 + 2 + 2 + 3 means two volumes, two snaps, two hosts and the three metadata texts
            // of the clean read; a run with no fault armed, or any run that answers 0, must show
            // all 9.
            EXPECT_EQ(2 + 2 + 2 + 3, volumes) << statement << ": a read that lost records answered 0";
            return;
        }
        // A run that failed must leave a nonzero code and a non-empty text in the facade.
        EXPECT_NE(0, code) << statement;
        EXPECT_FALSE(text.empty()) << statement;
    };
    const int statements = zqSweepFaults(
        db, "", [&] { fill(); }, read,
        [&](const ZqSweepRun& run) {
            // When a statement was made to fail, the read must not return 0.
            EXPECT_TRUE(run.failing == 0 || run.result != 0) << run.statement << ": a database failure answered 0";
            check(run.failing, run.result, run.statement);
        });
    // The read must have gone through at least 3 statements for the sweep to mean anything.
    EXPECT_GE(statements, 3);
    // The allocation sweep reuses the same check; allocations have no statement name to report.
    zqSweepAllocations(read, [&](const ZqAllocRun& run) { check(run.failing, run.result, ""); });
}

} // namespace
