// The release-8.0 reads (a snapshot by id, the snapshots of a job, the lists
// by source path and engine) with every statement, then every non-throwing
// allocation, failing in turn: a failure is never answered with 0, every
// failure leaves a code and a text, a database failure its flag, and a
// failed list hands out no entry (the leak checker sees what was not
// released). A control host or engine that does not exist stays what it
// was: the entry without it, the facade with that failure, 0. A reused
// response's status text is released before the read resets its header.
#include "support/RecordingSink.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapShotMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// One read of the table: its request made and run on facade, the response
// checked (complete after 0, nothing handed out after a failure) and
// released. Its result.
struct LegacyRead {
    const char* name;
    int entries; // what a clean read hands out
    std::function<int(ZQMMDBSnapInfo&, int& handedOut)> run;
};

// Checks the entries of a list response after a read that returned rc, and
// releases it. handedOut: the entries it held.
template <class Resp> int checkedList(ZQMMDBSnapInfo& facade, Resp& resp, int rc, int& handedOut)
{
    handedOut = resp.numSnapShots;
    if (rc != 0) {
        EXPECT_EQ(0, resp.numSnapShots);
        EXPECT_EQ(nullptr, resp.snapShots);
    }
    EXPECT_TRUE(resp.numSnapShots == 0 || resp.snapShots != nullptr) << "a count over an absent array";
    for (int i = 0; rc == 0 && i < resp.numSnapShots; ++i) {
        if (resp.snapShots[i].snapShotId == 0)
            continue;
        EXPECT_STREQ("array5", resp.snapShots[i].controlHost.SMHostName) << "entry " << i;
        EXPECT_STREQ("engine", resp.snapShots[i].snapShotEngineInfo.SnapEngineName) << "entry " << i;
        EXPECT_STREQ("meta", resp.snapShots[i].metaData) << "entry " << i;
    }
    facade.freeCreateSnapShotsResp(resp);
    return rc;
}

const LegacyRead kLegacyReads[] = {
    {"getSnapShotInfo", 1,
     [](ZQMMDBSnapInfo& facade, int& handedOut) {
         MM_SMGetSnapShotInfoReq req;
         req.validFlags = 1;
         req.snapShot.snapShotId = 1;
         MM_SMGetSnapShotInfoResp resp;
         const int rc = facade.getSnapShotInfo(req, resp);
         handedOut = resp.snapShot.snapShotId != 0 ? 1 : 0;
         if (rc == 0) {
             EXPECT_STREQ("array5", resp.snapShot.controlHost.SMHostName);
             EXPECT_STREQ("engine", resp.snapShot.snapShotEngineInfo.SnapEngineName);
             EXPECT_STREQ("meta", resp.snapShot.metaData);
         }
         facade.freeGetSnapShotInfoResp(resp);
         return rc;
     }},
    {"getSnapShotsForJobId", 2,
     [](ZQMMDBSnapInfo& facade, int& handedOut) {
         MM_SMGetSnapShotsForJobReq req;
         req.jobId = 40;
         req.copyId = 2;
         req.allSnapShots = 1;
         MM_SMGetSnapShotsForJobResp resp;
         return checkedList(facade, resp, facade.getSnapShotsForJobId(req, resp), handedOut);
     }},
    {"getSnapShotsList by engine with the deleted ones", 3,
     [](ZQMMDBSnapInfo& facade, int& handedOut) {
         MM_SMGetSnapShotsListReq req;
         req.validFlags = 4;
         req.includeDeleted = 1;
         req.snapShot.snapShotEngine = 7;
         MM_SMGetSnapShotsListResp resp;
         return checkedList(facade, resp, facade.getSnapShotsList(req, resp), handedOut);
     }},
    {"getSnapShotsList by source path", 2,
     [](ZQMMDBSnapInfo& facade, int& handedOut) {
         MM_SMGetSnapShotsListReq req;
         req.validFlags = 16;
         std::strcpy(req.snapShot.srcMountPath, "/data");
         MM_SMGetSnapShotsListResp resp;
         return checkedList(facade, resp, facade.getSnapShotsList(req, resp), handedOut);
     }},
};

class LegacyReadFaultsTest : public ZqDbTest {
protected:
    // Array 5 on engine 7; snapshots 1 and 2 of job 40 (copy 2, path /data)
    // and a deleted one of engine 7, each with a metadata text.
    void fill()
    {
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SnapShotEngineId", "7"}, {"SMHostName", "'array5'"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "7"}, {"SnapEngineName", "'engine'"}});
        for (const char* table : {"SMSnapShot", "SMDeletedSnapShot"})
            for (int id : {1, 2}) {
                if (std::strcmp(table, "SMDeletedSnapShot") == 0 && id == 2)
                    continue;
                db->insert(table,
                           {{"SnapShotId", std::to_string(id)},
                            {"ArchFileId", std::to_string(10 + id)},
                            {"KelVaneId", "2"},
                            {"CopyId", "2"},
                            {"JobId", "40"},
                            {"SnapShotFlags", "0"},
                            {"SnapShotEngineId", "7"},
                            {"ControlHostId", "5"},
                            {"SrcMountPath", "'/data'"},
                            {"MetaData", "'meta'"}});
            }
    }
};

// Every statement, then every non-throwing allocation, of each read fails in
// turn: the read whole (an allocation it does without, a row's semaphore),
// or -1 with nothing handed out.
TEST_F(LegacyReadFaultsTest, EveryStatementOrAllocationFailingFailsTheRead)
{
    for (const LegacyRead& read : kLegacyReads) {
        SCOPED_TRACE(read.name);
        const int statements = zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZQMMDBSnapInfo facade;
                int handedOut = 0;
                ZqReadSeen seen;
                seen.take(read.run(facade, handedOut), facade);
                if (seen.result == 0) {
                    EXPECT_EQ(read.entries, handedOut);
                } else {
                    EXPECT_EQ(-1, seen.result);
                    EXPECT_EQ(0, handedOut);
                }
                return seen;
            });
        EXPECT_GE(statements, 3);
    }
}

// A control host or engine that does not exist: the entry without it, the
// facade with a code and a text, 0 (a missing row is no failure of the read).
TEST_F(LegacyReadFaultsTest, AMissingControlHostOrEngineLeavesTheEntryWithoutIt)
{
    fill();
    db->exec("UPDATE SMSnapShot SET ControlHostId = 6 WHERE SnapShotId = 1");
    db->exec("UPDATE SMSnapShot SET SnapShotEngineId = 8 WHERE SnapShotId = 2");
    ZQMMDBSnapInfo facade;
    MM_SMGetSnapShotsForJobReq req;
    req.jobId = 40;
    req.copyId = 2;
    MM_SMGetSnapShotsForJobResp resp;
    EXPECT_EQ(0, facade.getSnapShotsForJobId(req, resp)) << facade.m_errorString;
    ASSERT_EQ(2, resp.numSnapShots) << facade.m_errorString;
    EXPECT_EQ(0, resp.snapShots[0].controlHost.ControlHostId);
    EXPECT_STREQ("array5", resp.snapShots[1].controlHost.SMHostName);
    EXPECT_EQ(0, resp.snapShots[1].snapShotEngineInfo.SnapShotEngineId);
    EXPECT_EQ(261, facade.getErrorCode()) << "the last completion's failure";
    EXPECT_NE('\0', facade.m_errorString[0]);
    facade.freeGetSnapShotsForJobResp(resp);
}

// A response used again: the status text of its header goes before the read
// resets the header (the leak checker sees one that does not).
TEST_F(LegacyReadFaultsTest, AReusedResponsesStatusTextIsReleased)
{
    fill();
    ZQMMDBSnapInfo facade;
    MM_SMGetSnapShotInfoReq info;
    info.validFlags = 1;
    info.snapShot.snapShotId = 1;
    MM_SMGetSnapShotInfoResp infoResp;
    infoResp.hdr.errorString = new char[8]();
    EXPECT_EQ(0, facade.getSnapShotInfo(info, infoResp));
    EXPECT_EQ(nullptr, infoResp.hdr.errorString);
    facade.freeGetSnapShotInfoResp(infoResp);

    REL80_MM_SMGetControlHostInfoReq host;
    host.validFlags = 1;
    host.controlHost.ControlHostId = 5;
    REL80_MM_SMGetControlHostInfoResp hostResp;
    hostResp.hdr.errorString = new char[8]();
    EXPECT_EQ(0, facade.getControlHostInfo(host, hostResp));
    EXPECT_EQ(nullptr, hostResp.hdr.errorString);
    facade.freeGetControlHostInfoResp(hostResp);
}

} // namespace
