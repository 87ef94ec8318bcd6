// Units of their own on a busy database: while another connection holds the
// write lock past the busy wait, each operation fails as a busy failure
// (getDBError() 5 and the database-error flag, whatever its own code) and
// changes nothing; once the lock is gone the same call succeeds, nothing of
// the busy failure standing in its way.
#include "OwnUnitsFixture.h"

#include "support/TestSettings.h"

#include <sqlite3.h>

namespace ownunits {
namespace {

// Another user of the database that holds the write lock, a write of its own
// pending, until it lets go.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &m_db));
        EXPECT_EQ(SQLITE_OK,
                  sqlite3_exec(m_db, "BEGIN IMMEDIATE; UPDATE MMHost SET MaxReservations = 5 WHERE ClientId = 900",
                               nullptr, nullptr, nullptr));
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    void release()
    {
        if (m_db == nullptr)
            return;
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
};

TEST_F(OwnUnitsTest, ABusyDatabaseFailsEveryUnitAsBusyAndTheSameCallSucceedsOnceItIsFree)
{
    settings.set(kZqDbBusyTimeoutSetting, "50");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        fresh();
        zqCloseThreadConnection(); // the next connection takes the short wait
        const std::string before = db->contents();

        LockHolder holder(db->path());
        const Outcome busy = c.run(nullptr);
        EXPECT_NE(0, busy.result);
        EXPECT_EQ(5, busy.dbError) << busy.code << " " << busy.text;
        EXPECT_TRUE(busy.dbFlag);
        EXPECT_NE(std::string::npos, busy.text.find("database is locked")) << busy.text;
        holder.release();
        EXPECT_EQ("", changedSince(before)) << "the busy call changed nothing";

        const Outcome free = c.run(nullptr);
        EXPECT_EQ(0, free.result) << free.code << " " << free.text;
    }
}

} // namespace
} // namespace ownunits
