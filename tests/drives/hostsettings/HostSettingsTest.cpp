// Host facade (ZQMMDBHost) over real tables: the index cache location in
// both directions (routed by the media agent's release), reservations,
// online state, description and the media agent of a drive pool; the reads
// with each statement and non-throwing allocation failing in turn.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "Db/Tbl/MMHost.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

class HostSettingsTest : public ZqDbTest {
protected:
    ScopedTestSettings settings;
    RecordingLogSink log;
    ZQMMDBHost host;

    void addMediaAgent(int id, int release, int soft = 1, int enabled = 1)
    {
        db->exec("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (" + n(id) + ", 'ma" + n(id) +
                 "', 'ma" + n(id) + ".example', " + n(release) + ")");
        db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled, MaxReservations, Descript) VALUES (" +
                 n(id) + ", " + n(soft) + ", " + n(enabled) + ", 4, 'old')");
    }
    void addAccessPath(int id, int hostId, int priority, const std::string& path)
    {
        db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, hostClientId, accessPath, userName, password, priority) "
                 "VALUES (" +
                 n(id) + ", " + n(hostId) + ", '" + path + "', 'user" + n(id) + "', 'dummy" + n(id) + "', " +
                 n(priority) + ")");
    }
    void addCachePathProperty(int clientId, const std::string& path)
    {
        db->exec("INSERT INTO APP_ClientProp (componentNameId, attrName, attrVal) VALUES (" + n(clientId) +
                 ", 'IdxCachePath', '" + path + "')");
    }
    int getLocation(int id, char* path, int pathSize, char* user, int userSize, char* pw, int pwSize)
    {
        return host.getMediaAgentIdxCacheLocationUserNameAndPasswd(id, path, pathSize, user, userSize, pw, pwSize,
                                                                   nullptr);
    }
};

// Access path 2 has priority 1 and path 1 priority 2, yet the read below returns "/first", so the
// lower priority number wins; the set is then checked to land on that same path and leave path 1
// alone.
TEST_F(HostSettingsTest, SetLocationStoresBoundValuesAndEmptyTextsForMissingAccount)
{
    addMediaAgent(5, 15);
    addAccessPath(1, 5, 2, "/second");
    addAccessPath(2, 5, 1, "/first");
    // Quotes, a semicolon and a comment marker must come back byte for byte from both MMHost and
    // the access path, so the value has to reach the table as a bound parameter and not as part of
    // the statement text.
    char path[] = "C:\\idx 'quoted'; DROP TABLE MMHost;--";
    char user[] = "svc";
    char pw[] = "dummy-secret";
    ASSERT_EQ(0, host.setMediaAgentIndexCacheLocation(5, path, user, pw, nullptr));
    EXPECT_EQ(path, db->queryText("SELECT IndexCachePathName FROM MMHost WHERE ClientId = 5"));
    EXPECT_EQ("dummy-secret", db->queryText("SELECT IndexCachePassword FROM MMHost WHERE ClientId = 5"));
    // The access path the location is read from holds it too; the other keeps its own.
    char readPath[64], readUser[64], readPw[64];
    ASSERT_EQ(0, getLocation(5, readPath, sizeof readPath, readUser, sizeof readUser, readPw, sizeof readPw));
    EXPECT_STREQ(path, readPath);
    EXPECT_STREQ("svc", readUser);
    EXPECT_STREQ("dummy-secret", readPw);
    EXPECT_EQ("/second", db->queryText("SELECT accessPath FROM IdxAccessPath WHERE idxAccessPathId = 1"));

    char other[] = "/idx";
    // With no user or password, both MMHost columns and the chosen access path's password are
    // stored as empty texts, not left with the earlier account; the log check then shows the
    // password text never reached the log.
    ASSERT_EQ(0, host.setMediaAgentIndexCacheLocation(5, other, nullptr, nullptr, true, nullptr));
    EXPECT_EQ("", db->queryText("SELECT IndexCacheUser FROM MMHost WHERE ClientId = 5"));
    EXPECT_EQ("", db->queryText("SELECT IndexCachePassword FROM MMHost WHERE ClientId = 5"));
    EXPECT_EQ("", db->queryText("SELECT password FROM IdxAccessPath WHERE idxAccessPathId = 2"));
    EXPECT_FALSE(log.contains("dummy-secret"));

    // A null path is refused before any write with 103, the facade's bad-argument code.
    EXPECT_EQ(-1, host.setMediaAgentIndexCacheLocation(5, nullptr, user, pw, nullptr));
    EXPECT_EQ(103, host.getErrorCode());

    // A client that is no media agent: no row, nothing stored.
    addAccessPath(3, 6, 1, "/six");
    // Client 6 has no MMHost row here, so the set fails and the access path of client 6 keeps
    // "/six": nothing is written when the host row is missing.
    EXPECT_EQ(-1, host.setMediaAgentIndexCacheLocation(6, other, user, pw, nullptr));
    EXPECT_EQ("/six", db->queryText("SELECT accessPath FROM IdxAccessPath WHERE idxAccessPathId = 3"));
}

TEST_F(HostSettingsTest, SetLocationWithoutRowUndoesItsChangeAndTheCallersTransactionGoesOn)
{
    addMediaAgent(5, 15);
    // The stored routine's body is kept so it can be put back before the last part of the test.
    const std::string stores = db->routineBody("MMS2UpdateIndexCacheForInstall");
    // Changes the host, then returns no row: a shape of the test's own.
    db->installRoutine("MMS2UpdateIndexCacheForInstall",
                       "UPDATE MMHost SET IndexCachePathName = ?2 WHERE ClientId = ?1; SELECT 1 AS dummy WHERE 0");
    char path[] = "/changed";
    EXPECT_EQ(-1, host.setMediaAgentIndexCacheLocation(5, path, nullptr, nullptr, nullptr));
    EXPECT_EQ("", db->queryText("SELECT IndexCachePathName FROM MMHost WHERE ClientId = 5"));

    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Inside the caller's transaction the failed call must undo only its own change: the
        // transaction is still open and can be committed, and the column is still empty
        // afterwards.
        EXPECT_EQ(-1, host.setMediaAgentIndexCacheLocation(5, path, nullptr, nullptr, &tran));
        // Still the caller's to end, alive; the failed change is undone.
        ASSERT_EQ(0, tran.commitTran(false));
    }
    EXPECT_EQ("", db->queryText("SELECT IndexCachePathName FROM MMHost WHERE ClientId = 5"));

    db->installRoutine("MMS2UpdateIndexCacheForInstall", stores);
    char again[] = "/again";
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // With the real routine back the call succeeds inside the caller's transaction but does
        // not commit it, so the caller's rollback leaves the path empty.
        EXPECT_EQ(0, host.setMediaAgentIndexCacheLocation(5, again, nullptr, nullptr, &tran));
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ("", db->queryText("SELECT IndexCachePathName FROM MMHost WHERE ClientId = 5"));
}

// The release picks the route: release 15 reads the access path table, release 16 reads the
// IdxCachePath client property and ignores its access paths ("/unused").
TEST_F(HostSettingsTest, GetLocationRoutedByRelease)
{
    addMediaAgent(5, 15);
    addAccessPath(1, 5, 2, "/second");
    addAccessPath(2, 5, 1, "/first");
    addMediaAgent(6, 16);
    addCachePathProperty(6, "/props/idx");
    addAccessPath(3, 6, 1, "/unused");
    // No client row: release unreadable, taken as 0, so the access path route.
    db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, hostClientId, accessPath, userName, password, priority) "
             "VALUES (4, 77, '/orphan', 'u', 'p', 1)");

    char path[64], user[64], pw[64];
    ASSERT_EQ(0, getLocation(5, path, sizeof path, user, sizeof user, pw, sizeof pw));
    EXPECT_STREQ("/first", path);
    EXPECT_STREQ("user2", user);
    EXPECT_STREQ("dummy2", pw);

    // The outputs are filled with "stale" so the empty strings checked next prove the property
    // route clears user and password, which it has no values for.
    std::strcpy(user, "stale");
    std::strcpy(pw, "stale");
    ASSERT_EQ(0, getLocation(6, path, sizeof path, user, sizeof user, pw, sizeof pw));
    EXPECT_STREQ("/props/idx", path);
    EXPECT_STREQ("", user);
    EXPECT_STREQ("", pw);

    // Client 77 has no APP_Client row, so its release reads as 0 and the access path route gives
    // "/orphan" with success.
    ASSERT_EQ(0, getLocation(77, path, sizeof path, user, sizeof user, pw, sizeof pw));
    EXPECT_STREQ("/orphan", path);

    // Values are cut to their buffers.
    char small[4];
    // On the access path route values are cut, not refused: "/first" in 4 bytes gives "/fi" plus
    // the terminator, and "dummy2" in 3 bytes gives "du".
    ASSERT_EQ(0, getLocation(5, small, sizeof small, user, sizeof user, pw, 3));
    EXPECT_STREQ("/fi", small);
    EXPECT_STREQ("du", pw);
}

TEST_F(HostSettingsTest, GetLocationFailures)
{
    addMediaAgent(5, 15);
    addMediaAgent(6, 16);
    addCachePathProperty(6, "0123456789");
    addMediaAgent(7, 16);
    addMediaAgent(8, 16);
    addCachePathProperty(8, "");
    char path[64], user[64], pw[64];

    // A zero user size and a null path are both refused as bad arguments (103) before any read.
    EXPECT_EQ(-1, getLocation(5, path, sizeof path, user, 0, pw, sizeof pw));
    EXPECT_EQ(103, host.getErrorCode());
    EXPECT_EQ(-1, getLocation(6, nullptr, 10, user, sizeof user, pw, sizeof pw));
    EXPECT_EQ(103, host.getErrorCode());

    // Release 15 without an access path: the table's error.
    EXPECT_EQ(-1, getLocation(5, path, sizeof path, user, sizeof user, pw, sizeof pw));
    EXPECT_EQ(259, host.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get Access path info for host [5]"));

    char ten[10];
    // On the property route a short buffer is an error: "0123456789" needs 11 bytes with its
    // terminator, so 10 fails with 117 while 11 succeeds.
    EXPECT_EQ(-1, getLocation(6, ten, sizeof ten, user, sizeof user, pw, sizeof pw));
    EXPECT_EQ(117, host.getErrorCode());
    EXPECT_TRUE(log.contains("Buffer is too short. Required 11, supplied 10]"));
    char eleven[11];
    EXPECT_EQ(0, getLocation(6, eleven, sizeof eleven, user, sizeof user, pw, sizeof pw));
    EXPECT_STREQ("0123456789", eleven);

    // Release 16 with no property (host 7) and with an empty one (host 8) both give 101 and the
    // "Empty path returned" text.
    EXPECT_EQ(-1, getLocation(7, path, sizeof path, user, sizeof user, pw, sizeof pw));
    EXPECT_EQ(101, host.getErrorCode());
    EXPECT_STREQ("Unable to read Index Cache Path. Empty path returned.", host.m_errorString);
    EXPECT_EQ(-1, getLocation(8, path, sizeof path, user, sizeof user, pw, sizeof pw));
    EXPECT_EQ(101, host.getErrorCode());

    // A failing property read also gives 101, but the text says "Database error", so the two 101
    // cases stay distinguishable.
    zqArmFault("APP_ClientProp", 1, 5, "database is locked");
    EXPECT_EQ(-1, getLocation(6, path, sizeof path, user, sizeof user, pw, sizeof pw));
    EXPECT_EQ(101, host.getErrorCode());
    EXPECT_STREQ("Unable to read Index Cache Path. Database error.", host.m_errorString);
}

// Host 6 is added with soft state 0 and enabled 1, which isHostOnline reports as offline.
TEST_F(HostSettingsTest, ReservationsOnlineAndDescription)
{
    addMediaAgent(5, 16);
    addMediaAgent(6, 16, 0, 1);
    EXPECT_EQ(0, host.setMaxReservations(5, 9, nullptr));
    EXPECT_EQ(9, db->queryInt("SELECT MaxReservations FROM MMHost WHERE ClientId = 5"));
    EXPECT_EQ(0, host.setMaxReservationsForMAClientId(6, 3, nullptr));
    EXPECT_EQ(3, db->queryInt("SELECT MaxReservations FROM MMHost WHERE ClientId = 6"));
    // An unknown client makes the update fail with the table's 259, and the facade also carries a
    // non-empty text.
    EXPECT_EQ(-1, host.setMaxReservations(99, 1, nullptr));
    // The table's result, with its code and text in the facade.
    EXPECT_EQ(259, host.getErrorCode());
    EXPECT_STRNE("", host.m_errorString);

    bool online = false;
    EXPECT_EQ(0, host.isHostOnline(5, online));
    EXPECT_TRUE(online);
    EXPECT_EQ(0, host.isHostOnline(6, online));
    EXPECT_FALSE(online);
    // The flag is preset to true so the failed lookup is seen to set it to false instead of
    // leaving it as it was.
    online = true;
    EXPECT_EQ(-1, host.isHostOnline(99, online));
    EXPECT_FALSE(online);
    EXPECT_EQ(259, host.getErrorCode());

    EXPECT_EQ(0, host.setDescription(5, "new 'text'", nullptr));
    EXPECT_EQ("new 'text'", db->queryText("SELECT Descript FROM MMHost WHERE ClientId = 5"));
    // A null description is refused with 103; an unknown host fails with 259 as with reservations.
    EXPECT_EQ(-1, host.setDescription(5, nullptr, nullptr));
    EXPECT_EQ(103, host.getErrorCode());
    EXPECT_EQ(-1, host.setDescription(99, "x", nullptr));
    EXPECT_EQ(259, host.getErrorCode());
}

TEST_F(HostSettingsTest, MediaAgentOfDrivePool)
{
    addMediaAgent(5, 16);
    db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, clientId) VALUES (70, 'dp', 5)");
    MMHost_t row;
    ASSERT_EQ(0, host.getInfoByDrivePoolId(70, row, nullptr));
    EXPECT_EQ(5, row.ClientId);

    // Four bytes hold "ma5" with its terminator; three bytes cut it to "ma" and still succeed.
    char name[4];
    int id = 0;
    ASSERT_EQ(0, host.getMediaAgentNameAndIdByDrivePool(70, name, sizeof name, id, nullptr));
    EXPECT_EQ(5, id);
    EXPECT_STREQ("ma5", name);
    char cut[3];
    ASSERT_EQ(0, host.getMediaAgentNameAndIdByDrivePool(70, cut, sizeof cut, id, nullptr));
    EXPECT_STREQ("ma", cut);

    // On an unknown pool the id is preset to -7 and stays -7, so a failed call does not write the
    // id.
    id = -7;
    EXPECT_EQ(-1, host.getMediaAgentNameAndIdByDrivePool(71, name, sizeof name, id, nullptr));
    EXPECT_EQ(-7, id);
    EXPECT_EQ(259, host.getErrorCode());
    EXPECT_EQ(-1, host.getInfoByDrivePoolId(71, row, nullptr));
}

// Each lambda chains two reads and checks values only when both succeeded, so a fault in either
// one must show as a non-zero result and not as wrong data.
TEST_F(HostSettingsTest, ReadsFailOnEveryFault)
{
    auto fill = [&] {
        addMediaAgent(5, 15);
        addMediaAgent(6, 16);
        addAccessPath(1, 5, 1, "/first");
        addCachePathProperty(6, "/cache6");
        // Pool 71 is inserted without a name; only its media agent id 5 is checked.
        db->exec("INSERT INTO MMDrivePool (drivePoolId, clientId) VALUES (71, 5)");
    };
    const std::function<int(ZQMMDBHost&)> reads[] = {
        [](ZQMMDBHost& f) {
            MMHost_t row;
            int rc = f.getInfoByDrivePoolId(71, row, nullptr);
            char name[64] = {};
            int id = 0;
            if (rc == 0)
                rc = f.getMediaAgentNameAndIdByDrivePool(71, name, sizeof name, id, nullptr);
            EXPECT_TRUE(rc != 0 || id == 5);
            return rc;
        },
        [](ZQMMDBHost& f) {
            bool online = false;
            const int rc = f.isHostOnline(5, online);
            EXPECT_TRUE(rc != 0 || online);
            return rc;
        },
        [](ZQMMDBHost& f) {
            char path[256] = {};
            char user[64] = {};
            char password[64] = {};
            int rc = f.getMediaAgentIdxCacheLocationUserNameAndPasswd(5, path, sizeof path, user, sizeof user, password,
                                                                      sizeof password, nullptr);
            EXPECT_TRUE(rc != 0 || std::strcmp(path, "/first") == 0);
            if (rc == 0)
                rc = f.getMediaAgentIdxCacheLocationUserNameAndPasswd(6, path, sizeof path, user, sizeof user, password,
                                                                      sizeof password, nullptr);
            EXPECT_TRUE(rc != 0 || std::strcmp(path, "/cache6") == 0);
            return rc;
        },
    };
    for (const auto& read : reads) {
        // fill seeds the tables for each run, and a new facade per run keeps an earlier run's
        // error code out of what seen records.
        zqSweepRead(db, fill, [&] {
            ZqReadSeen seen;
            ZQMMDBHost f;
            const int rc = read(f);
            seen.take(rc, f);
            return seen;
        });
    }
}

} // namespace
