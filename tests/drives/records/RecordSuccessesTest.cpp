// The record facades' calls that succeed leave the error holder whole: export
// locations, the readiness-check records (a row that is not there included,
// which the facades answer with 0), the SCM record lookups (a client name no
// client has goes on as client 0 without a failure) and removal, and the
// vendor lists with rows and of empty tables, on a new facade (clean after)
// and on one holding an earlier failure (kept as it was).
#include "support/RecordingSink.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "facades/CCRDBReadiness.h"
#include "facades/ZQMMDBExportLocation.h"
#include "facades/ZQMMDBScmInfo.h"
#include "facades/ZQMMDBVendorInfo.h"
#include "tables/drives/CCRClientToClientDB.h"
#include "tables/drives/CCRToSubClientDB.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>

namespace {

// SetUp inserts the rows each table's successful calls work on, so the updates, removals and reads
// below have their target rows.
class RecordSuccessesTest : public ZqDbTest {
protected:
    // Export location 1; check action 1 with subclient results 11 and 13 of
    // client 9 and the client pair 2 -> 3; clients alpha (9) and beta (4)
    // with SCM records; a drive type with a drive vendor, a library vendor
    // and a copy manager vendor.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insertRow("MMExportLocation", {{"ExportLocationId", 1}, {"ExportLocationName", "vault"}});
        db->insertRow("CCRKelVaneReadiness", {{"ccrId", 1}, {"action", 5}});
        // Two subclients, 11 and 13, sit under check 1 for client 9. The client list, the
        // single-subclient read of 11 and the removal of 13 each find a row.
        for (const int subClient : {11, 13})
            db->insertRow("CCRToSubClient", {{"ccrId", 1}, {"clientId", 9}, {"appId", 10}, {"subClientId", subClient}});
        db->insertRow("CCRClientToClient", {{"fromClientId", 2}, {"toClientId", 3}});
        db->insertRow("APP_Client", {{"id", 9}, {"name", "alpha"}, {"net_hostname", "alpha.example"}});
        db->insertRow("APP_Client", {{"id", 4}, {"name", "beta"}, {"net_hostname", "beta.example"}});
        // Alpha's record is reached by key 'k9'. Beta's record (client 4) has an empty key and is
        // reached by unique id 'u1' with second number 6. The client 0 record with 'u2' is the one
        // a name no client has ends on.
        addScm(9, "k9", "u1", 5, 901);
        addScm(4, "", "u1", 6, 402);
        addScm(0, "", "u2", 1, 1);
        // Each vendor table gets exactly one row, so the non-empty vendor lists below expect a
        // count of 1.
        db->insertRow("MMDriveType", {{"DriveTypeId", 3}, {"DriveTypeName", "LTO-9"}});
        db->insertRow("MMDriveVendorInfo", {{"vendor", "ACME"}, {"model", "m1"}, {"driveTypeId", 3}});
        db->insertRow("MMLibraryVendorInfo", {{"vendor", "A"}, {"model", "a1"}, {"vendorText", "text"}});
        db->insertRow("MMCopyMgrVendorInfo", {{"vendor", "C"}, {"model", "c1"}, {"vendorText", "text"}});
    }

    // An SCM record: client, key, unique id (kind 2, first number 3),
    // second number, and scmValue5 to tell the records apart.
    void addScm(int clientId, const std::string& key, const std::string& uniqueId, int second, int record)
    {
        // scmValue2 is fixed at 2 and scmValue3 at 3, matching the id kind and first number that
        // every lookup in these tests sends.
        db->insertRow("MMScmInfo",
                      {{"scmValue1", clientId},
                       {"scmValue2", 2},
                       {"scmText1", key},
                       {"scmText2", uniqueId},
                       {"scmValue3", 3},
                       {"scmValue4", second},
                       {"scmValue5", record}});
    }

    RecordingLogSink log;
    RecordingEventSink events;
};

TEST_F(RecordSuccessesTest, ExportLocationsKeepTheHolder)
{
    using F = ZQMMDBExportLocation;
    // Each entry holds a label, a call on the facade and the return the call must give, here 0
    // throughout.
    zqExpectWholeAfterSuccesses<F>(
        {
            {"addExportLocation",
             [](F& f) {
                 std::int32_t id = 0;
                 return f.addExportLocation(id, "shelf", 6, "offsite", nullptr);
             },
             0},
            {"updateExportLocation", [](F& f) { return f.updateExportLocation(1, "vault2", 7, nullptr, nullptr); }, 0},
            {"removeExportLocation", [](F& f) { return f.removeExportLocation(1, nullptr); }, 0},
            {"getInfo",
             [](F& f) {
                 MMExportLocation_t row;
                 const int rc = f.getInfo(1, row, nullptr);
                 // The name read back is the one SetUp inserted for location 1.
                 EXPECT_STREQ("vault", row.ExportLocationName);
                 return rc;
             },
             0},
        },
        db.get());
}

TEST_F(RecordSuccessesTest, ReadinessRecordsKeepTheHolder)
{
    using Action = CCRDBCCRKelVaneReadiness;
    // actionInfo builds a getInfo call for one action id. Id 99 has no row, yet that read is still
    // expected to return 0.
    auto actionInfo = [](int id) {
        return [=](Action& f) {
            CCRKelVaneReadiness_t row;
            return f.getInfo(id, row, nullptr);
        };
    };
    zqExpectWholeAfterSuccesses<Action>(
        {
            {"addCCRAction",
             [](Action& f) {
                 std::int32_t id = 0;
                 return f.addCCRAction(id, nullptr, 5);
             },
             0},
            {"updateCCRAction", [](Action& f) { return f.updateCCRAction(1, 8, nullptr); }, 0},
            {"updateCCRAction of an action that is not there",
             [](Action& f) { return f.updateCCRAction(99, 8, nullptr); }, 0},
            {"updateCCRActionEndTIme", [](Action& f) { return f.updateCCRActionEndTIme(1, nullptr); }, 0},
            {"removeCCRAction", [](Action& f) { return f.removeCCRAction(1, nullptr); }, 0},
            {"getInfo", actionInfo(1), 0},
            {"getInfo of an action that is not there", actionInfo(99), 0},
        },
        db.get());

    using Sub = CCRDBToSubClient;
    // subList keeps check 1 fixed and varies the client. Client 99 has no rows and is still
    // expected to return 0.
    auto subList = [](int clientId) {
        return [=](Sub& f) {
            CCRToSubClient_t* list = nullptr;
            const int rc = f.getList(1, clientId, list, 0, nullptr);
            CCRToSubClientDB::DeleteList(list, __FILE__, __LINE__);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<Sub>(
        {
            {"createCCRToSubClient", [](Sub& f) { return f.createCCRToSubClient(1, 0, 9, 10, 15, nullptr); }, 0},
            {"createCCRToSubClient of a list",
             [](Sub& f) {
                 // Two default-constructed rows are made. The loop gives both check 1 and client
                 // 9, with subclients 20 and 21; appId is left as constructed.
                 std::list<CCRToSubClient_t> rows(2);
                 int subClient = 20;
                 for (CCRToSubClient_t& row : rows) {
                     row.ccrId = 1;
                     row.clientId = 9;
                     row.subClientId = subClient++;
                 }
                 return f.createCCRToSubClient(rows, nullptr);
             },
             0},
            {"updateCCRToSubClient", [](Sub& f) { return f.updateCCRToSubClient(1, 9, 13, true, nullptr); }, 0},
            {"updateCCRToSubClient by application",
             [](Sub& f) { return f.updateCCRToSubClient(1, 9, 10, 13, true, nullptr); }, 0},
            {"removeCCRToSubClient", [](Sub& f) { return f.removeCCRToSubClient(1, nullptr); }, 0},
            {"removeCCRToSubClientByClient", [](Sub& f) { return f.removeCCRToSubClientByClient(1, 9, nullptr); }, 0},
            {"removeCCRToSubClientBySC", [](Sub& f) { return f.removeCCRToSubClientBySC(1, 13, nullptr); }, 0},
            {"getList of a check",
             [](Sub& f) {
                 CCRToSubClient_t* list = nullptr;
                 const int rc = f.getList(1, list, 0, nullptr);
                 // The list must be non-null, because SetUp placed two rows under check 1.
                 EXPECT_NE(nullptr, list);
                 CCRToSubClientDB::DeleteList(list, __FILE__, __LINE__);
                 return rc;
             },
             0},
            {"getList of a client", subList(9), 0},
            {"getList of a client without results", subList(99), 0},
            {"getList of a subclient",
             [](Sub& f) {
                 CCRToSubClient_t* list = nullptr;
                 const int rc = f.getList(1, 9, 13, list, 0, nullptr);
                 CCRToSubClientDB::DeleteList(list, __FILE__, __LINE__);
                 return rc;
             },
             0},
            {"getInfo",
             [](Sub& f) {
                 CCRToSubClient_t row;
                 return f.getInfo(1, 9, 11, row, nullptr);
             },
             0},
        },
        db.get());

    using Pair = CCRDBClientToClient;
    // pairList picks the from-side or the to-side read. Pair 2 -> 3 exists, so from-client 2 and
    // to-client 3 each find it.
    auto pairList = [](bool from, int clientId) {
        return [=](Pair& f) {
            CCRClientToClient_t* list = nullptr;
            const int rc = from ? f.getListByFromClient(clientId, list, 0, nullptr)
                                : f.getListByToClient(clientId, list, 0, nullptr);
            CCRClientToClientDB::DeleteList(list, __FILE__, __LINE__);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<Pair>(
        {
            {"createClientToClient", [](Pair& f) { return f.createClientToClient(2, 5, 40, 41, nullptr); }, 0},
            {"removeClientToClient", [](Pair& f) { return f.removeClientToClient(2, 3, nullptr); }, 0},
            {"removeClientToClient of no clients", [](Pair& f) { return f.removeClientToClient(0, 0, nullptr); }, 0},
            {"getListByFromClient", pairList(true, 2), 0},
            {"getListByToClient", pairList(false, 3), 0},
            {"getInfo",
             [](Pair& f) {
                 CCRClientToClient_t row;
                 return f.getInfo(2, 3, row, nullptr);
             },
             0},
            {"updateClientToClientFlag",
             [](Pair& f) { return f.updateClientToClientFlag(2, "from", 3, "to", 1, 17, 9, nullptr); }, 0},
        },
        db.get());
}

TEST_F(RecordSuccessesTest, ScmRecordsKeepTheHolder)
{
    using F = ZQMMDBScmInfo;
    // lookup fills every request field and checks scmValue5 against the expected record before the
    // response is released.
    auto lookup = [](int clientId, const char* name, const char* key, const char* uniqueId, int second, int record) {
        return [=](F& f) {
            MMGetScmInfoReq req;
            req.clientId = clientId;
            std::strcpy(req.clientName, name);
            std::strcpy(req.scmKey, key);
            std::strcpy(req.uniqueId, uniqueId);
            req.uniqueIdType = static_cast<MMUniqueIdType>(2);
            req.lookupValue1 = 3;
            req.lookupValue2 = second;
            MMGetScmInfoResp resp;
            const int rc = f.getScmInfo(req, resp);
            EXPECT_EQ(record, resp.scmInfo.scmValue5);
            f.freeGetScmInfoResp(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getScmInfo of a client name, by key", lookup(0, "alpha", "k9", "", 0, 901), 0},
            {"getScmInfo of a network host name, by key", lookup(0, "alpha.example", "k9", "", 0, 901), 0},
            {"getScmInfo of a client name no client has", lookup(0, "nobody", "k9", "u2", 99, 1), 0},
            {"getScmInfo of a client, by unique id", lookup(4, "", "", "u1", 6, 402), 0},
            {"deleteScmInfo", [](F& f) { return f.deleteScmInfo(4, nullptr); }, 0},
        },
        db.get());
}

TEST_F(RecordSuccessesTest, VendorListsKeepTheHolder)
{
    using F = ZQMMDBVendorInfo;
    // The lambda captures this to reach db. With empty set, it clears the drive type and drive
    // vendor tables inside the call, just before the read, so the read sees no rows and the count
    // must be 0.
    auto drives = [this](bool empty, unsigned count) {
        return [=](F& f) {
            if (empty) {
                db->exec("DELETE FROM MMDriveType");
                db->exec("DELETE FROM MMDriveVendorInfo");
            }
            MMGetDriveVendorInfoListReq req;
            MMGetDriveVendorInfoListResp resp;
            const int rc = f.getDriveVendorList(req, resp);
            EXPECT_EQ(count, resp.numVendors);
            f.freeDriveVendorInfoResp(resp);
            return rc;
        };
    };
    auto libraries = [this](bool empty, unsigned count) {
        return [=](F& f) {
            // The emptying happens inside the call, so it applies to this read only and does not
            // touch the non-empty case.
            if (empty)
                db->exec("DELETE FROM MMLibraryVendorInfo");
            MMGetLibraryVendorInfoListReq req;
            MMGetLibraryVendorInfoListResp resp;
            const int rc = f.getLibraryVendorList(req, resp);
            EXPECT_EQ(count, resp.numVendors);
            f.freeLibraryVendorInfoResp(resp);
            return rc;
        };
    };
    auto copyManagers = [this](bool empty, unsigned count) {
        return [=](F& f) {
            if (empty)
                db->exec("DELETE FROM MMCopyMgrVendorInfo");
            MMGetCopyMgrVendorInfoListReq req;
            MMGetCopyMgrVendorInfoListResp resp;
            const int rc = f.getCopyMgrVendorList(req, resp);
            EXPECT_EQ(count, resp.numVendors);
            f.freeCopyMgrVendorInfoResp(resp);
            return rc;
        };
    };
    zqExpectWholeAfterSuccesses<F>(
        {
            {"getDriveVendorList", drives(false, 1), 0},
            {"getDriveVendorList of empty tables", drives(true, 0), 0},
            {"getLibraryVendorList", libraries(false, 1), 0},
            {"getLibraryVendorList of an empty table", libraries(true, 0), 0},
            {"getCopyMgrVendorList", copyManagers(false, 1), 0},
            {"getCopyMgrVendorList of an empty table", copyManagers(true, 0), 0},
        },
        db.get());
}

} // namespace
