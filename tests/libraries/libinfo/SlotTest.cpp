// Slot facade (ZQMMDBSlot::setCAPForAction) over the real slot table: the
// named import/export port of the library is set for the action; a slot
// that is no port, another library's port, a null name and a database
// failure give -1 with the slot table's code and text; the caller's
// transaction carries the change; a change made leaves the error holder
// whole.
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class SlotTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Library 1: port CAP1, a storage slot S1; library 2: port CAP1.
        addSlot(1, 1, "CAP1", 2);
        addSlot(2, 1, "S1", 1);
        addSlot(3, 2, "CAP1", 2);
    }
    void addSlot(int id, int library, const std::string& name, int type)
    {
        db->insert("MMSlot",
                   {{"SlotId", std::to_string(id)},
                    {"LibraryId", std::to_string(library)},
                    {"BarCode", ZqTestDatabase::lit(name)},
                    {"SlotNumber3", std::to_string(type)}});
    }
    long long actionOf(int slot)
    {
        return db->queryInt("SELECT CAPAction FROM MMSlot WHERE SlotId = " + std::to_string(slot));
    }
};

TEST_F(SlotTest, SetsTheNamedPortOfTheLibraryOrFailsWithTheTablesError)
{
    struct Case {
        const char* what;
        int library;
        const char* name;
        int result;
        int code;
        int slotChanged; // 0: none
    };
    const Case cases[] = {
        {"the port of library 1", 1, "CAP1", 0, 0, 1},
        {"names compare as the database compares", 2, "cap1", 0, 0, 3},
        {"a storage slot is no port", 1, "S1", -1, 259, 0},
        {"no port of that name", 1, "CAP9", -1, 259, 0},
        {"no name", 1, nullptr, -1, 103, 0},
    };
    int action = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++action;
        ZQMMDBSlot slot;
        EXPECT_EQ(c.result, slot.setCAPForAction(c.library, c.name, action, nullptr));
        EXPECT_EQ(c.code, slot.getErrorCode());
        if (c.result != 0) {
            EXPECT_STRNE("", slot.m_errorString);
        }
        for (int id : {1, 2, 3}) {
            if (id == c.slotChanged)
                EXPECT_EQ(action, actionOf(id)) << "slot " << id;
            else
                EXPECT_NE(action, actionOf(id)) << "slot " << id;
        }
    }
}

TEST_F(SlotTest, TheCallersTransactionCarriesTheChange)
{
    {
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        ZQMMDBSlot slot;
        ASSERT_EQ(0, slot.setCAPForAction(1, "CAP1", 7, &tran));
        tran.rollbackTran();
    }
    EXPECT_EQ(0, actionOf(1));
}

TEST_F(SlotTest, ADatabaseFailureIsTheFacadesError)
{
    zqArmFault("UPDATE \"MMSlot\"", 1, 10, "disk I/O error");
    ZQMMDBSlot slot;
    EXPECT_EQ(-1, slot.setCAPForAction(1, "CAP1", 7, nullptr));
    EXPECT_EQ(259, slot.getErrorCode());
    EXPECT_NE(nullptr, std::strstr(slot.m_errorString, "disk I/O error"));
    EXPECT_EQ(0, actionOf(1));
}

// A port set leaves the error holder whole: clean on a new facade, an
// earlier failure kept.
TEST_F(SlotTest, APortSetLeavesTheHolderWhole)
{
    zqExpectWholeAfterSuccesses<ZQMMDBSlot>(
        {
            {"setCAPForAction",
             [this](ZQMMDBSlot& f) {
                 const int rc = f.setCAPForAction(1, "CAP1", 9, nullptr);
                 EXPECT_EQ(9, actionOf(1));
                 return rc;
             },
             0},
            {"setCAPForAction on the caller's transaction",
             [this](ZQMMDBSlot& f) {
                 DBtran tran(false);
                 EXPECT_EQ(0, tran.startTran());
                 const int rc = f.setCAPForAction(2, "cap1", 9, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 EXPECT_EQ(9, actionOf(3));
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
