// Secrets the database and table layers let go of leave nothing in freed
// memory: a secret heap text of a row (a provisioning message with its array
// logins) is wiped before it is freed when the next row of a read replaces
// it, when the rows of a writing call are let go, when a row's fields move
// into another row (mmMoveRowFields) and when a packed row is read back
// (MMPackedRows); the copy of a secret column bound for an insert is wiped
// too. The freed blocks are looked at before they go (FreedMemory.h).
#include "FreedMemory.h"

#include "support/ZqTestDb.h"

#include "Db/Proc/SProv_GetDisksToDelete.h"
#include "Db/Tbl/MMMountPath.h"
#include "db/DBtable.h"
#include "sys/ZqString.h"
#include "tables/MMColumns.h"
#include "tables/MMRowBlocks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The marker of a secret: long enough to be on the heap in every copy.
const std::string kFirst = "<login password=\"first-secret-0123456789\"/>";
const std::string kSecond = "<login password=\"second-secret-0123456789\"/>";

char* heapText(const std::string& text)
{
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

class SecretWipeTest : public ZqDbTest { };

// The watch itself: a block freed with the marker in it is counted, one
// wiped first is not.
TEST_F(SecretWipeTest, TheWatchSeesAMarkerInFreedMemory)
{
    zqWatchFreedMemory(kFirst);
    delete[] heapText(kFirst);
    char* wiped = heapText(kFirst);
    zqWipeAndDelete(wiped);
    EXPECT_EQ(1, zqFreedHolding());
}

// A procedure's secret column read row by row: the first row's text, freed
// when the second row replaces it, and the rows a call that writes holds
// until they are read, hold no secret when they go.
TEST_F(SecretWipeTest, ARowsSecretIsWipedWhenTheNextRowReplacesIt)
{
    // The messages come from rows of the database (the body's own text
    // holds no secret): the names of two LUNs.
    db->insertRow("SProvLUN", {{"LUNId", 1}, {"Name", kFirst}});
    db->insertRow("SProvLUN", {{"LUNId", 2}, {"Name", kSecond}});
    const std::string rows = "SELECT 1 AS o_ArrayNum, 2 AS o_AppId, Name AS o_outXML FROM SProvLUN "
                             "WHERE LUNId IN (1, 2) ORDER BY LUNId";
    struct Case {
        const char* what;
        std::string body;
    } cases[] = {
        {"a call that reads", rows},
        {"a call that writes (its rows held)", "UPDATE SProvLUN SET Status = Status WHERE LUNId = -1; " + rows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->installRoutine("SProv_GetDisksToDelete", c.body);
        SProv_GetDisksToDelete st(nullptr);
        ASSERT_EQ(0, st.setValues(""));
        zqWatchFreedMemory(kFirst);
        ASSERT_EQ(0, getNextRow(&st, nullptr, -1, 0));
        ASSERT_STREQ(kFirst.c_str(), st.getDataPtr()->o_outXML);
        ASSERT_EQ(0, getNextRow(&st, nullptr, -1, 0));
        ASSERT_STREQ(kSecond.c_str(), st.getDataPtr()->o_outXML);
        EXPECT_EQ(100, getNextRow(&st, nullptr, -1, 0));
        EXPECT_EQ(0, zqFreedHolding());
    }
}

// The table layer's moves of a row's fields: the target's secret text that
// a move replaces, and a packed row's that a read back replaces, are wiped
// before they are freed; so are the packed rows when the store goes.
TEST_F(SecretWipeTest, ASecretTheTableLayerReplacesIsWiped)
{
    const ZqRowLayout& layout = zqRowLayout(static_cast<const SProv_GetDisksToDelete_t*>(nullptr));
    const MMColumns message(layout, {"o_ArrayNum", "o_outXML"});
    const std::pair<const char*, std::function<void()>> moves[] = {
        {"mmMoveRowFields",
         [&] {
             SProv_GetDisksToDelete_t target;
             SProv_GetDisksToDelete_t source;
             target.o_outXML = heapText(kFirst);
             source.o_outXML = heapText(kSecond);
             mmMoveRowFields(layout, &target, &source);
             EXPECT_STREQ(kSecond.c_str(), target.o_outXML);
             EXPECT_EQ(nullptr, source.o_outXML);
         }},
        {"MMPackedRows",
         [&] {
             MMPackedRows<SProv_GetDisksToDelete_t> packed(message);
             SProv_GetDisksToDelete_t row;
             row.o_outXML = heapText(kFirst);
             packed.add(row);
             SProv_GetDisksToDelete_t target;
             target.o_outXML = heapText(kFirst);
             packed.get(0, target);
             EXPECT_STREQ(kFirst.c_str(), target.o_outXML);
         }},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.first);
        zqWatchFreedMemory(kFirst);
        move.second();
        EXPECT_EQ(0, zqFreedHolding());
    }
}

// An insert binds a copy of each column's value: a secret column's copy is
// wiped before it goes.
TEST_F(SecretWipeTest, AnInsertsCopyOfASecretColumnIsWiped)
{
    MMMountPath st(nullptr);
    MMMountPath_t& row = *st.getDataPtr();
    row.MountPathId = 41;
    zqstrcpy(row.UserPassword, kFirst.c_str(), sizeof row.UserPassword);
    zqWatchFreedMemory(kFirst);
    ASSERT_EQ(0, st.rowInsert(false)) << st.getErrorStr(st.getLastErrorCode());
    EXPECT_EQ(0, zqFreedHolding());
    EXPECT_EQ(kFirst, db->queryText("SELECT UserPassword FROM MMMountPath WHERE MountPathId = 41"));
}

} // namespace
