// Replica groups of a set's snaps read back into its metadata, and the
// replica groups and array replica pairs of a copy described for offline
// replication.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fixture seeds snap-to-group map rows, control hosts and array replica pairs, then checks
// three facade reads. fetchReplicaGroupForSnaps adds replica-group metadata entries to a set.
// getReplicaPairInfoForOfflineRepl and getRelationInfoForOfflineRepl replace a caller's string
// with JSON text. Results are read through the groups helper or compared as whole JSON strings.
// Faults armed with zqArmFault make each read return -1 with the set untouched or the string
// emptied, and leave a code in getErrorCode and a reason in m_errorString.
class SnapReplicaGroupsTest : public ZqDbTest {
protected:
    // Snap 21 is in groups 4 and 9, snap 22 in group 5, snap 23 in none.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // All three rows share application 30 and copy 5; snap 21 has two groups, so the read must
        // settle on one of them, and snap 23 has none.
        db->exec("INSERT INTO SMSnapToReplicaGroupMap (SMSnapId, AppId, CopyId, ReplicaGroupId) VALUES "
                 "(21, 30, 5, 9), (21, 30, 5, 4), (22, 30, 5, 5)");
        // Copy 5: pairs 7 (arrays 3 -> 4) and 8 (4 -> 6); array 6 is unknown.
        db->exec("INSERT INTO SMControlHost (ControlHostId, SMArrayId, SVMUUID) VALUES (3, 'svm\"A', 'u-3'), "
                 "(4, 'svmB', 'u-4')");
        // Array 3's name holds a double quote to show escaping in the JSON; pair 8 has Flags -1
        // and a target array 6 with no SMControlHost row.
        db->exec("INSERT INTO SMArrayReplicaPairs (ReplicaPairId, ArchGroupCopyId, SrcArrayNum, TgtArrayNum, Flags) "
                 "VALUES (7, 5, 3, 4, 0), (8, 5, 4, 6, -1)");
    }

    // Renders each metadata entry in the set's order as "refId:type=text(dbOpMode) ", so one
    // comparison checks ids, type, text, mode and order together; a set without metadata gives "".
    static std::string groups(const SMVolSnapInfo& set)
    {
        std::string out;
        for (const SMMetaDataInfo& m : set.metaData())
            out += std::to_string(m.getRefId()) + ":" + std::to_string(m.getMetaDataType()) + "=" + m.getMetaData() +
                "(" + std::to_string(m.getDbOpMode()) + ") ";
        return out;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapReplicaGroupsTest, EachSnapTakesItsGreatestGroup)
{
    SMVolSnapInfo set;
    set.addSnap(newSnap(21));
    set.addSnap(newSnap(22));
    set.addSnap(newSnap(23));
    // Snap 22 already has a type-108 entry with text "1"; the expected output shows that entry's
    // text replaced by the database's group 5, not a second entry added.
    set.addMetaData(newMetaData(40, 108, SM_REF_SNAP, 22, "1", MMSM_DBOP_STORED));
    // This entry refers to a volume whose id is also 21, and it comes back unchanged: only
    // snap-referenced entries count as a snap's group.
    set.addMetaData(newMetaData(41, 108, SM_REF_VOLUME, 21, "1", MMSM_DBOP_STORED));
    EXPECT_EQ(0, facade.fetchReplicaGroupForSnaps(set, nullptr));
    // Trace: 22's entry now says 5, the volume entry keeps "1", and snap 21 gets a new entry at
    // the end with group 9 and mode -1; snap 23 gets nothing.
    EXPECT_EQ("22:108=5(0) 21:108=1(0) 21:108=9(-1) ", groups(set));

    SMVolSnapInfo none;
    none.addSnap(newSnap(23));
    EXPECT_EQ(0, facade.fetchReplicaGroupForSnaps(none, nullptr));
    SMVolSnapInfo empty;
    EXPECT_EQ(0, facade.fetchReplicaGroupForSnaps(empty, nullptr));
    // A set whose only snap has no group, and a set with no snaps, both succeed and gain no
    // metadata.
    EXPECT_EQ("", groups(none) + groups(empty));
    EXPECT_EQ(0, facade.getErrorCode());
}

TEST_F(SnapReplicaGroupsTest, AFailedReadLeavesTheSetAlone)
{
    SMVolSnapInfo set;
    set.addSnap(newSnap(21));
    // The fault matches statements on the map table; the read fails with code 5 and adds no
    // metadata to the set.
    zqArmFault("SMSnapToReplicaGroupMap", 1, 5, "database is locked");
    EXPECT_EQ(-1, facade.fetchReplicaGroupForSnaps(set, nullptr));
    EXPECT_EQ(5, facade.getErrorCode());
    EXPECT_EQ("", groups(set));
}

TEST_F(SnapReplicaGroupsTest, PairsOfACopyWithTheirArrayNames)
{
    // The string starts non-empty, so the expected values show each call replaces it rather than
    // appending.
    std::string json = "left over";
    EXPECT_EQ(0, facade.getReplicaPairInfoForOfflineRepl(5, json, nullptr));
    // Pair 8's target array has no control host and gets an empty name; its Flags -1 prints signed
    // here, and the quote in array 3's name is escaped.
    EXPECT_EQ("[{ \"ReplicaPairId\":7, \"ArchGroupCopyId\": 5, \"SrcArrayNum\": 3, \"TgtArrayNum\": 4, \"Flags\":0, "
              "\"SrcArrayName\":\"svm\\\"A\", \"TgtArrayName\":\"svmB\"},"
              "{ \"ReplicaPairId\":8, \"ArchGroupCopyId\": 5, \"SrcArrayNum\": 4, \"TgtArrayNum\": 6, \"Flags\":-1, "
              "\"SrcArrayName\":\"svmB\", \"TgtArrayName\":\"\"}]",
              json);

    // With this config row set to 1, each pair also carries the SVMUUID of its source and target
    // control hosts.
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_SNAP_MULTI_TENANT_SITE', 1)");
    EXPECT_EQ(0, facade.getReplicaPairInfoForOfflineRepl(5, json, nullptr));
    EXPECT_NE(std::string::npos,
              json.find("\"TgtArrayName\":\"svmB\", \"SrcArrayUUID\":\"u-3\", "
                        "\"TgtArrayUUID\":\"u-4\"}"));

    // A copy with no pairs gives "[]", not an empty string.
    EXPECT_EQ(0, facade.getReplicaPairInfoForOfflineRepl(6, json, nullptr));
    EXPECT_EQ("[]", json);

    zqArmFault("SMArrayReplicaPairs", 1, 5, "database is locked");
    // A failed pair read empties the string as well as returning -1.
    EXPECT_EQ(-1, facade.getReplicaPairInfoForOfflineRepl(5, json, nullptr));
    EXPECT_EQ("", json);
    EXPECT_EQ(5, facade.getErrorCode());

    // Success is 0 whatever an earlier call left in the facade.
    EXPECT_EQ(0, facade.getReplicaPairInfoForOfflineRepl(5, json, nullptr));
    EXPECT_EQ('[', json.front());

    // A failed read of the array names fails the description too.
    ZQMMDBSnapInfo other;
    // The fault matches the name-lookup procedure; its code 6 and message reach the facade.
    zqArmFault("MM_SMFetchSVMNameUsingArrayNum", 1, 6, "disk I/O error");
    json = "left over";
    EXPECT_EQ(-1, other.getReplicaPairInfoForOfflineRepl(5, json, nullptr));
    EXPECT_EQ("", json);
    EXPECT_EQ(6, other.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(other.m_errorString).find("disk I/O error"));
}

TEST_F(SnapReplicaGroupsTest, GroupsOfACopyWithTheirEntities)
{
    // Groups 5 (entities 7 -> 8, 8 not stored) and 6 (7 -> 7) are reserved
    // for copy 12 and application 30; group 4 for another application.
    db->exec("INSERT INTO SMReplicaEntities (ReplicaEntityId, ArrayNum, EntityType, EntityId, EntityName, Flags) "
             "VALUES (7, 3, 2, 'e7', 'svm\"7', 0)");
    // Group 5's target entity 8 has no row; group 6 has a backslash in its GroupId and Flags -1.
    db->exec("INSERT INTO SMReplicaGroup (ReplicaGroupId, SrcEntityId, TgtEntityId, GroupId, GroupName, GroupType, "
             "Flags) VALUES (4, 7, 7, 'g0', 'other', 1, 0), (5, 7, 8, 'g1', 'grp1', 1, 0), "
             "(6, 7, 7, 'g\\2', 'grp2', 3, -1)");
    // Group 4 is mapped to application 31, so it is left out of the answer for application 30.
    db->exec("INSERT INTO SMReplicaGroupMap (ReplicaGroupId, CopyId, AppId) VALUES (4, 12, 31), (5, 12, 30), "
             "(6, 12, 30)");
    facade.setErrorCode(17); // an earlier failure does not make this call one
    std::string json = "left over";
    ASSERT_EQ(0, facade.getRelationInfoForOfflineRepl(12, 30, json, nullptr)) << facade.m_errorString;
    // Groups appear in id order 5 then 6; the unstored target prints as an empty object, group 6's
    // Flags -1 prints unsigned as 2^64-1, and the backslash and quote are escaped.
    EXPECT_EQ("[{ \"ReplicaGroupId\": 5, \"GroupId\": \"g1\", \"GroupName\": \"grp1\", \"GroupType\": 1, "
              "\"Flags\": 0, \"SrcEnitty\" : { \"ArrayNum\":3, \"EntityType\": 2, \"EntityId\":\"e7\", "
              "\"EntityName\": \"svm\\\"7\", \"Flags\":0 }, \"TgtEntity\" : {}},"
              "{ \"ReplicaGroupId\": 6, \"GroupId\": \"g\\\\2\", \"GroupName\": \"grp2\", \"GroupType\": 3, "
              "\"Flags\": 18446744073709551615, \"SrcEnitty\" : { \"ArrayNum\":3, \"EntityType\": 2, "
              "\"EntityId\":\"e7\", \"EntityName\": \"svm\\\"7\", \"Flags\":0 }, \"TgtEntity\" : { "
              "\"ArrayNum\":3, \"EntityType\": 2, \"EntityId\":\"e7\", \"EntityName\": \"svm\\\"7\", "
              "\"Flags\":0 }}]",
              json);

    // No group: empty, not even brackets.
    ASSERT_EQ(0, facade.getRelationInfoForOfflineRepl(12, 32, json, nullptr));
    // With no group mapped, the string is emptied rather than holding "[]" as the pair read does.
    EXPECT_EQ("", json);

    // A source entity that is not stored, or a read that fails: -1, empty.
    struct Case {
        const char* what;
        const char* faultPattern;
        int code;
    };
    // The update in the last case points group 6 at an entity with no row, giving code 100; it
    // runs after the fault cases, so they still see stored entities.
    const Case cases[] = {
        {"group read fails", "FROM \"SMReplicaGroup\"", 5},
        {"entity read fails", "FROM \"SMReplicaEntities\"", 5},
        {"source entity not stored", nullptr, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.faultPattern != nullptr)
            zqArmFault(c.faultPattern, 1, 5, "database is locked (injected)");
        else
            db->exec("UPDATE SMReplicaGroup SET SrcEntityId = 9 WHERE ReplicaGroupId = 6");
        // A fresh facade, so the code checked comes from this failing call and not from the
        // earlier successes.
        ZQMMDBSnapInfo fresh;
        json = "left over";
        EXPECT_EQ(-1, fresh.getRelationInfoForOfflineRepl(12, 30, json, nullptr));
        EXPECT_EQ(c.code, fresh.getErrorCode());
        EXPECT_NE('\0', fresh.m_errorString[0]);
        EXPECT_EQ("", json);
    }
}

} // namespace
