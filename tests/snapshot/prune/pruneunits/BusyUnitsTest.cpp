// Operations that start a unit of their own, run while another connection
// holds the write lock past the busy wait: each fails as a busy database
// (getDBError() 5, the database-error flag set) and leaves the file as it
// was; once the lock is gone the same call does its work.
#include "PruneUnitCases.h"

#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

namespace {

// A second connection to the file holding the write lock (and a row it
// wrote) until it lets go.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string& path)
    {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &m_db));
        EXPECT_EQ(SQLITE_OK,
                  sqlite3_exec(m_db,
                               "BEGIN IMMEDIATE; INSERT INTO JMMisc (jobId, itemType, kelvaneId) "
                               "VALUES (998, 99, 2)",
                               nullptr, nullptr, nullptr));
    }
    ~WriteLockHolder()
    {
        letGo();
        sqlite3_close(m_db);
    }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

    void letGo() { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    sqlite3* m_db = nullptr;
};

class BusyUnitsTest : public ZqDbTest { };

TEST_F(BusyUnitsTest, ABusyDatabaseIsToldApartAndTheNextCallSucceeds)
{
    ScopedTestSettings settings;
    settings.set(kZqDbBusyTimeoutSetting, "50");
    for (const PruneUnitCase& c : pruneUnitCases()) {
        if (!c.alone)
            continue; // works only inside a caller's transaction
        SCOPED_TRACE(c.name);
        db.reset();
        db.reset(new ZqTestDatabase());
        if (c.fixture[0] != '\0')
            db->exec(c.fixture);
        const std::string before = db->contents();
        WriteLockHolder holder(db->path());

        ZQMMDBSnapInfo facade;
        EXPECT_NE(c.done, c.run(facade, nullptr));
        EXPECT_EQ(SQLITE_BUSY, facade.getDBError()) << facade.getErrorCode() << ": " << facade.m_errorString;
        EXPECT_TRUE(facade.m_bDBError);
        EXPECT_NE('\0', facade.m_errorString[0]);
        EXPECT_EQ(before, db->contents());

        holder.letGo();
        ZQMMDBSnapInfo again;
        EXPECT_EQ(c.done, c.run(again, nullptr)) << again.getErrorCode() << ": " << again.m_errorString;
        EXPECT_EQ(0, again.getDBError());
    }
}

} // namespace
