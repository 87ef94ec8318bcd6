// Pairing of cloud and disk libraries over real tables: the cloud tests
// (mount path type, private data text, type numbers), the pairing changes
// (added, moved, unchanged, removed) with their volumes marked full and
// audit records, and the refusals, each of which leaves the database as it
// was; a change made, or none to make, leaves the error holder whole.
#include "support/RecordingSink.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

class CloudPairingTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        fill();
    }
    void fill()
    {
        addLibrary(1, 3, 7, "");       // cloud: its mount path is of type 7
        addLibrary(2, 3, 0, "|6|0|");  // cloud by its private data, no mount path
        addLibrary(5, 3, 2, "");       // disk
        addLibrary(9, 3, 0, "|3|0|");  // disk by its private data
        addLibrary(11, 1, 7, "|6|0|"); // type 1: never cloud, never disk
        // Cloud library 1 holds an active volume (on its mount path's side)
        // and a full one; disk library 5 an active one.
        addVolume(100, 1, 1);
        addVolume(101, 1, 2);
        addVolume(102, 5, 1);
    }
    void addLibrary(int id, int type, int mountPathType, const std::string& privateData)
    {
        db->insert("MMLibrary",
                   {{"LibraryId", std::to_string(id)},
                    {"LibraryName", ZqTestDatabase::lit("lib" + std::to_string(id))},
                    {"AliasName", ZqTestDatabase::lit("alias" + std::to_string(id))},
                    {"LibraryTypeId", std::to_string(type)},
                    {"PrivateData", ZqTestDatabase::lit(privateData)}});
        if (mountPathType != 0)
            db->insert("MMMountPath",
                       {{"MountPathId", std::to_string(id * 10)},
                        {"LibraryId", std::to_string(id)},
                        {"MediaSideId", std::to_string(id * 10)},
                        {"MountPathTypeId", std::to_string(mountPathType)}});
    }
    void addVolume(int id, int library, int flags)
    {
        db->insert("MMVolume",
                   {{"VolumeId", std::to_string(id)},
                    {"VolumeName", ZqTestDatabase::lit("v" + std::to_string(id))},
                    {"MediaSideId", std::to_string(library * 10)},
                    {"VolumeFlags", std::to_string(flags)}});
    }
    void pair(int cloud, int disk)
    {
        db->insert("MMHybridCloudMapping",
                   {{"CloudLibraryId", std::to_string(cloud)}, {"DiskLibraryId", std::to_string(disk)}});
    }
    long long pairedDisk(int cloud)
    {
        return db->queryInt("SELECT DiskLibraryId FROM MMHybridCloudMapping WHERE CloudLibraryId = " +
                            std::to_string(cloud));
    }
    // "operation,cloud,disk,old" of each audit record, in order.
    std::vector<std::string> audits()
    {
        std::vector<std::string> out;
        const long long n = db->queryInt("SELECT COUNT(*) FROM MMHybridCloudAudit");
        for (long long i = 0; i < n; ++i)
            out.push_back(db->queryText("SELECT userId || ':' || operation || ',' || cloudLibraryId || ',' || "
                                        "diskLibraryId || ',' || oldDiskLibraryId FROM MMHybridCloudAudit "
                                        "ORDER BY auditId LIMIT 1 OFFSET " +
                                        std::to_string(i)));
        return out;
    }
    long long volumeFlags(int volume)
    {
        return db->queryInt("SELECT VolumeFlags FROM MMVolume WHERE VolumeId = " + std::to_string(volume));
    }

    RecordingLogSink log;
    ZQMMDBLibInfo facade;
};

TEST_F(CloudPairingTest, PrivateDataTextGivesTheLibraryType)
{
    struct Case {
        const char* text;
        int startType;
        int type;
        int second;
    };
    const Case cases[] = {
        {"|1|9|", -1, 0, 9},      {"|2|9|", -1, 1, 9},      {"|3|9|", -1, 4, 9}, {"|4|0|", -1, 5, 0},
        {"|6|42|", -1, 7, 42},    {"|8|0|", -1, 10, 0},     {"|5|0|", -1, 0, 0}, {"|7|3|", -1, 0, 3},
        {"no numbers", 2, 1, -5}, {"no numbers", 9, 0, -5}, {"|6|", -1, 7, -5},  {"", 6, 7, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        int type = c.startType;
        int second = -5;
        ZQMMDBLibInfo::getLibraryTypeFromPrivateData(text.data(), type, second);
        EXPECT_EQ(c.type, type);
        EXPECT_EQ(c.second, second);
    }
    int type = -1;
    int second = -5;
    ZQMMDBLibInfo::getLibraryTypeFromPrivateData(nullptr, type, second); // null: no numbers
    EXPECT_EQ(0, type);
    EXPECT_EQ(-5, second);
}

TEST_F(CloudPairingTest, LibraryCloudFromHeldValues)
{
    struct Case {
        int libraryType, typeNumber;
        const char* text;
        bool cloud;
    };
    const Case cases[] = {
        {3, 1, "|6|0|", false}, {3, 2, "", true},       {3, 1000, "", true},     {3, 1001, "", false},
        {3, 0, "|6|0|", true},  {3, 0, "|3|0|", false}, {3, -1, "|6|0|", false}, {2, 5, "|6|0|", false},
        {1, 0, "|6|0|", false}, {3, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.libraryType) + "/" + std::to_string(c.typeNumber));
        std::string text = c.text != nullptr ? c.text : "";
        EXPECT_EQ(
            c.cloud,
            ZQMMDBLibInfo::isLibraryCloud(c.libraryType, c.typeNumber, c.text != nullptr ? text.data() : nullptr));
    }
}

TEST_F(CloudPairingTest, CloudLibraryByMountPathOrPrivateData)
{
    struct Case {
        int libraryType, library;
        const char* text;
        int result;
        bool cloud;
    };
    const Case cases[] = {
        {3, 1, "|3|0|", 1, true},                             // the mount path decides over the text
        {3, 5, "|6|0|", 1, false},                            // likewise
        {3, 2, "|6|0|", 1, true},                             // no mount path: the text
        {3, 9, "|3|0|", 1, false}, {3, 2, nullptr, 0, false}, // no mount path and no text
        {1, 1, "|6|0|", 1, false},                            // type 1: no read at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        std::string text = c.text != nullptr ? c.text : "";
        bool cloud = !c.cloud;
        EXPECT_EQ(
            c.result,
            ZQMMDBLibInfo::isCloudLibrary(c.libraryType, c.library, cloud, c.text != nullptr ? text.data() : nullptr));
        EXPECT_EQ(c.cloud, cloud);
    }
    EXPECT_TRUE(log.contains("Error fetching the mount path type for library [2]. Error code [100]"));

    // A failed read: 0, not cloud; type 1 reads nothing, so no fault fires.
    zqArmFault("FROM \"MMMountPath\"", 0, 10, "disk I/O error");
    bool cloud = true;
    EXPECT_EQ(1, ZQMMDBLibInfo::isCloudLibrary(1, 1, cloud, nullptr));
    EXPECT_FALSE(zqDbFaultFired());
    EXPECT_EQ(0, ZQMMDBLibInfo::isCloudLibrary(3, 1, cloud, nullptr));
    EXPECT_FALSE(cloud);
}

TEST_F(CloudPairingTest, PairingChangesMarkVolumesFullAndAreAudited)
{
    // Added: library 1 paired with 5.
    ASSERT_EQ(0, facade.setHybridCloudLib(1, 5, 1, 33));
    EXPECT_EQ(5, pairedDisk(1));
    EXPECT_EQ(2, volumeFlags(100)); // the cloud library's active volume is full now
    EXPECT_EQ(2, volumeFlags(101));
    EXPECT_EQ(1, volumeFlags(102)); // the disk library's is not
    EXPECT_EQ((std::vector<std::string> {"33:1,1,5,0"}), audits());

    // Unchanged: the same disk library again writes and audits nothing.
    db->exec("UPDATE MMVolume SET VolumeFlags = 1 WHERE VolumeId = 100");
    ASSERT_EQ(0, facade.setHybridCloudLib(1, 5, 1, 33));
    EXPECT_EQ(1, volumeFlags(100));
    EXPECT_EQ(1u, audits().size());

    // Moved to disk library 9 (a disk library by its private data).
    ASSERT_EQ(0, facade.setHybridCloudLib(1, 9, 1, 34));
    EXPECT_EQ(9, pairedDisk(1));
    EXPECT_EQ(2, volumeFlags(100));
    EXPECT_EQ((std::vector<std::string> {"33:1,1,5,0", "34:2,1,9,5"}), audits());

    // Removed (the disk library given is checked, not compared).
    db->exec("UPDATE MMVolume SET VolumeFlags = 1 WHERE VolumeId = 100");
    ASSERT_EQ(0, facade.setHybridCloudLib(1, 5, 0, 35));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM MMHybridCloudMapping"));
    EXPECT_EQ(2, volumeFlags(100));
    EXPECT_EQ("35:0,1,5,0", audits().back());

    // Removed without a disk library; enable 2 changes nothing.
    pair(2, 5);
    ASSERT_EQ(0, facade.setHybridCloudLib(2, 0, 0, 36));
    EXPECT_EQ(0, pairedDisk(2));
    const std::string before = db->contents();
    EXPECT_EQ(0, facade.setHybridCloudLib(1, 5, 2, 37));
    EXPECT_EQ(before, db->contents());
}

TEST_F(CloudPairingTest, RefusedChangesLeaveNothingBehind)
{
    pair(2, 9);
    struct Case {
        const char* what;
        int cloud, disk, enable;
        int code;
        const char* line;
        const char* setup;
    };
    const Case cases[] = {
        {"cloud library is a disk library", 5, 9, 1, 347, "Provided library is not a cloud library [alias5]", ""},
        {"cloud library of type 1", 11, 5, 1, 347, "Provided library is not a cloud library [alias11]", ""},
        {"disk library is cloud", 1, 2, 1, 348, "Provided library is not a disk library [alias2]", ""},
        {"disk library of type 1", 1, 11, 0, 348, "Provided library is not a disk library [alias11]", ""},
        {"no disk library to pair with", 1, 0, 1, 348, "Disk library [0] does not exist.", ""},
        {"unknown cloud library", 404, 5, 1, 259, "", ""},
        {"unknown disk library", 1, 404, 1, 259, "", ""},
        {"cloud library reserved", 1, 5, 1, 418, "Library [1] is reserved",
         "INSERT INTO MMResource (LibraryId, LogicallyReleased) VALUES (1, 0)"},
        {"cloud library reserved, moving", 2, 5, 1, 418, "Library [2] is reserved",
         "INSERT INTO MMResource (LibraryId, LogicallyReleased) VALUES (2, 0)"},
        {"nothing to remove", 1, 5, 0, 259, "Unable to disable hybrid cloud option for library [1]", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("DELETE FROM MMResource");
        if (c.setup[0] != '\0')
            db->exec(c.setup);
        // A released reservation of the cloud library does not count.
        db->exec("INSERT INTO MMResource (LibraryId, LogicallyReleased) VALUES (1, 1)");
        const std::string before = db->contents();
        log.clear();
        EXPECT_EQ(-1, facade.setHybridCloudLib(c.cloud, c.disk, c.enable, 40));
        EXPECT_EQ(c.code, facade.getErrorCode());
        EXPECT_NE('\0', facade.m_errorString[0]);
        if (c.line[0] != '\0') {
            EXPECT_TRUE(log.contains(c.line)) << c.line;
        }
        EXPECT_EQ(before, db->contents());
    }
}

TEST_F(CloudPairingTest, AFailureAfterThePairingWasWrittenUndoesIt)
{
    struct Case {
        const char* pattern;
        int code;
    };
    // Marking volumes full, and the commit.
    for (const Case& c : {Case {"EXEC MMSetVolumesFullUsingLibId", 259}, Case {"COMMIT", 254}}) {
        SCOPED_TRACE(c.pattern);
        zqDbClearFaults();
        zqArmFault(c.pattern, 1, 10, "disk I/O error");
        const std::string before = db->contents();
        EXPECT_EQ(-1, facade.setHybridCloudLib(1, 5, 1, 41));
        EXPECT_EQ(c.code, facade.getErrorCode());
        EXPECT_EQ(before, db->contents());
    }
    // An audit record that cannot be written is logged; the change stands.
    zqDbClearFaults();
    zqArmFault("EXEC MM_GUIAuditHybridCloudOp", 1, 10, "disk I/O error");
    EXPECT_EQ(0, facade.setHybridCloudLib(1, 5, 1, 42));
    EXPECT_EQ(5, pairedDisk(1));
    EXPECT_EQ(2, volumeFlags(100));
    EXPECT_TRUE(audits().empty());
    EXPECT_TRUE(log.contains("Error auditing 1 hybrid cloud operation cloud library:[1], disk library[5]"));
}

// A library whose mount paths cannot be read is not refused as one of the
// wrong kind (347, 348): the pairing fails with the read's failure, 259 with
// the database's diagnostic and the database-error flag (a busy database
// marked busy), for the cloud library's read and the disk library's alike,
// and nothing is written. 347 and 348 stay for libraries that are not of
// their kind (RefusedChangesLeaveNothingBehind).
TEST_F(CloudPairingTest, AMountPathReadThatFailsIsTheReadsFailure)
{
    struct Case {
        const char* what;
        int nth; // the cloud library's read (1) or the disk library's (2)
        int code;
        const char* text;
        int dbError; // getDBError() after it
    };
    const Case cases[] = {
        {"the cloud library's read", 1, 10, "disk I/O error (injected)", 0},
        {"the disk library's read", 2, 10, "disk I/O error (injected)", 0},
        {"the cloud library's read, busy", 1, 5, "database is locked", 5},
        {"the disk library's read, busy", 2, 5, "database is locked", 5},
    };
    for (const Case& c : cases) {
        for (const bool used : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (used ? ", on a facade that failed before" : ""));
            ZQMMDBLibInfo libInfo;
            if (used)
                zqLeaveStaleFailure(libInfo);
            const std::string before = db->contents();
            zqArmFault("FROM \"MMMountPath\"", c.nth, c.code, c.text);
            EXPECT_EQ(-1, libInfo.setHybridCloudLib(1, 5, 1, 43));
            zqDbClearFaults();
            zqExpectOwnFailure(libInfo, 259, c.text);
            EXPECT_TRUE(libInfo.m_bDBError);
            EXPECT_EQ(c.dbError, libInfo.getDBError());
            EXPECT_EQ(before, db->contents());
        }
    }

    // The table gone, as a new user met it: the database's own diagnostic.
    db->exec("DROP TABLE MMMountPath");
    const std::string before = db->contents();
    log.clear();
    EXPECT_EQ(-1, facade.setHybridCloudLib(1, 5, 1, 44));
    zqExpectOwnFailure(facade, 259, "no such table: MMMountPath");
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_EQ(before, db->contents());
    EXPECT_TRUE(log.contains("Error fetching the mount path type for library [1]"));
    EXPECT_FALSE(log.contains("not a cloud library"));
}

TEST_F(CloudPairingTest, EveryStatementOfAMoveFailsCleanly)
{
    // Library 2 paired with 9 moves to 5: a failure at any statement fails
    // the move and leaves the database as it was, except the audit record,
    // whose failure is only logged.
    std::vector<std::string> succeededDespite; // statements whose failure still gave 0
    const int statements = zqSweepFaults(
        db, "",
        [&] {
            fill();
            pair(2, 9);
        },
        [&] {
            ZQMMDBLibInfo libInfo;
            return libInfo.setHybridCloudLib(2, 5, 1, 50);
        },
        [&](const ZqSweepRun& run) {
            if (run.failing != 0 && run.result == 0)
                succeededDespite.push_back(run.statement);
        });
    EXPECT_GT(statements, 5);
    ASSERT_FALSE(succeededDespite.empty());
    for (const std::string& statement : succeededDespite)
        EXPECT_NE(std::string::npos, statement.find("Audit")) << statement;
    EXPECT_EQ(5, pairedDisk(2)); // the clean run
}

TEST_F(CloudPairingTest, VolumesFullAndAuditOnTheirOwn)
{
    EXPECT_TRUE(facade.setVolumesFull(1));
    EXPECT_EQ(2, volumeFlags(100));
    EXPECT_EQ(1, volumeFlags(102));

    db->exec("INSERT INTO MMResource (LibraryId, LogicallyReleased) VALUES (5, 0)");
    EXPECT_FALSE(facade.setVolumesFull(5));
    EXPECT_EQ(418, facade.getErrorCode());
    EXPECT_EQ(1, volumeFlags(102));

    zqArmFault("EXEC MMSetVolumesFullUsingLibId", 1, 10, "disk I/O error");
    EXPECT_FALSE(facade.setVolumesFull(9));
    EXPECT_TRUE(log.contains("Error setting volumes full for cloud library:[9]"));

    facade.guiAuditHybridCloudOp(7, 2, 1, 9, 5);
    EXPECT_EQ((std::vector<std::string> {"7:2,1,9,5"}), audits());
}

// Volumes that cannot be marked full leave 259 with the database's
// diagnostic and the database-error flag, on their own and in a pairing
// change (which is then undone); a busy database is marked busy.
TEST_F(CloudPairingTest, VolumesNotMarkedFullCarryTheDatabasesDiagnostic)
{
    auto volumesFull = [](int code, const char* text) {
        return [=](ZQMMDBLibInfo& f) {
            zqArmFault("EXEC MMSetVolumesFullUsingLibId", 1, code, text);
            return f.setVolumesFull(1) ? 1 : 0;
        };
    };
    auto pairing = [](int code, const char* text) {
        return [=](ZQMMDBLibInfo& f) {
            zqArmFault("EXEC MMSetVolumesFullUsingLibId", 1, code, text);
            return f.setHybridCloudLib(1, 5, 1, 44);
        };
    };
    const char* io = "disk I/O error (injected)";
    zqExpectOwnFailures<ZQMMDBLibInfo>(
        {
            {"setVolumesFull", volumesFull(10, io), 0, 259, io},
            {"setHybridCloudLib", pairing(10, io), -1, 259, io},
        },
        db.get());
    for (const auto& c : {std::make_pair(0, std::function<int(ZQMMDBLibInfo&)>(volumesFull(5, "database is locked"))),
                          std::make_pair(-1, std::function<int(ZQMMDBLibInfo&)>(pairing(5, "database is locked")))}) {
        ZQMMDBLibInfo busy;
        EXPECT_EQ(c.first, c.second(busy));
        zqDbClearFaults();
        EXPECT_EQ(259, busy.getErrorCode());
        EXPECT_TRUE(busy.m_bDBError);
        EXPECT_EQ(5, busy.getDBError());
        EXPECT_NE(nullptr, std::strstr(busy.m_errorString, "database is locked")) << busy.m_errorString;
    }
}

// Every pairing change that succeeds, and one with nothing to change, leaves
// the error holder whole: clean on a new facade, an earlier failure kept. So
// does a change whose audit record could not be written (only logged).
TEST_F(CloudPairingTest, ChangesThatSucceedLeaveTheHolderWhole)
{
    zqExpectWholeAfterSuccesses<ZQMMDBLibInfo>(
        {
            {"added", [](ZQMMDBLibInfo& f) { return f.setHybridCloudLib(1, 5, 1, 33); }, 0},
            {"unchanged",
             [this](ZQMMDBLibInfo& f) {
                 pair(1, 5);
                 return f.setHybridCloudLib(1, 5, 1, 33);
             },
             0},
            {"moved",
             [this](ZQMMDBLibInfo& f) {
                 pair(2, 9);
                 const int rc = f.setHybridCloudLib(2, 5, 1, 34);
                 EXPECT_EQ(5, pairedDisk(2));
                 return rc;
             },
             0},
            {"removed",
             [this](ZQMMDBLibInfo& f) {
                 pair(1, 5);
                 return f.setHybridCloudLib(1, 5, 0, 35);
             },
             0},
            {"removed without a disk library",
             [this](ZQMMDBLibInfo& f) {
                 pair(2, 5);
                 return f.setHybridCloudLib(2, 0, 0, 36);
             },
             0},
            {"enable 2", [](ZQMMDBLibInfo& f) { return f.setHybridCloudLib(1, 5, 2, 37); }, 0},
            {"added, its audit record not written",
             [this](ZQMMDBLibInfo& f) {
                 zqArmFault("EXEC MM_GUIAuditHybridCloudOp", 1, 10, "disk I/O error");
                 const int rc = f.setHybridCloudLib(1, 5, 1, 42);
                 EXPECT_TRUE(zqDbFaultFired());
                 zqDbClearFaults();
                 EXPECT_EQ(5, pairedDisk(1));
                 return rc;
             },
             0},
            {"setVolumesFull",
             [this](ZQMMDBLibInfo& f) {
                 const bool full = f.setVolumesFull(1);
                 EXPECT_EQ(2, volumeFlags(100));
                 return full ? 1 : 0;
             },
             1},
            {"guiAuditHybridCloudOp",
             [](ZQMMDBLibInfo& f) {
                 f.guiAuditHybridCloudOp(7, 2, 1, 9, 5);
                 return 0;
             },
             0},
            {"guiAuditHybridCloudOp, the record not written",
             [](ZQMMDBLibInfo& f) {
                 zqArmFault("EXEC MM_GUIAuditHybridCloudOp", 1, 10, "disk I/O error");
                 f.guiAuditHybridCloudOp(7, 2, 1, 9, 5);
                 zqDbClearFaults();
                 return 0;
             },
             0},
        },
        db.get());
}

} // namespace
