// The copy manager lists that succeed leave the error holder whole: the
// plain lists (the controller list with every controller's client readable:
// nothing to report), of tables with rows and without, and the configuration
// listing's two lists, with rows and without, on a new facade (clean after)
// and on one holding an earlier failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBCopyManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class CopyManagerSuccessesTest : public ZqDbTest {
protected:
    // Copy managers 1 and 2; media agent ma1 (client 501) holds controls 5
    // (of copy manager 1) and 6 (of copy manager 2).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        for (const int id : {1, 2})
            db->insertRow("MMCopyManager", {{"copyManagerId", id}, {"copyMgrName", "cm" + n(id)}, {"model", "model"}});
        db->insertRow("APP_Client", {{"id", 501}, {"name", "ma1"}, {"net_hostname", "ma1.example"}});
        for (const int id : {5, 6})
            db->insertRow("MMCopyManagerCtrl",
                          {{"copyMgrCtrlId", id}, {"clientId", 501}, {"copyManagerId", id - 4}, {"scsiId", "s"}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(CopyManagerSuccessesTest, CopyManagerListsKeepTheHolder)
{
    using F = ZQMMDBCopyManager;
    auto managers = [this](bool empty, int count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMCopyManager");
            MMGetCopyMgrListResp resp;
            const int rc = f.getCopyMgrList(resp);
            EXPECT_EQ(count, resp.numCopyMgrs);
            f.freeCopyMgrList(resp);
            return rc;
        };
    };
    auto controls = [this](bool empty, int count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMCopyManagerCtrl");
            MMGetCopyMgrCtrlListResp resp;
            const int rc = f.getCopyMgrCtrlList(resp);
            EXPECT_EQ(count, resp.numCopyMgrCtrls);
            if (count > 0) {
                EXPECT_STREQ("ma1.example", resp.copyMgrCtrlList[0].hostName);
            }
            f.freeCopyMgrCtrlList(resp);
            return rc;
        };
    };
    auto listing = [](const char* inList, unsigned count) {
        return [=](F& f) {
            MMGetInfoForLDConfig70Resp resp;
            int rc = f.getCopyMgrList70(inList, resp);
            if (rc == 0)
                rc = f.getCopyMgrCtrlList70(inList, resp);
            EXPECT_EQ(count, resp.numCopyMgrCtrls);
            ZQMMDBConfig().freeInfoForLDConfig(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getCopyMgrList", managers(false, 2), 0},
            {"getCopyMgrList of an empty table", managers(true, 0), 0},
            {"getCopyMgrCtrlList", controls(false, 2), 0},
            {"getCopyMgrCtrlList of an empty table", controls(true, 0), 0},
            {"getCopyMgrList70 and getCopyMgrCtrlList70", listing("('ma1')", 2), 0},
            {"getCopyMgrList70 and getCopyMgrCtrlList70 without rows", listing("()", 0), 0},
        },
        db.get());
}

} // namespace
