// The read of the reservation facade, whether a job runs, under a failing
// statement and a failing allocation (zqSweepRead), for a running job and
// for one the job table does not know: a read that fails is -1 with 259 and
// the database's text (a busy database marked busy) and running false,
// never "not running" with 0.
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBReserveMount.h"
#include "support/ZqReadSweep.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ReserveMountReadFaultsTest : public MediaTest { };

TEST_F(ReserveMountReadFaultsTest, WhetherAJobIsRunning)
{
    for (long long jobId : {10LL, 99LL}) {
        SCOPED_TRACE(jobId);
        zqSweepRead(
            db, [&] { db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, state) VALUES (10, 2, 1)"); },
            [jobId] {
                ZQMMDBReserveMount f;
                bool running = true;
                ZqReadSeen seen;
                seen.take(f.isJobRunning(jobId, running), f);
                if (seen.result != 0) {
                    EXPECT_FALSE(running);
                    EXPECT_EQ(259, seen.code);
                }
                seen.answer = running ? "running" : "not running";
                return seen;
            });
    }
}

} // namespace
