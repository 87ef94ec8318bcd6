// What a failing call leaves at the call site, across facades: the code, a
// text that is never empty (here the code's catalogue text, with the
// database's diagnostic where there is one) and the database-error flag; a
// listing that fails because one of its lists failed passes that list's code
// and text up, with the code in its response header; a failure because the
// database could not be opened carries the open's code and text.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"
#include "support/ZqUnprivileged.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDcpInfo.h"
#include "facades/ZQMMDBDriveInfo.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBHost.h"
#include "facades/ZQMMDBIdxInfo.h"
#include "facades/ZQMMDBMediaAgent.h"
#include "facades/ZQMMDBMountPath.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

class CallSiteErrorsTest : public ZqDbTest {
protected:
    RecordingLogSink log;
    RecordingEventSink events;
};

struct Case {
    const char* name;
    const char* fault;  // statement made to fail with "disk I/O error", or null
    int code;           // the facade's code afterwards
    bool dbError;       // its database-error flag
    const char* detail; // a part of the text (besides the catalogue text), or null
    // Runs the failing call; gives its result and the facade it left its
    // error in (the header code, where the response has one, in header).
    std::function<int(std::unique_ptr<MMS2BaseError>& facade, int& header)> call;
};

// The whole configuration listing, every media agent.
int fullListing(std::unique_ptr<MMS2BaseError>& facade, int& header)
{
    auto* listing = new ZQMMDBConfig;
    facade.reset(listing);
    MMGetInfoForLDConfig70Resp resp;
    const int rc = listing->getInfoForLDConfig({"ma1"}, MM_LDCONFIG_MODE_FULL, resp);
    header = resp.respHdr.errorCode;
    listing->freeInfoForLDConfig(resp);
    return rc;
}

// The drive controller list of every host (a procedure read).
int driveControllerList(std::unique_ptr<MMS2BaseError>& facade, int&)
{
    auto* dcp = new ZQMMDBDcpInfo;
    facade.reset(dcp);
    MMGetInfoForLDConfig70Resp resp;
    const int rc = dcp->getDcpList70("", resp, 2);
    ZQMMDBConfig().freeInfoForLDConfig(resp);
    return rc;
}

TEST_F(CallSiteErrorsTest, AFailingCallLeavesItsCodeAndANonEmptyText)
{
    char noName[] = "no-such-media-agent";
    char path[] = "/idx";
    const Case cases[] = {
        {"listing, mount path list fails", "EXEC MMConfigGetMountPathList", 262, true, "disk I/O error", fullListing},
        {"listing, library list fails", "EXEC MMConfigGetLibraryList", 259, true, "disk I/O error", fullListing},
        {"listing, device list fails", "FROM \"MMDevice\"", 259, true, "disk I/O error", fullListing},
        {"drive controller list fails", "EXEC MMS2GetDriveControllerlist", 262, false, "disk I/O error",
         driveControllerList},
        {"index cache location, procedure fails", "EXEC MMS2UpdateIndexCacheForInstall", 259, true, "disk I/O error",
         [&](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* host = new ZQMMDBHost;
             facade.reset(host);
             return host->setMediaAgentIndexCacheLocation(2, path, nullptr, nullptr, nullptr);
         }},
        {"index cache location, no path", nullptr, 103, false, nullptr,
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* host = new ZQMMDBHost;
             facade.reset(host);
             return host->setMediaAgentIndexCacheLocation(2, nullptr, nullptr, nullptr, nullptr);
         }},
        {"reservation limit of a host, table fails", "UPDATE \"MMHost\"", 259, false, "disk I/O error",
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* host = new ZQMMDBHost;
             facade.reset(host);
             return host->setMaxReservations(2, 5, nullptr);
         }},
        {"add a media agent without a name", nullptr, 103, false, nullptr,
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* agent = new ZQMMDBMediaAgent;
             facade.reset(agent);
             return agent->AddHost(nullptr, 0, nullptr);
         }},
        {"delete a media agent that does not exist", nullptr, 436, false, nullptr,
         [&](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* agent = new ZQMMDBMediaAgent;
             facade.reset(agent);
             return agent->DeleteHost(noName, nullptr);
         }},
        {"host of a drive pool without an id", nullptr, 923, false, nullptr,
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* pool = new ZQMMDBDrivePool;
             facade.reset(pool);
             MMGetDrivePoolHostReq req;
             MMGetDrivePoolHostResp resp;
             return pool->getHostName(req, resp);
         }},
    };
    db->insert("APP_Client", {{"id", "2"}, {"name", "'ma1'"}, {"net_hostname", "'ma1.example'"}});
    db->insert("MMHost", {{"ClientId", "2"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqDbClearFaults();
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        std::unique_ptr<MMS2BaseError> facade;
        int header = -12345;
        EXPECT_EQ(-1, c.call(facade, header));
        ASSERT_NE(nullptr, facade);
        EXPECT_EQ(c.code, facade->getErrorCode());
        EXPECT_EQ(c.dbError, facade->m_bDBError);
        const std::string text = facade->m_errorString;
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(std::string::npos, text.find("has no text")) << text;
        if (c.detail != nullptr) {
            EXPECT_NE(std::string::npos, text.find(c.detail)) << text;
        }
        if (header != -12345) {
            EXPECT_EQ(c.code, header);
        }
    }
}

// A refusal of an argument is no database failure, whatever the thread's
// last statement met: after a busy read it carries neither the flag nor
// getDBError() 5.
TEST_F(CallSiteErrorsTest, ARefusalAfterABusyReadIsNotMarkedBusy)
{
    zqArmFault("FROM \"IdxPool\"", 1, 5, "database is locked");
    ZQMMDBIdxInfo busy;
    MMIndexPoolInfo pool;
    ASSERT_EQ(-1, busy.getIndexPoolInfo(4, pool));
    ASSERT_EQ(5, busy.getDBError());
    ZQMMDBIdxInfo refused;
    int poolId = 0;
    EXPECT_EQ(-1, refused.createIndexPool(nullptr, poolId));
    EXPECT_EQ(103, refused.getErrorCode());
    EXPECT_FALSE(refused.m_bDBError);
    EXPECT_EQ(0, refused.getDBError());
}

// Calls that need the database, each of another kind of read or write: its
// result, and the facade it left its error in (the header code, where the
// response has one, in header).
using OpenFailureCall = std::function<int(std::unique_ptr<MMS2BaseError>& facade, int& header)>;

const std::pair<const char*, OpenFailureCall> kOpenFailureCalls[] = {
    {"configuration listing (a list that fails, the code in the header)", fullListing},
    {"drive controller list (a procedure read)", driveControllerList},
    {"drive type name (a table class read)",
     [](std::unique_ptr<MMS2BaseError>& facade, int&) {
         auto* drives = new ZQMMDBDriveInfo;
         facade.reset(drives);
         return drives->getDriveTypeString(3) == nullptr ? -1 : 0;
     }},
    {"reservation limit of a host (a write through a table class)",
     [](std::unique_ptr<MMS2BaseError>& facade, int&) {
         auto* host = new ZQMMDBHost;
         facade.reset(host);
         return host->setMaxReservations(2, 5, nullptr);
     }},
    {"mount paths of a store (the mount path facade's own rule)",
     [](std::unique_ptr<MMS2BaseError>& facade, int&) {
         auto* paths = new ZQMMDBMountPath;
         facade.reset(paths);
         MMListMountPathsForStoreReq req;
         req.storeId = 7;
         MMListMountPathsForStoreResp resp;
         return paths->getMountPathListForStore(req, resp);
     }},
    {"library server check of a media agent (a client read of the platform)",
     [](std::unique_ptr<MMS2BaseError>& facade, int&) {
         auto* agent = new ZQMMDBMediaAgent;
         facade.reset(agent);
         bool libraryServer = false;
         bool online = false;
         return agent->isLSMediaAgentAndOnline(2, libraryServer, online, nullptr);
     }},
    {"index pool (the index cache facade)",
     [](std::unique_ptr<MMS2BaseError>& facade, int&) {
         auto* caches = new ZQMMDBIdxInfo;
         facade.reset(caches);
         MMIndexPoolInfo pool;
         return caches->getIndexPoolInfo(4, pool);
     }},
    {"read of a set (code and text set in steps)",
     [](std::unique_ptr<MMS2BaseError>& facade, int&) {
         auto* snaps = new ZQMMDBSnapInfo;
         facade.reset(snaps);
         SMVolSnapInfo set;
         set.setJobId(71);
         return snaps->getVolSnapInfoWithoutDbOpt(set, nullptr) != 0 ? -1 : 0;
     }},
};

// The database the library is pointed at cannot be opened (none configured,
// missing, not a database, of a newer table version): every call that needed
// it fails with the open's code in getErrorCode() and getDBError() (and a
// response header), the database-error flag and the text "The management
// database could not be opened: <the open's text>", never a read's or a
// row's code and text; a call refused before it needs the database is not
// told so.
TEST(OpenFailureErrors, EveryCallLeavesTheOpenFailure)
{
    const char* root = std::getenv("ZQ_TEST_TMP");
    std::string dir = std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/open-failure-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(&dir[0]));
    const std::string path = dir + "/db.sqlite";
    const std::string newer = std::to_string(zqSchemaSequence() + 1);
    const char* environment = std::getenv("ZQMMDB_DATABASE");
    const std::string savedEnvironment = environment != nullptr ? environment : "";
    struct Kind {
        const char* what;
        std::function<void()> make;
        int code;
    } kinds[] = {
        {"no database configured", [] { ::unsetenv("ZQMMDB_DATABASE"); }, ZQDB_ERR_NO_DATABASE},
        {"missing file", [] {}, SQLITE_CANTOPEN},
        {"not a database", [&] { std::ofstream(path) << std::string(4096, 'x'); }, SQLITE_NOTADB},
        {"newer table version",
         [&] {
             ASSERT_EQ(0, zqCreateDatabase(path.c_str()));
             sqlite3* side = nullptr;
             ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &side));
             EXPECT_EQ(
                 SQLITE_OK,
                 sqlite3_exec(side, ("UPDATE zq_schema SET sequence = " + newer).c_str(), nullptr, nullptr, nullptr));
             sqlite3_close(side);
         },
         ZQDB_ERR_SCHEMA_VERSION},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        for (const char* suffix : {"", "-wal", "-shm"})
            ::unlink((path + suffix).c_str());
        kind.make();
        const bool configured = kind.code != ZQDB_ERR_NO_DATABASE;
        if (!configured)
            zqSetDatabasePath(nullptr);
        std::string openText;
        ASSERT_EQ(kind.code, zqOpenDatabase(configured ? path.c_str() : nullptr, &openText));
        ASSERT_FALSE(openText.empty());
        for (const auto& call : kOpenFailureCalls) {
            SCOPED_TRACE(call.first);
            std::unique_ptr<MMS2BaseError> facade;
            int header = -12345;
            EXPECT_EQ(-1, call.second(facade, header));
            ASSERT_NE(nullptr, facade);
            EXPECT_EQ(kind.code, facade->getErrorCode());
            EXPECT_EQ(kind.code, facade->getDBError());
            EXPECT_TRUE(facade->m_bDBError);
            EXPECT_EQ("The management database could not be opened: " + openText, std::string(facade->m_errorString));
            if (header != -12345) {
                EXPECT_EQ(kind.code, header);
            }
        }
        // Refused before anything is read: a bad argument, not the database.
        ZQMMDBMediaAgent agent;
        EXPECT_EQ(-1, agent.AddHost(nullptr, 0, nullptr));
        EXPECT_EQ(103, agent.getErrorCode());
        EXPECT_EQ(0, agent.getDBError());
        EXPECT_EQ(std::string::npos, std::string(agent.m_errorString).find(openText));
        zqCloseThreadConnection();
        if (!savedEnvironment.empty())
            ::setenv("ZQMMDB_DATABASE", savedEnvironment.c_str(), 1);
    }
    zqSetDatabasePath(nullptr);
    for (const char* suffix : {"", "-wal", "-shm"})
        ::unlink((path + suffix).c_str());
    ::rmdir(dir.c_str());
}

// A failure writes code and text, and the database code only where its kind
// does: after a failed open, later failures of the same facade that do not
// write it (a bad argument, a table's failure once the database opens) leave
// the open's code in getDBError(); resetError() before a call clears it.
TEST(OpenFailureErrors, LaterFailuresKeepTheDatabaseCodeTheyDoNotWrite)
{
    const char* root = std::getenv("ZQ_TEST_TMP");
    std::string dir = std::string(root != nullptr && *root != '\0' ? root : "/tmp") + "/kept-open-code-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(&dir[0]));
    const std::string path = dir + "/db.sqlite";
    ASSERT_EQ(SQLITE_CANTOPEN, zqOpenDatabase(path.c_str()));

    ZQMMDBHost host;
    EXPECT_EQ(-1, host.setMaxReservations(2, 5, nullptr));
    EXPECT_EQ(SQLITE_CANTOPEN, host.getErrorCode());
    EXPECT_EQ(SQLITE_CANTOPEN, host.getDBError());

    EXPECT_EQ(-1, host.setMediaAgentIndexCacheLocation(2, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(103, host.getErrorCode());
    EXPECT_EQ(SQLITE_CANTOPEN, host.getDBError());

    ASSERT_EQ(0, zqCreateDatabase(path.c_str()));
    ASSERT_EQ(0, zqOpenDatabase(path.c_str()));
    zqArmFault("UPDATE \"MMHost\"", 0, 10, "disk I/O error");
    EXPECT_EQ(-1, host.setMaxReservations(2, 5, nullptr));
    EXPECT_EQ(259, host.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(host.m_errorString).find("disk I/O error")) << host.m_errorString;
    EXPECT_EQ(SQLITE_CANTOPEN, host.getDBError());

    host.resetError();
    EXPECT_EQ(-1, host.setMaxReservations(2, 5, nullptr));
    EXPECT_EQ(259, host.getErrorCode());
    EXPECT_EQ(0, host.getDBError());
    zqDbClearFaults();

    zqCloseThreadConnection();
    zqSetDatabasePath(nullptr);
    for (const char* suffix : {"", "-wal", "-shm"})
        ::unlink((path + suffix).c_str());
    ::rmdir(dir.c_str());
}

// A database file the service cannot write (its folder it can) is an open
// that failed like the others: every call that needed it leaves code 8 in
// getErrorCode() and getDBError(), the flag and "The management database
// could not be opened: <the open's text>", never a write's failure with a
// clean getDBError(). Run as a process for which file modes count.
TEST(OpenFailureErrors, AFileTheServiceCannotWriteIsTheOpenFailure)
{
    // A folder of /tmp, which the other user reaches (the tests' own
    // temporary folder may be closed to it).
    std::string dir = "/tmp/read-only-file-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(&dir[0]));
    const std::string path = dir + "/db.sqlite";
    ASSERT_EQ(0, zqCreateDatabase(path.c_str()));
    ASSERT_EQ(0, ::chmod(dir.c_str(), 0777));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    std::string result, why;
    const bool ran = zqRunUnprivileged(
        [&] {
            std::string openText;
            const int open = zqOpenDatabase(path.c_str(), &openText);
            std::string wrong; // one line per call that left something else
            for (const auto& call : kOpenFailureCalls) {
                std::unique_ptr<MMS2BaseError> facade;
                int header = open;
                const int rc = call.second(facade, header);
                const std::string text = facade->m_errorString;
                if (rc != -1 || facade->getErrorCode() != open || facade->getDBError() != open || !facade->m_bDBError ||
                    header != open || text != "The management database could not be opened: " + openText)
                    wrong += std::string(call.first) + ": " + std::to_string(rc) + " " +
                        std::to_string(facade->getErrorCode()) + " " + std::to_string(facade->getDBError()) + " " +
                        text + "\n";
            }
            return std::to_string(open) + "\n" + openText + "\n" + wrong;
        },
        result, why);
    for (const char* suffix : {"", "-wal", "-shm"})
        ::unlink((path + suffix).c_str());
    ::rmdir(dir.c_str());
    if (!ran)
        GTEST_SKIP() << why;
    const std::size_t first = result.find('\n');
    const std::size_t second = result.find('\n', first + 1);
    ASSERT_NE(std::string::npos, second) << result;
    const std::string openText = result.substr(first + 1, second - first - 1);
    EXPECT_EQ(std::to_string(SQLITE_READONLY), result.substr(0, first)) << openText;
    EXPECT_NE(std::string::npos, openText.find("the file " + path + " cannot be written")) << openText;
    EXPECT_EQ("", result.substr(second + 1)) << "every call leaves the open's failure";
}

} // namespace
