// The release-8.0 control host and snap reservation reads swept over every
// failing statement and every failing allocation (zqSweepRead): each failure
// is a non-zero result with a code and a text (a busy database with its
// flag), a failed list hands out no entry, and nothing leaks.
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapShotMsgs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class LegacyHostReadSweepTest : public ZqDbTest {
protected:
    // Control host 5 (array5) of engine 2; reservations 101 and 102 of job
    // 50 (mount volumes 1 and 2), 103 of job 51.
    void fill()
    {
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "2"}, {"SnapEngineName", "'engine'"}});
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SnapShotEngineId", "2"}, {"SMHostName", "'array5'"}});
        const int rows[][3] = {{101, 50, 1}, {102, 50, 2}, {103, 51, 1}};
        for (const auto& row : rows)
            db->insert("SMSnapResource",
                       {{"Id", std::to_string(row[0])},
                        {"JobId", std::to_string(row[1])},
                        {"MountVolumeId", std::to_string(row[2])}});
    }

    void sweep(const char* name, const std::function<ZqReadSeen()>& read)
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read);
    }
};

TEST_F(LegacyHostReadSweepTest, ControlHostsAndReservations)
{
    for (int flags : {1, 8}) {
        sweep(flags == 1 ? "control host by id" : "control host by name", [flags] {
            ZQMMDBSnapInfo facade;
            REL80_MM_SMGetControlHostInfoReq req;
            req.validFlags = flags;
            req.controlHost.ControlHostId = 5;
            std::strcpy(req.controlHost.SMHostName, "array5");
            REL80_MM_SMGetControlHostInfoResp resp;
            ZqReadSeen seen;
            seen.take(facade.getControlHostInfo(req, resp), facade);
            seen.answer = std::to_string(resp.controlHost.ControlHostId) + ":" + resp.controlHost.SMHostName;
            facade.freeGetControlHostInfoResp(resp);
            return seen;
        });
    }
    for (int flags : {1, 2, 3}) {
        sweep(("reservations " + std::to_string(flags)).c_str(), [flags] {
            ZQMMDBSnapInfo facade;
            MM_SMGetSnapReservationsReq req;
            req.validFlags = flags;
            req.reservation.key.snapShotId = 1;
            req.reservation.key.jobId = 50;
            MM_SMGetSnapReservationsResp resp;
            ZqReadSeen seen;
            seen.take(facade.getSnapReservationsList(req, resp), facade);
            seen.countFault = zqCountOver("reservations", resp.numReservations, resp.reservations);
            seen.answer = zqEntries(resp.reservations, resp.numReservations,
                                    [](const MM_SMSnapReservationInfo& r) { return std::to_string(r.reservationId); });
            facade.freeGetSnapReservationsListResp(resp);
            return seen;
        });
    }
}

} // namespace
