// Every read of the volume facade under a failing statement and a failing
// allocation, over one world that reaches each of its reads (zqSweepRead):
// the folder of a disk volume, the media of volumes, volume information, the
// filter by flags, the choice of the data path that reads a volume (with the
// restore check and what the job manager is told), and the choice of both
// ends of an auxiliary copy with its candidates, media agents and resource
// states. A read that fails leaves a code and a text (a busy database marked
// busy, a failed allocation out of memory); one that answers 0 gives what
// the clean run gives (the job type read that decides whether the job
// manager is told goes on as for a job that is told); nothing leaks.
#include "VolInfoFixture.h"

#include "Db/Platform/MMDataPath.h"
#include "Db/Platform/MMDrivePool.h"
#include "facades/ZQMMDBVolInfo.h"
#include "support/RecordingJobManager.h"
#include "support/TestSettings.h"
#include "support/ZqReadSweep.h"

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

namespace {

constexpr int kDiskVolume = 42;
constexpr int kTapeVolume = 43;
constexpr int kChoiceVolume = 40;
constexpr long long kRestoreJob = 4242;
constexpr int kProposedAgent = 11;
constexpr int kPlainCopy = 60;
constexpr int kNdmpCopy = 61;

std::string volAgent(const ZQMMDBMediaAgentMedia_t& m)
{
    return std::to_string(m.clientId) + "/" + m.mediaAgentName + "/" + std::to_string(m.nasClientId) + "/" +
        m.filerName + "/" + std::to_string(m.drivePoolId) + "/" + std::to_string(m.libraryId) + "/" + m.libraryName;
}

class VolInfoReadFaultsTest : public VolInfoTest {
protected:
    RecordingJobManager jobManager;
    ScopedTestSettings settings;

    void SetUp() override
    {
        VolInfoTest::SetUp();
        settings.set("HubkeeperHostName", "hub.example");
    }

    // Libraries 3 and 5 (master pools 30 and 50, each with a usable drive);
    // media agents 12, 13, 14 (online, each with an index cache path);
    // drive pools 7 (ma12), 8 (ma13) of library 3, 9 (ma14) and NDMP pool 11
    // (ma14, NDMP host 60 of filer 21) of library 5. Copy 60: default path on
    // pool 9, others on pools 8 and 7; copy 61: its default path on pool 11,
    // passed over. Volume 40 on tape BC0042 of library 3, restore job 4242
    // for the proposed media agent 11. Disk volume 42 on mount path 77 of
    // library 3 (active controller on client 31), recording format 10001,
    // media group 90; foreign tape volume 43 in media group 90.
    void fill()
    {
        for (int library : {3, 5}) {
            addLibrary(library);
            db->exec("UPDATE MMLibrary SET LibraryEnabled = 1, LibrarySoftState = 1, LibraryAttribute = 64 WHERE "
                     "LibraryId = " +
                     n(library));
            db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId, Enabled, SoftState) VALUES (" +
                     n(library * 10) + ", " + n(library) + ", 1, 1)");
            db->exec("INSERT INTO MMDrive (DriveId, MasterPoolId, DriveEnabled, DriveBroken) VALUES (" +
                     n(library * 100) + ", " + n(library * 10) + ", 1, 0)");
        }
        for (int agent : {12, 13, 14}) {
            db->exec("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (" + n(agent) + ", 'c" +
                     n(agent) + "', 'ma" + n(agent) + ".example', " + n(agent + 100) + ")");
            db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (" + n(agent) + ", 1, 1)");
            db->exec("INSERT INTO IdxAccessPath (idxCacheId, hostClientId, enabled, softState, priority) VALUES (1, " +
                     n(agent) + ", 1, 1, 1)");
        }
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (21, 'filer', 'filer.example'), "
                 "(11, 'proposed', 'proposed.example')");
        db->exec("INSERT INTO MMNDMPHostInfo (NDMPHostId, NasClientId) VALUES (60, 21)");
        addPool(7, 30, 12, 1);
        addPool(8, 30, 13, 1);
        addPool(9, 50, 14, 1);
        addPool(11, 50, 14, 3);
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag) VALUES (60, 9, 14, 5), "
                 "(60, 8, 13, 4), (60, 7, 12, 4), (61, 11, 14, 13)");

        db->exec("INSERT INTO MMMedia (MediaId, BarCode, LibraryId, MediaTypeId) VALUES (420, 'BC0042', 3, 1)");
        addVolume(kChoiceVolume, "V40", 1, 2, 420, 0);
        db->insertRow("JMJobInfo", {{"jobId", kRestoreJob}, {"kelVaneId", 2}, {"opType", 5}});
        db->insertRow("JMJobStats", {{"jobId", kRestoreJob}, {"kelVaneId", 2}, {"opType", 5}});
        db->insertRow("EvRstTaskInfo", {{"jobId", kRestoreJob}, {"appTypeId", 33}});

        addMediaType(10001);
        addMedium(700, 10001, "DISK700", 2);
        addSide(70, 700, 5000);
        addMountPath(77, "/mnt/mp1", 70, 3);
        addController(30, 3, 30, 0);
        addController(31, 3, 31, 1);
        addRecordingFormat(10001, 7);
        addRecordingFormat(1, 8);
        db->insertRow("MMMediaGroup", {{"MediaGroupId", 90}, {"MediaGroupName", "group"}, {"DrivePoolId", 7}});
        addVolume(kDiskVolume, "V42", 1, 2, 700, 70, 10001, 90);
        addMedium(701, 1, "T701");
        addSide(71, 701, 6000);
        addVolume(kTapeVolume, "V43", 6, 0, 701, 71, 1, 90);
    }
    void addPool(int drivePoolId, int masterPoolId, int clientId, int type)
    {
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolType, enabled, softState, masterPoolId, clientId, "
                 "ndmpHostId) VALUES (" +
                 n(drivePoolId) + ", " + n(type) + ", 1, 1, " + n(masterPoolId) + ", " + n(clientId) + ", 60)");
    }
    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }
};

TEST_F(VolInfoReadFaultsTest, VolumeRecords)
{
    sweep("getMagneticVolPath", [] {
        ZQMMDBVolInfo f(kDiskVolume);
        char path[256] = "untouched";
        bool magnetic = false;
        unsigned long controller = 0;
        int mountPath = 0;
        ZqReadSeen seen;
        seen.take(f.getMagneticVolPath(path, sizeof path, magnetic, controller, mountPath, nullptr), f);
        seen.answer = std::string(path) + "/" + (magnetic ? "disk" : "other") + "/" + std::to_string(controller) + "/" +
            std::to_string(mountPath);
        return seen;
    });
    sweep("getMediaInfoforVol", [] {
        ZQMMDBVolInfo f;
        std::list<int> volumes = {kDiskVolume, kTapeVolume, 99};
        std::list<ZQMMDBMedia_t*> media;
        ZqReadSeen seen;
        seen.take(f.getMediaInfoforVol(volumes, media), f);
        if (seen.result != 0) {
            EXPECT_TRUE(media.empty()) << "a failed call hands out part of its media";
        }
        for (const ZQMMDBMedia_t* m : media)
            seen.answer += std::to_string(m->volumeId) + "/" + std::to_string(m->mediaId) + "/" + m->barCode + ";";
        f.emptyMediaList(media);
        return seen;
    });
    for (int volumeId : {kDiskVolume, kTapeVolume})
        sweep(volumeId == kDiskVolume ? "getVolumeInfo of a disk volume" : "getVolumeInfo of a tape volume",
              [volumeId] {
                  ZQMMDBVolInfo f;
                  MMGetVolInfo2Req req;
                  req.volumeId = volumeId;
                  MMGetVolInfo2Resp resp;
                  ZqReadSeen seen;
                  seen.take(f.getVolumeInfo(req, resp), f);
                  seen.answer = std::string(resp.volumeName) + "/" + std::to_string(resp.availSpace) + "/" +
                      std::to_string(resp.recordingFormatValue) + "/" + std::to_string(resp.mediaGroupId) + "/" +
                      std::to_string(resp.mediaId) + "/" + std::to_string(resp.mountPathId);
                  f.freeGetVolInfo2Resp(resp);
                  return seen;
              });
    sweep("filterVolumeOnFlags", [] {
        ZQMMDBVolInfo f;
        std::list<int> volumes = {kDiskVolume, kTapeVolume};
        ZqReadSeen seen;
        seen.take(f.filterVolumeOnFlags(volumes, 0x100), f);
        for (int id : volumes)
            seen.answer += std::to_string(id) + ";";
        return seen;
    });
}

TEST_F(VolInfoReadFaultsTest, ChoiceOfAReadDataPath)
{
    sweep("getMediaAgentAndDrivePoolForVolume of a restore", [this] {
        jobManager.clear();
        ZQMMDBVolInfo f;
        ZQMMDBMediaAgentMedia_t chosen;
        ZqReadSeen seen;
        seen.take(f.getMediaAgentAndDrivePoolForVolume(kChoiceVolume, kProposedAgent, kRestoreJob, chosen, 0), f);
        seen.answer = volAgent(chosen) + "/told " +
            std::to_string(jobManager.requestsOf(ZQJobManagerRequest::Kind::SetMediaAgent).size());
        return seen;
    });
}

TEST_F(VolInfoReadFaultsTest, ChoiceOfBothEndsOfAnAuxiliaryCopy)
{
    struct Form {
        const char* name;
        int copyId, destDrivePoolId;
        bool canAlter;
    };
    const Form forms[] = {
        {"a requested pool that may change", kPlainCopy, 7, true},
        {"a fixed pool of the copy", kPlainCopy, 9, false},
        {"the copy's default path", kPlainCopy, 0, true},
        {"an NDMP default path", kNdmpCopy, 11, true},
    };
    for (const Form& form : forms)
        sweep(form.name, [&form] {
            ZQMMDBVolInfo f;
            f.setJmContext();
            ZQMMDBMediaAgentMedia_t source;
            ZQMMDBMediaAgentMedia_t destination;
            ZqReadSeen seen;
            seen.take(f.getMediaAgentByVolumeForAuxCopy(kChoiceVolume, form.copyId, form.destDrivePoolId, form.canAlter,
                                                        0, source, destination),
                      f);
            seen.answer = volAgent(source) + " -> " + volAgent(destination);
            return seen;
        });

    // The destination alone for a source on a media agent without a data
    // path of the copy: the requested pool, any enabled path, the default
    // path whatever its state.
    for (int copyId : {kPlainCopy, kNdmpCopy})
        sweep(copyId == kPlainCopy ? "getDestinationMediaAgent" : "getDestinationMediaAgent, default path", [copyId] {
            ZQMMDBVolInfo f;
            ZQMMDBMediaAgentMedia_t source;
            source.clientId = 99;
            ZQMMDBMediaAgentMedia_t destination;
            MMDataPath_t defaultPath;
            defaultPath.drivePoolId = copyId == kPlainCopy ? 9 : 11;
            ZqReadSeen seen;
            seen.take(f.getDestinationMediaAgent(copyId, copyId == kPlainCopy ? 7 : 0, source, destination, defaultPath,
                                                 true),
                      f);
            seen.answer = volAgent(destination);
            return seen;
        });
    sweep("getDrivePoolInformation with a recording format", [] {
        ZQMMDBVolInfo f;
        MMDrivePool_t pool;
        pool.drivePoolId = 7;
        pool.masterPoolId = 30;
        pool.drivePoolType = 1;
        std::vector<ZQMMDBMediaAgentMedia_t> candidates;
        ZqReadSeen seen;
        seen.take(f.getDrivePoolInformation(candidates, &pool, 1, 1, true), f);
        for (const ZQMMDBMediaAgentMedia_t& c : candidates)
            seen.answer += volAgent(c) + ";";
        return seen;
    });
}

} // namespace
