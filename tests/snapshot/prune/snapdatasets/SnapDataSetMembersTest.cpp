// Members of the datasets of an external data-management product: added
// (and found again) with their ids written back, mapped to the snaps that
// hold them, and aged datasets and members deleted one unit at a time;
// failures leave the members' ids and the database as they were.
#include "support/TestSettings.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMAddDFMDataSetMembers.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

SMDataSetMemberInfo member(int dataSetId, const std::string& extDataSetId, const std::string& extId,
                           const std::string& name, int id = 0)
{
    SMDataSetMemberInfo m;
    m.setAppId(30);
    m.setControlHostId(3);
    m.setDataSetId(dataSetId);
    m.setExtDataSetId(extDataSetId);
    m.setDataSetMemberId(id);
    m.setExtDataSetMemberId(extId);
    m.setExtDataSetMemberName(name);
    m.setFlags(4);
    m.setJobId(70);
    return m;
}

std::string ids(const std::vector<SMDataSetMemberInfo>& members)
{
    std::string out;
    for (const SMDataSetMemberInfo& m : members)
        out += std::to_string(m.getDataSetMemberId()) + " ";
    return out;
}

class SnapDataSetMembersTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->exec("INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES (5, 3, 0, "
                 "'ds-5'), (6, 3, 0, 'ds-6')");
        db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (21), (22)");
    }

    // Every member as "id:dataset:ext id:name:flags", by id.
    std::string stored()
    {
        ZqAllowFullScans all;
        return db->queryText("SELECT group_concat(x, ',') FROM (SELECT DataSetMemberId || ':' || DataSetId || ':' || "
                             "ExtDataSetMemberId || ':' || ExtDataSetMemberName || ':' || Flags AS x "
                             "FROM SMDataSetMember ORDER BY DataSetMemberId)");
    }
    long long count(const std::string& table)
    {
        ZqAllowFullScans all;
        return db->queryInt("SELECT COUNT(*) FROM " + table);
    }

    std::vector<SMDataSetMemberInfo> three()
    {
        return {member(5, "", "m1", "one"), member(0, "ds-new & co", "m2", "two"),
                member(5, "", "m&<3>", "A&B <x> 'q' \"d\"")};
    }
};

TEST_F(SnapDataSetMembersTest, MembersGetTheirIdsAndAreFoundAgain)
{
    zqSpyOnProcedure(*db, "MM_SMAddDFMDataSetMembers");
    ZQMMDBSnapInfo facade;
    std::vector<SMDataSetMemberInfo> members = three();
    std::string errorText;
    ASSERT_EQ(0, facade.addDataSetMembers(members, errorText, nullptr)) << facade.m_errorString;
    EXPECT_EQ("1 2 3 ", ids(members));
    // The second member's dataset was added under its external identifier.
    EXPECT_EQ(7, db->queryInt("SELECT DataSetId FROM SMDataSet WHERE ExtDataSetId = 'ds-new & co'"));
    EXPECT_EQ("1:5:m1:one:4,2:7:m2:two:4,3:5:m&<3>:A&B <x> 'q' \"d\":4", stored());

    // Sequence numbers as Id, the callers' ids as given, every text escaped.
    const std::vector<std::string> calls = zqProcCalls(*db);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::string::npos,
              calls[0].find("<DataSetMember><Id>2</Id><ControlHostId>3</ControlHostId><AppId>30</AppId>"
                            "<DataSetId>0</DataSetId><DataSetMemberId>0</DataSetMemberId>"
                            "<ExtDataSetId>ds-new &amp; co</ExtDataSetId>"))
        << calls[0];
    EXPECT_NE(std::string::npos,
              calls[0].find("<ExtDataSetMemberId>m&amp;&lt;3&gt;</ExtDataSetMemberId>"
                            "<ExtDataSetMemberName>A&amp;B &lt;x&gt; &apos;q&apos; "
                            "&quot;d&quot;</ExtDataSetMemberName><Flags>4</Flags>"));

    // Again, on the caller's transaction: the same rows, found by their
    // dataset and identifier or by the id given; names and flags updated.
    std::vector<SMDataSetMemberInfo> again = {member(5, "", "m1", "uno"), member(0, "", "ignored", "due", 2)};
    DBtran tran(true);
    ASSERT_EQ(0, facade.addDataSetMembers(again, errorText, &tran)) << facade.m_errorString;
    EXPECT_EQ("1 2 ", ids(again));
    ASSERT_EQ(0, tran.commitTran());
    EXPECT_EQ("1:5:m1:uno:4,2:7:m2:due:4,3:5:m&<3>:A&B <x> 'q' \"d\":4", stored());
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(SnapDataSetMembersTest, AFailureLeavesEveryMemberItsIdAndNothingStored)
{
    struct Case {
        const char* what;
        const char* faultPattern; // null: no fault
        int dataSetOfFirst;       // 99: a dataset that does not exist
        int code;
    };
    const Case cases[] = {
        {"procedure call fails", "EXEC MM_SMAddDFMDataSetMembers", 5, 60913},
        {"commit fails", "COMMIT", 5, 254},
        {"start fails", "BEGIN", 5, 290},
        {"the body refuses a dataset that does not exist", nullptr, 99, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.faultPattern != nullptr)
            zqArmFault(c.faultPattern, 1, 5, "database is locked (injected)");
        ZQMMDBSnapInfo facade;
        std::vector<SMDataSetMemberInfo> members = three();
        members[0].setDataSetId(c.dataSetOfFirst);
        members[1].setDataSetMemberId(0);
        members[2].setDataSetMemberId(0);
        std::string errorText;
        EXPECT_EQ(c.code, facade.addDataSetMembers(members, errorText, nullptr));
        EXPECT_EQ(c.code, facade.getErrorCode());
        EXPECT_NE('\0', facade.m_errorString[0]);
        EXPECT_EQ("0 0 0 ", ids(members));
        EXPECT_EQ("", stored());
        EXPECT_EQ(2, count("SMDataSet"));
        if (c.code == 103 || c.code == 60913) {
            EXPECT_FALSE(errorText.empty());
        }
        zqDbClearFaults();
    }
}

TEST_F(SnapDataSetMembersTest, EveryStatementFailingInTurnLeavesTheDatabaseAndTheIds)
{
    std::unique_ptr<ZQMMDBSnapInfo> facade;
    std::vector<SMDataSetMemberInfo> members;
    zqSweepFaults(
        db, "",
        [&] {
            db->exec("INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES (5, 3, 0, "
                     "'ds-5')");
        },
        [&] {
            facade = std::make_unique<ZQMMDBSnapInfo>();
            members = {member(5, "", "m1", "one", 0), member(0, "ds-x", "m2", "two", 0)};
            std::string errorText;
            return facade->addDataSetMembers(members, errorText, nullptr);
        },
        [&](const ZqSweepRun& run) {
            if (run.result == 0) {
                EXPECT_EQ("1 2 ", ids(members));
                return;
            }
            EXPECT_EQ("0 0 ", ids(members)) << run.statement;
            EXPECT_EQ(run.result, facade->getErrorCode());
        });
}

TEST_F(SnapDataSetMembersTest, AMemberTheProcedureGivesNoIdFailsTheCall)
{
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMAddDFMDataSetMembers_t*>(nullptr)), "MM_SMAddDFMDataSetMembers");
    rows.add({{"o_Id", "1"}, {"o_DataSetMemberId", "501"}, {"o_DataSetId", "5"}});
    rows.add({{"o_Id", "3"}, {"o_DataSetMemberId", "503"}, {"o_DataSetId", "5"}});
    ZQMMDBSnapInfo facade;
    std::vector<SMDataSetMemberInfo> members = three();
    members[1].setDataSetMemberId(42);
    std::string errorText;
    EXPECT_EQ(60913, facade.addDataSetMembers(members, errorText, nullptr));
    EXPECT_EQ("0 42 0 ", ids(members));
    EXPECT_NE(std::string::npos, errorText.find("[m2]")) << errorText;

    // A refusal row: its code is the result, with its catalogue text and
    // reason; an empty list is -1 with 103 in the facade.
    rows.add({{"o_Id", "2"}, {"o_errCode", "7"}, {"o_errMsg", ZqProcRows::lit("no room")}});
    ZQMMDBSnapInfo refused;
    EXPECT_EQ(7, refused.addDataSetMembers(members, errorText, nullptr));
    EXPECT_NE(std::string::npos, errorText.find("no room")) << errorText;
    EXPECT_EQ("0 42 0 ", ids(members));
    std::vector<SMDataSetMemberInfo> none;
    ZQMMDBSnapInfo empty;
    EXPECT_EQ(-1, empty.addDataSetMembers(none, errorText, nullptr));
    EXPECT_EQ(103, empty.getErrorCode());
}

TEST_F(SnapDataSetMembersTest, SnapsAreMappedToTheirMembersOnce)
{
    db->exec("INSERT INTO SMDataSetMember (DataSetMemberId, DataSetId, ExtDataSetMemberId) VALUES (1, 5, 'm1'), "
             "(2, 5, 'm2')");
    ZQMMDBSnapInfo facade;
    std::vector<SMSnapDataSetMemberMapInfo> maps(2);
    maps[0].setSMSnapId(21);
    maps[0].setDataSetMemberId(1);
    maps[1].setSMSnapId(22);
    maps[1].setDataSetMemberId(2);
    ASSERT_EQ(0, facade.mapSnapDataSetMembers(maps, nullptr)) << facade.m_errorString;
    ASSERT_EQ(0, facade.mapSnapDataSetMembers(maps, nullptr)) << facade.m_errorString;
    EXPECT_EQ(2, count("SMSnapDataSetMemberMap"));

    // A snap that does not exist: the body refuses, nothing is written.
    maps[1].setSMSnapId(23);
    maps[0].setDataSetMemberId(2);
    EXPECT_EQ(-1, facade.mapSnapDataSetMembers(maps, nullptr));
    EXPECT_EQ(60914, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("Failed to add Snap to Dataset Member Map."));
    EXPECT_EQ(2, count("SMSnapDataSetMemberMap"));

    std::vector<SMSnapDataSetMemberMapInfo> none;
    ZQMMDBSnapInfo empty;
    EXPECT_EQ(-1, empty.mapSnapDataSetMembers(none, nullptr));
    EXPECT_EQ(103, empty.getErrorCode());
}

// Failures in a row on one facade: each leaves its own text, once. A write
// whose database another connection holds locked fails twice with 290, its
// text and "database is locked" (never that text twice over), then a refusal of the
// body leaves its text alone.
TEST_F(SnapDataSetMembersTest, EachFailureInARowLeavesItsOwnTextOnce)
{
    ScopedTestSettings settings;
    settings.set(kZqDbBusyTimeoutSetting, "20");
    zqCloseThreadConnection(); // opened again with the short wait
    std::vector<SMSnapDataSetMemberMapInfo> maps(1);
    maps[0].setJobId(70);
    maps[0].setSMSnapId(21);
    maps[0].setDataSetMemberId(1);

    sqlite3* holder = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(db->path().c_str(), &holder));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
    ZQMMDBSnapInfo facade;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(-1, facade.mapSnapDataSetMembers(maps, nullptr));
        EXPECT_EQ(290, facade.getErrorCode());
        EXPECT_STREQ("Failed to start a database transaction.: database is locked", facade.m_errorString)
            << "attempt " << attempt;
        EXPECT_EQ(5, facade.getDBError()); // told busy without reading the text
        EXPECT_TRUE(facade.m_bDBError);
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    maps[0].setSMSnapId(23); // no such snap: the body refuses
    EXPECT_EQ(-1, facade.mapSnapDataSetMembers(maps, nullptr));
    EXPECT_EQ(60914, facade.getErrorCode());
    EXPECT_STREQ("Failed to add Snap to Dataset Member Map.", facade.m_errorString);
    EXPECT_EQ(0, count("SMSnapDataSetMemberMap"));
}

class SnapDataSetCleanupTest : public SnapDataSetMembersTest {
protected:
    void SetUp() override
    {
        SnapDataSetMembersTest::SetUp();
        // Datasets 5 and 6 with members 1, 2 (of 5) and 3 (of 6), mapped to
        // snaps; member 4 of dataset 7 stays unless named.
        db->exec("INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES (7, 3, 0, "
                 "'ds-7')");
        db->exec("INSERT INTO SMDataSetMember (DataSetMemberId, DataSetId, ExtDataSetMemberId) VALUES (1, 5, 'm1'), "
                 "(2, 5, 'm2'), (3, 6, 'm3'), (4, 7, 'm4'), (8, 7, 'm8')");
        db->exec("INSERT INTO SMSnapDataSetMemberMap (SMSnapId, DataSetMemberId) VALUES (21, 1), (22, 3), (21, 4), "
                 "(22, 8)");
        db->exec("INSERT INTO SMSnapToDataSetMap (SMSnapId, DataSetId) VALUES (21, 5), (22, 6), (21, 7)");
    }

    std::string left()
    {
        ZqAllowFullScans all;
        return db->queryText("SELECT (SELECT group_concat(DataSetId) FROM SMDataSet) || '|' || "
                             "(SELECT group_concat(DataSetMemberId) FROM SMDataSetMember) || '|' || "
                             "(SELECT group_concat(DataSetMemberId) FROM SMSnapDataSetMemberMap) || '|' || "
                             "(SELECT group_concat(DataSetId) FROM SMSnapToDataSetMap)");
    }
};

TEST_F(SnapDataSetCleanupTest, DataSetsGoWithTheirMembersAndMapsAndNamedMembersAlone)
{
    zqSpyOnProcedure(*db, "MM_SMDeleteDFMDataSetsAndMembers");
    ZQMMDBSnapInfo facade;
    ASSERT_EQ(0, facade.dbCleanupAgedDataSetsAndMembers({5, 6, 40}, {4, 41}, nullptr)) << facade.m_errorString;
    EXPECT_EQ("7|8|8|7", left());
    // One unit per dataset and per member.
    EXPECT_EQ(5u, zqProcCalls(*db).size());
    EXPECT_EQ("MM_SMDeleteDFMDataSetsAndMembers|<MM_SMDeleteDFMDataSetsAndMembers><DataSetMember><DataSetMemberId>4"
              "</DataSetMemberId></DataSetMember></MM_SMDeleteDFMDataSetsAndMembers>",
              zqProcCalls(*db)[3]);

    // Nothing named: the bare request, nothing deleted.
    ASSERT_EQ(0, facade.dbCleanupAgedDataSetsAndMembers({}, {}, nullptr));
    EXPECT_EQ("MM_SMDeleteDFMDataSetsAndMembers|<MM_SMDeleteDFMDataSetsAndMembers></MM_SMDeleteDFMDataSetsAndMembers>",
              zqProcCalls(*db).back());
    EXPECT_EQ("7|8|8|7", left());
}

TEST_F(SnapDataSetCleanupTest, AFailedUnitLeavesItsDataSetAndTheNextOnesRun)
{
    // Dataset 5's unit fails at its last delete, after its members and maps
    // went: all of it comes back; dataset 6 and member 4 still go.
    zqArmFault("DELETE FROM SMDataSet WHERE", 1, 5, "database is locked (injected)");
    ZQMMDBSnapInfo facade;
    EXPECT_EQ(-1, facade.dbCleanupAgedDataSetsAndMembers({5, 6}, {4}, nullptr));
    EXPECT_EQ(60913, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("Failed to delete DFM Datasets"));
    EXPECT_EQ("5,7|1,2,8|1,8|5,7", left());

    // On the caller's transaction the units run the same way; the caller
    // commits what succeeded.
    DBtran tran(true);
    ZQMMDBSnapInfo other;
    ASSERT_EQ(0, other.dbCleanupAgedDataSetsAndMembers({5}, {}, &tran)) << other.m_errorString;
    ASSERT_EQ(0, tran.commitTran());
    EXPECT_EQ("7|8|8|7", left());

    // A request that is not the procedure's document fails before anything
    // goes.
    zqArmFault("BEGIN", 1, 5, "database is locked (injected)");
    ZQMMDBSnapInfo unstarted;
    EXPECT_EQ(-1, unstarted.dbCleanupAgedDataSetsAndMembers({7}, {8}, nullptr));
    EXPECT_EQ(290, unstarted.getErrorCode());
    EXPECT_EQ("7|8|8|7", left());
}

} // namespace
