// Silo volumes: the recall through the restore interface (records, source
// path forms, password forms, call order on every failure), the source path
// rewrite of migrated stores and mount paths, the silo record of a volume
// and the silo volumes of a mount path.
#include "indexcache/sidbstore/SidbFixture.h"

#include "support/RecordingRestore.h"

#include "db/ZqDbTesting.h"
#include "support/ZqStaleFailure.h"
#include "sys/ZQPassword.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

namespace {

// Volume 100 sits under store 12 and mount path 5, matching the fixture rows. The recall passes
// this path unchanged unless a wildcard setting or a migrated store or mount path rewrites it.
constexpr char kPath[] = "/vol/SILO_12/MPATHID_5/V_100";

// The fixture inserts one silo volume with a backup set for its copy, and a private key file for
// stored passwords. The tests call the facade and read back from a restore recorder which calls
// reached the restore interface, in what order and with what values.
class SiloTest : public SidbTest {
protected:
    RecordingRestore restore;
    std::string keyFile;

    // The order matters: the base SetUp comes first, then the key file and settings, then the
    // database rows that every recall test starts from.
    void SetUp() override
    {
        SidbTest::SetUp();
        // ZQ_TEST_TMP can move the key file out of /tmp. The mkdir result is ignored because an
        // existing directory is fine, and mkstemp's assertion catches any real failure.
        const char* tmp = std::getenv("ZQ_TEST_TMP");
        std::string dir = tmp != nullptr ? tmp : "/tmp";
        ::mkdir(dir.c_str(), 0700);
        keyFile = dir + "/silo-key-XXXXXX";
        // mkstemp replaces the XXXXXX in the string's own buffer, so keyFile ends up holding the
        // real file name for the settings and for the unlink in TearDown.
        const int fd = ::mkstemp(&keyFile[0]);
        ASSERT_GE(fd, 0);
        const std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff\n";
        ASSERT_EQ(static_cast<ssize_t>(key.size()), ::write(fd, key.data(), key.size()));
        ::close(fd);
        // The key file path set here is what the password tests later clear and then set again
        // after a chmod.
        settings.set("PasswordKeyFile", keyFile.c_str());
        settings.set("HubkeeperHostName", "hub.example");

        // Mount path 5 starts with OrigCCMountPathId 0 and store 12 is set up by the base helper.
        // Volume 100 gets KelVaneId 2, copy 60 and SiloStatus 1, and copy 60 gets a backup set
        // whose password starts with '6'.
        mediaAgent(10, "ma10");
        db->exec("INSERT INTO MMMountPath (MountPathId, OrigCCMountPathId) VALUES (5, 0)");
        store(12, 1, 1, 10);
        siloVolume(100, 2, 5, 12, 60, 1);
        backupSet(60, "6stored-as-is");
    }
    void TearDown() override
    {
        ::unlink(keyFile.c_str());
        SidbTest::TearDown();
    }
    // Every volume gets the same migrate window, 1700000000 to 1700003600. The recall test expects
    // these as the restore's start and end times.
    void siloVolume(int volumeId, int kelVane, int mountPathId, int storeId, int copyId, int status)
    {
        db->exec("INSERT INTO MMSiloVolume (VolumeId, KelVaneId, MountPathId, SIDBStoreId, CopyId, SiloStatus, "
                 "MigrateStartTime, MigrateEndTime) VALUES (" +
                 n(volumeId) + ", " + n(kelVane) + ", " + n(mountPathId) + ", " + n(storeId) + ", " + n(copyId) + ", " +
                 n(status) + ", 1700000000, 1700003600)");
    }
    // The old row for the copy is deleted first, so calling this again in a test replaces the
    // stored password instead of adding a second backup set for the same copy.
    void backupSet(int copyId, const std::string& storedPassword)
    {
        db->exec("DELETE FROM ArchSiloBackupSet WHERE CopyId = " + n(copyId));
        db->insertRow("ArchSiloBackupSet",
                      {{"CopyId", copyId},
                       {"ClientId", 10},
                       {"AppTypeId", 29},
                       {"AppTypeName", "File System"},
                       {"InstanceId", 1},
                       {"InstanceName", "default"},
                       {"BackupSetId", 77},
                       {"BackupSetName", "silo set"},
                       {"UserName", "restorer"},
                       {"UserPassword", storedPassword}});
    }
    // Builds the stored form of a password with ZQPassword. A result of 0 from encrypt counts as
    // failure here and is reported with the library's last error.
    std::string encrypted(const std::string& plain)
    {
        ZQPassword password;
        std::string stored;
        EXPECT_NE(0, password.encrypt(plain.c_str(), stored)) << password.getLastError();
        return stored;
    }
    // The ids 100, 2 and 5 are those of the fixture volume, so only the path and the additional
    // text change from one call to the next.
    int recall(MMRecallSiloVolResp& resp, const char* path = kPath, const char* additional = nullptr)
    {
        return facade.getSiloVolRecallInfo(resp, 100, 2, 5, path, additional);
    }
    // Reads from the fixture's recorder and returns the single source path of the first restore
    // call. The "<no restore>" marker makes a missing call show up clearly in a failed comparison.
    std::string sentPath()
    {
        for (const RecordedRestoreCall& c : restore.calls())
            if (c.call == "restore" && c.sourcePaths.size() == 1)
                return c.sourcePaths.front();
        return "<no restore>";
    }
};

TEST_F(SiloTest, RecallStartsTheRestoreJobWithTheRecordsFilled)
{
    backupSet(60, encrypted("pa55word"));
    MMRecallSiloVolResp resp;
    // The 99 set beforehand shows that the recall overwrites jobId. 1000 is the job id the
    // recorder hands back, the same value the failure table passes in.
    resp.jobId = 99;
    ASSERT_EQ(0, recall(resp, kPath, "note for the job")) << facade.m_errorString;
    EXPECT_EQ(1000, resp.jobId);
    // Each of the four calls is checked by its index, so this order is also what lets calls[0] to
    // calls[2] be read as init, login and restore.
    EXPECT_EQ("init,login,restore,deinit", restore.sequence());
    const std::vector<RecordedRestoreCall> calls = restore.calls();
    EXPECT_EQ("hub.example", calls[0].hubHostName);
    EXPECT_EQ(0, calls[0].initFlag3);
    EXPECT_EQ("restorer", calls[1].userName);
    EXPECT_EQ("pa55word", calls[1].password); // decrypted for the login only
    const RecordedRestoreCall& r = calls[2];
    EXPECT_EQ(10, r.clientId);
    EXPECT_EQ(2, r.mode);
    ASSERT_EQ(1u, r.sourcePaths.size());
    EXPECT_EQ(kPath, r.sourcePaths.front());
    // This is the options value for a plain path. The wildcard cases in the next test expect 0x2
    // more.
    EXPECT_EQ(0x1000000000010ULL, r.options);
    EXPECT_EQ(29, r.appTypeId);
    EXPECT_EQ("File System", r.appTypeName);
    EXPECT_EQ(77, r.backupSetId);
    EXPECT_EQ("silo set", r.backupSetName);
    EXPECT_EQ(1700000000, r.startTime);
    EXPECT_EQ(1700003600, r.endTime);
    // The expected value is 64 characters long: 63 zeros followed by a '1'.
    EXPECT_EQ(std::string(63, '0') + "1", r.digits);
    EXPECT_EQ("note for the job", r.additionalText);
    EXPECT_TRUE(log.contains("Started a new restore job id [1000] for recalling volume [100] on path [" +
                             std::string(kPath) + "]"));
    // The decrypted password may reach the login call but must never appear in the log.
    EXPECT_FALSE(log.contains("pa55word"));
    EXPECT_EQ(0, facade.freeGetSiloVolRecallInfoResponse(resp));
}

TEST_F(SiloTest, SourcePathFormsAndRewrites)
{
    // A nullptr setting clears it. Original ids of 0 mean no migration, and "sent" is the one
    // source path expected in the restore call.
    struct Case {
        const char* name;
        const char* wildcard;
        const char* doNotMangle;
        int origStore;
        int origMountPath;
        const char* path;
        const char* sent;
        std::uint64_t options;
    } cases[] = {
        {"plain", nullptr, nullptr, 0, 0, kPath, kPath, 0x1000000000010ULL},
        {"wildcard", "1", nullptr, 0, 0, kPath, "/ZQSITape/KELVANE_*/SILO_12/MPATHID_5/V_100**", 0x1000000000012ULL},
        {"wildcard setting 0", "0", nullptr, 0, 0, kPath, kPath, 0x1000000000010ULL},
        {"migrated store and mount path", nullptr, nullptr, 3, 8, "/ZQSITape/KELVANE_*/SILO_12/x/MPATHID_5/V_100**",
         "/ZQSITape/KELVANE_*/SILO_3/MPATHID_8/V_100**", 0x1000000000010ULL},
        {"migrated, not to be rewritten", nullptr, "1", 3, 8, kPath, kPath, 0x1000000000010ULL},
        {"original ids equal to the path's", nullptr, nullptr, 12, 5, kPath, kPath, 0x1000000000010ULL},
        // A mount path of this deployment keeps its id in a rewrite.
        {"only the store migrated", nullptr, nullptr, 3, 0, kPath, "/vol/SILO_3/MPATHID_5/V_100", 0x1000000000010ULL},
        {"wildcard and migrated", "1", nullptr, 3, 8, kPath, "/ZQSITape/KELVANE_*/SILO_3/MPATHID_8/V_100**",
         0x1000000000012ULL},
    };
    // Each case sets both settings and both original ids, so no case depends on the one before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.set("WildCardBasedSiloRetrieval", c.wildcard);
        settings.set("bDoNotMangleMigratedSILOPath", c.doNotMangle);
        db->exec("UPDATE IdxSIDBStore SET origCCSIDBStoreId = " + n(c.origStore) + " WHERE SIDBStoreId = 12");
        db->exec("UPDATE MMMountPath SET OrigCCMountPathId = " + n(c.origMountPath) + " WHERE MountPathId = 5");
        // Each case reads the calls from a recorder of its own, so a check only sees the calls of
        // this case's recall.
        RecordingRestore calls;
        MMRecallSiloVolResp resp;
        ASSERT_EQ(0, recall(resp, c.path)) << facade.m_errorString;
        // This only asserts that at least three calls were recorded, so the loop below has a
        // restore call to check.
        ASSERT_EQ(1u, calls.calls().size() >= 3 ? 1u : 0u);
        for (const RecordedRestoreCall& r : calls.calls())
            if (r.call == "restore") {
                EXPECT_EQ(c.sent, r.sourcePaths.front());
                EXPECT_EQ(c.options, r.options);
            }
    }
}

TEST_F(SiloTest, PathsThatCannotBeSentAreRefusedBeforeTheRestoreInterface)
{
    // For every path here the recall must fail with 103 before any call to the restore interface.
    struct Case {
        const char* name;
        const char* wildcard;
        std::string path;
    } cases[] = {
        {"no SILO_ marker", nullptr, "/vol/12/MPATHID_5/V_100"},
        {"no MPATHID_ marker", nullptr, "/vol/SILO_12/5/V_100"},
        {"no / after the mount path id", nullptr, "/vol/SILO_12/MPATHID_5"},
        {"store id not a number", nullptr, "/vol/SILO_x/MPATHID_5/V_100"},
        {"a .. segment", nullptr, "/vol/SILO_12/MPATHID_5/../../etc/V_100"},
        {"a .. segment after a backslash", nullptr, "/vol/SILO_12/MPATHID_5/V\\..\\x"},
        {"wildcard without SILO_", "1", "/vol/12/MPATHID_5/V_100"},
        {"too long for the request", nullptr, "/vol/SILO_12/MPATHID_5/" + std::string(1010, 'v')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.set("WildCardBasedSiloRetrieval", c.wildcard);
        RecordingRestore calls;
        MMRecallSiloVolResp resp;
        // Clearing the code first makes sure the 103 checked below comes from this case and not
        // from an earlier one.
        facade.m_errorCode = 0;
        EXPECT_EQ(-1, recall(resp, c.path.c_str()));
        EXPECT_EQ(103, facade.m_errorCode);
        EXPECT_STRNE("", facade.m_errorString);
        EXPECT_EQ("", calls.sequence());
    }
    MMRecallSiloVolResp resp;
    // The text limit is checked from both sides: 1024 characters are refused and 1023 are
    // accepted.
    EXPECT_EQ(-1, recall(resp, kPath, std::string(1024, 'a').c_str())); // additional text does not fit
    EXPECT_EQ(103, facade.m_errorCode);
    EXPECT_EQ(0, recall(resp, kPath, std::string(1023, 'a').c_str()));
}

TEST_F(SiloTest, LoginPasswordForms)
{
    // An empty "sent" means the recall is refused with 259 and "line" is the log text expected.
    struct Case {
        const char* name;
        std::string stored;
        std::string sent; // empty: refused with 259 before the restore interface
        const char* line;
    } cases[] = {
        {"'6' form as it is", "6abc", "6abc", nullptr},
        {"'4' form as it is", "4xyz", "4xyz", nullptr},
        {"decrypted", encrypted("secret-1"), "secret-1", nullptr},
        {"127 characters fit", encrypted(std::string(127, 'p')), std::string(127, 'p'), nullptr},
        {"128 characters refused, never cut", encrypted(std::string(128, 'p')), "",
         "The stored password is longer than the login takes"},
        {"'6' form too long", "6" + std::string(127, 'p'), "", "The stored password is longer than the login takes"},
        {"not of the stored form", "plain", "", "Passwrod decryption failed with Error [3]"},
        {"tampered", encrypted("secret-1").substr(0, 10) + "AAAA" + encrypted("x").substr(14), "",
         "Passwrod decryption failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backupSet(60, c.stored);
        RecordingRestore calls;
        MMRecallSiloVolResp resp;
        if (c.sent.empty()) {
            EXPECT_EQ(-1, recall(resp));
            EXPECT_EQ(259, facade.m_errorCode);
            EXPECT_EQ("", calls.sequence());
            EXPECT_TRUE(log.contains(c.line));
        } else {
            ASSERT_EQ(0, recall(resp)) << facade.m_errorString;
            // This asserts that at least two calls were made, so calls()[1], the login, can be
            // read.
            ASSERT_EQ(2u, calls.calls().size() > 1 ? 2u : 0u);
            EXPECT_EQ(c.sent, calls.calls()[1].password);
        }
    }
    // No key configured: an encrypted password cannot be had.
    backupSet(60, encrypted("secret-1"));
    // With no key file configured, decryption fails with error 1. A key file that others can read
    // (0644) fails with error 2.
    settings.set("PasswordKeyFile", nullptr);
    MMRecallSiloVolResp resp;
    EXPECT_EQ(-1, recall(resp));
    EXPECT_TRUE(log.contains("Passwrod decryption failed with Error [1]"));
    // A key file others can read is refused.
    settings.set("PasswordKeyFile", keyFile.c_str());
    ::chmod(keyFile.c_str(), 0644);
    EXPECT_EQ(-1, recall(resp));
    EXPECT_TRUE(log.contains("Passwrod decryption failed with Error [2]"));
    EXPECT_FALSE(log.contains("secret-1"));
}

TEST_F(SiloTest, RestoreInterfaceFailuresDeInitialiseAndReleaseTheInterface)
{
    // Each case sets the result the recorder returns from each of the four calls, along with the
    // job id it hands back. It then gives the recall result, the job id expected in the response,
    // the calls expected in order and one log line.
    struct Case {
        const char* name;
        long long init, login, restoreRc, deinit;
        std::uint64_t jobId;
        int result;
        std::int64_t respJobId;
        const char* sequence;
        const char* line;
    } cases[] = {
        {"initialise fails", 7, 0, 0, 0, 1000, -1, 0, "init", "ZYSDKInitialize failed with error [7]"},
        {"login fails", 0, 8, 0, 0, 1000, -1, 0, "init,login,deinit", "ZYSDKLogin failed with error [8]"},
        {"restore fails", 0, 0, 9, 0, 1000, -1, 0, "init,login,restore,deinit", "ZYSDKRestore failed with error [9]"},
        {"restore fails, de-initialise too", 0, 0, 9, 4, 1000, -1, 0, "init,login,restore,deinit",
         "ZYSDKDeInitialize failed with error [4]"},
        {"de-initialise fails after the restore", 0, 0, 0, 4, 1000, 0, 1000, "init,login,restore,deinit",
         "Ignoring this error"},
        {"no job id", 0, 0, 0, 0, 0, 0, 0, "init,login,restore,deinit", "job id [0] received from JM is incorrect"},
        {"64-bit job id", 0, 0, 0, 0, 0x123456789ULL, 0, 0x123456789LL, "init,login,restore,deinit",
         "Started a new restore job id [4886718345]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRestore calls;
        calls.initResult = c.init;
        calls.loginResult = c.login;
        calls.restoreResult = c.restoreRc;
        calls.deInitResult = c.deinit;
        calls.jobId = c.jobId;
        facade.m_errorCode = 0;
        MMRecallSiloVolResp resp;
        EXPECT_EQ(c.result, recall(resp));
        EXPECT_EQ(c.respJobId, resp.jobId);
        EXPECT_EQ(c.sequence, calls.sequence());
        // Every failure in this table is reported as 259, and success leaves the code at 0.
        EXPECT_EQ(c.result == 0 ? 0 : 259, facade.m_errorCode);
        EXPECT_TRUE(log.contains(c.line));
        // The interface is free again: a recall of another thread gets through.
        RecordingRestore other;
        // -2 is not a result the recall can return, so a value left unset by the thread cannot
        // pass for either outcome.
        int otherResult = -2;
        // A second facade on another thread runs a full recall after each case. It records into
        // "other", and join() makes the check wait for it.
        std::thread([&] {
            ZQMMDBIdxSIDBStoreInfo second;
            MMRecallSiloVolResp r;
            otherResult = second.getSiloVolRecallInfo(r, 100, 2, 5, kPath, nullptr);
        }).join();
        EXPECT_EQ(0, otherResult);
    }
}

TEST_F(SiloTest, RecallRefusals)
{
    // These two volumes differ from volume 100 in one thing each: SiloStatus 0, and copy 61, which
    // has no backup set.
    siloVolume(101, 2, 5, 12, 60, 0); // not in the silo
    siloVolume(102, 2, 5, 12, 61, 1); // its copy has no backup set
    struct Case {
        const char* name;
        int volumeId, kelVaneId;
        int code;
    } cases[] = {
        {"volume id 0", 0, 2, 103},       {"deployment 1", 100, 1, 103},
        {"unknown volume", 555, 2, 262},  {"unknown in that deployment", 100, 3, 262},
        {"not in the silo", 101, 2, 103}, {"no backup set for the copy", 102, 2, 262},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingRestore calls;
        MMRecallSiloVolResp resp;
        // The 5 set beforehand shows that every refusal resets jobId to 0. Every refusal also
        // flags a database error and sets a message.
        resp.jobId = 5;
        EXPECT_EQ(-1, facade.getSiloVolRecallInfo(resp, c.volumeId, c.kelVaneId, 5, kPath, nullptr));
        EXPECT_EQ(0, resp.jobId);
        EXPECT_EQ(c.code, facade.m_errorCode);
        EXPECT_TRUE(facade.m_bDBError);
        EXPECT_STRNE("", facade.m_errorString);
        EXPECT_EQ("", calls.sequence());
    }
    // The fault is armed on the procedure call itself. Its 10 and its text come back as the DB
    // error and the string in the log line checked below.
    zqArmFault("EXEC MMGetSiloVolRecallInfo", 1, 10, "disk I/O error");
    MMRecallSiloVolResp resp;
    EXPECT_EQ(-1, recall(resp));
    EXPECT_EQ(259, facade.m_errorCode);
    // Each code in its place in the line: the procedure's own code, then the
    // read's result.
    const std::string line = "Failed to get silo volume recall information for volumeId [";
    // Volume 101 shows the procedure's own 103 with DB error 0, while volume 555 shows code 0 with
    // DB error 100. This keeps the two places in the line apart.
    EXPECT_TRUE(log.contains(line + "101] kelVaneId [2] mountPathId [5]. amErrorCode [103], DB error [0], string "));
    EXPECT_TRUE(log.contains(line + "555] kelVaneId [2] mountPathId [5]. amErrorCode [0], DB error [100], string "));
    EXPECT_TRUE(log.contains(line +
                             "100] kelVaneId [2] mountPathId [5]. amErrorCode [0], DB error [10], string "
                             "disk I/O error"));
}

TEST_F(SiloTest, RewriteNeedsBothRowsAndBothMarkers)
{
    // Only the store is marked as migrated (12 to 3), so a successful rewrite changes SILO_12 and
    // keeps MPATHID_5.
    db->exec("UPDATE IdxSIDBStore SET origCCSIDBStoreId = 3 WHERE SIDBStoreId = 12");
    struct Case {
        const char* name;
        const char* path;
        int result;
        const char* line;
    } cases[] = {
        {"unknown mount path", "/v/SILO_12/MPATHID_6/V", -1, "Failed to get row from table MMMountPath"},
        {"unknown store", "/v/SILO_13/MPATHID_5/V", -1, "Failed to get row from table IdxSIDBStore"},
        {"no mount path marker", "/v/SILO_12/V", -1, "lacks SILO_"},
        {"rewritten", "/v/SILO_12/MPATHID_5/V", 0, "mangled Source path for migrated copy: /v/SILO_3/MPATHID_5/V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = c.path;
        // The method rewrites the path in place. On failure, the check below requires the path to
        // be left exactly as it was.
        EXPECT_EQ(c.result, facade.mangleSiloSourcePathIfMigrated(path));
        if (c.result != 0) {
            EXPECT_EQ(c.path, path);
        }
        EXPECT_TRUE(log.contains(c.line));
    }
}

TEST_F(SiloTest, RecallFailsWhenTheRowsOfTheRewriteCannotBeRead)
{
    // No row of the store or mount path: the path is sent as it is. A read
    // that failed: 259 with the database's text, and no restore is started.
    backupSet(60, encrypted("pa55word"));
    MMRecallSiloVolResp resp;
    ASSERT_EQ(0, recall(resp, "/vol/SILO_13/MPATHID_5/V_100")) << facade.m_errorString;
    EXPECT_EQ("/vol/SILO_13/MPATHID_5/V_100", sentPath());
    for (const char* fault : {"FROM \"MMMountPath\"", "FROM \"IdxSIDBStore\""}) {
        SCOPED_TRACE(fault);
        RecordingRestore calls;
        // The fault matches the quoted table name in the row read. It is cleared right after the
        // recall, so the next pass starts with only its own fault armed.
        zqArmFault(fault, 1, 10, "disk I/O error");
        MMRecallSiloVolResp failed;
        EXPECT_EQ(-1, recall(failed));
        zqDbClearFaults();
        EXPECT_EQ(259, facade.m_errorCode);
        EXPECT_TRUE(facade.m_bDBError);
        EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "disk I/O error")) << facade.m_errorString;
        EXPECT_EQ("", calls.sequence());
        EXPECT_TRUE(log.contains("Failed to recall volume [100]: the rows of source path"));
    }
}

TEST_F(SiloTest, SiloRecordOfAVolume)
{
    // KelVane row 2 supplies the number and GUID. The mount path's original ids 8 and 3 come back
    // as the transformed mount path and KelVane ids.
    db->exec("INSERT INTO APP_KelVane (id, number, csGUID) VALUES (2, 4711, 'GUID-2')");
    db->exec("UPDATE MMMountPath SET OrigCCMountPathId = 8, origCCkelVaneID = 3 WHERE MountPathId = 5");
    // 0x200000 is 1 << 21, and the response reports it as storeFlag21 = 1.
    db->exec("UPDATE IdxSIDBStore SET flags = 0x200000 WHERE SIDBStoreId = 12");
    MMGetSiloVolInfoResp resp;
    ASSERT_EQ(0, facade.getSiloVolInfo(resp, 100, 2, 5)) << facade.m_errorString;
    EXPECT_EQ(100, resp.volumeId);
    EXPECT_EQ(5, resp.mountPathId);
    EXPECT_EQ(2, resp.kelVaneId);
    EXPECT_EQ(12, resp.siloStoreId);
    EXPECT_EQ(60, resp.copyId);
    EXPECT_EQ(4711, resp.kelVaneNumber);
    EXPECT_EQ(1, resp.storeFlag21);
    EXPECT_EQ(1, resp.volumeSiloStatus);
    EXPECT_EQ(8, resp.transformedMountPathId);
    EXPECT_EQ(3, resp.transformedMountPathKelVaneId);
    ASSERT_NE(nullptr, resp.ccGUID);
    EXPECT_STREQ("GUID-2", resp.ccGUID);
    // With an error string set, the first free returns nonzero but still clears ccGUID. The second
    // free then returns 0.
    resp.hdr.errorString = zqOwnedTextForTest("old");
    EXPECT_NE(0, facade.freeGetSiloVolInfoResponse(resp));
    EXPECT_EQ(nullptr, resp.ccGUID);
    EXPECT_EQ(0, facade.freeGetSiloVolInfoResponse(resp));

    // No record: success with everything zero and no GUID.
    ASSERT_EQ(0, facade.getSiloVolInfo(resp, 999, 2, 5));
    EXPECT_EQ(0, resp.volumeId);
    EXPECT_EQ(0, resp.kelVaneId);
    EXPECT_EQ(nullptr, resp.ccGUID);

    struct Case {
        int volumeId, kelVaneId;
        int code;
    } refusals[] = {{0, 2, 103}, {100, 1, 103}};
    for (const Case& c : refusals) {
        EXPECT_EQ(-1, facade.getSiloVolInfo(resp, c.volumeId, c.kelVaneId, 5));
        EXPECT_EQ(c.code, facade.m_errorCode);
    }
    zqArmFault("EXEC MMGetSiloVolInfo", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getSiloVolInfo(resp, 100, 2, 5));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(facade.m_bDBError);
}

TEST_F(SiloTest, SiloVolumesOfAMountPath)
{
    // Volume 90 is on copy 61 with status 2. Volume 91 (status 0) and volume 92 (mount path 6)
    // must not be listed.
    siloVolume(90, 2, 5, 12, 61, 2);
    siloVolume(91, 2, 5, 12, 60, 0); // not in the silo
    siloVolume(92, 2, 6, 12, 60, 1); // another mount path
    MMGetMigratedSiloVolumesResp resp;
    ASSERT_EQ(0, facade.getMigratedSiloVolumes(resp, 5)) << facade.m_errorString;
    ASSERT_EQ(2, resp.numEntries);
    // The expected order puts copy 60 (volume 100) before copy 61 (volume 90), so ascending volume
    // id does not decide it.
    EXPECT_EQ(60, resp.entries[0].copyId);
    EXPECT_EQ(100, resp.entries[0].volumeId);
    EXPECT_EQ(61, resp.entries[1].copyId);
    EXPECT_EQ(90, resp.entries[1].volumeId);
    EXPECT_EQ(0, facade.freeMigratedSiloVolumesResponse(resp));
    EXPECT_EQ(nullptr, resp.entries);
    EXPECT_EQ(0, resp.numEntries);

    // None, a bad id, a failed read: the response is not touched.
    MMCopyVolumeID_t kept[1];
    resp.entries = kept;
    resp.numEntries = 1;
    // Mount path 7 has no silo volumes, which is a success and leaves the response untouched. Id 0
    // is refused with 103.
    EXPECT_EQ(0, facade.getMigratedSiloVolumes(resp, 7));
    EXPECT_EQ(-1, facade.getMigratedSiloVolumes(resp, 0));
    EXPECT_EQ(103, facade.m_errorCode);
    zqArmFault("EXEC MMGetMigratedSiloVolumes", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getMigratedSiloVolumes(resp, 5));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_EQ(kept, resp.entries);
    EXPECT_EQ(1, resp.numEntries);
    // entries is set back to nullptr so that resp no longer points at the stack array.
    resp.entries = nullptr;
    MMSetSILOVolumeStatusResp status;
    // Freeing a status response that was never filled returns 0.
    EXPECT_EQ(0, facade.freeSetSiloStatusResponse(status));
}

// The silo reads leave their code with the database's diagnostic after it:
// the recall's row (no silo volume is 262 with "no data"), the silo record of
// a volume, the silo volumes of a mount path.
TEST_F(SiloTest, ReadFailuresSayWhy)
{
    using Run = std::function<int(ZQMMDBIdxSIDBStoreInfo&)>;
    // Wraps a run so that it arms the fault just before calling. A nullptr fault runs the call as
    // it is.
    const auto failing = [](const char* fault, Run run) -> Run {
        return [fault, run](ZQMMDBIdxSIDBStoreInfo& f) {
            if (fault != nullptr)
                zqArmFault(fault, 1, 10, "disk I/O error");
            return run(f);
        };
    };
    // Each wrapped call frees its own response, so only the result code and the facade's error
    // state reach the shared checker.
    const auto recallOf = [](int volumeId) -> Run {
        return [volumeId](ZQMMDBIdxSIDBStoreInfo& f) {
            MMRecallSiloVolResp resp;
            const int rc = f.getSiloVolRecallInfo(resp, volumeId, 2, 5, kPath, nullptr);
            f.freeGetSiloVolRecallInfoResponse(resp);
            return rc;
        };
    };
    const Run record = [](ZQMMDBIdxSIDBStoreInfo& f) {
        MMGetSiloVolInfoResp resp;
        const int rc = f.getSiloVolInfo(resp, 100, 2, 5);
        f.freeGetSiloVolInfoResponse(resp);
        return rc;
    };
    const Run volumes = [](ZQMMDBIdxSIDBStoreInfo& f) {
        MMGetMigratedSiloVolumesResp resp;
        const int rc = f.getMigratedSiloVolumes(resp, 5);
        f.freeMigratedSiloVolumesResponse(resp);
        return rc;
    };
    // Each entry gives a name, a run, the expected result, the code and the text that follows the
    // code's own description.
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"recall of no silo volume", recallOf(555), -1, 262,
             "The database returned no row, or a list could not be read.: no data"},
            {"recall row not read", failing("EXEC MMGetSiloVolRecallInfo", recallOf(100)), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
            {"silo record not read", failing("EXEC MMGetSiloVolInfo", record), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
            {"silo volumes not read", failing("EXEC MMGetMigratedSiloVolumes", volumes), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
        },
        db.get());
    // None of these runs made any call to the fixture's restore interface.
    EXPECT_EQ("", restore.sequence());
}

} // namespace
