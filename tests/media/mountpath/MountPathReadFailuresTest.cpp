// Every failure of the mount path facade's reads seen: one mount path (by id,
// by volume, on a Centera and on a device), the lists of a library and of a
// media agent, the rows of a library, the access of a data mover (by a volume
// of another deployment domain, with and without a host, on a Centera), the
// configuration listing's mount paths, the mount paths of a store and of a
// copy, and the RP stores of a host, each with every statement and every
// non-throwing allocation failing in turn (support/ZqReadSweep.h says what
// each run must show). Then what is no database error: a mount path without
// its Centera or device link has no foreign id.
#include "MountPathWorld.h"
#include "support/ZqReadSweep.h"

#include "facades/ZQMMDBMountPath.h"
#include "msg/ConfigListingMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace mountpath_test;

// The rows every read needs are built by fillReadWorld, which the sweep runs again before each
// run.
class MountPathReadFailures : public MountPathDbTest { };

// Flattens the numbers and texts of an element into one string, so runs with and without faults
// can be compared. The password is left out.
std::string described(const MMSMountpathInfo& e)
{
    return "[" + std::to_string(e.mountPathId) + " " + std::to_string(e.libraryId) + " " + zqText(e.mountPathName) +
        " " + zqText(e.userName) + " " + std::to_string(e.maxReaders) + "/" + std::to_string(e.maxWriters) + "/" +
        std::to_string(e.maxReadersAndWriters) + " " + std::to_string(e.availSpace) + " " +
        std::to_string(e.mountPathType) + " " + std::to_string(e.foreignAgentId) + "]";
}

// A null list gives an empty string whatever the count says, so a count without an array is never
// read through.
template <class Entry> std::string describedList(const Entry* list, std::uint32_t count)
{
    std::string out;
    for (std::uint32_t i = 0; list != nullptr && i < count; ++i)
        out += described(list[i]);
    return out;
}

// Asks for mount paths 1, 2 and 3 by id, then by volume 100. It stops at the first nonzero result,
// so seen.result is the failing call's result and the answer holds everything read up to that
// point.
ZqReadSeen mountPathInfo()
{
    ZQMMDBMountPath f;
    ZqReadSeen seen;
    const std::pair<int, int> asked[] = {{1, 0}, {2, 0}, {3, 0}, {0, 100}};
    for (const auto& ids : asked) {
        MMMountPathInfoReq req;
        req.mountPathId = ids.first;
        req.volumeId = ids.second;
        MMMountPathInfoResp resp;
        seen.result = f.getMountPathInfo(req, resp);
        seen.answer += described(resp.mountPathInfo);
        f.freeMountPathInfoResp(resp);
        if (seen.result != 0)
            break;
    }
    // Records the last result together with the facade's error state for the sweep to judge.
    seen.take(seen.result, f);
    return seen;
}

// Covers, in order, a foreign volume with a GUID and host 9, mount path 3 without a host and then
// with host 9, and mount path 2 without a host. The request's clientId is appended to each answer,
// so the host the facade writes back is compared too.
ZqReadSeen mountPathInfo2()
{
    ZQMMDBMountPath f;
    ZqReadSeen seen;
    // A char array is used because the request's GUID field takes a writable char*.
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
        seen.answer += described(resp.mountPathInfo) + std::to_string(req.clientId);
        f.freeMountPathInfoResp2(resp);
        if (seen.result != 0)
            break;
    }
    seen.take(seen.result, f);
    return seen;
}

TEST_F(MountPathReadFailures, EveryFailureOfAReadIsSeen)
{
    struct Read {
        const char* what;
        ZqReadRule rule;
        std::function<ZqReadSeen()> run;
    };
    // getMountPathList uses ZeroAlways because it returns 0 even when its read or conversion
    // fails; its failures show only in the error holder. Every other read must fail with a nonzero
    // result on error.
    const std::vector<Read> reads = {
        {"getMountPathInfo", ZqReadRule::FailsOnError, mountPathInfo},
        {"getMountPathList", ZqReadRule::ZeroAlways,
         [] {
             ZQMMDBMountPath f;
             MMListMountPathsReq req;
             req.libraryId = 1;
             MMListMountPathsResp resp;
             ZqReadSeen seen;
             seen.take(f.getMountPathList(req, resp), f);
             // zqCountOver judges the response's count against its array; what it reports goes
             // into countFault.
             seen.countFault = zqCountOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             seen.answer = describedList(resp.mountPaths, resp.numMountPaths);
             f.freeListMountPathsResp(resp);
             return seen;
         }},
        {"getMountPathListForMA", ZqReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMListMountPathsForMAReq req;
             req.clientId = 9;
             MMListMountPathsResp resp;
             ZqReadSeen seen;
             seen.take(f.getMountPathListForMA(req, resp), f);
             seen.countFault = zqCountOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             seen.answer = describedList(resp.mountPaths, resp.numMountPaths);
             f.freeListMountPathsResp(resp);
             return seen;
         }},
        {"getMountPathListForLibrary", ZqReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMMountPath_t* rows = nullptr;
             ZqReadSeen seen;
             const int count = f.getMountPathListForLibrary(1, rows);
             // A negative count is that read's failure result; any other count means success, so 0
             // is recorded.
             seen.take(count < 0 ? count : 0, f);
             // Only a positive count is weighed against the rows array.
             seen.countFault = zqCountOver("rows", count > 0 ? count : 0, rows);
             for (int i = 0; rows != nullptr && i < count; ++i)
                 seen.answer += std::to_string(rows[i].MountPathId) + " ";
             f.deleteMountPathList(rows);
             return seen;
         }},
        {"getMountPathInfo2", ZqReadRule::FailsOnError, mountPathInfo2},
        {"getMountPathList70", ZqReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMGetInfoForLDConfig70Resp resp;
             ZqReadSeen seen;
             seen.take(f.getMountPathList70("('client9')", resp), f);
             seen.countFault = zqCountOver("numMountPaths", resp.numMountPaths, resp.mountPathList);
             seen.answer = describedList(resp.mountPathList, resp.numMountPaths);
             delete[] resp.mountPathList;
             return seen;
         }},
        {"getMountPathListForStore", ZqReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMListMountPathsForStoreReq req;
             req.storeId = 70;
             MMListMountPathsForStoreResp resp;
             ZqReadSeen seen;
             seen.take(f.getMountPathListForStore(req, resp), f);
             seen.countFault = zqCountOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             for (std::uint32_t i = 0; resp.mountPaths != nullptr && i < resp.numMountPaths; ++i)
                 seen.answer += zqText(resp.mountPaths[i].mountPathName) + " " + zqText(resp.mountPaths[i].userName);
             f.freeListMountPathsResp(resp);
             return seen;
         }},
        {"getMountPathListForCopy", ZqReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             MMGetMountPathsForCopyReq req;
             req.copyId = 60;
             MMGetMountPathsForCopyResp resp;
             ZqReadSeen seen;
             seen.take(f.getMountPathListForCopy(req, resp), f);
             seen.countFault = zqCountOver("numMountPaths", resp.numMountPaths, resp.mountPaths);
             for (std::uint32_t i = 0; resp.mountPaths != nullptr && i < resp.numMountPaths; ++i)
                 seen.answer += std::to_string(resp.mountPaths[i].mountPathId) + " ";
             f.freeMountPathsForCopyResp(resp);
             return seen;
         }},
        {"getRPStoreConfigForHost", ZqReadRule::FailsOnError,
         [] {
             ZQMMDBMountPath f;
             ZqReadSeen seen;
             // Host 0 and host 9 are asked in turn on one facade, stopping after the first failing
             // call.
             for (int hostId : {0, 9}) {
                 MMGetRPStoreConfigResp resp;
                 seen.result = f.getRPStoreConfigForHost(0, 7, hostId, resp);
                 // The faults are summed because two responses and each store's mount path list
                 // are checked.
                 seen.countFault += zqCountOver("numRPStores", resp.numRPStores, resp.rpStoreList);
                 for (std::uint32_t i = 0; resp.rpStoreList != nullptr && i < resp.numRPStores; ++i) {
                     const MMRPStoreConfigList& store = resp.rpStoreList[i];
                     seen.countFault += zqCountOver("numMountPaths", store.numMountPaths, store.mountPaths);
                     seen.answer += std::to_string(store.rpStoreId) + zqText(store.offPeakScheduleXML);
                     for (std::uint32_t k = 0; store.mountPaths != nullptr && k < store.numMountPaths; ++k)
                         seen.answer += std::string(" ") + store.mountPaths[k].mountPath;
                 }
                 f.freeRPStoreConfigResp(resp);
                 if (seen.result != 0)
                     break;
             }
             seen.take(seen.result, f);
             return seen;
         }},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(read.what);
        ZqReadSweepOptions options;
        options.rule = read.rule;
        // Every read must be swept at least once, with the world rebuilt before each run.
        EXPECT_GT(zqSweepRead(
                      db, [&] { fillReadWorld(); }, read.run, options),
                  0);
    }
}

TEST_F(MountPathReadFailures, AMissingCenteraOrDeviceLinkIsNoFailure)
{
    fillReadWorld();
    // Removing the links of mount paths 2 and 3 leaves them with neither a Centera nor a device
    // behind them.
    db->exec("DELETE FROM MMMountPathToStorageDevice WHERE MountPathId IN (2, 3)");
    ZQMMDBMountPath f;
    for (int id : {2, 3}) {
        SCOPED_TRACE(id);
        MMMountPathInfoReq req;
        req.mountPathId = id;
        MMMountPathInfoResp resp;
        EXPECT_EQ(0, f.getMountPathInfo(req, resp)) << f.m_errorString;
        // A missing link gives foreignAgentId 0 and a successful call, not a failure.
        EXPECT_EQ(0, resp.mountPathInfo.foreignAgentId);
        f.freeMountPathInfoResp(resp);
    }
    MMListMountPathsReq req;
    req.libraryId = 1;
    MMListMountPathsResp resp;
    EXPECT_EQ(0, f.getMountPathList(req, resp));
    // The list comes back in id order, so indices 1 and 2 are mount paths 2 and 3.
    ASSERT_EQ(3u, resp.numMountPaths);
    EXPECT_EQ(0, resp.mountPaths[1].foreignAgentId);
    EXPECT_EQ(0, resp.mountPaths[2].foreignAgentId);
    // The error holder stays at 0, so no failure was recorded quietly either.
    EXPECT_EQ(0, f.getErrorCode());
    f.freeListMountPathsResp(resp);
}

} // namespace
