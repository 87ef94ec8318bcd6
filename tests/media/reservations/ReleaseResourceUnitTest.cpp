// The release of a reservation with its job links (MMResourceDB::
// releaseResource) is one unit: a fault at any of its statements leaves the
// reservation and its links as they were, with or without a caller's
// transaction; inside the caller's transaction the failure undoes the
// release only, and the caller's transaction stays open with its own write,
// which its commit keeps. A reservation that is not there is a failure that
// deletes nothing either.
#include "support/ZqFaultSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMResource.h"
#include "db/DBtable.h"
#include "log/MMDebug.h"
#include "tables/MMStatements.h"
#include "tables/media/MMResourceDB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a run inside a caller's transaction found after the release failed.
struct ReleaseCallerAfter {
    bool reached = false;  // the release ran and failed
    bool open = false;     // the caller's transaction was still open
    int commit = -1;       // the caller's commit
    long long written = 0; // the caller's own write, after its commit
};

class ReleaseResourceUnitTest : public ZqDbTest {
protected:
    // Reservation 1 with two job links, reservation 2 with one.
    void fill()
    {
        db->exec("INSERT INTO MMResource (ResourceId, DriveId, InterruptJobMarker, LogicallyReleased) VALUES "
                 "(1, 5, 0, 0), (2, 5, 0, 0);"
                 "INSERT INTO MMResourceToJob (RCID, ResourceId, JobIdHigh, JobIdLow) VALUES "
                 "(10, 1, 0, 31), (11, 1, 0, 32), (12, 2, 0, 33)");
    }
    long long count(const std::string& sql) { return db->queryInt(sql); }
    long long callersValue() { return count("SELECT InterruptJobMarker FROM MMResource WHERE ResourceId = 2"); }

    int release(int resourceId, DBtran* tran)
    {
        MMResourceDB reservations(debug, false);
        const int rc = reservations.releaseResource(resourceId, true, false, tran);
        failureText = reservations.m_errorString;
        dbError = reservations.getDBError();
        return rc;
    }

    // Releases reservation 1 inside a caller's transaction that wrote first
    // (the interrupt marker of reservation 2). After a failed release the
    // caller commits, what it finds goes into after, and its write is taken
    // back, so the run leaves the database as it was; after a release that
    // went through, the caller's commit is the run's result.
    int underCaller(ReleaseCallerAfter& after)
    {
        DBtran caller(false);
        int rc = caller.startTran();
        if (rc != 0)
            return rc;
        MMRowStatement write(zqRowLayout(static_cast<const MMResource_t*>(nullptr)), nullptr, &caller);
        rc = write.setWhere("ResourceId = %d", 2);
        if (rc == 0)
            rc = write.rowUpdate("InterruptJobMarker = %d", 77);
        if (rc != 0)
            return rc;
        rc = release(1, &caller);
        if (rc == 0)
            return caller.commitTran();
        after.reached = true;
        after.open = caller.isStarted();
        after.commit = caller.commitTran();
        after.written = callersValue();
        db->exec("UPDATE MMResource SET InterruptJobMarker = 0 WHERE ResourceId = 2");
        return rc;
    }

    MMDebug debug;
    std::string failureText; // the text a failed release left
    int dbError = 0;
};

TEST_F(ReleaseResourceUnitTest, AFailedReleaseLeavesTheReservationAndItsLinks)
{
    for (bool withCaller : {false, true}) {
        SCOPED_TRACE(withCaller ? "inside a caller's transaction" : "on its own");
        ReleaseCallerAfter after;
        zqSweepFaults(
            db, "", [&] { fill(); },
            [&] {
                after = ReleaseCallerAfter();
                failureText.clear();
                return withCaller ? underCaller(after) : release(1, nullptr);
            },
            [&](const ZqSweepRun& run) {
                if (run.failing == 0) {
                    EXPECT_EQ(0, count("SELECT COUNT(*) FROM MMResource WHERE ResourceId = 1"));
                    EXPECT_EQ(0, count("SELECT COUNT(*) FROM MMResourceToJob WHERE ResourceId = 1"));
                    EXPECT_EQ(1, count("SELECT COUNT(*) FROM MMResourceToJob WHERE ResourceId = 2"));
                    if (withCaller) {
                        EXPECT_EQ(77, callersValue()) << "the caller's write is committed with it";
                    }
                    return;
                }
                if (!withCaller || after.reached) {
                    EXPECT_FALSE(failureText.empty());
                }
                if (after.reached) {
                    EXPECT_TRUE(after.open) << "the caller's transaction is the caller's to end";
                    EXPECT_EQ(0, after.commit) << "the caller's transaction is alive";
                    EXPECT_EQ(77, after.written) << "the caller's write survives";
                }
            });
    }
}

TEST_F(ReleaseResourceUnitTest, AReservationThatIsNotThereDeletesNothing)
{
    fill();
    // Links of a reservation that is gone: the release fails as no row, and
    // the links stay.
    db->exec("INSERT INTO MMResourceToJob (RCID, ResourceId, JobIdHigh, JobIdLow) VALUES (13, 9, 0, 34)");
    EXPECT_EQ(-1, release(9, nullptr));
    EXPECT_EQ(100, dbError);
    EXPECT_FALSE(failureText.empty());
    EXPECT_EQ(1, count("SELECT COUNT(*) FROM MMResourceToJob WHERE ResourceId = 9"));
}

} // namespace
