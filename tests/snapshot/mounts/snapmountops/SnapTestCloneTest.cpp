// Test clone (application clone) records of mount jobs, the reservation
// period of a test environment, Oracle test clones made permanent and the
// clean-up list of test clones whose reservation has run out.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMCleanupTestCloneMNM.h"
#include "Db/Proc/MM_SMConvertOracleTestCloneToPerm.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "snapmsg/SMMountRecords.h"
#include "sys/ZqString.h"
#include "tables/snapshot/mounts/SMTestCloneDetailsDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace {

class SnapTestCloneTest : public ZqDbTest {
protected:
    // Mount job 80 made mount volumes of volumes 1 and 2 (created at 5000
    // and 6000, reserved until 8600 and 0) on host 21.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        SMVolumeDB volumes(*ZQSnapInfoAccess::debug(facade));
        for (int i = 0; i < 2; ++i) {
            SMMountVolume_t mv;
            mv.SMVolumeId = i + 1;
            mv.JobId = 80;
            mv.MountHostId = 21;
            // The mount volumes are created at 5000 and 6000. Clones stored for job 80 later take
            // 5000 as their CreateTime, the creation time of the first of them.
            mv.CreationTime = 5000 + 1000 * i;
            // Only the first volume gets a reservation. The reservation period read back later is
            // 8600 - 5000 = 3600 seconds. The second volume's reservation of 0 keeps it off the
            // clean-up list.
            mv.TestEnvReservationTime = i == 0 ? 8600 : 0;
            // addMountVolume writes the new id into mounts[i]. A fatal failure here ends SetUp,
            // and gtest then skips the test body.
            ASSERT_EQ(0, volumes.addMountVolume(mv, mounts[i], nullptr));
        }
    }

    // The client ids and texts are fixed, so reads can be checked field by field. CreateTime 42
    // and OpStatus 7 are set on purpose: the stored rows show 5000 and 1 instead, so the stored
    // values are not taken from the record.
    static ISTestCloneInfo clone(long long jobId, const std::string& name)
    {
        ISTestCloneInfo c;
        c.setOpJobId(jobId);
        c.setSourceClientId(11);
        c.setTargetClientId(12);
        c.setSourceEntityName(name);
        c.setTargetEntityName("target of " + name);
        c.setCreateTime(42);
        c.setOpStatus(7);
        c.setStatusMsg("status of " + name);
        return c;
    }

    ZQMMDBSnapInfo facade;
    // The ids stay 0 until SetUp fills them from addMountVolume.
    int mounts[2] = {0, 0};
};

TEST_F(SnapTestCloneTest, ConversionsKeepTheLowBitsOfFlagsAndCutTheTexts)
{
    ISTestCloneInfo record;
    record.setId(5);
    record.setOpJobId(-1);
    // -2147483648 is the smallest value a 32-bit column holds, so it is accepted and comes back
    // unchanged. The next test shows that values outside that range are refused.
    record.setParentJobId(-2147483648LL);
    record.setSrcEntityType(3);
    record.setTgtEntityType(4);
    record.setSourceClientId(4000000000u); // above INT_MAX, comes back as it was
    // The 5000 characters are cut to 4096 in the row, and the cut text is what comes back.
    record.setSourceEntityName(std::string(5000, 's'));
    record.setTargetEntityName("t");
    record.setCreateTime(4000000001u);
    record.setModifyTime(9);
    // The 2000 characters are cut to 1024.
    record.setStatusMsg(std::string(2000, 'm'));
    record.setParentId(77);
    // 0x1F0000000 keeps only its low 32 bits, 0xF0000000, in the row. Read back, those bits become
    // 0xFFFFFFFFF0000000 and bit 32 is lost.
    record.setFlags(0x1F0000000ULL); // low 32 bits negative: sign-extended back
    record.setReserveField1(5);
    record.setReserveField2(6);
    // The 1500 characters are cut to 1020, a shorter limit than the other texts.
    record.setReserveFieldStr(std::string(1500, 'r'));
    record.setUserId(8);

    // make_unique value-initialises the row, so its text fields start empty. The refusal test
    // relies on that.
    auto row = std::make_unique<SMTestCloneDetails_t>();
    EXPECT_EQ(0, facade.copyXDRInfoToDB(*row, record));
    EXPECT_EQ(5, row->Id);
    EXPECT_EQ(-1, row->OpJobId);
    EXPECT_EQ(4096u, std::strlen(row->SourceEntityName));
    EXPECT_EQ(1024u, std::strlen(row->StatusMsg));
    EXPECT_EQ(1020u, std::strlen(row->ReserveFieldStr));
    EXPECT_EQ(4000000001LL, row->CreateTime);
    EXPECT_EQ(5, row->ReserveField1);
    EXPECT_EQ(8, row->UserId);

    ISTestCloneInfo back;
    // -3 is preset to show that copyDBToXDRInfo leaves this field as it was.
    back.setReserveField1(-3);
    EXPECT_EQ(0, facade.copyDBToXDRInfo(back, *row));
    EXPECT_EQ(5, back.getId());
    EXPECT_EQ(-1, back.getOpJobId());
    EXPECT_EQ(-2147483648LL, back.getParentJobId());
    EXPECT_EQ(4000000000u, back.getSourceClientId());
    EXPECT_EQ(std::string(4096, 's'), back.getSourceEntityName());
    EXPECT_EQ(4000000001u, back.getCreateTime());
    EXPECT_EQ(9u, back.getModifyTime());
    EXPECT_EQ(77, back.getParentId());
    EXPECT_EQ(0xFFFFFFFFF0000000ULL, back.getFlags());
    // Reserve fields and user id are not read back.
    EXPECT_EQ(-3, back.getReserveField1());
    EXPECT_EQ(0, back.getUserId());
    EXPECT_EQ("", back.getReserveFieldStr());
}

// An id wider than its 32-bit column is refused, never cut to the id of
// another record: the row is left as it was.
TEST_F(SnapTestCloneTest, ConversionRefusesIdsWiderThanTheirColumns)
{
    // 0x100000005 is 2^32 + 5. Cut to 32 bits it would become 5, the id of some other record.
    const long long wide = 0x100000005LL;
    // Each case sets one id field through a member pointer, so the same record and checks run for
    // all four fields.
    const struct {
        const char* what;
        void (ISTestCloneInfo::*set)(std::int64_t);
    } cases[] = {
        {"test clone id", &ISTestCloneInfo::setId},
        {"test clone job id", &ISTestCloneInfo::setOpJobId},
        {"test clone parent job id", &ISTestCloneInfo::setParentJobId},
        {"test clone parent id", &ISTestCloneInfo::setParentId},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ISTestCloneInfo record = clone(80, "a");
        (record.*c.set)(wide);
        auto row = std::make_unique<SMTestCloneDetails_t>();
        // Id 77 is preset to show that a refused conversion writes nothing to the row.
        row->Id = 77;
        // The error is cleared each round, so code 103 and the text belong to this field.
        facade.resetError();
        EXPECT_EQ(-1, facade.copyXDRInfoToDB(*row, record));
        EXPECT_EQ(103, facade.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, c.what));
        EXPECT_EQ(77, row->Id);
        // The entity name is still empty too, so the refusal comes before any field is copied.
        EXPECT_STREQ("", row->SourceEntityName);
    }
}

TEST_F(SnapTestCloneTest, ClonesOfAMountJobAreStoredWithItsCreationTimeAndReadBack)
{
    // Like the first mount-reservation test, this call uses an instance built with nullptr and the
    // lock flag.
    ZQMMDBSnapInfo locked(nullptr, true);
    const std::vector<ISTestCloneInfo> list {clone(80, "db1"), clone(80, "db2")};
    // This call returns 1 on success, while most calls here return 0.
    ASSERT_EQ(1, locked.addTestCloneDetails(list, 0, nullptr)) << locked.m_errorString;
    EXPECT_EQ(2,
              db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails WHERE OpJobId = 80 AND CreateTime = 5000 AND "
                           "OpStatus = 1"));

    // Appended to what the caller's list holds, in id order.
    std::vector<ISTestCloneInfo> read {clone(1, "kept")};
    // The two stored clones are appended after "kept", in id order, so read holds 3 records. Their
    // CreateTime (5000) and OpStatus (1) are the stored values, not those of clone().
    ASSERT_EQ(1, facade.getTestCloneDetails(80L, read, 0, nullptr)) << facade.m_errorString;
    ASSERT_EQ(3u, read.size());
    EXPECT_EQ("kept", read[0].getSourceEntityName());
    EXPECT_EQ("db1", read[1].getSourceEntityName());
    EXPECT_EQ("target of db2", read[2].getTargetEntityName());
    EXPECT_EQ(5000u, read[1].getCreateTime());
    EXPECT_EQ(1u, read[2].getOpStatus());
    EXPECT_EQ(11u, read[2].getSourceClientId());

    // A job without clones.
    std::vector<ISTestCloneInfo> none;
    // A job with no clones returns 0 and error code 60363, and leaves the list empty.
    EXPECT_EQ(0, facade.getTestCloneDetails(81L, none, 0, nullptr));
    EXPECT_EQ(60363, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "Application clone list is empty."));
    EXPECT_TRUE(none.empty());
    facade.resetError();
    // zqArmFault fails a statement that contains the given text. The second argument chooses which
    // matching statement fails (3 below hits the third insert). 10 is the error code reported, as
    // the last case of the next test shows.
    zqArmFault("FROM \"SMTestCloneDetails\"", 1, 10, "disk I/O error");
    // A failed read gives the same code as an empty result. Only the error text tells the two
    // apart.
    EXPECT_EQ(0, facade.getTestCloneDetails(80L, none, 0, nullptr));
    EXPECT_EQ(60363, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "Failed to fetch application clone details."));
}

TEST_F(SnapTestCloneTest, StoringClonesFails)
{
    // An empty list and a job without mount volumes store nothing.
    EXPECT_EQ(0, facade.addTestCloneDetails({}, 0, nullptr));
    EXPECT_EQ(60359, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    facade.resetError();
    // Job 99 has no mount volumes, so nothing is stored and the code is 60359, the same as for an
    // empty list.
    EXPECT_EQ(0, facade.addTestCloneDetails({clone(99, "x")}, 0, nullptr));
    EXPECT_EQ(60359, facade.getErrorCode());
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails"));
    facade.resetError();

    // The third insert fails: the list is one unit, none of it stays, and
    // a retry stores it once.
    const std::vector<ISTestCloneInfo> three {clone(80, "a"), clone(80, "b"), clone(80, "c")};
    zqArmFault("INSERT INTO \"SMTestCloneDetails\"", 3, 10, "disk I/O error");
    // On its own transaction the first two inserts are rolled back with the third, so the count
    // stays 0.
    EXPECT_EQ(0, facade.addTestCloneDetails(three, 0, nullptr));
    EXPECT_NE(0, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails"));
    facade.resetError();
    EXPECT_EQ(1, facade.addTestCloneDetails(three, 0, nullptr)) << facade.m_errorString;
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails"));
    // The table is emptied so the next case counts from zero.
    db->exec("DELETE FROM SMTestCloneDetails");

    // A record that cannot be stored (a job id wider than its column)
    // stores none of the list.
    ISTestCloneInfo wide = clone(80, "w");
    // Only the second record is too wide, yet the valid first record is not stored either.
    wide.setParentJobId(0x100000005LL);
    EXPECT_EQ(0, facade.addTestCloneDetails({clone(80, "x"), wide}, 0, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails"));
    facade.resetError();

    // On the caller's transaction the inserts are the caller's: a failure
    // leaves the transaction to the caller, who rolls it back.
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        zqArmFault("INSERT INTO \"SMTestCloneDetails\"", 2, 10, "disk I/O error");
        EXPECT_EQ(0, facade.addTestCloneDetails(three, 0, &tran));
        // The failure does not end the caller's transaction. Rolling it back here removes the
        // first insert.
        EXPECT_TRUE(tran.isStarted());
        tran.rollbackTran();
    }
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails"));
    facade.resetError();
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // On success the rows are the caller's to commit, and the count of 3 is checked only after
        // commitTran.
        EXPECT_EQ(1, facade.addTestCloneDetails(three, 0, &tran)) << facade.m_errorString;
        EXPECT_EQ(0, tran.commitTran());
    }
    EXPECT_EQ(3, db->queryInt("SELECT COUNT(*) FROM SMTestCloneDetails"));
    db->exec("DELETE FROM SMTestCloneDetails");
    facade.resetError();

    // The mount volume read fails.
    zqArmFault("FROM \"SMMountVolume\"", 1, 10, "disk I/O error");
    // The mount volume read fails before any insert, and the armed code 10 becomes the facade's
    // error code.
    EXPECT_EQ(0, facade.addTestCloneDetails({clone(80, "d")}, 0, nullptr));
    EXPECT_EQ(10, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
}

TEST_F(SnapTestCloneTest, ReservationPeriodOfTheFirstVolume)
{
    SMVolSnapInfo set;
    SMVolumeInfo first;
    first.setSMVolumeId(1);
    first.setMountVolumeId(mounts[0]);
    set.addVolume(first);
    // A stale error code of 555 on the facade does not make the call fail.
    facade.setErrorCode(555);
    int period = -1;
    EXPECT_EQ(0, facade.getTestCloneReservationPeriod(set, period, nullptr));
    // 3600 = 8600 - 5000, the reservation time minus the creation time of the first volume's mount
    // volume.
    EXPECT_EQ(3600, period);

    // A test environment made just before 2^31 seconds and reserved past it.
    db->exec("UPDATE SMMountVolume SET CreationTime = 2147483000, TestEnvReservationTime = 2147484000 "
             "WHERE SMMountVolumeId = " +
             n(mounts[0]));
    // 2147484000 - 2147483000 = 1000. The difference stays right when the reservation time passes
    // 2^31.
    EXPECT_EQ(0, facade.getTestCloneReservationPeriod(set, period, nullptr));
    EXPECT_EQ(1000, period);

    SMVolSnapInfo unknown;
    SMVolumeInfo missing;
    missing.setMountVolumeId(987654);
    unknown.addVolume(missing);
    period = -1;
    // An unknown mount volume fails and leaves period untouched.
    EXPECT_NE(0, facade.getTestCloneReservationPeriod(unknown, period, nullptr));
    EXPECT_EQ(-1, period);
    EXPECT_STRNE("", facade.m_errorString);

    SMVolSnapInfo empty;
    // A set with no volume gives 103 and leaves period untouched.
    EXPECT_EQ(103, facade.getTestCloneReservationPeriod(empty, period, nullptr));
    EXPECT_EQ(-1, period);
    EXPECT_STRNE("", facade.m_errorString);
}

TEST_F(SnapTestCloneTest, OracleCloneMadePermanentLeavesTheCleanUpList)
{
    ASSERT_EQ(1, facade.addTestCloneDetails({clone(80, "ora")}, 0, nullptr)) << facade.m_errorString;
    // Mount maps of both mount volumes; the first one's reservation ran out.
    SMVolSnapMapDB maps(*ZQSnapInfoAccess::debug(facade));
    for (int i = 0; i < 2; ++i) {
        SMMountMap_t mm;
        // The maps use ids 300 + i, 400 + i and 500 + i, so the expected row shows which mount
        // volume is due.
        mm.SMVolSnapMapId = 300 + i;
        mm.SMMountVolumeId = mounts[i];
        mm.SMMountSnapId = 400 + i;
        mm.MetaDataId = 500 + i;
        mm.JobId = 80;
        int id = 0;
        ASSERT_EQ(0, maps.addMountMap(mm, id, nullptr));
    }
    // The lambda runs the clean-up procedure for one host and joins each row's fields with "/".
    // Host 0 and host 21 give the same list; host 22 gives none.
    auto cleanup = [&](int host) {
        MM_SMCleanupTestCloneMNM st(nullptr);
        st.setValues(host);
        std::vector<std::string> rows;
        int count = 0;
        // getNextRow returns 0 while it still reads a row.
        while (getNextRow(&st, &count) == 0) {
            const MM_SMCleanupTestCloneMNM_t& r = *st.getDataPtr();
            rows.push_back(n(r.o_MountHostId) + "/" + n(r.o_JobId) + "/" + n(r.o_SMVolSnapMapId) + "/" +
                           n(r.o_SMVolumeId) + "/" + n(r.o_SMSnapId) + "/" + n(r.o_MetaDataId) + "/" + r.o_GroupingKey);
        }
        return rows;
    };
    // Only the first mount volume is due: its reservation of 8600 has run out, and the second
    // one's is 0. The grouping key "21:80" joins host and job.
    const std::vector<std::string> due {"21/80/300/" + n(mounts[0]) + "/400/500/21:80"};
    EXPECT_EQ(due, cleanup(0));
    EXPECT_EQ(due, cleanup(21));
    EXPECT_TRUE(cleanup(22).empty());

    // The conversion returns 1, sets the clone's Flags to 1 and clears the reservation to 0. That
    // clearing is what takes the volume off the clean-up list.
    EXPECT_EQ(1, facade.convertOracleTestCloneToPermClone(80L, nullptr)) << facade.m_errorString;
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ(1, db->queryInt("SELECT Flags FROM SMTestCloneDetails WHERE OpJobId = 80"));
    EXPECT_EQ(0,
              db->queryInt("SELECT TestEnvReservationTime FROM SMMountVolume WHERE SMMountVolumeId = " + n(mounts[0])));
    EXPECT_TRUE(cleanup(0).empty());

    // No clone of the job: the procedure's code and text; no row: 100.
    RecordingLogSink log;
    // A job with no clone returns 0. The procedure's own code and text land on the facade and in
    // the log.
    EXPECT_EQ(0, facade.convertOracleTestCloneToPermClone(81L, nullptr));
    EXPECT_EQ(60363, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "No application clone was found for clone job 81."));
    EXPECT_TRUE(log.contains("Stored procedure MM_SMConvertOracleTestCloneToPerm returns DB error [60363:"));
    // The procedure is given an empty set of canned rows, so it yields no row. The call then
    // returns 0 with error code 100.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMConvertOracleTestCloneToPerm_t*>(nullptr)),
                    "MM_SMConvertOracleTestCloneToPerm");
    EXPECT_EQ(0, facade.convertOracleTestCloneToPermClone(80L, nullptr));
    EXPECT_EQ(100, facade.getErrorCode());
}

} // namespace
