// Every failure of the mount path facade's reads seen: one mount path (by id,
// by volume, on a Centera and on a device), the lists of a library and of a
// media agent, the rows of a library, the access of a data mover (by a volume
// of another deployment domain, with and without a host, on a Centera), the
// configuration listing's mount paths, the mount paths of a store and of a
// copy, and the RP stores of a host, each with every statement and every
// non-throwing allocation failing in turn (media/media/ReadSweep.h says what
// each run must show). Then what is no database error: a mount path without
// its Centera or device link has no foreign id.
#include "MountPathWorld.h"
#include "media/media/ReadSweep.h"

#include "facades/ZQMMDBMountPath.h"
#include "msg/ConfigListingMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace mountpath_test;
using media_sweep::countOver;
using media_sweep::ReadRule;
using media_sweep::ReadSeen;
using media_sweep::sweepRead;
using media_sweep::takeHolder;

constexpr char kTransformSetting[] = "MMS2_CONFIG_SILO_TRANSFORM_VOL_MOUNTPATH";

class MountPathReadFailures : public MountPathDbTest {
protected:
    // Library 1 (disk) and library 2 (not disk), both served by media agent
    // 9 (a Unix host): in library 1 mount path 1 (a folder taking its writer
    // limits from its media type), 2 (on Centera 31) and 3 (on device 41,
    // with a disabled controller of host 8 and an enabled one of host 9).
    // Volume 100 on mount path 1 is volume 700 of deployment domain 5. (The
    // media type is the fixture's, written again on a database of a sweep.)
    // Library 4 (disk) of copy 60 and store 70: mount paths 11 (a folder)
    // and 12 (on device 512 over IP), RP stores on mount paths 3 and 12.
    void fillWorld()
    {
        db->insertRow("MMMediaType",
                      {{"MediaTypeId", kDiskMediaType},
                       {"MediaTypeName", "Disk"},
                       {"DefaultMaxReaders", kTypeMaxReaders},
                       {"DefaultMaxConcurrentWriters", kTypeMaxWriters},
                       {"DefaultMaxReadersAndWriters", kTypeMaxReadersAndWriters}},
                      ZqOnConflict::Ignore);
        addClient(9, "Unix");
        addHost(9);
        addLibrary(1, 3, 9);
        addLibrary(2, 1, 9);
        MountPathSpec m;
        m.maxConcurrentWriters = -1;
        addMountPath(m);
        m.id = 2;
        m.type = 1;
        m.name = "/mnt/mp2";
        m.maxConcurrentWriters = 4;
        addMountPath(m);
        addCentera(31, 2);
        m.id = 3;
        m.type = 5;
        m.name = "MP3";
        addMountPath(m);
        addDevice(41, 3);
        addController(50, 41, 8, 0, 1, "/dev/off");
        addController(51, 41, 9, 1, 1, "/dev/f9");
        addKelVane(5, "GUID-5");
        addVolume(100, 1, 1, 700, 5);
        setConfig(kTransformSetting, 0);

        addLibrary(4, 3);
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (30, 4)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId, clientId) VALUES (40, 30, 9)");
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId) VALUES (60, 40, 9)");
        db->exec("INSERT INTO archCopySidbStore (CopyId, SIDBStoreId) VALUES (60, 70)");
        m = MountPathSpec();
        m.id = 11;
        m.libraryId = 4;
        m.type = 2;
        addMountPath(m);
        m.id = 12;
        m.name = "MP12";
        addMountPath(m);
        db->exec("INSERT INTO MMDevice (deviceId, deviceName) VALUES (512, 'dev')");
        db->insertRow("MMDeviceController",
                      {{"deviceControllerId", 612},
                       {"clientId", 9},
                       {"deviceId", 512},
                       {"folder", "E:\\Dev1"},
                       {"userName", "dev-user"},
                       {"userPassword", "dev-secret"},
                       {"DeviceAccessType", 16}});
        db->exec("INSERT INTO MMMountPathToStorageDevice (MountPathId, DeviceId, DeviceControllerId) VALUES (12, 512, "
                 "612)");
        for (int store = 1; store <= 2; ++store)
            db->insertRow("MMRPStore",
                          {{"RPStoreId", store},
                           {"RPStoreName", "rp" + n(store)},
                           {"LibraryId", 4},
                           {"CurrMountPathId", store == 1 ? 3 : 12},
                           {"KelVaneId", 2},
                           {"OffPeakScheduleXML", "<sched/>"}});
    }
};

std::string shownText(const char* t) { return t != nullptr ? t : "-"; }

std::string described(const MMSMountpathInfo& e)
{
    return "[" + std::to_string(e.mountPathId) + " " + std::to_string(e.libraryId) + " " + shownText(e.mountPathName) +
        " " + shownText(e.userName) + " " + std::to_string(e.maxReaders) + "/" + std::to_string(e.maxWriters) + "/" +
        std::to_string(e.maxReadersAndWriters) + " " + std::to_string(e.availSpace) + " " +
        std::to_string(e.mountPathType) + " " + std::to_string(e.foreignAgentId) + "]";
}

template <class Entry> std::string describedList(const Entry* list, std::uint32_t count)
{
    std::string out;
    for (std::uint32_t i = 0; list != nullptr && i < count; ++i)
        out += described(list[i]);
    return out;
}

ReadSeen mountPathInfo()
{
    ZQMMDBMountPath f;
    ReadSeen seen;
    const std::pair<int, int> asked[] = {{1, 0}, {2, 0}, {3, 0}, {0, 100}};
    for (const auto& ids : asked) {
        MMMountPathInfoReq req;
        req.mountPathId = ids.first;
        req.volumeId = ids.second;
        MMMountPathInfoResp resp;
        seen.result = f.getMountPathInfo(req, resp);
        seen.response += described(resp.mountPathInfo);
        f.freeMountPathInfoResp(resp);
        if (seen.result != 0)
            break;
    }
    takeHolder(seen, f);
    return seen;
}

ReadSeen mountPathInfo2()
{
    ZQMMDBMountPath f;
    ReadSeen seen;
    char guid[] = "GUID-5";
    struct Asked {
        int mountPathId, volumeId, clientId;
        char* guid;
    };
    const Asked asked[] = {{0, 700, 9, guid}, {3, 0, 0, nullptr}, {3, 0, 9, nullptr}, {2, 0, 0, nullptr}};
    for (const Asked& a : asked) {
        MMGetMountPathInfoReq2 req;
        req.mountPathId = a.mountPathId;
        req.volumeId = a.volumeId;
        req.clientId = a.clientId;
        req.kelVaneGUID = a.guid;
        MMGetMountPathInfoResp2 resp;
        seen.result = f.getMountPathInfo2(req, resp);
        seen.response += described(resp.mountPathInfo) + std::to_string(req.clientId);
        f.freeMountPathInfoResp2(resp);
        if (seen.result != 0)
            break;
    }
    takeHolder(seen, f);
    return seen;
}

TEST_F(MountPathReadFailures, EveryFailureOfAReadIsSeen)
{
    struct Read {
        const char* what;
        ReadRule rule;
        std::function<ReadSeen()> run;
    };
    const std::vector<Read> reads = {
        {"getMountPathInfo", ReadRule::FailsOnError, mountPathInfo},
        {"getMountPathList", ReadRule::ZeroAlways,
         [] {
             ZQMMDBMountPath f;
             MMListMountPathsReq req;
             req.libraryId = 1;
             MMListMountPathsResp resp;
             ReadSeen seen;
             seen.result = f.getMountPathList(req, resp);
             takeHolder(seen, f);
             seen.countFault = countOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             seen.response = describedList(resp.mountPaths, resp.numMountPaths);
             f.freeListMountPathsResp(resp);
             return seen;
         }},
        {"getMountPathListForMA", ReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMListMountPathsForMAReq req;
             req.clientId = 9;
             MMListMountPathsResp resp;
             ReadSeen seen;
             seen.result = f.getMountPathListForMA(req, resp);
             takeHolder(seen, f);
             seen.countFault = countOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             seen.response = describedList(resp.mountPaths, resp.numMountPaths);
             f.freeListMountPathsResp(resp);
             return seen;
         }},
        {"getMountPathListForLibrary", ReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMMountPath_t* rows = nullptr;
             ReadSeen seen;
             const int count = f.getMountPathListForLibrary(1, rows);
             seen.result = count < 0 ? count : 0;
             takeHolder(seen, f);
             seen.countFault = countOver("rows", count > 0 ? count : 0, rows);
             for (int i = 0; rows != nullptr && i < count; ++i)
                 seen.response += std::to_string(rows[i].MountPathId) + " ";
             f.deleteMountPathList(rows);
             return seen;
         }},
        {"getMountPathInfo2", ReadRule::FailsOnError, mountPathInfo2},
        {"getMountPathList70", ReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMGetInfoForLDConfig70Resp resp;
             ReadSeen seen;
             seen.result = f.getMountPathList70("('client9')", resp);
             takeHolder(seen, f);
             seen.countFault = countOver("numMountPaths", resp.numMountPaths, resp.mountPathList);
             seen.response = describedList(resp.mountPathList, resp.numMountPaths);
             delete[] resp.mountPathList;
             return seen;
         }},
        {"getMountPathListForStore", ReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMListMountPathsForStoreReq req;
             req.storeId = 70;
             MMListMountPathsForStoreResp resp;
             ReadSeen seen;
             seen.result = f.getMountPathListForStore(req, resp);
             takeHolder(seen, f);
             seen.countFault = countOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             for (std::uint32_t i = 0; resp.mountPaths != nullptr && i < resp.numMountPaths; ++i)
                 seen.response +=
                     shownText(resp.mountPaths[i].mountPathName) + " " + shownText(resp.mountPaths[i].userName);
             f.freeListMountPathsResp(resp);
             return seen;
         }},
        {"getMountPathListForCopy", ReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMGetMountPathsForCopyReq req;
             req.copyId = 60;
             MMGetMountPathsForCopyResp resp;
             ReadSeen seen;
             seen.result = f.getMountPathListForCopy(req, resp);
             takeHolder(seen, f);
             seen.countFault = countOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             for (std::uint32_t i = 0; resp.mountPaths != nullptr && i < resp.numMountPaths; ++i)
                 seen.response += std::to_string(resp.mountPaths[i].mountPathId) + " ";
             f.freeMountPathsForCopyResp(resp);
             return seen;
         }},
        {"getRPStoreConfigForHost", ReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             ReadSeen seen;
             for (int hostId : {0, 9}) {
                 MMGetRPStoreConfigResp resp;
                 seen.result = f.getRPStoreConfigForHost(0, 7, hostId, resp);
                 seen.countFault += countOver("numRPStores", resp.numRPStores, resp.rpStoreList);
                 for (std::uint32_t i = 0; resp.rpStoreList != nullptr && i < resp.numRPStores; ++i) {
                     const MMRPStoreConfigList& store = resp.rpStoreList[i];
                     seen.countFault += countOver("numMountPaths", store.numMountPaths, store.mountPaths);
                     seen.response += std::to_string(store.rpStoreId) + shownText(store.offPeakScheduleXML);
                     for (std::uint32_t k = 0; store.mountPaths != nullptr && k < store.numMountPaths; ++k)
                         seen.response += std::string(" ") + store.mountPaths[k].mountPath;
                 }
                 f.freeRPStoreConfigResp(resp);
                 if (seen.result != 0)
                     break;
             }
             takeHolder(seen, f);
             return seen;
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.what);
        EXPECT_GT(sweepRead(
                      db, [&] { fillWorld(); }, read.run, read.rule),
                  0);
    }
}

TEST_F(MountPathReadFailures, AMissingCenteraOrDeviceLinkIsNoFailure)
{
    fillWorld();
    db->exec("DELETE FROM MMMountPathToStorageDevice WHERE MountPathId IN (2, 3)");
    ZQMMDBMountPath f;
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        MMMountPathInfoReq req;
        req.mountPathId = id;
        MMMountPathInfoResp resp;
        EXPECT_EQ(0, f.getMountPathInfo(req, resp)) << f.m_errorString;
        EXPECT_EQ(0, resp.mountPathInfo.foreignAgentId);
        f.freeMountPathInfoResp(resp);
    }
    MMListMountPathsReq req;
    req.libraryId = 1;
    MMListMountPathsResp resp;
    EXPECT_EQ(0, f.getMountPathList(req, resp));
    ASSERT_EQ(3u, resp.numMountPaths);
    EXPECT_EQ(0, resp.mountPaths[1].foreignAgentId);
    EXPECT_EQ(0, resp.mountPaths[2].foreignAgentId);
    EXPECT_EQ(0, f.getErrorCode());
    f.freeListMountPathsResp(resp);
}

} // namespace
