// The job miscellany table as other subsystems write it through its binding:
// one item per job, deployment domain and item type, read by condition, then
// updated when it is there and inserted (generated id written back) when not;
// and the insert-once road for items that carry no text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Db/Tbl/JMMisc.h"
#include "support/ZqTestDb.h"

namespace {

class JMMiscWrite : public ZqDbTest {
protected:
    // Update or insert the text item of (job, domain, item type); the id of
    // the item it wrote goes to id. Returns the binding's result.
    int putItem(long jobId, long domainId, int itemType, const char* text, int& id, DBtran* tran = nullptr)
    {
        JMMisc misc(tran);
        int rc = misc.setWhere("jobId = %ld AND kelvaneId = %ld AND itemType = %d", jobId, domainId, itemType);
        if (rc != 0)
            return rc;
        rc = getOneRow(&misc);
        JMMisc_t& row = *misc.getDataPtr();
        if (rc == 0) {
            id = row.id;
            return misc.rowUpdate("data = '%s'", text);
        }
        if (rc != 100)
            return rc;
        row.jobId = static_cast<int>(jobId);
        row.kelvaneId = static_cast<int>(domainId);
        row.itemType = itemType;
        row.attribute = 0;
        row.intData = 0;
        delete[] row.data;
        row.data = new char[std::strlen(text) + 1];
        std::memcpy(row.data, text, std::strlen(text) + 1);
        rc = misc.rowInsert(true);
        id = row.id;
        return rc;
    }

    // Reads the text of an item; "<none>" when there is no such item.
    std::string getItem(long jobId, long domainId, int itemType)
    {
        JMMisc misc(nullptr);
        EXPECT_EQ(0, misc.setWhere("jobId = %ld AND kelVaneId = %ld AND itemType = %d", jobId, domainId, itemType));
        const int rc = getOneRow(&misc);
        if (rc == 100)
            return "<none>";
        EXPECT_EQ(0, rc) << misc.getErrorStr(rc);
        const char* data = misc.getDataPtr()->data;
        return data ? data : "";
    }
};

TEST_F(JMMiscWrite, InsertsOnceThenUpdatesInPlace)
{
    const std::string first = "<Log seq='1' owner=\"it's mine\"/>";
    int id = 0;
    ASSERT_EQ(0, putItem(4100, 2, 73, first.c_str(), id));
    EXPECT_GT(id, 0); // the generated id came back into the row
    EXPECT_EQ(first, db->queryText("SELECT data FROM JMMisc WHERE id = " + std::to_string(id)));
    EXPECT_EQ(first, getItem(4100, 2, 73));

    const std::string second = "'; DELETE FROM JMMisc; --";
    int again = 0;
    ASSERT_EQ(0, putItem(4100, 2, 73, second.c_str(), again));
    EXPECT_EQ(id, again);
    EXPECT_EQ(second, getItem(4100, 2, 73));
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM JMMisc"));
    EXPECT_EQ(0, db->queryInt("SELECT attribute + intData + selfRefId FROM JMMisc"));

    // Another job, domain or item type is another item.
    int other = 0;
    ASSERT_EQ(0, putItem(4100, 3, 73, "x", other));
    EXPECT_NE(id, other);
    EXPECT_EQ(second, getItem(4100, 2, 73));
    EXPECT_EQ("<none>", getItem(4101, 2, 73));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM JMMisc"));
}

TEST_F(JMMiscWrite, WritesInTheCallersTransaction)
{
    int id = 0;
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, putItem(7, 2, 73, "kept?", id, &tran));
        EXPECT_EQ("kept?", getItem(7, 2, 73)); // same thread sees its own write
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ("<none>", getItem(7, 2, 73));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM JMMisc"));
}

// Items without a text (item type 32, a client of a job) are inserted only
// when no identical item exists.
TEST_F(JMMiscWrite, ClientItemIsInsertedOnce)
{
    for (int round = 0; round < 2; ++round) {
        JMMisc misc(nullptr);
        JMMisc_t& row = *misc.getDataPtr();
        row.kelvaneId = 2;
        row.jobId = 55;
        row.itemType = 32;
        row.intData = 9;
        ASSERT_EQ(0, misc.setWhere("kelvaneId = %d AND jobId = %d AND itemType = %d AND intData = %d", 2, 55, 32, 9));
        int error = 0;
        const int count = misc.getRowsInTable(error, true);
        ASSERT_EQ(0, error);
        ASSERT_EQ(round, count);
        if (count == 0) {
            ASSERT_EQ(0, misc.rowInsert(true)) << misc.getErrorStr(misc.getLastErrorCode());
            EXPECT_GT(row.id, 0);
        }
    }
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM JMMisc WHERE itemType = 32 AND data IS NULL"));
}

} // namespace
