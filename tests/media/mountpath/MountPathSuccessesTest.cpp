// Every read of the mount path facade that succeeds leaves the error holder
// whole: clean on a new facade, and an earlier failure as it was on a facade
// that failed before (none of them clears the holder when it starts). One
// mount path by id and by volume, the lists of a library and of a media
// agent, the rows of a library and their conversion, the access of a data
// mover by each route, the configuration listing's mount paths, those of a
// store and of a copy, and the RP stores of a host, over the world in which
// every read finds its rows (fillReadWorld).
#include "MountPathWorld.h"
#include "support/ZqStaleFailure.h"

#include "facades/ZQMMDBMountPath.h"
#include "msg/ConfigListingMsgs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace mountpath_test;

// Every successful read of the mount path facade is checked against a database that SetUp fills
// with the read world. The one test hands zqExpectWholeAfterSuccesses a table of named reads, each
// with the return code it expects (all 0), together with the database. Each read builds its
// request on the facade it is given, checks one field of the answer and releases the response. It
// then returns the facade's code, or 0 for the library list. The helpers onePath, accessOf and
// rpStores hold the steps that several rows share.
class MountPathSuccesses : public MountPathDbTest {
protected:
    void SetUp() override
    {
        MountPathDbTest::SetUp();
        // This must follow the base SetUp, which opens the database and writes the disk media
        // type; fillReadWorld writes that type again with conflicts ignored.
        fillReadWorld();
    }
};

using MountPath = ZQMMDBMountPath;

// foreignAgentId is the value expected in the answer: 0 for folder mount path 1, 31 for mount path
// 2 on Centera 31, 41 for mount path 3 on device 41.
int onePath(MountPath& f, int mountPathId, int volumeId, int foreignAgentId)
{
    MMMountPathInfoReq req;
    req.mountPathId = mountPathId;
    req.volumeId = volumeId;
    MMMountPathInfoResp resp;
    const int rc = f.getMountPathInfo(req, resp);
    EXPECT_EQ(foreignAgentId, resp.mountPathInfo.foreignAgentId);
    // The response is released before the code is returned, whatever the expectation found.
    f.freeMountPathInfoResp(resp);
    return rc;
}

// The check reads req.clientId after the call, so expectedClient is what the request holds
// afterwards. Mount path 3 asked with client 0 is expected to hold 9, the host of enabled
// controller 51.
int accessOf(MountPath& f, int mountPathId, int volumeId, int clientId, const char* guid, int expectedClient)
{
    // The GUID is copied into a local string so the request gets a writable char pointer that
    // lives through the call; a null guid stays null.
    std::string kelVane = guid != nullptr ? guid : "";
    MMGetMountPathInfoReq2 req;
    req.mountPathId = mountPathId;
    req.volumeId = volumeId;
    req.clientId = clientId;
    req.kelVaneGUID = guid != nullptr ? &kelVane[0] : nullptr;
    MMGetMountPathInfoResp2 resp;
    const int rc = f.getMountPathInfo2(req, resp);
    EXPECT_EQ(expectedClient, req.clientId);
    EXPECT_NE(nullptr, resp.mountPathInfo.mountPathName);
    f.freeMountPathInfoResp2(resp);
    return rc;
}

// The rpStoreId is 0 and the appId is 7; hostId 0 takes every controller. The world has two
// stores, on mount paths 3 and 12, so the count is 2 for host 0 and for host 9.
int rpStores(MountPath& f, int hostId, std::uint32_t stores)
{
    MMGetRPStoreConfigResp resp;
    const int rc = f.getRPStoreConfigForHost(0, 7, hostId, resp);
    EXPECT_EQ(stores, resp.numRPStores);
    f.freeRPStoreConfigResp(resp);
    return rc;
}

TEST_F(MountPathSuccesses, SuccessesLeaveTheHolderWhole)
{
    zqExpectWholeAfterSuccesses<MountPath>(
        {
            {"getMountPathInfo, a folder", [](MountPath& f) { return onePath(f, 1, 0, 0); }, 0},
            {"getMountPathInfo, on a Centera", [](MountPath& f) { return onePath(f, 2, 0, 31); }, 0},
            {"getMountPathInfo, on a device", [](MountPath& f) { return onePath(f, 3, 0, 41); }, 0},
            {"getMountPathInfo, by volume", [](MountPath& f) { return onePath(f, 0, 100, 0); }, 0},
            {"getMountPathList",
             [](MountPath& f) {
                 MMListMountPathsReq req;
                 req.libraryId = 1;
                 MMListMountPathsResp resp;
                 const int rc = f.getMountPathList(req, resp);
                 // Library 1 holds mount paths 1, 2 and 3.
                 EXPECT_EQ(3u, resp.numMountPaths);
                 f.freeListMountPathsResp(resp);
                 return rc;
             },
             0},
            {"getMountPathListForMA",
             [](MountPath& f) {
                 MMListMountPathsForMAReq req;
                 req.clientId = 9;
                 MMListMountPathsResp resp;
                 const int rc = f.getMountPathListForMA(req, resp);
                 // Agent 9 serves libraries 1 and 2, but only library 1 has mount paths, so the
                 // count is 3.
                 EXPECT_EQ(3u, resp.numMountPaths);
                 f.freeListMountPathsResp(resp);
                 return rc;
             },
             0},
            {"getMountPathListForLibrary and moveDBToResponse",
             [](MountPath& f) {
                 // The rows come from the facade and go back through deleteMountPathList; the
                 // converted entries are freed with delete[].
                 MMMountPath_t* rows = nullptr;
                 const int count = f.getMountPathListForLibrary(4, rows);
                 // Library 4 holds mount paths 11 and 12.
                 EXPECT_EQ(2, count);
                 MMSMountpathInfo* entries = nullptr;
                 EXPECT_TRUE(f.moveDBToResponse(entries, rows, 4, count, MM_MSG_LIST_MOUNT_PATHS_FOR_MA));
                 delete[] entries;
                 f.deleteMountPathList(rows);
                 // A negative count is passed on as the failure code.
                 return count < 0 ? count : 0;
             },
             0},
            {"getMountPathInfo2, a volume of another deployment domain",
             [](MountPath& f) { return accessOf(f, 0, 700, 9, "GUID-5", 9); }, 0},
            {"getMountPathInfo2, a device without a host",
             [](MountPath& f) { return accessOf(f, 3, 0, 0, nullptr, 9); }, 0},
            {"getMountPathInfo2, a device and its host", [](MountPath& f) { return accessOf(f, 3, 0, 9, nullptr, 9); },
             0},
            {"getMountPathInfo2, on a Centera", [](MountPath& f) { return accessOf(f, 2, 0, 0, nullptr, 0); }, 0},
            {"getMountPathList70",
             [](MountPath& f) {
                 MMGetInfoForLDConfig70Resp resp;
                 // The argument is a list of client names in SQL form. Each entry is freed through
                 // the facade before the array, and a null list skips the loop.
                 const int rc = f.getMountPathList70("('client9')", resp);
                 EXPECT_GT(resp.numMountPaths, 0u);
                 for (std::uint32_t i = 0; resp.mountPathList != nullptr && i < resp.numMountPaths; ++i)
                     f.deleteMountPathInfo(resp.mountPathList[i]);
                 delete[] resp.mountPathList;
                 return rc;
             },
             0},
            {"getMountPathListForStore",
             [](MountPath& f) {
                 MMListMountPathsForStoreReq req;
                 req.storeId = 70;
                 MMListMountPathsForStoreResp resp;
                 // Store 70 belongs to copy 60. The copy's data path leads through drive pool 40
                 // and master pool 30 to library 4, with mount paths 11 and 12.
                 const int rc = f.getMountPathListForStore(req, resp);
                 EXPECT_EQ(2u, resp.numMountPaths);
                 f.freeListMountPathsResp(resp);
                 return rc;
             },
             0},
            {"getMountPathListForCopy",
             [](MountPath& f) {
                 MMGetMountPathsForCopyReq req;
                 req.copyId = 60;
                 MMGetMountPathsForCopyResp resp;
                 // Copy 60 reaches library 4 through the same data path, so the count is again 2.
                 const int rc = f.getMountPathListForCopy(req, resp);
                 EXPECT_EQ(2u, resp.numMountPaths);
                 f.freeMountPathsForCopyResp(resp);
                 return rc;
             },
             0},
            {"getRPStoreConfigForHost, every controller", [](MountPath& f) { return rpStores(f, 0, 2); }, 0},
            {"getRPStoreConfigForHost, one host's", [](MountPath& f) { return rpStores(f, 9, 2); }, 0},
        },
        db.get());
}

} // namespace
