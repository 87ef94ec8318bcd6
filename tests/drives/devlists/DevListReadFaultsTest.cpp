// The reads of the drive controllers (ZQMMDBDcpInfo), DRUs (ZQMMDBDRUInfo)
// and Centera devices (ZQMMDBCentera) with each of their statements and
// non-throwing allocations failing in turn, over real tables and the
// procedures' own bodies: a failure is never answered with 0, leaves a code
// and a text, a count never announces entries that are not there; a missing
// controller leaves the table's code and text; the DRU list reused after a
// failure does not leak its header's error text.
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBCentera.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDRUInfo.h"
#include "facades/ZQMMDBDcpInfo.h"

#include <gtest/gtest.h>

#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

class DevListReadFaultsTest : public ZqDbTest {
protected:
    // Media agent 201 ("ma201", host "host1") with controller 101 of drive
    // 61; two DRUs (the second of mount path 9); a Centera device with two
    // access nodes.
    void fill()
    {
        // Client 201 is both the APP_Client id and the MMHost ClientId, and controller 101's
        // HostId points at it, so getHostIdFromHostName("ma201") is expected to give 201.
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (201, 'ma201', 'host1')");
        db->exec("INSERT INTO MMHost (ClientId) VALUES (201)");
        // Only DriveId 61 is checked later, after getDcpInfo(101) succeeds. Every getDcpList
        // selector in the sweep expects this single row, so the count on success is 1.
        db->exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName, HostId, SoftState, "
                 "IsActive, DriveControllerType, DriveAccessible, DriveId, DrivePoolId, ScsiId, AccessPath) VALUES "
                 "(101, 'dcp1', 201, 31, 1, 41, 1, 61, 51, '0:0:1', '/dev/st1')");
        // DRU 2 carries druValue2 9, the value getDRUInfo(resp, druId, 9) passes. With druId 0
        // that argument alone has to find DRU 2, and the check accepts no other id.
        db->exec("INSERT INTO MMDRUInfo (druId, druText1, druText2, druText3, druValue, druValue2) VALUES "
                 "(1, 'a1', 'a2', 'a3', 11, 0), (2, 'b1', 'b2', 'b3', 12, 9)");
        // Centera 3 is the id getAccessNodeList asks for. Both access nodes below carry CenteraId
        // 3, which is why a successful node read must report exactly 2.
        db->exec("INSERT INTO MMCenteraInfo (CenteraId, centeraText1, centeraValue1First, centeraValue1Second, "
                 "centeraNumber) VALUES (3, 'c1', 1, 5, 33)");
        db->exec("INSERT INTO MMCenteraAccessNode (AccessNodeId, AccessNodeText, CenteraId) VALUES "
                 "(1, 'node1', 3), (2, 'node2', 3)");
    }
};

TEST_F(DevListReadFaultsTest, DriveControllerReadsFailOnEveryFault)
{
    // Three host selectors are tried: null, the media agent's name, and MM_DCP_ALL_DRIVES. Each
    // gets a sweep of its own, and SCOPED_TRACE tags any failure with the selector, or "<null>"
    // for the first.
    for (const char* host : {static_cast<const char*>(nullptr), "ma201", MM_DCP_ALL_DRIVES}) {
        SCOPED_TRACE(host != nullptr ? host : "<null>");
        // The first lambda passed to zqSweepRead is the fill step, so the read lambda runs over
        // the rows fill writes. The read lambda's ZqReadSeen, built from its return code and
        // facade, is what it hands back.
        zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZqReadSeen seen;
                ZQMMDBDcpInfo facade;
                MMGetDcpListReq req;
                req.hostName = host;
                MMGetDcpListResp resp;
                const int rc = facade.getDcpList(req, resp);
                seen.take(rc, facade);
                // This holds whatever rc is. A positive count with a null array would send a
                // caller through an array that is not there; a zero count with a null array is
                // allowed.
                EXPECT_FALSE(resp.numDcps > 0 && resp.dcpList == nullptr);
                if (rc == 0) {
                    EXPECT_EQ(1, resp.numDcps);
                }
                // The response is freed on the failing path too, so whatever a failed read left
                // allocated is released before the next run.
                facade.freeGetDcpListResp(resp);
                return seen;
            });
    }
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDcpInfo facade;
            MMGetInfoForLDConfig70Resp listing;
            // The host filter is a parenthesised list of quoted names, here just 'ma201', with
            // mode 0. On success the one seeded controller is expected, as an unsigned count.
            const int rc = facade.getDcpList70("('ma201')", listing, 0);
            seen.take(rc, facade);
            EXPECT_FALSE(listing.numDcps > 0 && listing.dcpList == nullptr);
            if (rc == 0) {
                EXPECT_EQ(1u, listing.numDcps);
            }
            // The 70-style listing is released through a separate ZQMMDBConfig object, not through
            // the Dcp facade that filled it.
            ZQMMDBConfig().freeInfoForLDConfig(listing);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDcpInfo facade;
            MMGetDcpInfo2Resp resp;
            // getHostIdFromHostName runs only if getDcpInfo succeeded. Its rc then replaces the
            // first one, so seen.take gets the host lookup's result whenever both calls were made.
            int rc = facade.getDcpInfo(101, resp);
            if (rc == 0) {
                EXPECT_EQ(61, resp.dcpInfo.driveId);
                char name[] = "ma201";
                int hostId = 0;
                rc = facade.getHostIdFromHostName(name, hostId);
                // The rc != 0 branch lets a run whose host lookup failed pass. Only a successful
                // lookup must yield 201.
                EXPECT_TRUE(rc != 0 || hostId == 201);
            }
            seen.take(rc, facade);
            return seen;
        });
}

// A controller that is not there: the table's code and text, nothing copied.
TEST_F(DevListReadFaultsTest, AMissingControllerLeavesTheTablesCodeAndText)
{
    // No fault is armed here. The failure comes only from asking for controller 8, which fill
    // never writes.
    fill();
    ZQMMDBDcpInfo facade;
    MMGetDcpInfo2Resp resp;
    // Sentinel 55 must survive the call. This shows that a missing row copies nothing into
    // resp.dcpInfo.
    resp.dcpInfo.dcpId = 55;
    EXPECT_EQ(-1, facade.getDcpInfo(8, resp));
    EXPECT_EQ(55, resp.dcpInfo.dcpId);
    // Code 259 and the "no such row" text are read from the same facade right after the failing
    // call.
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "no such row"));
}

TEST_F(DevListReadFaultsTest, DRUReadsFailOnEveryFault)
{
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDRUInfo facade;
            MMGetDRUListResp resp;
            const int rc = facade.getDRUList(resp);
            seen.take(rc, facade);
            EXPECT_FALSE(resp.numDRUs > 0 && resp.druList == nullptr);
            if (rc == 0) {
                EXPECT_EQ(2, resp.numDRUs);
            }
            facade.freeGetDRUList(resp);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBDRUInfo facade;
            MMGetInfoForLDConfig70Resp listing;
            const int rc = facade.getDRUList70(listing);
            seen.take(rc, facade);
            EXPECT_FALSE(listing.numDRUs > 0 && listing.druList == nullptr);
            ZQMMDBConfig().freeInfoForLDConfig(listing);
            return seen;
        });
    // druId 2 selects by id, and druId 0 leaves only mount path 9 to select. Both must reach DRU
    // 2, and SCOPED_TRACE names which one failed.
    for (const int druId : {2, 0}) {
        SCOPED_TRACE(druId);
        zqSweepRead(
            db, [&] { fill(); },
            [&] {
                ZqReadSeen seen;
                ZQMMDBDRUInfo facade;
                MMGetDRUInfoResp resp;
                const int rc = facade.getDRUInfo(resp, druId, 9);
                seen.take(rc, facade);
                // On success the id must be 2 whichever path chose it. A failed run is accepted as
                // long as seen records it.
                EXPECT_TRUE(rc != 0 || resp.druInfo.druId == 2);
                facade.freeGetDruInfoResponse(resp);
                return seen;
            });
    }
}

TEST_F(DevListReadFaultsTest, CenteraReadsFailOnEveryFault)
{
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBCentera facade;
            MMGetCenteraListResp devices;
            // The Centera list's rc is checked before the node read. A failure there skips
            // getAccessNodeList, and that first rc is what seen.take records.
            int rc = facade.getCenteraList(devices);
            EXPECT_FALSE(devices.numCenteras > 0 && devices.centeraList == nullptr);
            MMGetCenteraAccessNodeListResp nodes;
            if (rc == 0) {
                MMGetCenteraAccessNodeListReq req;
                req.centeraId = 3;
                rc = facade.getAccessNodeList(req, nodes);
                EXPECT_FALSE(nodes.numAccessNodes > 0 && nodes.accessNodeList == nullptr);
                EXPECT_TRUE(rc != 0 || nodes.numAccessNodes == 2);
            }
            seen.take(rc, facade);
            // Both responses are freed on every path, so freeAccessNodeList also gets the
            // default-constructed nodes when the Centera list failed.
            facade.freeCenteraList(devices);
            facade.freeAccessNodeList(nodes);
            return seen;
        });
    zqSweepRead(
        db, [&] { fill(); },
        [&] {
            ZqReadSeen seen;
            ZQMMDBCentera facade;
            MMGetInfoForLDConfig70Resp listing;
            int rc = facade.getCenteraList70(listing);
            // getAccessNodeList70 adds to the same listing getCenteraList70 filled, and runs only
            // if that read returned 0.
            if (rc == 0)
                rc = facade.getAccessNodeList70(listing);
            seen.take(rc, facade);
            EXPECT_FALSE(listing.numCenteras > 0 && listing.centeraList == nullptr);
            EXPECT_FALSE(listing.numAccessNodes > 0 && listing.accessNodeList == nullptr);
            ZQMMDBConfig().freeInfoForLDConfig(listing);
            return seen;
        });
}

// The DRU list clears its response: the header's error text an earlier call
// left is freed first, whether the list is read or fails.
TEST_F(DevListReadFaultsTest, AReusedDRUListDoesNotLeakItsHeaderText)
{
    // fill runs once for both passes. zqDbClearFaults at the top of each pass drops a fault armed
    // by the one before.
    fill();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the list fails" : "the list is read");
        zqDbClearFaults();
        if (fails)
            zqArmFault("FROM \"MMDRUInfo\"", 1, 10, "disk I/O error");
        ZQMMDBDRUInfo facade;
        MMGetDRUListResp resp;
        // The text has 33 characters: 2+1+7+1+7+1+4+1+4+1+4. That makes 34 bytes with the
        // terminator, allocated with new[] just as a previous failure's header text would be.
        resp.respHdr.errorString = new char[34];
        std::strcpy(resp.respHdr.errorString, "an earlier failure left this text");
        EXPECT_EQ(fails ? -1 : 0, facade.getDRUList(resp));
        // The header pointer must be null after the call, whichever way getDRUList ended.
        EXPECT_EQ(nullptr, resp.respHdr.errorString);
        facade.freeGetDRUList(resp);
#if defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer, a recoverable leak check returning non-zero would mean the
        // 34-byte buffer was never released.
        EXPECT_EQ(0, __lsan_do_recoverable_leak_check());
#endif
    }
}

} // namespace
