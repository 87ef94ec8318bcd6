// The Centera, DRU and drive controller facades' calls that succeed leave
// the error holder whole: the lists and the listing's pairs with rows and
// of empty tables, one DRU, the controllers of a host or a drive (the
// procedure's empty answer, 405, included: an empty list, no failure), one
// controller and a host's client id, on a new facade (clean after) and on
// one holding an earlier failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBCentera.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDRUInfo.h"
#include "facades/ZQMMDBDcpInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DevListSuccessesTest : public ZqDbTest {
protected:
    // Centeras 1 and 2, access nodes 11 (of 1) and 12 (of 2); DRUs 5 (mount
    // path 12) and 6 (mount path 13); media agents ma1 (client 1) and ma2
    // (client 2), drive controllers 11 (ma1, drive 61), 12 (ma1, drive 62)
    // and 13 (ma2, drive 61).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        for (const int id : {1, 2}) {
            // Each Centera id gets one access node, 10+id: Centera 1 gets node 11 and Centera 2
            // gets node 12. So a node read for 2 finds 1, and one for 9 finds 0.
            db->insertRow("MMCenteraInfo", {{"CenteraId", id}, {"centeraText1", "c" + n(id)}, {"centeraNumber", id}});
            db->insertRow("MMCenteraAccessNode",
                          {{"AccessNodeId", 10 + id}, {"AccessNodeText", "node" + n(id)}, {"CenteraId", id}});
        }
        for (const int id : {5, 6})
            db->insertRow("MMDRUInfo", {{"druId", id}, {"druText1", "t1-" + n(id)}, {"druValue2", id + 7}});
        for (const int id : {1, 2}) {
            // Client names are "ma1" and "ma2" and host names add ".example".
            // getHostIdFromHostName("ma2") is expected to resolve to client id 2.
            db->insertRow("APP_Client",
                          {{"id", id}, {"name", "ma" + n(id)}, {"net_hostname", "ma" + n(id) + ".example"}});
            db->insertRow("MMHost", {{"ClientId", id}});
        }
        // Traced counts: host ma1 has controllers 11 and 12 (2). ma1 with drive 62 leaves only 12
        // (1). ma2 with drive 62 matches nothing (0). Drive 61 is on 11 and 13.
        const int controllers[][3] = {{11, 1, 61}, {12, 1, 62}, {13, 2, 61}}; // id, host, drive
        for (const auto& c : controllers)
            db->insertRow("MMDriveController",
                          {{"DriveControllerId", c[0]},
                           {"DriveControllerName", "dcp" + n(c[0])},
                           {"HostId", c[1]},
                           {"DriveId", c[2]}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(DevListSuccessesTest, CenteraListsKeepTheHolder)
{
    using F = ZQMMDBCentera;
    // This factory returns a case lambda that captures empty and count by value. With empty set,
    // it deletes every MMCenteraInfo row through the shared db before reading, so one fixture
    // serves both the 2-row and the 0-row case.
    auto centeras = [this](bool empty, unsigned count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMCenteraInfo");
            MMGetCenteraListResp resp;
            const int rc = f.getCenteraList(resp);
            EXPECT_EQ(count, resp.numCenteras);
            f.freeCenteraList(resp);
            return rc;
        };
    };
    // Centera 9 has no row. The case expects rc 0 and no nodes, so an unknown parent is read as an
    // empty list and not as a failure.
    auto nodes = [](int centeraId, unsigned count) {
        return [=](F& f) {
            MMGetCenteraAccessNodeListReq req;
            req.centeraId = centeraId;
            MMGetCenteraAccessNodeListResp resp;
            const int rc = f.getAccessNodeList(req, resp);
            EXPECT_EQ(count, resp.numAccessNodes);
            f.freeAccessNodeList(resp);
            return rc;
        };
    };
    // Each entry holds a label, a lambda run on a facade, and its expected return code. db.get()
    // hands the fixture's database to zqExpectWholeAfterSuccesses.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getCenteraList", centeras(false, 2), 0},
            {"getCenteraList of an empty table", centeras(true, 0), 0},
            {"getAccessNodeList of one Centera", nodes(2, 1), 0},
            {"getAccessNodeList of a Centera without nodes", nodes(9, 0), 0},
            {"getCenteraList70 and getAccessNodeList70",
             [](F& f) {
                 MMGetInfoForLDConfig70Resp resp;
                 int rc = f.getCenteraList70(resp);
                 if (rc == 0)
                     rc = f.getAccessNodeList70(resp);
                 // Both 70-style reads fill one resp. Nodes 11 and 12 make the node count 2 after
                 // the second read.
                 EXPECT_EQ(2u, resp.numAccessNodes);
                 ZQMMDBConfig().freeInfoForLDConfig(resp);
                 return rc;
             },
             0},
        },
        db.get());
}

TEST_F(DevListSuccessesTest, DruReadsKeepTheHolder)
{
    using F = ZQMMDBDRUInfo;
    auto list = [this](bool empty, int count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMDRUInfo");
            MMGetDRUListResp resp;
            const int rc = f.getDRUList(resp);
            EXPECT_EQ(count, resp.numDRUs);
            f.freeGetDRUList(resp);
            return rc;
        };
    };
    // druId 5 with mount path 0 looks up by id. druId 0 with mount path 13 looks up by mount path
    // and must report DRU 6.
    auto one = [](int druId, int mountPathId, int expected) {
        return [=](F& f) {
            MMGetDRUInfoResp resp;
            const int rc = f.getDRUInfo(resp, druId, mountPathId);
            EXPECT_EQ(expected, resp.druInfo.druId);
            f.freeGetDruInfoResponse(resp);
            return rc;
        };
    };
    auto listing = [this](bool empty, unsigned count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMDRUInfo");
            MMGetInfoForLDConfig70Resp resp;
            const int rc = f.getDRUList70(resp);
            EXPECT_EQ(count, resp.numDRUs);
            ZQMMDBConfig().freeInfoForLDConfig(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getDRUList", list(false, 2), 0},
            {"getDRUList of an empty table", list(true, 0), 0},
            {"getDRUInfo by id", one(5, 0, 5), 0},
            {"getDRUInfo by mount path", one(0, 13, 6), 0},
            {"getDRUList70", listing(false, 2), 0},
            {"getDRUList70 of an empty table", listing(true, 0), 0},
        },
        db.get());
}

TEST_F(DevListSuccessesTest, DriveControllerReadsKeepTheHolder)
{
    using F = ZQMMDBDcpInfo;
    // Each case sets both hostName and driveId. driveId 0 is used where only the host is meant to
    // filter.
    auto list = [](const char* hostName, int driveId, int count) {
        return [=](F& f) {
            MMGetDcpListReq req;
            req.hostName = hostName;
            req.driveId = driveId;
            MMGetDcpListResp resp;
            const int rc = f.getDcpList(req, resp);
            EXPECT_EQ(count, resp.numDcps);
            f.freeGetDcpListResp(resp);
            return rc;
        };
    };
    auto listing = [](const char* inList, int mode, unsigned count) {
        return [=](F& f) {
            MMGetInfoForLDConfig70Resp resp;
            const int rc = f.getDcpList70(inList, resp, mode);
            EXPECT_EQ(count, resp.numDcps);
            ZQMMDBConfig().freeInfoForLDConfig(resp);
            return rc;
        };
    };
    // With ":ALLDRIVE:" all 3 controllers are expected even though driveId 61 is on only two of
    // them.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getDcpList of every host", list(nullptr, 0, 3), 0},
            {"getDcpList of a host", list("ma1", 0, 2), 0},
            {"getDcpList of a host and a drive", list("ma1", 62, 1), 0},
            {"getDcpList of every drive", list(":ALLDRIVE:", 61, 3), 0},
            {"getDcpList that nothing matches (405)", list("ma2", 62, 0), 0},
            {"getDcpList70", listing("('ma1','ma2')", 0, 3), 0},
            {"getDcpList70 of the whole configuration", listing("", 2, 3), 0},
            {"getDcpInfo",
             [](F& f) {
                 MMGetDcpInfo2Resp resp;
                 // Controller 12 was seeded with drive 62, the value checked here.
                 const int rc = f.getDcpInfo(12, resp);
                 EXPECT_EQ(62, resp.dcpInfo.driveId);
                 return rc;
             },
             0},
            {"getHostIdFromHostName",
             [](F& f) {
                 char name[] = "ma2";
                 // Starting at -1 makes sure the expected 2 was actually written by the lookup.
                 int hostId = -1;
                 const int rc = f.getHostIdFromHostName(name, hostId);
                 EXPECT_EQ(2, hostId);
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
