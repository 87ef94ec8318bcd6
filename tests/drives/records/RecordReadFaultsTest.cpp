// The reads of the record facades (vendor lists, SCM records, export
// locations, readiness checks) with each of their statements and
// non-throwing allocations failing in turn, over rows each read finds: a
// failure is never answered with 0, leaves a code and a text, and a list's
// count never announces entries that are not there.
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/CCRClientToClient.h"
#include "Db/Platform/CCRKelVaneReadiness.h"
#include "Db/Platform/CCRToSubClient.h"
#include "Db/Platform/MMExportLocation.h"
#include "facades/CCRDBReadiness.h"
#include "facades/ZQMMDBExportLocation.h"
#include "facades/ZQMMDBScmInfo.h"
#include "facades/ZQMMDBVendorInfo.h"
#include "tables/drives/CCRClientToClientDB.h"
#include "tables/drives/CCRToSubClientDB.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Fixture whose fill() is handed to each sweep as its setup step, so the reads below have matching
// rows to find.
class RecordReadFaultsTest : public ZqDbTest {
protected:
    // The rows are linked: drive type 3 names both drive vendors, client 9 'alpha' owns the SCM
    // record keyed 'k9', and check 7 has both a readiness row and a subclient row of client 9.
    // Client 9 is also the from-side of the pair 9 -> 12, so every read in the sweeps has at least
    // one row to return.
    void fill()
    {
        db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName) VALUES (3, 'LTO-9')");
        db->exec("INSERT INTO MMDriveVendorInfo (vendor, model, driveTypeId) VALUES ('ACME', 'm1', 3), "
                 "('ACME', 'm2', 3)");
        db->exec("INSERT INTO MMLibraryVendorInfo (vendor, model, vendorText) VALUES ('A', 'a1', 'text')");
        db->exec("INSERT INTO MMCopyMgrVendorInfo (vendor, model, vendorText) VALUES ('C', 'c1', 'text')");
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (9, 'alpha', 'alpha.example')");
        // This row carries exactly what the SCM lookup below sends: id kind 2 in scmValue2 and
        // lookup numbers 3 and 5 in scmValue3 and scmValue4. The 901 in scmValue5 is the mark
        // checked after a successful read.
        db->exec("INSERT INTO MMScmInfo (scmValue1, scmValue2, scmText1, scmText2, scmValue3, scmValue4, scmValue5) "
                 "VALUES (9, 2, 'k9', 'u1', 3, 5, 901)");
        db->exec("INSERT INTO MMExportLocation (exportLocationId, exportLocationName) VALUES (4, 'vault')");
        db->exec("INSERT INTO CCRKelVaneReadiness (ccrId, action) VALUES (7, 5)");
        db->exec("INSERT INTO CCRToSubClient (ccrId, clientId, appId, subClientId) VALUES (7, 9, 10, 11)");
        db->exec("INSERT INTO CCRClientToClient (fromClientId, toClientId) VALUES (9, 12)");
    }
};

TEST_F(RecordReadFaultsTest, VendorListsFailOnEveryFault)
{
    // The first lambda fills the rows and the second performs one read. The second returns the
    // ZqReadSeen that was handed the read's return code and the facade that made the call.
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBVendorInfo f;
            MMGetDriveVendorInfoListReq req;
            MMGetDriveVendorInfoListResp resp;
            const int rc = f.getDriveVendorList(req, resp);
            seen.take(rc, f);
            // This is checked on every outcome, failed or not, before the response is released.
            EXPECT_FALSE(resp.numVendors > 0 && resp.vendors == nullptr);
            // Only a return of 0 binds the count to the two drive vendor rows that fill()
            // inserted; a nonzero return exempts the count.
            EXPECT_TRUE(rc != 0 || resp.numVendors == 2u);
            // The response is released on every path, after a failure as well as after a success.
            f.freeDriveVendorInfoResp(resp);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBVendorInfo f;
            MMGetLibraryVendorInfoListReq req;
            MMGetLibraryVendorInfoListResp resp;
            int rc = f.getLibraryVendorList(req, resp);
            EXPECT_FALSE(resp.numVendors > 0 && resp.vendors == nullptr);
            f.freeLibraryVendorInfoResp(resp);
            // The copy manager read runs only when the library read returned 0. rc therefore ends
            // as the first failing read's code, or as 0 when both passed, and the single take
            // below sees that one code.
            if (rc == 0) {
                MMGetCopyMgrVendorInfoListReq copyReq;
                MMGetCopyMgrVendorInfoListResp copyResp;
                rc = f.getCopyMgrVendorList(copyReq, copyResp);
                EXPECT_FALSE(copyResp.numVendors > 0 && copyResp.vendors == nullptr);
                f.freeCopyMgrVendorInfoResp(copyResp);
            }
            seen.take(rc, f);
            return seen;
        });
}

TEST_F(RecordReadFaultsTest, RecordReadsFailOnEveryFault)
{
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBScmInfo f;
            MMGetScmInfoReq req;
            std::strcpy(req.clientName, "alpha");
            std::strcpy(req.scmKey, "k9");
            // Kind 2 with lookup numbers 3 and 5 match scmValue2, scmValue3 and scmValue4 of the
            // filled row.
            req.uniqueIdType = static_cast<MMUniqueIdType>(2);
            req.lookupValue1 = 3;
            req.lookupValue2 = 5;
            MMGetScmInfoResp resp;
            const int rc = f.getScmInfo(req, resp);
            seen.take(rc, f);
            // On success the row returned must be the one fill() marked with 901.
            EXPECT_TRUE(rc != 0 || resp.scmInfo.scmValue5 == 901);
            f.freeGetScmInfoResp(resp);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBExportLocation f;
            MMExportLocation_t row;
            // Export location 4 is the filled row. Apart from what seen collects, nothing about
            // the row is asserted.
            const int rc = f.getInfo(4, row, nullptr);
            seen.take(rc, f);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            // The three reads form a chain: readiness of check 7, then the subclients of check 7
            // for client 9, then the pairs whose from-side is client 9. Each later read runs only
            // while rc is still 0, and each take names the facade whose call produced rc.
            CCRDBCCRKelVaneReadiness readiness;
            CCRKelVaneReadiness_t row;
            int rc = readiness.getInfo(7, row, nullptr);
            seen.take(rc, readiness);
            CCRDBToSubClient subClients;
            CCRToSubClient_t* list = nullptr;
            if (rc == 0) {
                rc = subClients.getList(7, 9, list, 0, nullptr);
                // DeleteList is called whether or not getList filled the pointer, which starts out
                // null.
                CCRToSubClientDB::DeleteList(list, __FILE__, __LINE__);
                seen.take(rc, subClients);
            }
            CCRDBClientToClient pairs;
            CCRClientToClient_t* pairList = nullptr;
            if (rc == 0) {
                rc = pairs.getListByFromClient(9, pairList, 0, nullptr);
                CCRClientToClientDB::DeleteList(pairList, __FILE__, __LINE__);
                seen.take(rc, pairs);
            }
            return seen;
        });
}

} // namespace
