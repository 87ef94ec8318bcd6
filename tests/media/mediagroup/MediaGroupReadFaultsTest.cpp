// Every read of the media group facade under a failing statement and a
// failing allocation, over one media group that reaches each of its reads
// (zqSweepRead): the group's row, drive pool type and host, the lists of
// media groups and of the media used in a group, whether a drive pool is in
// a library, the stream reservations of a job's copy and their consumers,
// and the data mover type. A read that fails leaves a code and a text (a
// busy database marked busy, a failed allocation out of memory) and hands
// out no entry; one that answers 0 gives what the clean run gives; the
// drive pool question, which answers false for any failure, then has the
// failure in the holder; no count is above the entries there, and nothing
// leaks.
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBMediaGroupInfo.h"
#include "support/ZqReadSweep.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MediaGroupReadFaultsTest : public MediaTest {
protected:
    // Library 1 with master pool 10 and drive pool 100 (media agent 7,
    // "ma7.example", type 3); media group 31 of copy 11 in it, using tapes 5
    // (two volumes) and 6; the copy's default data path 21; reservation 1 of
    // the copy's stream 1 held by job 77 (consumers 40 and 41, in use, client
    // token 7).
    void fill()
    {
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (10, 'mp10', 1)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId, clientId, drivePoolType) VALUES "
                 "(100, 'dp100', 10, 7, 3)");
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (7, 'ma7', 'ma7.example')");
        db->insertRow(
            "MMMediaGroup",
            {{"MediaGroupId", 31}, {"MediaGroupName", "g31"}, {"DrivePoolId", 100}, {"LibraryId", 1}, {"CopyId", 11}});
        addTape(5, "BC5");
        addTape(6, "BC6");
        addVolume(500, 5, 0, 31);
        addVolume(501, 5, 0, 31);
        addVolume(600, 6, 0, 31);
        db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, spareGroupId, dataPathFlag) VALUES "
                 "(21, 11, 100, 5, 1)");
        db->exec("INSERT INTO MMResource (ResourceId, CopyId, StreamNumber) VALUES (1, 11, 1)");
        db->exec("INSERT INTO MMResourceToJob (RCID, ResourceId, JobIdHigh, JobIdLow, InUse, MediaGroupId, "
                 "ClientToken) VALUES (40, 1, 0, 77, 1, 31, 7), (41, 1, 0, 77, 1, 31, 7)");
    }
    void sweep(const char* name, const std::function<ZqReadSeen()>& read, const ZqReadSweepOptions& options = {})
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read, options);
    }
};

TEST_F(MediaGroupReadFaultsTest, GroupRowDrivePoolTypeHostAndLibrary)
{
    sweep("getInfo", [] {
        ZQMMDBmediaGroupInfo f;
        MMMediaGroup_t row;
        ZqReadSeen seen;
        seen.take(f.getInfo(31, row, nullptr), f);
        seen.answer = std::to_string(row.MediaGroupId) + "/" + row.MediaGroupName;
        return seen;
    });
    sweep("getDrivePoolType", [] {
        ZQMMDBmediaGroupInfo f;
        int type = -1;
        ZqReadSeen seen;
        seen.take(f.getDrivePoolType(31, type, nullptr), f);
        seen.answer = std::to_string(type);
        return seen;
    });
    sweep("fastGetMediaGroupInfo", [] {
        ZQMMDBmediaGroupInfo f;
        MMFastGetMedgrpInfoReq req;
        req.mediaGroupId = 31;
        MMFastGetMedgrpInfoResp resp;
        ZqReadSeen seen;
        seen.take(f.fastGetMediaGroupInfo(req, resp), f);
        seen.answer = zqText(resp.hostName);
        f.freeFastGetMedgrpInfoResp(resp);
        return seen;
    });
    ZqReadSweepOptions falseOnFailure;
    falseOnFailure.rule = ZqReadRule::ZeroAlways;
    sweep(
        "isDrivePoolInLibrary",
        [] {
            ZQMMDBmediaGroupInfo f;
            ZqReadSeen seen;
            const bool in = f.isDrivePoolInLibrary(100, 1);
            seen.take(0, f);
            seen.answer = in ? "in" : "not in";
            return seen;
        },
        falseOnFailure);
}

TEST_F(MediaGroupReadFaultsTest, ListsOfGroupsAndOfMedia)
{
    struct Form {
        const char* name;
        int libraryId, drivePoolId;
    };
    const Form forms[] = {
        {"every media group", -1, -1},
        {"of a drive pool", -1, 100},
        {"of a library", 1, -1},
        {"of a drive pool in its library", 1, 100},
    };
    for (const Form& form : forms)
        sweep(form.name, [&form] {
            ZQMMDBmediaGroupInfo f;
            MMGetMediaGroupListReq req;
            req.libraryId = form.libraryId;
            req.drivePoolId = form.drivePoolId;
            MMGetMediaGroupListResp resp;
            ZqReadSeen seen;
            seen.take(f.getMediaGroupList(req, resp), f);
            seen.answer = zqEntries(resp.mediaGroups, resp.numMediaGroups, [](const MMMediaGroupInfo& e) {
                return std::to_string(e.mediaGroupId) + "/" + e.mediaGroupName;
            });
            f.freeGetMediaGroupListResp(resp);
            return seen;
        });
    sweep("getMediaListInGroup", [] {
        ZQMMDBmediaGroupInfo f;
        MMGetMediaListInGroupReq req;
        req.mediaGroupId = 31;
        MMGetMediaListInGroupResp resp;
        ZqReadSeen seen;
        seen.take(f.getMediaListInGroup(req, resp), f);
        seen.countFault = zqCountOver("second media count", resp.numMediaRows, resp.media);
        seen.answer =
            std::to_string(resp.numMediaRows) + "=" + zqEntries(resp.media, resp.numMedia, [](const MMMediaInfo& e) {
                EXPECT_NE(nullptr, e.barCode) << "an entry announced but not filled";
                return std::to_string(e.mediaId) + "/" + zqText(e.barCode);
            });
        f.freeGetMediaListInGroupResp(resp);
        return seen;
    });
}

TEST_F(MediaGroupReadFaultsTest, StreamReservationsAndDataMover)
{
    for (int token : {0, 7})
        sweep(token == 0 ? "getAllocatedStreams" : "getAllocatedStreams by client token", [token] {
            ZQMMDBmediaGroupInfo f;
            MMResource_t* list = nullptr;
            int count = 0;
            int rcid = 0;
            ZqReadSeen seen;
            seen.take(f.getAllocatedStreams(77, 11, 1, token, list, count, rcid), f);
            seen.countFault = zqCountOver("reservations", count, list);
            seen.answer = std::to_string(rcid) + "=" +
                zqEntries(list, count, [](const MMResource_t& e) { return std::to_string(e.ResourceId); });
            f.deleteList(list);
            return seen;
        });
    sweep("getResourceConsumerId", [] {
        ZQMMDBmediaGroupInfo f;
        int rcid = -1;
        ZqReadSeen seen;
        seen.take(f.getResourceConsumerId(31, 77, rcid, nullptr), f);
        seen.answer = std::to_string(rcid);
        return seen;
    });
    sweep("getDatamoverType", [] {
        ZQMMDBmediaGroupInfo f;
        int poolType = -5;
        int moverType = -6;
        ZqReadSeen seen;
        seen.take(f.getDatamoverType(1, 11, 0, 0, poolType, moverType, nullptr), f);
        seen.answer = std::to_string(poolType) + "/" + std::to_string(moverType);
        return seen;
    });
}

} // namespace
