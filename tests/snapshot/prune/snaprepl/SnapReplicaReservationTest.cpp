// Replica groups and entities reserved for a copy and an application (the
// database's ids written back into the request), what a failed reservation
// leaves (nothing), groups the database does not answer for, and snaps
// associated with their groups.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMReserveReplicaGroups.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Tests two facade calls. updateReplicaGroupInfo sends a request's replica groups and entities to
// MM_SMReserveReplicaGroups and writes the database's ids back into the request.
// updateSnapToReplicaGroupAssoc records snap-to-group associations taken from a set's metadata.
// Helpers build a request with provisional ids (groups 1 and 2, entities 11 to 13) and render it
// (ids) and the reserved tables (reserved) as strings, so one comparison checks every id. Failure
// cases compare ids before and after and expect reserved() empty, showing nothing was written back
// or kept. ZqProcRows swaps the procedure's answer for canned rows, and the XML builders are
// checked for escaping.
SMReplicaEntityInfo entity(int id, int arrayNum, const std::string& entityId)
{
    SMReplicaEntityInfo e;
    e.setReplicaEntityId(id);
    e.setArrayNum(arrayNum);
    e.setEntityType(1);
    e.setEntityId(entityId);
    e.setEntityName("svm " + entityId);
    e.setFlags(3);
    return e;
}

// The name holds & and < to exercise XML escaping, and Flags has its top bit set:
// 0x8000000000000005 reads back from SQLite as -9223372036854775803 and prints in XML as
// 9223372036854775813.
SMReplicaGroupInfo group(int id, int src, int tgt, const std::string& groupId)
{
    SMReplicaGroupInfo g;
    g.setReplicaGroupId(id);
    g.setSrcEntityId(src);
    g.setTgtEntityId(tgt);
    g.setGroupId(groupId);
    g.setGroupName("A&B <" + groupId + ">");
    g.setGroupType(2);
    g.setFlags(0x8000000000000005ULL);
    return g;
}

// Copy 5, application 30: groups 1 (11 -> 12) and 2 (11 -> 13, no
// identifier), entities 11, 12, 13.
SMArrayReplicaInfo request(int copyId = 5)
{
    // Copy 5 is the one SetUp inserts into archGroupCopy; other copy ids exercise a copy that does
    // not exist.
    SMArrayReplicaInfo r;
    r.setReqCopyId(copyId);
    r.setReqAppId(30);
    r.setReqJobId(70);
    r.addReplicaGroup(group(1, 11, 12, "grp-1"));
    r.addReplicaGroup(group(2, 11, 13, ""));
    r.addReplicaEntity(entity(11, 3, "vol<1>"));
    r.addReplicaEntity(entity(12, 4, "vol-2"));
    r.addReplicaEntity(entity(13, 4, "vol-3"));
    return r;
}

// "group:src>tgt(error)" per group, then "entity" ids.
std::string ids(const SMArrayReplicaInfo& r)
{
    // Groups come first and then entities, each in request order; each group's own error code is
    // shown so per-group refusals are visible.
    std::string out;
    for (const SMReplicaGroupInfo& g : r.replicaGroups())
        out += std::to_string(g.getReplicaGroupId()) + ":" + std::to_string(g.getSrcEntityId()) + ">" +
            std::to_string(g.getTgtEntityId()) + "(" + std::to_string(g.getErrorCode()) + ") ";
    for (const SMReplicaEntityInfo& e : r.replicaEntities())
        out += std::to_string(e.getReplicaEntityId()) + " ";
    return out;
}

class SnapReplicaReservationTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (5, 1, 'c5')");
        db->exec("INSERT INTO SMControlHost (ControlHostId, SMArrayId) VALUES (3, 'a3'), (4, 'a4')");
        // Entity and group ids of the table start above the provisional ones.
        db->exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('SMReplicaEntities', 100), ('SMReplicaGroup', 200)");
    }

    std::string reserved()
    {
        ZqAllowFullScans all;
        return db->queryText(
            "SELECT (SELECT group_concat(x, ',') FROM (SELECT ReplicaEntityId || '=' || ArrayNum || '/' || EntityId AS "
            "x "
            "FROM SMReplicaEntities ORDER BY ReplicaEntityId)) || '|' || "
            "(SELECT group_concat(x, ',') FROM (SELECT ReplicaGroupId || '=' || SrcEntityId || '>' || TgtEntityId || "
            "'/' || GroupId || '/' || GroupName || '/' || Flags AS x FROM SMReplicaGroup ORDER BY ReplicaGroupId)) || "
            "'|' "
            "|| (SELECT group_concat(x, ',') FROM (SELECT ReplicaGroupId || '@' || CopyId || '.' || AppId AS x "
            "FROM SMReplicaGroupMap ORDER BY ReplicaGroupId))");
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapReplicaReservationTest, GroupsAndEntitiesTakeTheDatabasesIdsAndAreFoundAgain)
{
    SMArrayReplicaInfo r = request();
    EXPECT_EQ(1, facade.updateReplicaGroupInfo(r, nullptr));
    // Group 2 has no identifier: refused on its own, its ids kept; its
    // code and reason are the request's and the facade's.
    EXPECT_EQ("201:101>102(0) 2:11>13(103) 101 102 103 ", ids(r));
    EXPECT_EQ(103, r.getErrorCode());
    EXPECT_FALSE(r.replicaGroups().back().getErrorString().empty());
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_STREQ("the replica group has no GroupId", facade.m_errorString);
    // Trace: entities 11, 12, 13 became 101, 102, 103; group 1 became 201 with its ends remapped
    // to 101>102; group 2 was never stored, so only 201 is mapped to copy 5 and application 30.
    EXPECT_EQ("101=3/vol<1>,102=4/vol-2,103=4/vol-3|201=101>102/grp-1/A&B <grp-1>/-9223372036854775803|201@5.30",
              reserved());

    // The same groups and entities again (new provisional ids): found
    // again, nothing added twice.
    SMArrayReplicaInfo again = request();
    // Group 2 now has an identifier, so it is stored as 202 with ends 101>103, while entities and
    // group 1 are found again under their earlier ids.
    again.replicaGroups().back().setGroupId("grp-2");
    EXPECT_EQ(1, facade.updateReplicaGroupInfo(again, nullptr));
    EXPECT_EQ("201:101>102(0) 202:101>103(0) 101 102 103 ", ids(again));
    EXPECT_EQ(0, again.getErrorCode());
    // The facade's code goes back to 0 although the previous call left 103.
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ("101=3/vol<1>,102=4/vol-2,103=4/vol-3|201=101>102/grp-1/A&B <grp-1>/-9223372036854775803,"
              "202=101>103/grp-2/A&B <>/-9223372036854775803|201@5.30,202@5.30",
              reserved());
}

// A group refused on its own replaces what an earlier call left in the
// facade (the other group is reserved: the rows change).
TEST_F(SnapReplicaReservationTest, ARefusedGroupLeavesItsOwnCodeAndReason)
{
    // The entry gives a label, the call, and the return 1, code 103 and reason that the call is
    // expected to leave.
    zqExpectOwnFailures<ZQMMDBSnapInfo>({
        {"a group without an identifier",
         [](ZQMMDBSnapInfo& f) {
             SMArrayReplicaInfo r = request();
             return f.updateReplicaGroupInfo(r, nullptr);
         },
         1, 103, "the replica group has no GroupId"},
    });
}

TEST_F(SnapReplicaReservationTest, AReservationThatFailsLeavesNothingReservedAndNoIdChanged)
{
    struct Case {
        const char* what;
        int copyId;
        long long appId;
        const char* faultPattern;
        int code;
    };
    // A missing copy and an over-wide application id are refused with 103; the three faults on the
    // procedure call, COMMIT and BEGIN give 5, 254 and 290.
    const Case cases[] = {
        {"a copy that does not exist", 99, 30, nullptr, 103},
        {"an application id wider than its column", 5, 1LL << 40, nullptr, 103},
        {"the procedure cannot run", 5, 30, "EXEC MM_SMReserveReplicaGroups", 5},
        {"the commit fails", 5, 30, "COMMIT", 254},
        {"the transaction does not start", 5, 30, "BEGIN", 290},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.faultPattern != nullptr)
            zqArmFault(c.faultPattern, 1, 5, "database is locked (injected)");
        SMArrayReplicaInfo r = request(c.copyId);
        r.setReqAppId(c.appId);
        // Group 2 gets an identifier so that the only failure is the case's own, not the per-group
        // refusal.
        r.replicaGroups().back().setGroupId("grp-2");
        const std::string before = ids(r);
        ZQMMDBSnapInfo fresh;
        // The call returns 1 here too; the failure shows only in the request's and facade's codes.
        EXPECT_EQ(1, fresh.updateReplicaGroupInfo(r, nullptr));
        EXPECT_EQ(c.code, r.getErrorCode());
        EXPECT_EQ(c.code, fresh.getErrorCode());
        EXPECT_NE('\0', fresh.m_errorString[0]);
        EXPECT_EQ(before, ids(r));
        // Nothing is left in any of the three tables, so the whole reservation was undone.
        EXPECT_EQ("", reserved());
    }
}

TEST_F(SnapReplicaReservationTest, ABodyThatFailsAfterWritingIsUndone)
{
    // The real body runs (and writes), then the call fails: the own
    // transaction takes every write back.
    db->installRoutine("MM_SMReserveReplicaGroups",
                       db->routineBody("MM_SMReserveReplicaGroups") + ";\nSELECT * FROM no_such_table");
    // The installed body first runs the real reservation, then fails on a missing table.
    SMArrayReplicaInfo r = request();
    const std::string before = ids(r);
    EXPECT_EQ(1, facade.updateReplicaGroupInfo(r, nullptr));
    EXPECT_NE(0, r.getErrorCode());
    EXPECT_EQ(before, ids(r));
    EXPECT_EQ("", reserved());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("Failed to run SP MM_SMReserveReplicaGroups"));
}

TEST_F(SnapReplicaReservationTest, AnswersOnlyCannedRowsGive)
{
    // The canned rows replace the procedure's answer: entities 11 and 12 map to 111 and 112, group
    // 1 maps to 201, and group 2 and entity 13 get no answer.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMReserveReplicaGroups_t*>(nullptr)), "MM_SMReserveReplicaGroups");
    // Entities 11 and 12 mapped, group 1 mapped, group 2 not answered for.
    rows.add({{"o_inpEntityId", "11"}, {"o_dbEntityId", "111"}});
    rows.add({{"o_inpEntityId", "12"}, {"o_dbEntityId", "112"}});
    rows.add({{"o_inpReplicaGroupId", "1"}, {"o_dbReplicaGroupId", "201"}});
    SMArrayReplicaInfo r = request();
    r.replicaGroups().back().setGroupId("grp-2");
    EXPECT_EQ(1, facade.updateReplicaGroupInfo(r, nullptr));
    // Group 1's ends follow the entity answers (111>112); group 2 keeps its ids with code 60354,
    // and entity 13 keeps its provisional id.
    EXPECT_EQ("201:111>112(0) 2:11>13(60354) 111 112 13 ", ids(r));
    EXPECT_EQ(60354, r.getErrorCode());
    EXPECT_EQ(60354, facade.getErrorCode());

    // A failure of the whole request after a group row: nothing written back.
    rows.add({{"o_MMErrorCode", "44"}, {"o_ErrorMsg", ZqProcRows::lit("reservation refused")}});
    SMArrayReplicaInfo failed = request();
    const std::string before = ids(failed);
    ZQMMDBSnapInfo fresh;
    EXPECT_EQ(1, fresh.updateReplicaGroupInfo(failed, nullptr));
    EXPECT_EQ(before, ids(failed));
    EXPECT_EQ(44, failed.getErrorCode());
    // The reason starts with the procedure name, the row's code and message, then the XML that was
    // sent.
    EXPECT_EQ(0,
              std::string(fresh.m_errorString)
                  .find("Failed to run SP MM_SMReserveReplicaGroups with error [44:reservation refused] for XmlStr - "
                        "<MM_SMReserveReplicaGroups><CopyId>5</CopyId><AppId>30</AppId><ReplicaGroup>"));
}

TEST_F(SnapReplicaReservationTest, RequestsCarryEveryTextEscaped)
{
    SMArrayReplicaInfo r = request();
    std::string xml;
    EXPECT_EQ(0, facade.buildXMLStrForReservingReplicaGroups(r, xml));
    EXPECT_NE(std::string::npos,
              xml.find("<ReplicaGroup><ReplicaGroupId>1</ReplicaGroupId><SrcEntityId>11</SrcEntityId>"
                       "<TgtEntityId>12</TgtEntityId><GroupId>grp-1</GroupId><GroupName>A&amp;B &lt;grp-1&gt;"
                       "</GroupName><GroupType>2</GroupType><Flags>9223372036854775813</Flags></ReplicaGroup>"))
        << xml;
    // The entity id "vol<1>" is escaped in the same way as the group name.
    EXPECT_NE(std::string::npos, xml.find("<EntityId>vol&lt;1&gt;</EntityId>"));
    // Every group before every entity.
    EXPECT_LT(xml.rfind("</ReplicaGroup>"), xml.find("<ReplicaEntity>"));

    SMVolSnapInfo set;
    set.addVolume(newVolume(1));
    // The group text holds quotes because it becomes an XML attribute value, which must be escaped
    // as &quot;.
    set.addMetaData(newMetaData(0, 108, SM_REF_SNAP, 21, "9\" x=\"1", MMSM_DBOP_TRANSIENT));
    EXPECT_EQ(0, facade.buildXMLStrForUpdatingSnapToReplGroupAssoc(set, xml));
    EXPECT_NE(std::string::npos, xml.find("<Assoc replicaGroupId=\"9&quot; x=&quot;1\" snapId=\"21\" />")) << xml;
}

class SnapReplicaAssocTest : public SnapReplicaReservationTest {
protected:
    void SetUp() override
    {
        SnapReplicaReservationTest::SetUp();
        // Snaps 21 and 22 and group 9 exist, so only the association rows remain to be written.
        db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (21), (22)");
        db->exec(
            "INSERT INTO SMReplicaGroup (ReplicaGroupId, SrcEntityId, TgtEntityId, GroupId) VALUES (9, 1, 2, 'g9')");
    }

    // A set of copy 5 and application 30 with snaps 21 and 22.
    static SMVolSnapInfo set()
    {
        // The copy and application of each association come from this volume: 5 and 30 appear in
        // every map row.
        SMVolSnapInfo s;
        SMVolumeInfo volume = newVolume(1);
        volume.setCopyId(5);
        volume.setAppId(30);
        s.addVolume(volume);
        s.addSnap(newSnap(21));
        s.addSnap(newSnap(22));
        return s;
    }

    std::string associated()
    {
        ZqAllowFullScans all;
        return db->queryText("SELECT group_concat(x, ',') FROM (SELECT SMSnapId || '>' || ReplicaGroupId || '@' || "
                             "CopyId || '.' || AppId AS x FROM SMSnapToReplicaGroupMap ORDER BY SMSnapId)");
    }
};

TEST_F(SnapReplicaAssocTest, SnapsAreAssociatedWithTheirGroups)
{
    SMVolSnapInfo s = set();
    s.addMetaData(newMetaData(0, 108, SM_REF_SNAP, 21, "9", MMSM_DBOP_TRANSIENT));
    s.addMetaData(newMetaData(0, 108, SM_REF_SNAP, 22, "9", MMSM_DBOP_TRANSIENT));
    ASSERT_EQ(0, facade.updateSnapToReplicaGroupAssoc(s, nullptr)) << facade.m_errorString;
    EXPECT_EQ("21>9@5.30,22>9@5.30", associated());

    // A group or snap that does not exist, or a text that is no group id:
    // the body refuses, nothing is written.
    for (const char* text : {"77", "g9"}) {
        SMVolSnapInfo bad = set();
        bad.addMetaData(newMetaData(0, 108, SM_REF_SNAP, 22, "9", MMSM_DBOP_TRANSIENT));
        bad.addMetaData(newMetaData(0, 108, SM_REF_SNAP, 21, text, MMSM_DBOP_TRANSIENT));
        ZQMMDBSnapInfo fresh;
        EXPECT_EQ(-1, fresh.updateSnapToReplicaGroupAssoc(bad, nullptr));
        EXPECT_EQ(103, fresh.getErrorCode());
        EXPECT_EQ(0,
                  std::string(fresh.m_errorString).find("Failed to run SP MM_SMSnapToReplGroupAssoc with error [103:"));
    }
    EXPECT_EQ("21>9@5.30,22>9@5.30", associated());
}

TEST_F(SnapReplicaAssocTest, WithoutGroupEntriesOnlyAnUnreservedCopyPasses)
{
    // The spy records calls to the association procedure; without group entries and with no group
    // reserved for copy 5 and application 30, the call passes without calling it.
    zqSpyOnProcedure(*db, "MM_SMSnapToReplGroupAssoc");
    SMVolSnapInfo s = set();
    EXPECT_EQ(0, facade.updateSnapToReplicaGroupAssoc(s, nullptr));
    EXPECT_TRUE(zqProcCalls(*db).empty());

    // Once a group is reserved for the set's copy and application, a set with no group entries
    // fails with 60352.
    db->exec("INSERT INTO SMReplicaGroupMap (ReplicaGroupId, CopyId, AppId) VALUES (9, 5, 30)");
    EXPECT_EQ(-1, facade.updateSnapToReplicaGroupAssoc(s, nullptr));
    EXPECT_EQ(60352, facade.getErrorCode());

    // A failed read of the group map gives 60353, with the injected message kept in the reason.
    zqArmFault("SMReplicaGroupMap", 1, 5, "database is locked (injected)");
    EXPECT_EQ(-1, facade.updateSnapToReplicaGroupAssoc(s, nullptr));
    EXPECT_EQ(60353, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("injected"));

    // A set without volumes names no copy: refused.
    SMVolSnapInfo empty;
    // A set with no volume fails with 103 before the procedure is called.
    EXPECT_EQ(-1, facade.updateSnapToReplicaGroupAssoc(empty, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_TRUE(zqProcCalls(*db).empty());
}

} // namespace
