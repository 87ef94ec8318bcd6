// Media groups and stream reservations over a real database: create and
// delete in the caller's transaction, moving a copy (and its media refresh
// copy) to another drive pool and spare group, the lists and lookups, the
// reservations of a job's copy and their consumers, the data mover type.
#include "media/media/MediaFixture.h"

#include "Db/Tbl/ArchCopyMediaRefreshProp.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBMediaGroupInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each test adds only the rows it needs, through these helpers, on top of the base fixture.
class MediaGroupTest : public MediaTest {
protected:
    // Libraries 1 and 2; master pools 10 (library 1) and 20 (library 2);
    // drive pools 100 (master pool 10, media agent 7, NDMP type 3) and 200
    // (master pool 20, media agent 8, type 1); client 7 "ma7.example".
    void addPools()
    {
        // Master pools tie drive pools to libraries: pool 100 belongs to library 1, and pool 200
        // to library 2, only through these rows.
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (10, 'mp10', 1), "
                 "(20, 'mp20', 2)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId, clientId, drivePoolType) VALUES "
                 "(100, 'dp100', 10, 7, 3), (200, 'dp200', 20, 8, 1)");
        // Only client 7 has a row, so a host lookup for a group on pool 200 finds nothing for
        // media agent 8.
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (7, 'ma7', 'ma7.example')");
    }
    // Copy, spare group and data path default to 0 for tests that look only at a group's pool and
    // library.
    void addGroup(int id, const std::string& name, int drivePoolId, int libraryId, int copyId = 0, int spareGroupId = 0,
                  int dataPathId = 0)
    {
        db->insertRow("MMMediaGroup",
                      {{"MediaGroupId", id},
                       {"MediaGroupName", name},
                       {"DrivePoolId", drivePoolId},
                       {"LibraryId", libraryId},
                       {"CopyId", copyId},
                       {"SpareGroupId", spareGroupId},
                       {"DataPathId", dataPathId}});
    }
    // Tests pass flag 1 for a copy's default data path and 0 for another path of the same copy;
    // changeScratchPool must leave the flag 0 path where it is.
    void addDataPath(int id, int copyId, int drivePoolId, int spareGroupId, int flags)
    {
        db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, spareGroupId, dataPathFlag) VALUES (" +
                 n(id) + ", " + n(copyId) + ", " + n(drivePoolId) + ", " + n(spareGroupId) + ", " + n(flags) + ")");
    }
    // Reservation resourceId of copy copyId's stream with job links (RCID,
    // job, in use, media group, client token).
    void addReservation(int resourceId, int copyId, int stream, int driveId = 0, int interrupt = 0,
                        int logicallyReleased = 0)
    {
        // Drive, interrupt marker and released flag default to 0, and no test here sets them.
        db->exec("INSERT INTO MMResource (ResourceId, CopyId, StreamNumber, DriveId, InterruptJobMarker, "
                 "LogicallyReleased) VALUES (" +
                 n(resourceId) + ", " + n(copyId) + ", " + n(stream) + ", " + n(driveId) + ", " + n(interrupt) + ", " +
                 n(logicallyReleased) + ")");
    }
    void addLink(int rcid, int resourceId, long long jobId, int inUse = 0, int mediaGroupId = 0, int token = 0)
    {
        long high = 0;
        long low = 0;
        // Splits the 64-bit job id into the high and low columns. Job 0x100000005 and job 5 share
        // the low half 5 and differ only in the high one.
        dLongToLongDB(jobId, high, low);
        db->exec("INSERT INTO MMResourceToJob (RCID, ResourceId, JobIdHigh, JobIdLow, InUse, MediaGroupId, "
                 "ClientToken) VALUES (" +
                 n(rcid) + ", " + n(resourceId) + ", " + n(high) + ", " + n(low) + ", " + n(inUse) + ", " +
                 n(mediaGroupId) + ", " + n(token) + ")");
    }
};

// ---------------------------------------------------------------- media groups

TEST_F(MediaGroupTest, CreateAndDeleteInTheCallersTransaction)
{
    ZQMMDBmediaGroupInfo facade;
    MMMediaGroup_t row;
    zqstrcpy(row.MediaGroupName, "new group");
    row.DrivePoolId = 100;
    int id = 0;
    {
        DBtran tran(false); // opened by the facade, ended by the caller
        ASSERT_EQ(facade.createMediaGroup(row, id, false, &tran), 0) << facade.m_errorString;
        EXPECT_GT(id, 0);
        EXPECT_TRUE(tran.isStarted());
        // Rolling back drops the new row, so the count below is 0 and the same request can be
        // created again.
        tran.rollbackTran();
    }
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMMediaGroup"), 0);
    {
        DBtran tran(false);
        // Overwrites id with the committed group's id, which the name check and the delete below
        // use.
        ASSERT_EQ(facade.createMediaGroup(row, id, false, &tran), 0);
        ASSERT_EQ(tran.commitTran(), 0);
    }
    EXPECT_EQ(db->queryText("SELECT MediaGroupName FROM MMMediaGroup WHERE MediaGroupId = " + n(id)), "new group");

    DBtran tran(false);
    // id + 1 names no group, so the delete fails with 259 and a log line. The transaction stays
    // usable for the real delete that follows.
    EXPECT_EQ(facade.deleteMediaGroup(id + 1, &tran), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_TRUE(logs.contains("Failed to set delete Media Group " + n(id + 1)));
    EXPECT_EQ(facade.deleteMediaGroup(id, &tran), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMMediaGroup"), 0);

    // Arms a fault on the first statement matching BEGIN. The transaction the facade tries to open
    // cannot start, and the create fails before writing.
    zqArmFault("BEGIN", 1, 5, "database is locked");
    DBtran refused(false);
    EXPECT_EQ(facade.createMediaGroup(row, id, false, &refused), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_STRNE(facade.m_errorString, "");
}

TEST_F(MediaGroupTest, ChangeScratchPoolMovesTheCopyAndItsRefreshCopy)
{
    // Copy 11 (default data path 21 on pool 100 / spare group 5), copy 12
    // (data path 22 on the same pair), copy 13 elsewhere.
    auto world = [&] {
        // Each case starts from the same rows; deleting first keeps one case's move from showing
        // up in the next.
        db->exec("DELETE FROM MMDataPath");
        db->exec("DELETE FROM MMMediaGroup");
        db->exec("DELETE FROM archCopyMediaRefreshProp");
        // A second, non-default path of copy 11 on pool 300. The move must leave it there, as the
        // last check of each case shows.
        addDataPath(20, 11, 300, 9, 0);
        addDataPath(21, 11, 100, 5, 1);
        addDataPath(22, 12, 100, 5, 1);
        addDataPath(23, 13, 100, 5, 1);
        addGroup(31, "g31", 100, 1, 11, 5, 21);
        addGroup(32, "g32", 100, 1, 12, 5, 22);
        addGroup(33, "g33", 100, 1, 13, 5, 23);
    };
    // Reads a group's (drive pool, spare group) pair to compare with the moved and old pairs.
    auto pairOf = [&](int groupId) {
        return std::make_pair(db->queryInt("SELECT DrivePoolId FROM MMMediaGroup WHERE MediaGroupId = " + n(groupId)),
                              db->queryInt("SELECT SpareGroupId FROM MMMediaGroup WHERE MediaGroupId = " + n(groupId)));
    };
    struct Case {
        const char* what;
        const char* refresh; // SQL values of archCopyMediaRefreshProp, or null
        int newSpare, newPool;
        bool moved11, moved12;
    };
    // With no refresh row, target 0 or target -1, group 32 stays; target 12 moves it together with
    // 31. Spare 5 with pool 100, the pair the groups already have, moves nothing at all.
    const Case cases[] = {
        {"no refresh row", nullptr, 6, 200, true, false},
        {"refresh target 12", "(11, 12, 0, 0, 0, 0)", 6, 200, true, true},
        {"refresh target 0", "(11, 0, 0, 0, 0, 0)", 6, 200, true, false},
        {"refresh target -1", "(11, -1, 0, 0, 0, 0)", 6, 200, true, false},
        {"ids already those", "(11, 12, 0, 0, 0, 0)", 5, 100, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world();
        if (c.refresh)
            db->exec(std::string("INSERT INTO archCopyMediaRefreshProp VALUES ") + c.refresh);
        ZQMMDBmediaGroupInfo facade;
        DBtran tran(false);
        ASSERT_EQ(facade.changeScratchPool(11, c.newSpare, c.newPool, &tran), 0) << facade.m_errorString;
        // The facade opens the caller's transaction only when it writes, so an unchanged pair
        // leaves it unstarted with nothing to commit.
        EXPECT_EQ(tran.isStarted(), c.moved11);
        if (tran.isStarted()) {
            ASSERT_EQ(tran.commitTran(), 0);
        }
        const auto moved = std::make_pair(200LL, 6LL);
        const auto old = std::make_pair(100LL, 5LL);
        EXPECT_EQ(pairOf(31), c.moved11 ? moved : old);
        EXPECT_EQ(pairOf(32), c.moved12 ? moved : old);
        // Copy 13's group shares pool 100 and spare group 5 but never moves, since the move
        // follows the copy, not the pool.
        EXPECT_EQ(pairOf(33), old);
        // The copy's default data path moves with its group.
        EXPECT_EQ(db->queryInt("SELECT drivePoolId FROM MMDataPath WHERE dataPathId = 21"), c.moved11 ? 200 : 100);
        EXPECT_EQ(db->queryInt("SELECT drivePoolId FROM MMDataPath WHERE dataPathId = 20"), 300);
    }
}

TEST_F(MediaGroupTest, ChangeScratchPoolFailures)
{
    // Copy 12 is copy 11's refresh target here, so a move of copy 11 reaches a second group
    // update.
    addDataPath(21, 11, 100, 5, 1);
    addDataPath(22, 12, 100, 5, 1);
    addGroup(31, "g31", 100, 1, 11, 5, 21);
    addGroup(32, "g32", 100, 1, 12, 5, 22);
    db->exec("INSERT INTO archCopyMediaRefreshProp VALUES (11, 12, 0, 0, 0, 0)");
    struct Case {
        const char* what;
        int copyId;
        const char* fault;
        int nth;
        int code;
        const char* line;
    };
    // The fault cases pick the n-th statement matching a text. nth 1 of the group update fails the
    // move of copy 11 itself; nth 2 lets that through and fails refresh copy 12.
    const Case cases[] = {
        {"no data path", 99, nullptr, 0, 259, "Failed to get default candidate for copy [99]"},
        {"refresh settings unreadable", 11, "archCopyMediaRefreshProp", 1, 259,
         "Failed to retrieve media refresh info for copy [11]"},
        {"first replacement fails", 11, "UPDATE \"MMMediaGroup\"", 1, 259,
         "Failed to replace ScratchPool for copy [11], DrivePool [100], newDrvPool [200], SPGId [5], newSPGId [6]"},
        {"refresh copy replacement fails", 11, "UPDATE \"MMMediaGroup\"", 2, 259,
         "Failed to replace ScratchPool for media Refresh copy [12], DrivePool [100]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared so each case's log check sees only its own lines.
        logs.clear();
        if (c.fault)
            zqArmFault(c.fault, c.nth, 5, "disk I/O error");
        ZQMMDBmediaGroupInfo facade;
        DBtran tran(false);
        EXPECT_EQ(facade.changeScratchPool(c.copyId, 6, 200, &tran), -1);
        EXPECT_EQ(facade.m_errorCode, c.code);
        EXPECT_STRNE(facade.m_errorString, "");
        EXPECT_TRUE(logs.contains(c.line));
        if (std::string(c.what) == "refresh copy replacement fails") {
            // The first copy's change waits in the caller's transaction.
            EXPECT_TRUE(tran.isStarted());
            EXPECT_EQ(db->queryInt("SELECT DrivePoolId FROM MMMediaGroup WHERE MediaGroupId = 31"), 100);
        }
        tran.rollbackTran();
        // Clears the armed faults so one left unused cannot fire in the next case.
        zqDbClearFaults();
        // Every case, including the one whose first update went through, ends with no group on
        // pool 200 after the rollback.
        EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMMediaGroup WHERE DrivePoolId = 200"), 0);
    }
}

TEST_F(MediaGroupTest, MediaRefreshSettingsOfACopy)
{
    db->exec("INSERT INTO archCopyMediaRefreshProp VALUES (11, 12, 3, 30, 40, 50)");
    ArchCopyMediaRefreshProp_t row;
    // This is a free function, not a facade member, and it fills every column of the copy's
    // refresh row.
    ASSERT_EQ(getMediaRefreshPropForCopy(11, row), 0);
    EXPECT_EQ(row.copyId, 11);
    EXPECT_EQ(row.targetCopyId, 12);
    EXPECT_EQ(row.flags, 3);
    EXPECT_EQ(row.daysAfterWritten, 30);
    EXPECT_EQ(row.daysBeforeAged, 40);
    EXPECT_EQ(row.percentage, 50);

    ArchCopyMediaRefreshProp_t untouched;
    untouched.targetCopyId = 77;
    // A missing row for copy 99 is not a failure: the call returns 0 and leaves the row as it was,
    // target 77 included.
    EXPECT_EQ(getMediaRefreshPropForCopy(99, untouched), 0);
    EXPECT_EQ(untouched.targetCopyId, 77);

    zqArmFault("archCopyMediaRefreshProp", 1, 5, "disk I/O error");
    // A read error returns -1 and leaves a log line from the refresh property read.
    EXPECT_EQ(getMediaRefreshPropForCopy(11, untouched), -1);
    EXPECT_TRUE(logs.contains("getMediaRefreshingProp: "));
}

TEST_F(MediaGroupTest, GroupRowsDrivePoolTypeAndHost)
{
    addPools();
    addGroup(31, "g31", 100, 1);
    addGroup(32, "g32", 200, 2); // the pool's media agent 8 has no client row
    addGroup(33, "g33", 999, 2); // no such pool

    ZQMMDBmediaGroupInfo facade;
    MMMediaGroup_t row;
    ASSERT_EQ(facade.getInfo(31, row, nullptr), 0);
    EXPECT_STREQ(row.MediaGroupName, "g31");
    EXPECT_EQ(facade.getInfo(99, row, nullptr), -1);
    EXPECT_EQ(facade.m_errorCode, 259);

    int type = -1;
    ASSERT_EQ(facade.getDrivePoolType(31, type, nullptr), 0);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(facade.getDrivePoolType(33, type, nullptr), -1);
    // On failure the out value is reset to 0, not left at the 3 from the call before.
    EXPECT_EQ(type, 0);

    MMFastGetMedgrpInfoReq req;
    req.mediaGroupId = 31;
    MMFastGetMedgrpInfoResp resp;
    ASSERT_EQ(facade.fastGetMediaGroupInfo(req, resp), 0);
    EXPECT_STREQ(resp.hostName, "ma7.example");
    facade.freeFastGetMedgrpInfoResp(resp);
    EXPECT_EQ(resp.hostName, nullptr);

    struct Case {
        int groupId;
        const char* line;
    };
    const Case failures[] = {
        {99, "Failed to get Media Group Info for Media Group 99"},
        {33,
         "Failed to get drivepool Infofor Media Group 33. Unable to retrive Host to Drive Pool Info for Drive Pool "
         "999"},
        {32, "Failed to get Media Group Infofor Media Group 32. Unable to retrive Client Info for Host 8"},
    };
    // A failed lookup hands out no host name for any of the three causes: a missing group, unknown
    // pool 999, and pool 200's agent 8 without a client row.
    for (const Case& c : failures) {
        SCOPED_TRACE(c.groupId);
        req.mediaGroupId = c.groupId;
        MMFastGetMedgrpInfoResp failed;
        EXPECT_EQ(facade.fastGetMediaGroupInfo(req, failed), -1);
        EXPECT_EQ(failed.hostName, nullptr);
        EXPECT_TRUE(logs.contains(c.line));
    }
}

TEST_F(MediaGroupTest, MediaGroupListsByLibraryAndDrivePool)
{
    addPools();
    addGroup(31, "g31", 100, 1);
    // A 64-character name; the list hands back its first 63 characters, as the library 2 case
    // checks.
    addGroup(32, std::string(64, 'N'), 200, 2);
    addGroup(33, "g33", 100, 1);
    struct Case {
        const char* what;
        int libraryId, drivePoolId;
        int result;
        std::vector<int> ids;
    };
    // -1 means no filter. A drive pool given with a library must lie in that library: pool 100
    // with library 2, or unknown pool 999, fails with 103 and hands out no entries.
    const Case cases[] = {
        {"all", -1, -1, 0, {31, 32, 33}},
        {"drive pool", -1, 100, 0, {31, 33}},
        {"library", 2, -1, 0, {32}},
        {"drive pool in its library", 1, 100, 0, {31, 33}},
        {"no groups", 7, -1, 0, {}},
        {"drive pool not in the library", 2, 100, -1, {}},
        {"drive pool unknown", 2, 999, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBmediaGroupInfo facade;
        MMGetMediaGroupListReq req;
        req.libraryId = c.libraryId;
        req.drivePoolId = c.drivePoolId;
        MMGetMediaGroupListResp resp;
        EXPECT_EQ(facade.getMediaGroupList(req, resp), c.result);
        ASSERT_EQ(resp.numMediaGroups, c.ids.size());
        // An empty result carries a null array, not an empty allocation.
        if (c.ids.empty()) {
            EXPECT_EQ(resp.mediaGroups, nullptr);
        }
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(resp.mediaGroups[i].mediaGroupId, c.ids[i]);
        if (c.result != 0) {
            EXPECT_EQ(facade.m_errorCode, 103);
            EXPECT_EQ(std::string(facade.m_errorString),
                      "The Drive Pool " + n(c.drivePoolId) + " does not belong to Library " + n(c.libraryId) + ".");
        }
        if (c.libraryId == 2 && c.result == 0) {
            EXPECT_EQ(std::string(resp.mediaGroups[0].mediaGroupName), std::string(63, 'N'));
        }
        facade.freeGetMediaGroupListResp(resp);
        EXPECT_EQ(resp.mediaGroups, nullptr);
    }

    // The request keeps its default fields. The fault hits the first group read, and the call
    // fails with 259 named in its log line.
    zqArmFault("FROM \"MMMediaGroup\"", 1, 5, "disk I/O error");
    ZQMMDBmediaGroupInfo facade;
    MMGetMediaGroupListReq req;
    MMGetMediaGroupListResp resp;
    EXPECT_EQ(facade.getMediaGroupList(req, resp), -1);
    EXPECT_TRUE(logs.contains("Failed to get Media Group Infodue to error 259"));
}

TEST_F(MediaGroupTest, MediaUsedInAGroup)
{
    addGroup(31, "g31", 100, 1);
    addGroup(32, "g32", 100, 1);
    addTape(5, "BC5");
    addTape(6, "BC6");
    addVolume(500, 5, 0, 31);
    addVolume(501, 5, 0, 31);
    addVolume(600, 6, 0, 31);

    ZQMMDBmediaGroupInfo facade;
    MMGetMediaListInGroupReq req;
    req.mediaGroupId = 31;
    MMGetMediaListInGroupResp resp;
    ASSERT_EQ(facade.getMediaListInGroup(req, resp), 0);
    // Three volumes but two tapes: numMedia counts tapes 5 and 6 once each, with a mediaId and
    // barcode per tape.
    ASSERT_EQ(resp.numMedia, 2u);
    EXPECT_EQ(resp.numMediaRows, 2u);
    EXPECT_EQ(resp.media[0].mediaId, 5);
    EXPECT_STREQ(resp.media[0].barCode, "BC5");
    EXPECT_STREQ(resp.media[1].barCode, "BC6");
    facade.freeGetMediaListInGroupResp(resp);
    EXPECT_EQ(resp.media, nullptr);
    // A second free of the same, already nulled response is called to show it is accepted.
    facade.freeGetMediaListInGroupResp(resp);

    req.mediaGroupId = 32;
    MMGetMediaListInGroupResp none;
    ASSERT_EQ(facade.getMediaListInGroup(req, none), 0);
    EXPECT_EQ(none.numMedia, 0u);
    // A group without volumes answers 0 with no entries and a null array.
    EXPECT_EQ(none.media, nullptr);

    // The same request for group 32, now with the media read failing.
    zqArmFault("FROM \"MMMedia\"", 1, 5, "disk I/O error");
    EXPECT_EQ(facade.getMediaListInGroup(req, none), -1);
    EXPECT_TRUE(logs.contains("Failed to get Media Listfor Media Group 32"));
}

// ---------------------------------------------------------------- stream reservations

TEST_F(MediaGroupTest, AllocatedStreamsOfAJobsCopy)
{
    const long long job = 0x100000005LL; // needs both halves
    addReservation(1, 11, 1);
    addReservation(2, 11, 2);
    addReservation(3, 12, 1);
    addLink(41, 1, job, 1, 31, 7);
    addLink(40, 1, job, 1, 31, 7);
    addLink(42, 2, job, 1, 31, 8);
    addLink(43, 3, job, 1);
    addLink(44, 2, 5, 1); // the same low half, another job
    struct Case {
        const char* what;
        long long jobId;
        int copyId, inUse, token;
        std::vector<int> reservations;
        int rcid;
    };
    // Links 40 and 41 lead to the same reservation 1, which is listed once, and consumer 40 comes
    // back although 41 was inserted first. Resource 3 belongs to copy 12 and is never listed.
    // Token 8 keeps only reservation 2 and its link 42. Job 5 reaches only link 44, not the links
    // whose low half is also 5.
    const Case cases[] = {
        {"job's copy in use", job, 11, 1, 0, {1, 2}, 40},
        {"by client token", job, 11, 1, 8, {2}, 42},
        {"not in use", job, 11, 0, 0, {}, -1},
        {"other job", 5, 11, 1, -3, {2}, 44},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBmediaGroupInfo facade;
        MMResource_t* list = nullptr;
        int count = -1;
        int rcid = 0;
        ASSERT_EQ(facade.getAllocatedStreams(c.jobId, c.copyId, c.inUse, c.token, list, count, rcid), 0);
        ASSERT_EQ(count, static_cast<int>(c.reservations.size()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(list[i].ResourceId, c.reservations[i]);
        // With no matching link, the consumer comes back as -1.
        EXPECT_EQ(rcid, c.rcid);
        facade.deleteList(list);
        EXPECT_EQ(list, nullptr);
        // A second deleteList on the nulled pointer must be accepted.
        facade.deleteList(list);
    }

    ZQMMDBmediaGroupInfo facade;
    MMResource_t* list = nullptr;
    int count = 0;
    int rcid = 0;
    zqArmFault("FROM \"MMResourceToJob\"", 1, 5, "disk I/O error");
    EXPECT_EQ(facade.getAllocatedStreams(job, 11, 1, 0, list, count, rcid), -1);
    EXPECT_EQ(count, 2); // the reservations stay with the caller
    EXPECT_EQ(rcid, -1);
    // 4294967301 is 0x100000005 printed in decimal, so the log shows the full job id with both
    // halves joined.
    EXPECT_TRUE(logs.contains("Error retrieving list of ResToJobs for Reservation Id 1 Job 4294967301"));
    // The list still holds its two entries after the failure and is freed here.
    facade.deleteList(list);
}

TEST_F(MediaGroupTest, StreamsInUseConsumersAndClientTokens)
{
    const long long job = 77;
    addReservation(1, 11, 3);
    addLink(40, 1, job, 0, 31);
    addLink(41, 1, job, 0, 31);
    ZQMMDBmediaGroupInfo facade;

    // By job, copy and stream, both links of reservation 1 become in use, so the sum is 2. The
    // call by consumer 41 below turns one off again.
    EXPECT_EQ(facade.setStreamInUse(job, 11, 3, true), 0);
    EXPECT_EQ(db->queryInt("SELECT SUM(InUse) FROM MMResourceToJob"), 2);
    EXPECT_EQ(facade.setStreamInUse(41, false), 0);
    EXPECT_EQ(db->queryInt("SELECT SUM(InUse) FROM MMResourceToJob"), 1);

    int rcid = 0;
    ASSERT_EQ(facade.getResourceConsumerId(31, job, rcid, nullptr), 0);
    EXPECT_EQ(rcid, 40);

    MMSetClientTokenReq req;
    req.rcid = 41;
    req.jobId = job;
    req.value1 = 2;
    req.value2 = 3;
    req.clientToken = 99;
    EXPECT_EQ(facade.setClientToken(req, MMSetClientTokenResp()), 0);
    // Packs the three stored values into one number: 99 * 100 + 2 * 10 + 3 = 9923.
    EXPECT_EQ(db->queryInt("SELECT ClientToken * 100 + TokenValue1 * 10 + TokenValue2 FROM MMResourceToJob "
                           "WHERE RCID = 41"),
              9923);

    struct Case {
        const char* what;
        int result;
        int code;
        const char* line;
    };
    int unusedRcid = 5;
    MMSetClientTokenReq other = req;
    other.jobId = 78;
    // Each failing call runs, in order, while the array is built. The getResourceConsumerId
    // failure comes last, so its 262 is what m_errorCode holds afterwards.
    const Case failures[] = {
        {"stream of another copy", facade.setStreamInUse(job, 12, 3, true), 259,
         "Error setting stream in use to 1 for job 77 and Copy 12 and StreamId 3"},
        {"unknown consumer", facade.setStreamInUse(99, true), 259, "Error setting stream in use to 1 for Rcid 99  due"},
        {"token of another job", facade.setClientToken(other, MMSetClientTokenResp()), 259,
         "Error setting clientToken [99] for RCID  [41] for job 78"},
        {"no consumer in the group", facade.getResourceConsumerId(32, job, unusedRcid, nullptr), 262, nullptr},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, -1);
        if (c.line) {
            EXPECT_TRUE(logs.contains(c.line));
        }
    }
    // The failed lookup left its out value at 5.
    EXPECT_EQ(unusedRcid, 5);
    EXPECT_EQ(facade.m_errorCode, 262);
}

TEST_F(MediaGroupTest, DataMoverTypeOfACopysVolume)
{
    addPools();
    addGroup(31, "g31", 200, 2);
    addTape(5, "T5");
    addVolume(500, 5, 0, 31);
    addDataPath(21, 11, 100, 5, 1);
    struct Case {
        const char* what;
        int copyId, volumeId, drivePoolId;
        int result, poolType, moverType;
    };
    // Each case names the pool one way: directly, through volume 500's group 31 on pool 200, or
    // through copy 11's default data path 21 on pool 100. Pool type 3 gives mover type 2, and type
    // 1 gives 1. A failure leaves both outputs at -5 and -6.
    const Case cases[] = {
        {"NDMP drive pool given", 0, 0, 100, 0, 3, 2},
        {"the volume's media group", 0, 500, 0, 0, 1, 1},
        {"the copy's default data path", 11, 0, 0, 0, 3, 2},
        {"nothing names a pool", 99, 0, 0, -1, -5, -6},
        {"unknown pool", 0, 0, 999, -1, -5, -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBmediaGroupInfo facade;
        int poolType = -5;
        int moverType = -6;
        EXPECT_EQ(facade.getDatamoverType(1, c.copyId, c.volumeId, c.drivePoolId, poolType, moverType, nullptr),
                  c.result);
        EXPECT_EQ(poolType, c.poolType);
        EXPECT_EQ(moverType, c.moverType);
        if (c.result != 0) {
            EXPECT_EQ(facade.m_errorCode, 259);
            // A failure here is also flagged as a database error with code 259, and its log line
            // carries the copy id that was asked for.
            EXPECT_TRUE(facade.m_bDBError);
            EXPECT_TRUE(logs.contains("Failed to get DataMoverType for copyId [" + n(c.copyId) + "]"));
        }
    }
}

} // namespace
