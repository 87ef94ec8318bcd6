// Every operation of the volume facade that succeeds leaves the error holder
// whole: clean on a new facade; on a facade that failed before, that failure
// as it was, or a clean holder for the active-file counters, which clear it
// when they start. The counters, the folder of a disk volume, the media and
// information of volumes, the filters, the choice of a read data path (the
// database's own body) and of both ends of an auxiliary copy, over one set
// of rows, each run on the database as it was set up.
#include "VolInfoFixture.h"

#include "Db/Platform/MMDataPath.h"
#include "Db/Platform/MMDrivePool.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBVolInfo.h"
#include "support/ZqStaleFailure.h"
#include "tables/drives/MMDrivePoolDB.h"
#include "tables/media/MMDataPathDB.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

class VolInfoSuccessesTest : public VolInfoTest {
protected:
    // The read world: volume 42 on tape 420 of library 3 (master pool 30:
    // drive pools 7, 8 and 10 of media agents 12, 13 and 14), library 5
    // (master pool 50: drive pool 9 of media agent 14), all enabled and
    // online with index cache paths and usable drives; copy 60 with data
    // paths on pools 9 (its default) and 10, both of media agent 14.
    // The disk world: disk medium 700 with side 70 on mount path 7
    // ("/mnt/mp1") of library 4 (active controller on client 31); volumes
    // 44 (label version 2, media group 4, the disk recording format), 45
    // (label version 1) and 46 (spare, in no media group); tape volume 48 on
    // medium 800 of media type 8.
    void SetUp() override
    {
        VolInfoTest::SetUp();
        for (int library : {3, 5}) {
            addLibrary(library);
            db->exec("UPDATE MMLibrary SET LibraryEnabled = 1, LibrarySoftState = 1 WHERE LibraryId = " + n(library));
            db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId, Enabled, SoftState) VALUES (" +
                     n(library * 10) + ", " + n(library) + ", 1, 1)");
            db->exec("INSERT INTO MMDrive (DriveId, MasterPoolId, DriveEnabled, DriveBroken) VALUES (" +
                     n(library * 100) + ", " + n(library * 10) + ", 1, 0)");
        }
        db->exec("INSERT INTO MMMedia (MediaId, BarCode, LibraryId, MediaTypeId) VALUES (420, 'BC0042', 3, 1)");
        addVolume(42, "V42", 1, 2, 420, 0);
        for (int agent : {12, 13, 14}) {
            db->exec("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (" + n(agent) + ", 'c" +
                     n(agent) + "', 'ma" + n(agent) + ".example', " + n(agent + 100) + ")");
            db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (" + n(agent) + ", 1, 1)");
            db->exec("INSERT INTO IdxAccessPath (idxCacheId, hostClientId, enabled, softState, priority) VALUES (1, " +
                     n(agent) + ", 1, 1, 1)");
        }
        for (const auto& pool : std::vector<std::pair<int, int>> {{7, 12}, {8, 13}, {10, 14}, {9, 14}})
            db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolType, enabled, softState, masterPoolId, "
                     "clientId) VALUES (" +
                     n(pool.first) + ", 1, 1, 1, " + (pool.first == 9 ? "50" : "30") + ", " + n(pool.second) + ")");
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag) VALUES (60, 9, 14, 5), "
                 "(60, 10, 14, 4)");

        addMediaType(10001);
        addMedium(700, 10001, "DISK700");
        addSide(70, 700, 5000);
        addMountPath(7, "/mnt/mp1", 70, 4);
        addLibrary(4);
        addController(31, 4, 31, 1);
        addRecordingFormat(1, 9);
        addRecordingFormat(10001, 555);
        addMediaGroup(4);
        addVolume(44, "V_44", 1, 2, 700, 70, 10001, 4);
        addVolume(45, "V_45", 1, 1, 700, 70);
        addVolume(46, "V_46", VOLUME_STATUS_SPARE, 2, 700, 70);
        addMediaType(8);
        addMedium(800, 8, "TAPE800", 2);
        addSide(80, 800, 0);
        addVolume(48, "TAPEVOL", 2, 2, 800, 80);
    }

    // Pool 9 and copy 60's default data path, as the choice's steps take
    // them.
    void readRows()
    {
        MMDrivePoolDB pools(debug);
        EXPECT_EQ(0, pools.getInfo(9, pool9));
        MMDataPathDB paths(debug);
        EXPECT_EQ(0, paths.getDefaultCandidate(60, defaultPath));
    }

    MMDebug debug;
    MMDrivePool_t pool9;
    MMDataPath_t defaultPath;
};

using Vol = ZQMMDBVolInfo;

// A counter change of volume 44 in a transaction the facade opens and the
// run commits.
int volCounterCommitted(Vol& vol, bool increment)
{
    DBtran tran(false);
    const int rc = increment ? vol.incrNumFiles(2, &tran) : vol.decrNumFiles(1, 10, &tran);
    if (rc == 0) {
        EXPECT_EQ(0, tran.commitTran());
    }
    return rc;
}

int volPath(Vol& vol, bool magnetic, const char* expected)
{
    char path[128] = "stale";
    bool isMagnetic = !magnetic;
    unsigned long controller = 0;
    int mountPathId = 0;
    const int rc = vol.getMagneticVolPath(path, sizeof path, isMagnetic, controller, mountPathId, nullptr);
    EXPECT_EQ(magnetic, isMagnetic);
    EXPECT_STREQ(expected, path);
    return rc;
}

int volInformation(Vol& vol, int volumeId, int mediaGroupId)
{
    MMGetVolInfo2Req req;
    req.volumeId = volumeId;
    MMGetVolInfo2Resp resp;
    const int rc = vol.getVolumeInfo(req, resp);
    EXPECT_EQ(mediaGroupId, resp.mediaGroupId);
    vol.freeGetVolInfo2Resp(resp);
    return rc;
}

int volFiltered(Vol& vol, int flags, std::size_t kept)
{
    std::list<int> ids = {42, 44, 46, 48};
    const int rc = vol.filterVolumeOnFlags(ids, flags);
    EXPECT_EQ(kept, ids.size());
    return rc;
}

TEST_F(VolInfoSuccessesTest, SuccessesLeaveTheHolderWhole)
{
    using After = ZqAfterSuccess;
    const auto on = [](int volumeId, std::function<int(Vol&)> run) {
        return [volumeId, run](Vol& facade) {
            // The cases run on a facade of volume -1: the operations on a
            // volume of its own take it from a facade made for it, holding
            // what the given one holds.
            Vol vol(volumeId);
            static_cast<MMS2BaseError&>(vol) = static_cast<const MMS2BaseError&>(facade);
            const int rc = run(vol);
            static_cast<MMS2BaseError&>(facade) = static_cast<const MMS2BaseError&>(vol);
            return rc;
        };
    };
    readRows();
    zqExpectWholeAfterSuccesses<Vol>(
        {
            {"incrNumFiles", on(44, [](Vol& v) { return volCounterCommitted(v, true); }), 0, After::Cleared},
            {"decrNumFiles", on(44, [](Vol& v) { return volCounterCommitted(v, false); }), 0, After::Cleared},
            {"getMagneticVolPath", on(44, [](Vol& v) { return volPath(v, true, "/mnt/mp1/ZQ_MAGNETIC/V_44"); }), 0},
            {"getMagneticVolPath, label version 1",
             on(45, [](Vol& v) { return volPath(v, true, "/mnt/mp1/ZQ_Magnetic/Vol_45"); }), 0},
            {"getMagneticVolPath, a tape volume", on(48, [](Vol& v) { return volPath(v, false, ""); }), 0},
            {"getMediaInfoforVol",
             [](Vol& v) {
                 std::list<int> ids = {42, 44, 99};
                 std::list<ZQMMDBMedia_t*> media;
                 const int rc = v.getMediaInfoforVol(ids, media);
                 EXPECT_EQ(2u, media.size());
                 v.emptyMediaList(media);
                 return rc;
             },
             0},
            {"getVolumeInfo, a disk volume", [](Vol& v) { return volInformation(v, 44, 4); }, 0},
            {"getVolumeInfo, a spare volume in no media group", [](Vol& v) { return volInformation(v, 46, 0); }, 0},
            {"filterVolumeOnFlags, state 1", [](Vol& v) { return volFiltered(v, 0x1, 2); }, 0},
            {"filterVolumeOnFlags, the medium's value", [](Vol& v) { return volFiltered(v, 0x100, 1); }, 0},
            {"filterVolumeOnFlags, all kept", [](Vol& v) { return volFiltered(v, 387, 4); }, 0},
            {"filterVolumeOnFlags, one volume", [](Vol& v) { return v.filterVolumeOnFlags(3, 2, 0x1) ? 1 : 0; }, 1},
            {"getMediaAgentAndDrivePoolForVolume",
             [](Vol& v) {
                 ZQMMDBMediaAgentMedia_t chosen;
                 const int rc = v.getMediaAgentAndDrivePoolForVolume(42, 0, 0, chosen, 0);
                 EXPECT_GT(chosen.drivePoolId, 0);
                 return rc;
             },
             0},
            {"getDrivePoolForMediaAgentAndVolume",
             [](Vol& v) {
                 int drivePoolId = 0;
                 return v.getDrivePoolForMediaAgentAndVolume(42, 14, 0, drivePoolId);
             },
             0},
            {"getDrivePoolForMediaAgentAndSpareVolume",
             [](Vol& v) {
                 ZQMMDBMediaAgentMedia_t chosen;
                 return v.getDrivePoolForMediaAgentAndSpareVolume(42, 12, 0, chosen);
             },
             0},
            {"getMediaAgentByVolumeForAuxCopy",
             [](Vol& v) {
                 ZQMMDBMediaAgentMedia_t source;
                 ZQMMDBMediaAgentMedia_t destination;
                 const int rc = v.getMediaAgentByVolumeForAuxCopy(42, 60, 0, true, 0, source, destination);
                 EXPECT_EQ(9, destination.drivePoolId);
                 return rc;
             },
             0},
            {"getMediaAgentByVolumeForAuxCopy, a requested pool that is gone",
             [](Vol& v) {
                 ZQMMDBMediaAgentMedia_t source;
                 ZQMMDBMediaAgentMedia_t destination;
                 return v.getMediaAgentByVolumeForAuxCopy(42, 60, 99, true, 0, source, destination);
             },
             0},
            {"getDestinationMediaAgent, a fixed pool",
             [this](Vol& v) {
                 ZQMMDBMediaAgentMedia_t source;
                 source.clientId = 12;
                 ZQMMDBMediaAgentMedia_t destination;
                 MMDataPath_t path = defaultPath;
                 const int rc = v.getDestinationMediaAgent(60, 10, source, destination, path, false);
                 EXPECT_EQ(10, destination.drivePoolId);
                 return rc;
             },
             0},
            {"getDrivePoolInformation",
             [this](Vol& v) {
                 std::vector<ZQMMDBMediaAgentMedia_t> candidates;
                 const int rc = v.getDrivePoolInformation(candidates, &pool9, 1, -1, true);
                 EXPECT_EQ(1u, candidates.size());
                 return rc;
             },
             0},
            {"getMediaAgentInfo",
             [](Vol& v) {
                 bool offline = true;
                 ZQMMDBMediaAgentMedia_t candidate;
                 const int rc = v.getMediaAgentInfo(9, offline, candidate);
                 EXPECT_FALSE(offline);
                 return rc;
             },
             0},
            {"isResourceOnline",
             [](Vol& v) {
                 bool online = false;
                 const int rc = v.isResourceOnline(5, 50, 9, online);
                 EXPECT_TRUE(online);
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
