// The coordinator's target-device metadata of a multi-node mount copied to
// the snaps of a set (through MM_SMGetCordSnapMetadata and its real body).
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetCordSnapMetadata.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/sets/SMSnapDB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SnapCoordinatorMetaDataTest : public ZqDbTest {
protected:
    // A mount snap of job jobId for source snap snapId; its id.
    int mountSnap(int jobId, int snapId)
    {
        // The table works on the facade's own database access (ZQSnapInfoAccess::debug), so the
        // mount-snap row is written where the facade later looks for it.
        SMSnapDB snaps(*ZQSnapInfoAccess::debug(facade));
        SMSnapInfo snap;
        snap.setSMSnapId(snapId);
        SMMountSnap_t row;
        // The row is built by the facade itself, so its job id is the one the coordinator query
        // filters on; that is why job 81's row in the first test does not count for job 80.
        facade.createMountSnapDbFromSnapInfo(snap, jobId, 1000, row);
        int id = 0;
        // addMountSnap hands the new row's id back through id; on failure the EXPECT records it
        // and the helper returns 0.
        EXPECT_EQ(0, snaps.addMountSnap(row, id, nullptr));
        return id;
    }
    void metaData(int type, int refType, int refId, const std::string& text)
    {
        SMMetaDataInfo entry = newMetaData(-1, type, refType, refId, text);
        // ASSERT inside a void helper only leaves the helper; the calling test goes on with the
        // rows written so far.
        ASSERT_EQ(0, facade.addXDRInfoToDB(entry, nullptr)) << facade.m_errorString;
    }
    // A set of job jobId holding only the source snaps; the copy fills in that set's metadata
    // list.
    static SMVolSnapInfo setOfSnaps(int jobId, std::initializer_list<int> snapIds)
    {
        SMVolSnapInfo set;
        set.setJobId(jobId);
        for (int id : snapIds)
            set.addSnap(newSnap(id));
        return set;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapCoordinatorMetaDataTest, TheCoordinatorsItemsGoToTheMatchingSnapsAsRecordsToAdd)
{
    // Job 80: the coordinator mounted snaps 11 and 12 first (target devices
    // of type 150); a later node of the job mounted 11 again. Job 81 and
    // other types do not count.
    const int coord11 = mountSnap(80, 11);
    // Added after coord11 for the same job and snap: the earlier mount row is the coordinator's,
    // so node11's item below is never copied.
    const int coord12 = mountSnap(80, 12);
    const int node11 = mountSnap(80, 11);
    const int other = mountSnap(81, 13);
    metaData(150, SM_REF_MOUNT_SNAP, coord11, "iqn.target:11");
    metaData(150, SM_REF_MOUNT_SNAP, coord12, "<devices><d>12</d></devices>");
    // Type 151 is not asked for: only type 150 items are copied.
    metaData(151, SM_REF_MOUNT_SNAP, coord12, "not a target device");
    metaData(150, SM_REF_MOUNT_SNAP, node11, "from the other node");
    metaData(150, SM_REF_MOUNT_SNAP, other, "job 81");

    // Snap 13 is in the set, but its only item belongs to job 81, so it gets nothing.
    SMVolSnapInfo set = setOfSnaps(80, {11, 12, 13});
    ASSERT_TRUE(facade.copyMNMCordinatorSnapMetadata(set, nullptr)) << facade.m_errorString;
    // Two items: snap 11 from coord11 and snap 12 from coord12; the node's, the type-151 and job
    // 81's items are dropped.
    ASSERT_EQ(2, set.numOfMetaData());
    auto it = set.metaData().begin();
    EXPECT_EQ(150, it->getMetaDataType());
    // The reference moves from the mount snap to the source snap, so refId is the source id 11,
    // not coord11.
    EXPECT_EQ(SM_REF_SNAP, it->getRefType());
    EXPECT_EQ(11, it->getRefId());
    EXPECT_EQ("iqn.target:11", it->getMetaData()) << "the text comes out of its envelope";
    // The copies are records the set still has to add, not rows already stored.
    EXPECT_EQ(MMSM_DBOP_ADD, it->getDbOpMode());
    ++it;
    EXPECT_EQ(12, it->getRefId());
    EXPECT_EQ("<devices><d>12</d></devices>", it->getMetaData());

    // No rows (another job): true, the set unchanged.
    SMVolSnapInfo none = setOfSnaps(82, {11});
    // An empty result is a success and leaves the error code at 0.
    EXPECT_TRUE(facade.copyMNMCordinatorSnapMetadata(none, nullptr));
    EXPECT_EQ(0, none.numOfMetaData());
    EXPECT_EQ(0, facade.m_errorCode);
}

TEST_F(SnapCoordinatorMetaDataTest, AnErrorRowStopsTheCopyAndKeepsWhatCameBefore)
{
    // rows supplies these rows as the result of MM_SMGetCordSnapMetadata, laid out like
    // MM_SMGetCordSnapMetadata_t.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMGetCordSnapMetadata_t*>(nullptr)),
                    "MM_SMGetCordSnapMetadata");
    rows.add({{"o_SMSnapId", "11"}, {"o_SMMetadata", ZqProcRows::lit("t11")}});
    // Snap 99 is not in the set: its row is passed over without an error.
    rows.add({{"o_SMSnapId", "99"}, {"o_SMMetadata", ZqProcRows::lit("no such snap")}});
    // An error row ends the copy: its code goes to m_errorCode, its text into m_errorString, and
    // the call returns false.
    rows.add({{"o_ErrorCode", "4"}, {"o_ErrorStr", ZqProcRows::lit("coordinator gone")}});
    // Comes after the error row, so it is never read and snap 12 gets nothing.
    rows.add({{"o_SMSnapId", "12"}, {"o_SMMetadata", ZqProcRows::lit("t12")}});
    SMVolSnapInfo set = setOfSnaps(80, {11, 12});
    EXPECT_FALSE(facade.copyMNMCordinatorSnapMetadata(set, nullptr));
    EXPECT_EQ(4, facade.m_errorCode);
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("coordinator gone"));
    // What was added before the error stays in the set; nothing is taken back.
    ASSERT_EQ(1, set.numOfMetaData());
    EXPECT_EQ("t11", set.metaData().front().getMetaData());
}

TEST_F(SnapCoordinatorMetaDataTest, AFailedReadLeavesItsCodeAndText)
{
    zqArmFault("zq_SMGetCordSnapMetadata", 1, 5, "database is locked");
    SMVolSnapInfo set = setOfSnaps(80, {11});
    EXPECT_FALSE(facade.copyMNMCordinatorSnapMetadata(set, nullptr));
    // The facade reports its own code and sets m_bDBError; the driver's text survives only inside
    // the message.
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(facade.m_bDBError);
    const std::string text = facade.m_errorString;
    EXPECT_EQ(0u, text.find("Failed to execute sp MM_SMGetCordSnapMetadata: ")) << text;
    EXPECT_NE(std::string::npos, text.find("database is locked")) << text;
    EXPECT_EQ(0, set.numOfMetaData());
}

TEST_F(SnapCoordinatorMetaDataTest, TheBodyRefusesARequestThatIsNotItsDocument)
{
    // The three requests: a job id that is not a plain number, a document with another root, and
    // one without MetadataType.
    for (const char* request :
         {"<MM_SMGetCordSnapMetadata><MountJobId>80 OR 1=1</MountJobId><MetadataType>150</MetadataType>"
          "</MM_SMGetCordSnapMetadata>",
          "<Other/>", "<MM_SMGetCordSnapMetadata><MountJobId>80</MountJobId></MM_SMGetCordSnapMetadata>"}) {
        MM_SMGetCordSnapMetadata st(nullptr);
        st.setValues(request, 0, "");
        int counter = 0;
        // The body still yields one row, so getNextRow returns 0; the refusal is carried in that
        // row's error code and text.
        ASSERT_EQ(0, getNextRow(&st, &counter)) << request;
        EXPECT_EQ(103, st.getDataPtr()->o_ErrorCode) << request;
        EXPECT_STRNE("", st.getDataPtr()->o_ErrorStr);
    }
}

} // namespace
