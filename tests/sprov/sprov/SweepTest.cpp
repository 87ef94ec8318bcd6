// Whole-message writes and the update exchange with a database fault at each
// of their statements in turn: a failed run leaves the tables as they were
// (the sweep compares them) with a code and a text, and the message marked
// or untouched as the operation says.
#include "SProvFixture.h"

#include "support/ZqFaultSweep.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class SweepTest : public SProvTest {
protected:
    void fill()
    {
        array(1, 10, 100);
        lun(5, 1, 10, 100, 0, 12);
        host(8, 11, 4);
        mount(50, 5, 8);
    }
    std::unique_ptr<ZQMMDBSProvInfo> f;
    MMSProvInfo info;
};

TEST_F(SweepTest, WholeAddFailsWhole)
{
    const int statements = zqSweepFaults(
        db, "", [&] { fill(); },
        [&] {
            f = std::make_unique<ZQMMDBSProvInfo>();
            info = message();
            setLUNs(info, {lunInfo(5, 1, 10, 100), lunInfo(0, 2, 20, 200), lunInfo(0, 2, 20, 201)});
            return f->addXDRInfoToDB(info, nullptr);
        },
        [&](const ZqSweepRun& run) {
            if (run.result == 0) {
                EXPECT_EQ(3, rows("SProvLUN"));
                return;
            }
            EXPECT_EQ(run.result, f->getErrorCode());
            EXPECT_NE('\0', f->m_errorString[0]);
            EXPECT_EQ(60264, sprovInt(info, MMSProvInfo::kStatus));
        });
    EXPECT_GE(statements, 10);
}

TEST_F(SweepTest, WholeDeleteFailsWhole)
{
    zqSweepFaults(
        db, "",
        [&] {
            fill();
            db->insert("SMArrayVolume", {{"Id", "100"}});
            db->insert("SMLUN", {{"Id", "5"}, {"ArrayVolumeId", "100"}});
        },
        [&] {
            f = std::make_unique<ZQMMDBSProvInfo>();
            info = message(0, 0, 0, 1);
            setLUNs(info, {lunInfo(5, 1, 10, 100, 12)});
            sprovSetList(info, MMSProvInfo::kArrayFamilies,
                         std::list<MMSProvArrayFamilyInfo> {MMSProvArrayFamilyInfo()});
            return f->deleteXDRInfoFromDB(info, nullptr);
        },
        [&](const ZqSweepRun& run) {
            if (run.result == 0) {
                EXPECT_EQ(0, rows("SProvLUN") + rows("SProvMountLUN") + rows("SMLUN"));
                return;
            }
            EXPECT_NE('\0', f->m_errorString[0]);
            EXPECT_EQ(0, sprovInt(info, MMSProvInfo::kStatus)); // the delete leaves the message alone
        });
}

TEST_F(SweepTest, UpdateExchangeFailsWholeAndLeavesTheMessage)
{
    std::string before;
    zqSweepFaults(
        db, "", [&] { fill(); },
        [&] {
            f = std::make_unique<ZQMMDBSProvInfo>();
            info = message(0, 11);
            MMSProvLUNInfo l = lunInfo(5, 1, 10, 100, 90);
            setLUNs(info, {l});
            before = xml(info);
            return f->updateSProvInfo(info, nullptr);
        },
        [&](const ZqSweepRun& run) {
            if (run.result == 0) {
                EXPECT_EQ(90, value("SELECT Status FROM SProvLUN WHERE LUNId = 5"));
                return;
            }
            EXPECT_NE(0, f->getErrorCode());
            EXPECT_NE('\0', f->m_errorString[0]);
            EXPECT_EQ(before, xml(info));
        });
}

} // namespace
