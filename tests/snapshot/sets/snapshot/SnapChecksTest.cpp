// Managed snap check: the request built from a set, the procedure's body
// over real tables and the limit setting, and every outcome of the check.
#include "SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMManagedSnapCheck.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every volume carries KelVaneId 2, matching the requests below, so only application type and copy
// decide what is counted.
SMVolumeInfo appVolume(int id, int appTypeId, int copyId)
{
    SMVolumeInfo v = newVolume(id);
    v.setAppTypeId(appTypeId);
    v.setCopyId(copyId);
    v.setKelVaneId(2);
    return v;
}

class SnapManagedCheckTest : public ZqDbTest {
protected:
    // Application type 9 on copy 5 has three volumes on two snaps; type 9 on
    // copy 6 has one volume on a third snap.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolSnapInfo stored;
        // Copy 5's three volumes sit on two snaps, with S1 used twice, so the count for copy 5 is
        // 2 snaps, not 3 volumes.
        stored.addVolume(appVolume(-1, 9, 5));
        stored.addVolume(appVolume(-2, 9, 5));
        stored.addVolume(appVolume(-3, 9, 5));
        stored.addVolume(appVolume(-4, 9, 6));
        stored.addSnap(newSnap(-11));
        stored.addSnap(newSnap(-12));
        stored.addSnap(newSnap(-13));
        stored.addVolSnapMap(newMap(-1, -11));
        stored.addVolSnapMap(newMap(-2, -11));
        stored.addVolSnapMap(newMap(-3, -12));
        stored.addVolSnapMap(newMap(-4, -13));
        ASSERT_EQ(0, facade.addXDRInfoToDB(stored, nullptr));
    }

    SMVolSnapInfo request(int copyId)
    {
        SMVolSnapInfo set;
        set.setJobId(90);
        set.setKelVaneId(2);
        set.setAppTypeId(9);
        set.setCopyParam(copyId);
        // ReserveField1 travels as the request's Flags element.
        set.setReserveField1(4);
        return set;
    }

    void setLimit(int limit)
    {
        // INSERT OR REPLACE lets every case overwrite the limit left by the one before.
        db->exec("INSERT OR REPLACE INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_MANAGED_SNAP_LIMIT', " +
                 std::to_string(limit) + ")");
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapManagedCheckTest, RequestCarriesTheSetsCriteria)
{
    SMVolSnapInfo set = request(5);
    std::string text = "left over";
    EXPECT_EQ(0, facade.buildVolSnapsToManagedCheckXmlString(set, text));
    EXPECT_EQ("<MM_SMManagedSnapCheck><JobId>90</JobId><KelvaneId>2</KelvaneId><AppId>9</AppId><CopyId>5</CopyId>"
              "<Flags>4</Flags></MM_SMManagedSnapCheck>",
              text);
}

TEST_F(SnapManagedCheckTest, CountAgainstTheLimit)
{
    struct Case {
        const char* what;
        int limit; // -1: none set
        int copyId;
        int result, count, limitOut;
    } cases[] = {
        {"below the limit", 3, 5, 0, 2, 3},  {"one below", 3, 6, 0, 1, 3},
        {"at the limit", 2, 5, 60303, 2, 2}, {"limit 0, no snaps", 0, 7, 60303, 0, 0},
        {"no limit set", -1, 5, 0, -7, -8},
    };
    RecordingLogSink log;
    // The cases share one database, so each sets its own limit or removes it.
    for (const Case& c : cases) {
        if (c.limit >= 0)
            setLimit(c.limit);
        else
            db->exec("DELETE FROM MMConfigs WHERE name = 'MMS2_CONFIG_MANAGED_SNAP_LIMIT'");
        SMVolSnapInfo set = request(c.copyId);
        int count = -7, limit = -8;
        // The result is 60303 once the count reaches the limit, equality included: 2 snaps against
        // limit 2, and 0 against 0. Below the limit the result is 0. With no limit set, the check
        // passes and count and limit keep -7 and -8.
        EXPECT_EQ(c.result, facade.checkManagedSnap(set, count, limit)) << c.what;
        EXPECT_EQ(c.count, count) << c.what;
        EXPECT_EQ(c.limitOut, limit) << c.what;
        // Neither outcome marks the set itself with a status or an error.
        EXPECT_EQ(0, set.getStatus()) << c.what;
        EXPECT_EQ(0, set.getErrorCode()) << c.what;
        // The limit reached is the facade's failure too, with both numbers.
        if (c.result == 60303) {
            EXPECT_EQ(60303, facade.getErrorCode()) << c.what;
            const std::string numbers =
                ": " + std::to_string(c.count) + " managed snaps, " + std::to_string(c.limitOut) + " allowed";
            EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find(numbers)) << facade.m_errorString;
        }
    }
    // Written by the at-limit case, count 2 against limit 2.
    EXPECT_TRUE(log.contains("Managed snap threshold[2] exceeded[2]"));
}

TEST_F(SnapManagedCheckTest, ProcedureAndDatabaseFailures)
{
    RecordingLogSink log;
    SMVolSnapInfo set = request(5);
    // The real body is saved so it can be installed again once the fake rows are gone.
    const std::string body = db->routineBody("MM_SMManagedSnapCheck");
    {
        ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMManagedSnapCheck_t*>(nullptr)), "MM_SMManagedSnapCheck");
        rows.add({{"o_SnapCount", "5"},
                  {"o_SnapLimit", "9"},
                  {"o_ErrorCode", "1"},
                  {"o_ErrorStr", ZqProcRows::lit("no such copy")}});
        int count = -7, limit = -8;
        // A row with error code 1 makes the check fail with 60302 and leaves count and limit as
        // they were passed in.
        EXPECT_EQ(60302, facade.checkManagedSnap(set, count, limit));
        EXPECT_EQ(-7, count);
        EXPECT_EQ(-8, limit);
        EXPECT_EQ(1, facade.getErrorCode()); // the row's code and reason
        EXPECT_STREQ("no such copy", facade.m_errorString);
        EXPECT_TRUE(
            log.contains("MM_SMManagedSnapCheck failed with error[1:no such copy] for XML[<MM_SMManagedSnapCheck>"));
        // A negative error code is no error.
        db->exec("DELETE FROM zqfx_MM_SMManagedSnapCheck");
        rows.add({{"o_SnapCount", "1"}, {"o_SnapLimit", "3"}, {"o_ErrorCode", "-1"}});
        // Code -1 counts as success, so the row's count 1 and limit 3 are handed back.
        EXPECT_EQ(0, facade.checkManagedSnap(set, count, limit));
        EXPECT_EQ(1, count);
        EXPECT_EQ(3, limit);
    }
    // With the real body back and limit 10, only the armed fault can fail the call.
    db->installRoutine("MM_SMManagedSnapCheck", body);
    setLimit(10);
    zqArmFault("EXEC MM_SMManagedSnapCheck", 1, 5, "database is locked");
    int count = -7, limit = -8;
    EXPECT_EQ(60302, facade.checkManagedSnap(set, count, limit));
    // The facade keeps the database's code 5 as its error code, and getLastError gives the
    // database's text.
    EXPECT_EQ(5, facade.getErrorCode());
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    EXPECT_NE(nullptr, std::strstr(facade.getLastError(text), "database is locked")) << text;
    EXPECT_EQ(-7, count);
    EXPECT_TRUE(log.contains("Failed to run MM_SMManagedSnapCheck with error[5:"));
    // The failure is not written onto the set.
    EXPECT_EQ(0, set.getStatus());
}

TEST_F(SnapManagedCheckTest, TheBodyRefusesWhatIsNotItsDocument)
{
    setLimit(3);
    const char* requests[] = {
        "<MM_SMManagedSnapCheck><CopyId>5 OR 1=1</CopyId></MM_SMManagedSnapCheck>",
        "<MM_SMManagedSnapCheck><Other>1</Other></MM_SMManagedSnapCheck>",
        "<MM_SMGetVolSnaps/>",
        "not xml",
    };
    // Each text goes straight to the procedure. A refusal comes back as an answer row with code
    // 103, not as a failed statement.
    for (const char* text : requests) {
        MM_SMManagedSnapCheck st(nullptr);
        st.setValues(text, 0, "");
        ASSERT_EQ(0, getOneRow(&st)) << text;
        EXPECT_EQ(103, st.getDataPtr()->o_ErrorCode) << text;
        EXPECT_NE('\0', st.getDataPtr()->o_ErrorStr[0]) << text;
    }
}

} // namespace
