// What the external data-management job records, the dataset member writes,
// the prune work lists and the clean-up of deleted storage policies and
// copies leave in the facade's error holder when they succeed: a new facade
// stays clean, one holding an earlier failure keeps it whole, or is clean
// where the operation clears the error first; also where a unit is refused
// and the call goes on (a storage policy that still exists).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace snapdatasetsuccesses {

// Builds a job record that differs only in its aux job id and external job text. In the first case
// two records share aux job id 90 with texts "j1" and "j<2>", and two SMDFMJob rows are expected.
SMDFMJobInfo externalJob(int auxJobId, const std::string& extJob)
{
    SMDFMJobInfo job;
    job.setAuxCopyJobId(auxJobId);
    job.setKelVaneId(2);
    job.setArchGroupCopyId(5);
    job.setControlHostId(3);
    job.setDataSetId(15);
    job.setDataSetSID("ds-15");
    job.setExtJobSID(extJob);
    job.setStatus(1);
    // 5000000000 is above the 32-bit int maximum of 2147483647, so the LL suffix keeps the byte
    // count whole.
    job.setBytesTransfered(5000000000LL);
    return job;
}

// Builds a member of application 30 on array 3 under job 70, named "lun " plus its external id.
// The addDataSetMembers case passes dataset 15 with "m-151", which already exists as member 151,
// so it expects id 151 back. It also passes dataset 0 with a new external dataset text, and
// expects an id above 151.
SMDataSetMemberInfo dataSetMember(int dataSetId, const std::string& extDataSetId, const std::string& extId)
{
    SMDataSetMemberInfo m;
    m.setAppId(30);
    m.setControlHostId(3);
    m.setDataSetId(dataSetId);
    m.setExtDataSetId(extDataSetId);
    m.setExtDataSetMemberId(extId);
    m.setExtDataSetMemberName("lun " + extId);
    m.setJobId(70);
    return m;
}

// Maps one snap to one member under job 70. The case maps snaps 21 and 22, which SetUp adds to
// SMSnap, to member 151.
SMSnapDataSetMemberMapInfo snapMember(int snapId, int memberId)
{
    SMSnapDataSetMemberMapInfo map;
    map.setSMSnapId(snapId);
    map.setDataSetMemberId(memberId);
    map.setJobId(70);
    return map;
}

class SnapDataSetSuccessesTest : public ZqDbTest {
protected:
    // Arrays 3 (access node 50) and 4 (60). Dataset 1 is aged (its snap 100
    // is gone); dataset 2 lives (snap 101) but its member 21 is aged (snap
    // 102 gone); dataset 15 holds member 151 and no snap. Storage service 8
    // (node 81, array 3) belongs to copy 11 of policy 1, which is gone;
    // policy 5 lives.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->exec("INSERT INTO SMControlHost (ControlHostId, SMArrayId) VALUES (3, 'arr-3'), (4, 'arr-4')");
        db->exec("INSERT INTO SMArrayController (ControlHostId, ClientId) VALUES (3, 50), (4, 60)");
        db->exec("INSERT INTO archGroup (id, name) VALUES (1, 'sp1'), (5, 'sp5')");
        db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (12, 1, 'c12')");
        db->exec("INSERT INTO SMRelation (SMRelationId, ArchGroupId, ArchGroupCopyId, ExtRelationId, ExtRelationName,"
                 " ControlHostId) VALUES (8, 1, 11, 'rel-8', 'eight', 3)");
        db->exec(
            "INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtRelationNodeId) VALUES (81, 8, 'n-81')");
        // Snaps 21 and 22 exist only so that the mapSnapDataSetMembers case has live snaps to map.
        db->exec("INSERT INTO SMSnap (SMSnapId) VALUES (101), (21), (22)");
        // Dataset 15 has no SMSnapToDataSetMap row, so it never appears in the aged list; the
        // dataset work list holds only agent 50's member record and its dataset record.
        db->exec("INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES "
                 "(1, 3, 8, 'ds-1'), (2, 3, 8, 'ds-2'), (15, 3, 0, 'ds-15')");
        db->exec("INSERT INTO SMDataSetMember (DataSetMemberId, DataSetId, ExtDataSetMemberId, ExtDataSetMemberName) "
                 "VALUES (21, 2, 'm-21', 'lun 21'), (22, 2, 'm-22', 'lun 22'), (151, 15, 'm-151', 'lun 151')");
        db->exec("INSERT INTO SMSnapToDataSetMap (SMSnapId, DataSetId) VALUES (100, 1), (101, 2)");
        db->exec("INSERT INTO SMSnapDataSetMemberMap (SMSnapId, DataSetMemberId) VALUES (102, 21), (101, 22)");
    }

    // Counts the rows of a table through concatenated SQL; the default "1" makes the WHERE clause
    // match every row.
    long long count(const std::string& table, const std::string& where = "1")
    {
        ZqAllowFullScans all;
        return db->queryInt("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }

    // A case of one of the two prune work lists, with its records.
    static ZqSuccessCase<ZQMMDBSnapInfo> workListCase(const char* what, bool storageServices, std::size_t records)
    {
        return {what,
                [storageServices, records](ZQMMDBSnapInfo& f) {
                    // The list starts with five placeholder records. Seeing 2 or 1 afterwards
                    // shows that a successful read replaces the caller's list rather than
                    // appending to it, which would give 7 or 6.
                    std::vector<SMDataSetAndMemberPruneInfo> list(5);
                    const int rc = storageServices ? f.getOCUMStorageServicesForPruning(list, nullptr)
                                                   : f.getDatasetsAndMembersForPruning(list, nullptr);
                    EXPECT_EQ(records, list.size());
                    return rc;
                },
                0};
    }
};

TEST_F(SnapDataSetSuccessesTest, JobRecordsMembersWorkListsAndCleanUpsLeaveTheHolderWhole)
{
    using Case = ZqSuccessCase<ZQMMDBSnapInfo>;
    // Each case runs its operation and returns the call's result. Only updateDFMJobInfo is marked
    // Cleared, so it is the one case whose stale failure is expected to be wiped rather than kept.
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            Case {"updateDFMJobInfo",
                  [this](ZQMMDBSnapInfo& f) {
                      const int rc = f.updateDFMJobInfo({externalJob(90, "j1"), externalJob(90, "j<2>")}, nullptr);
                      EXPECT_EQ(2, count("SMDFMJob"));
                      return rc;
                  },
                  0, ZqAfterSuccess::Cleared},
            Case {"addDataSetMembers",
                  [](ZQMMDBSnapInfo& f) {
                      std::vector<SMDataSetMemberInfo> members = {dataSetMember(15, "", "m-151"),
                                                                  dataSetMember(0, "ds-new & co", "m-2")};
                      std::string errorText;
                      const int rc = f.addDataSetMembers(members, errorText, nullptr);
                      EXPECT_EQ(151, members.front().getDataSetMemberId());
                      EXPECT_LT(151, members.back().getDataSetMemberId());
                      EXPECT_EQ("", errorText);
                      return rc;
                  },
                  0},
            Case {"mapSnapDataSetMembers",
                  [this](ZQMMDBSnapInfo& f) {
                      std::vector<SMSnapDataSetMemberMapInfo> maps = {snapMember(21, 151), snapMember(22, 151)};
                      const int rc = f.mapSnapDataSetMembers(maps, nullptr);
                      EXPECT_EQ(2, count("SMSnapDataSetMemberMap", "DataSetMemberId = 151"));
                      return rc;
                  },
                  0},
            Case {"dbCleanupAgedDataSetsAndMembers",
                  [this](ZQMMDBSnapInfo& f) {
                      const int rc = f.dbCleanupAgedDataSetsAndMembers({1}, {21}, nullptr);
                      // The two counts are summed, so a zero proves that both dataset 1 and member
                      // 21 were removed.
                      EXPECT_EQ(0,
                                count("SMDataSet", "DataSetId = 1") + count("SMDataSetMember", "DataSetMemberId = 21"));
                      return rc;
                  },
                  0},
            Case {"dbCleanupAgedDataSetsAndMembers, nothing named",
                  [](ZQMMDBSnapInfo& f) { return f.dbCleanupAgedDataSetsAndMembers({}, {}, nullptr); }, 0},
            workListCase("getDatasetsAndMembersForPruning", false, 2),
            workListCase("getOCUMStorageServicesForPruning", true, 1),
            Case {"dbCleanupDeletedStoragePolicyCopies, a live policy refused and skipped",
                  [this](ZQMMDBSnapInfo& f) {
                      // The sink is created before the call so that it captures the refusal logged
                      // for policy 5.
                      RecordingLogSink log;
                      // Policy 5 exists in archGroup, so its unit is refused with AM error 1 and
                      // logged, yet the call returns 0 and goes on. Copy 11 is missing from
                      // archGroupCopy, so its clean-up removes relation 8. Policy 3 has no rows in
                      // this fixture.
                      const int rc = f.dbCleanupDeletedStoragePolicyCopies({3, 5}, {11}, nullptr);
                      EXPECT_TRUE(log.contains("returns AM error [1] for storage policy [5]"));
                      EXPECT_EQ(0, count("SMRelation", "SMRelationId = 8"));
                      return rc;
                  },
                  0},
        },
        db.get());
}

} // namespace snapdatasetsuccesses
