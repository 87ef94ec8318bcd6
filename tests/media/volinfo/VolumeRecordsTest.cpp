// Volume records of the volume facade over a real database: active-file
// counters inside the caller's transaction, the folder of a disk volume, the
// media of volumes, volume information and the filters by state.
#include "VolInfoFixture.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBVolInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- counters

TEST_F(VolInfoTest, CountersLastOnlyWhenTheCallerCommits)
{
    addVolume(5, "V5", 1, 2, 0, 0);
    ZQMMDBVolInfo vol(5);
    {
        DBtran tran;
        ASSERT_EQ(0, vol.incrNumFiles(3, &tran));
        // incrNumFiles starts the caller's transaction itself and returns with it still open, so
        // the changes below stay uncommitted until the caller ends it.
        EXPECT_TRUE(tran.isStarted()); // opened for the caller, not ended
        // The fixture's volume starts at 10 active files and 100 logical MB, which are the values
        // every check in this test counts from.
        EXPECT_EQ(10, activeFiles(5)); // not committed: another connection does not see it
        ASSERT_EQ(0, vol.decrNumFiles(1, 40, &tran));
        // Rolling back undoes both the +3 files and the −1 file/−40 MB change, so both counters
        // read their seeded values again.
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(10, activeFiles(5));
    EXPECT_EQ(100, logicalMB(5));

    {
        // A transaction the caller opened itself: its one commit commits.
        DBtran tran;
        // When the caller has already started the transaction, the facade joins it instead of
        // opening another, so the single commit below ends everything.
        ASSERT_EQ(0, tran.startTran());
        ASSERT_EQ(0, vol.incrNumFiles(3, &tran));
        ASSERT_EQ(0, vol.decrNumFiles(1, 40, &tran));
        ASSERT_EQ(0, tran.commitTran());
        EXPECT_FALSE(tran.isStarted());
    }
    // Committed arithmetic: 10 + 3 − 1 = 12 active files, and 100 − 40 = 60 logical MB.
    EXPECT_EQ(12, activeFiles(5));
    EXPECT_EQ(60, logicalMB(5));
}

TEST_F(VolInfoTest, DecrementOfAReservedVolumeIsMadeWithoutItsSizeAndReports803)
{
    addVolume(5, "V5", 1, 2, 0, 0);
    // Reservations with second argument 0 hold the volume. Volume 7's reservation with 1 is a
    // logical release and does not block the decrement.
    addReservation(5, 0);
    addReservation(6, 0);
    addVolume(6, "V6", 1, 2, 0, 0);
    addReservation(7, 1); // released logically: holds nothing
    addVolume(7, "V7", 1, 2, 0, 0);

    ZQMMDBVolInfo reserved(5);
    DBtran tran;
    // A held volume makes decrNumFiles return −1 with code 803 and the database flag set. The file
    // count is still lowered, as the commit shows: 10 − 4 = 6. The size stays at 100 because the
    // 50 MB is not subtracted.
    EXPECT_EQ(-1, reserved.decrNumFiles(4, 50, &tran));
    EXPECT_EQ(803, reserved.getErrorCode());
    EXPECT_TRUE(reserved.m_bDBError);
    // The 803 failure does not spoil the transaction, so committing it keeps the file decrement.
    ASSERT_EQ(0, tran.commitTran());
    EXPECT_EQ(6, activeFiles(5));
    EXPECT_EQ(100, logicalMB(5));

    ZQMMDBVolInfo released(7);
    DBtran tran2;
    // Subtracting more than the volume holds clamps at zero: 10 − 20 and 100 − 150 both end at 0,
    // and the call still returns 0.
    EXPECT_EQ(0, released.decrNumFiles(20, 150, &tran2));
    ASSERT_EQ(0, tran2.commitTran());
    EXPECT_EQ(0, activeFiles(7)); // never below 0
    EXPECT_EQ(0, logicalMB(7));
}

TEST_F(VolInfoTest, CounterFailures)
{
    addVolume(5, "V5", 1, 2, 0, 0);
    struct Case {
        const char* name;
        int volumeId;
        const char* faultPattern; // null: none
        bool decrement;
        // Every case expects −1, this code and a non-empty error text. The cases differ only in
        // which step fails.
        int code;
    };
    const Case cases[] = {
        {"default constructor: volume -1", -1, nullptr, false, 259},
        {"unknown volume (decrement)", 99, nullptr, true, 259},
        {"transaction refused", 5, "BEGIN", false, 259},
        {"update fails", 5, "UPDATE", false, 259},
        {"reservation read fails", 5, "FROM \"MMResource\"", true, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.faultPattern)
            zqArmFault(c.faultPattern, 1, 5, "database is locked");
        // Default construction gives a facade for volume −1. No row has that id, so the increment
        // fails like an unknown volume.
        ZQMMDBVolInfo vol = c.volumeId == -1 ? ZQMMDBVolInfo() : ZQMMDBVolInfo(c.volumeId);
        DBtran tran;
        const int rc = c.decrement ? vol.decrNumFiles(1, 1, &tran) : vol.incrNumFiles(1, &tran);
        EXPECT_EQ(-1, rc);
        EXPECT_EQ(c.code, vol.getErrorCode());
        EXPECT_STRNE("", vol.m_errorString);
        // Each case rolls back, so a partial change from one case cannot reach the next case or
        // the final check.
        tran.rollbackTran();
    }
    // No failing case changed volume 5; its count is still the seeded 10.
    EXPECT_EQ(10, activeFiles(5));
}

TEST_F(VolInfoTest, CounterRaisedPast32BitsFailsAndChangesNothing)
{
    addVolume(5, "V5", 1, 2, 0, 0);
    // Seeding 2147483645 puts the counter two below the largest 32-bit signed value.
    db->exec("UPDATE MMVolume SET NumberOfActiveFiles = 2147483645 WHERE VolumeId = 5");
    ZQMMDBVolInfo vol(5);
    {
        DBtran tran;
        ASSERT_EQ(0, vol.incrNumFiles(2, &tran)); // 2147483647: still a 32-bit number
        // 2147483647 + 1 breaks the table's CHECK constraint. The statement fails with code 259
        // and the constraint text, and the row keeps 2147483647.
        EXPECT_EQ(-1, vol.incrNumFiles(1, &tran));
        EXPECT_EQ(259, vol.getErrorCode());
        EXPECT_NE(nullptr, std::strstr(vol.m_errorString, "CHECK constraint failed")) << vol.m_errorString;
        // A failed statement leaves the transaction usable, so this commit keeps the earlier +2.
        ASSERT_EQ(0, tran.commitTran());
    }
    EXPECT_EQ(2147483647, activeFiles(5));
    DBtran tran;
    // Adding the full 32-bit maximum also fails. The rollback leaves the counter unchanged.
    EXPECT_EQ(-1, vol.incrNumFiles(2147483647, &tran));
    tran.rollbackTran();
    EXPECT_EQ(2147483647, activeFiles(5));
}

// ---------------------------------------------------------------- magnetic volume path

TEST_F(VolInfoTest, MagneticVolumePathByLabelVersion)
{
    struct Case {
        int oml;
        const char* name;
        const char* path;
    };
    // Label version 1 ignores the volume name and builds "ZQ_Magnetic/Vol_<id>". Versions 2 and 0
    // both use "ZQ_MAGNETIC/<name>".
    const Case cases[] = {
        {1, "ignored", "/mnt/mp1/ZQ_Magnetic/Vol_42"},
        {2, "V_0000042", "/mnt/mp1/ZQ_MAGNETIC/V_0000042"},
        {0, "V_0000042", "/mnt/mp1/ZQ_MAGNETIC/V_0000042"},
    };
    addDiskVolume(41, "other", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oml);
        // Volume 42 is removed and re-added each round, so each case runs with only its own label
        // version and name.
        db->exec("DELETE FROM MMVolume WHERE VolumeId = 42");
        addVolume(42, c.name, 1, c.oml, 700, 70);
        ZQMMDBVolInfo vol(42);
        char path[256] = "stale";
        bool magnetic = false;
        unsigned long controllerClient = 0;
        int mountPathId = 0;
        DBtran tran;
        ASSERT_EQ(0, vol.getMagneticVolPath(path, sizeof path, magnetic, controllerClient, mountPathId, &tran));
        // The call starts the caller's transaction and leaves it open for the caller to end.
        EXPECT_TRUE(tran.isStarted());
        tran.commitTran();
        EXPECT_STREQ(c.path, path);
        EXPECT_TRUE(magnetic);
        // The controller client comes from the library's active controller, client 31, not from an
        // inactive one.
        EXPECT_EQ(31UL, controllerClient); // the active controller's client
        EXPECT_EQ(7, mountPathId);
    }
}

TEST_F(VolInfoTest, VolumeOnOtherMediaHasNoPath)
{
    addMediaType(8);
    addMedium(800, 8, "TAPE800");
    addSide(80, 800, 0);
    addVolume(42, "TAPEVOL", 1, 2, 800, 80);
    ZQMMDBVolInfo vol(42);
    char path[64] = "stale";
    bool magnetic = true;
    unsigned long controllerClient = 77;
    int mountPathId = 78;
    // A volume on a non-disk medium is not an error. The path is emptied and the flag cleared, but
    // the controller and mount path outputs keep whatever the caller put in them (77 and 78).
    ASSERT_EQ(0, vol.getMagneticVolPath(path, sizeof path, magnetic, controllerClient, mountPathId, nullptr));
    EXPECT_STREQ("", path);
    EXPECT_FALSE(magnetic);
    EXPECT_EQ(77UL, controllerClient);
    EXPECT_EQ(78, mountPathId);
}

TEST_F(VolInfoTest, MagneticVolumePathFailures)
{
    addDiskVolume(42, "V_42", 2);
    addMedium(900, 10001, "NOSIDE");
    addVolume(43, "V_43", 1, 2, 900, 0); // its medium has no side
    addMedium(901, 10001, "TWOSIDES");
    addSide(91, 901, 0);
    addSide(92, 901, 0);
    addVolume(44, "V_44", 1, 2, 901, 91);
    // The names ".." and "a/../../etc" are stored as they are. The folder check must reject them
    // before any path is built.
    addVolume(45, "..", 1, 2, 700, 70);
    addVolume(46, "a/../../etc", 1, 2, 700, 70);

    struct Case {
        const char* name;
        int volumeId;
        int pathSize;
        const char* faultPattern;
        int code;
        // Only the structural cases (no side, 401; two sides, 295) set the database flag. A failed
        // read reports 259 without it.
        bool dbFlag;
        const char* line; // fragment of the error line, or null
    };
    const Case cases[] = {
        {"unknown volume", 99, 256, nullptr, 259, false, "Failed to Volume info Volume 99"},
        {"no side", 43, 256, nullptr, 401, true, "No sides for MagneticVolume 43"},
        {"two sides", 44, 256, nullptr, 295, true, "Too many sides for Volume 44"},
        {"side read fails", 42, 256, "FROM \"MMMediaSide\"", 259, false, "Failed to GetSide info Volume 42"},
        {"media type read fails", 42, 256, "FROM \"MMMediaType\"", 259, false,
         "Failed to MediaTypeInfo for Mediaside 70"},
        {"mount path read fails", 42, 256, "FROM \"MMMountPath\"", 259, false,
         "Failed to MountPathInfo for mountpath 70"},
        {"library read fails", 42, 256, "FROM \"MMLibrary\"", 259, false,
         "Failed to GetLibrary info Mount Path /mnt/mp1"},
        {"controller read fails", 42, 256, "FROM \"MMLibraryController\"", 259, false,
         "Failed to GetActive LibraryCtrl info Mount Path /mnt/mp1"},
        {"path does not fit", 42, 21, nullptr, 103, false, "does not fit"},
        {"volume name ..", 45, 256, nullptr, 103, false, "is not a folder name"},
        {"volume name with separators", 46, 256, nullptr, 103, false, "is not a folder name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        if (c.faultPattern)
            zqArmFault(c.faultPattern, 1, 1, "disk I/O error");
        ZQMMDBVolInfo vol(c.volumeId);
        char path[256] = "stale";
        bool magnetic = false;
        unsigned long controllerClient = 0;
        int mountPathId = 0;
        EXPECT_EQ(-1, vol.getMagneticVolPath(path, c.pathSize, magnetic, controllerClient, mountPathId, nullptr));
        // Every failure empties the caller's path, even though it started as "stale".
        EXPECT_STREQ("", path);
        EXPECT_EQ(c.code, vol.getErrorCode());
        EXPECT_EQ(c.dbFlag, vol.m_bDBError);
        EXPECT_STRNE("", vol.m_errorString);
        if (c.line) {
            EXPECT_TRUE(logs.contains(c.line)) << c.line;
        }
        // Faults are cleared after each case so an armed fault cannot carry into the next one.
        zqDbClearFaults();
    }
}

// ---------------------------------------------------------------- media of volumes

TEST_F(VolInfoTest, MediaOfVolumes)
{
    addDiskVolume(42, "V_42", 2);
    addVolume(43, "V_43", 1, 2, 0, 0); // no medium
    ZQMMDBVolInfo vol;
    // Three ids (one repeated, one with no medium) yield two entries. Only the first is checked
    // field by field.
    std::list<int> ids = {42, 43, 42};
    std::list<ZQMMDBMedia_t*> media;
    ASSERT_EQ(0, vol.getMediaInfoforVol(ids, media));
    ASSERT_EQ(2u, media.size());
    const ZQMMDBMedia_t* m = media.front();
    EXPECT_EQ(42, m->volumeId);
    EXPECT_EQ(700, m->mediaId);
    EXPECT_STREQ("DISK700", m->barCode);
    EXPECT_STREQ("UID-DISK700", m->uniqueId);
    EXPECT_EQ(10001, m->mediaTypeId);

    // A failed read empties the whole list, earlier elements included.
    zqArmFault("FROM \"MMMedia\"", 2, 1, "disk I/O error");
    EXPECT_EQ(-1, vol.getMediaInfoforVol(ids, media));
    EXPECT_TRUE(media.empty());
    EXPECT_EQ(259, vol.getErrorCode());
    EXPECT_TRUE(logs.contains("Failed to get Media List info for Volume 43"));
    // emptyMediaList is safe to call on the list the failed call left empty.
    vol.emptyMediaList(media);
}

// ---------------------------------------------------------------- volume information

TEST_F(VolInfoTest, VolumeInformationIsFilledFromTheRows)
{
    addDiskVolume(42, "V_0000042", 2);
    db->exec("UPDATE MMVolume SET RecordingFormatId = 10001, MediaGroupId = 4 WHERE VolumeId = 42");
    // The side counter is set to 2^32 + 77, so only the low 32 bits reach availSpace: 77.
    db->exec("UPDATE MMMediaSide SET sideCounter4 = " + std::to_string((1LL << 32) + 77) + " WHERE MediaSideId = 70");
    addRecordingFormat(10001, 555);
    addMediaGroup(4);

    ZQMMDBVolInfo vol;
    MMGetVolInfo2Req req;
    req.volumeId = 42;
    MMGetVolInfo2Resp resp;
    ASSERT_EQ(0, vol.getVolumeInfo(req, resp));
    EXPECT_EQ(1, resp.volumeFlags);
    EXPECT_EQ(10001, resp.recordingFormatId);
    EXPECT_EQ(555, resp.recordingFormatValue);
    EXPECT_EQ(64, resp.flushBlockSizeKB);
    EXPECT_EQ(100, resp.logicalBytesMB);
    EXPECT_EQ(120, resp.physicalBytesMB);
    EXPECT_EQ(77, resp.availSpace); // low 32 bits
    EXPECT_EQ(11, resp.lastFile);
    EXPECT_EQ(10, resp.numberOfActiveFiles);
    EXPECT_EQ(3, resp.numberOfRestores);
    EXPECT_EQ(4, resp.numberOfBackups);
    EXPECT_EQ(5, resp.numberOfMounts);
    EXPECT_EQ(6, resp.numberOfSoftErrors);
    EXPECT_EQ(7, resp.numberOfHardErrors);
    EXPECT_EQ(4, resp.mediaGroupId);
    EXPECT_EQ(700, resp.mediaId);
    EXPECT_EQ(7, resp.mountPathId);
    // Fields the call does not fill are left at −1.
    for (int v : {resp.notFilled1, resp.notFilled2, resp.notFilled3, resp.notFilled4, resp.notFilled5, resp.notFilled6,
                  resp.notFilled7, resp.notFilled8, resp.notFilled9})
        EXPECT_EQ(-1, v);
    EXPECT_STREQ("V_0000042", resp.volumeName);

    // A disk volume whose side is on no mount path keeps -1 and succeeds;
    // a mount path read that fails fails the call.
    db->exec("DELETE FROM MMMountPath");
    MMGetVolInfo2Resp noPath;
    ASSERT_EQ(0, vol.getVolumeInfo(req, noPath));
    EXPECT_EQ(-1, noPath.mountPathId);
    zqArmFault("FROM \"MMMountPath\"", 1, 1, "disk I/O error");
    EXPECT_EQ(-1, vol.getVolumeInfo(req, noPath));
    EXPECT_EQ(259, vol.getErrorCode());
    EXPECT_TRUE(logs.contains("Failed to retrieve Mount Path Info for Side id 70"));
    zqDbClearFaults();

    // freeGetVolInfo2Resp releases the error string and nulls it, so the second call finds nothing
    // to free and still returns 0.
    resp.hdr.errorString = new char[8]();
    EXPECT_EQ(0, vol.freeGetVolInfo2Resp(resp));
    EXPECT_EQ(nullptr, resp.hdr.errorString);
    EXPECT_EQ(0, vol.freeGetVolInfo2Resp(resp));
}

TEST_F(VolInfoTest, VolumeInformationMediaGroupAndSideRules)
{
    addDiskVolume(42, "V_42", 2);
    addRecordingFormat(1, 9);
    addMedium(901, 10001, "TWOSIDES");
    addSide(91, 901, 0);
    addSide(92, 901, 0);

    struct Case {
        const char* name;
        int flags;
        int mediaId;
        const char* faultPattern;
        int result;
        int code;
        // mediaGroupId starts at −7 so a case can tell a written 0 from a field never touched.
        int mediaGroupId;
    };
    const Case cases[] = {
        {"spare volume without a group", 5, 700, nullptr, 0, 0, 0},
        {"foreign volume without a group", 6, 700, nullptr, 0, 0, 0},
        {"foreign volume, group read fails", 6, 700, "FROM \"MMMediaGroup\"", -1, 259, -7},
        {"spare volume, group read fails", 5, 700, "FROM \"MMMediaGroup\"", -1, 259, -7},
        {"active volume without a group", 1, 700, nullptr, -1, 259, -7},
        {"two sides", 5, 901, nullptr, -1, 295, -7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("UPDATE MMVolume SET VolumeFlags = " + std::to_string(c.flags) +
                 ", MediaId = " + std::to_string(c.mediaId) + " WHERE VolumeId = 42");
        if (c.faultPattern)
            zqArmFault(c.faultPattern, 1, 1, "disk I/O error");
        ZQMMDBVolInfo vol;
        MMGetVolInfo2Req req;
        req.volumeId = 42;
        MMGetVolInfo2Resp resp;
        resp.mediaGroupId = -7;
        EXPECT_EQ(c.result, vol.getVolumeInfo(req, resp));
        EXPECT_EQ(c.code, vol.getErrorCode());
        EXPECT_EQ(c.mediaGroupId, resp.mediaGroupId);
        if (c.result == 0) {
            // This volume's recording format is 1, not the disk format, so no mount path is looked
            // up.
            EXPECT_EQ(-1, resp.mountPathId); // recording format 1: no mount path
        }
        zqDbClearFaults();
    }

    // A volume whose medium has no side fails with 401 (the side read itself
    // succeeded, so there is no table error to copy).
    db->exec("UPDATE MMVolume SET MediaId = 0 WHERE VolumeId = 42");
    ZQMMDBVolInfo vol;
    MMGetVolInfo2Req req;
    req.volumeId = 42;
    MMGetVolInfo2Resp resp;
    EXPECT_EQ(-1, vol.getVolumeInfo(req, resp));
    EXPECT_EQ(401, vol.getErrorCode());
    EXPECT_TRUE(logs.contains("Failed to retrieve Side Info for Volume id 42"));
}

// ---------------------------------------------------------------- filters

TEST_F(VolInfoTest, ListFilterByFlags)
{
    // Volumes 1..4 in states 1, 2, 3, 4; volume 4's medium has the value 2.
    addMedium(600, 8, "M600", 2);
    addMedium(601, 8, "M601", 0);
    addVolume(1, "V1", 1, 2, 601, 0);
    addVolume(2, "V2", 2, 2, 601, 0);
    addVolume(3, "V3", 3, 2, 601, 0);
    addVolume(4, "V4", 4, 2, 600, 0);
    addVolume(5, "V5", 4, 2, 0, 0); // no medium: nothing to test for bit 0x100

    struct Case {
        int flags;
        std::vector<int> kept;
    };
    // Flag 0x1 keeps state 1 and 0x2 keeps state 2. Flag 0x80 keeps every state except 3. Flag
    // 0x100 keeps volumes whose medium value is 2. Combined bits keep the union, and 387 keeps
    // everything.
    const Case cases[] = {
        {0, {}},
        {0x1, {1}},
        {0x2, {2}},
        {0x3, {1, 2}},
        {0x80, {1, 2, 4, 5}},
        {0x100, {4}},
        {0x101, {1, 4}},
        {387, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::list<int> ids = {1, 2, 3, 4, 5};
        ZQMMDBVolInfo vol;
        ASSERT_EQ(0, vol.filterVolumeOnFlags(ids, c.flags));
        EXPECT_EQ(c.kept, std::vector<int>(ids.begin(), ids.end()));
    }

    // Flags 387 read nothing: a volume read would fail here.
    zqArmFault("FROM \"MMVolume\"", 0, 1, "disk I/O error");
    std::list<int> ids = {1, 99};
    ZQMMDBVolInfo vol;
    // With flags 387 nothing is read, so the armed volume-read fault never fires. Unknown volume
    // 99 is kept too.
    EXPECT_EQ(0, vol.filterVolumeOnFlags(ids, 387));
    EXPECT_EQ(2u, ids.size());
    zqDbClearFaults();

    // An unreadable volume stops the filter; volumes removed so far stay removed.
    ids = {3, 1, 99, 2};
    // Volume 3 is removed, 1 is kept, then unknown 99 stops the call with −1. Volume 2 is never
    // examined and stays in the list.
    EXPECT_EQ(-1, vol.filterVolumeOnFlags(ids, 0x1));
    EXPECT_EQ((std::vector<int> {1, 99, 2}), std::vector<int>(ids.begin(), ids.end()));
    EXPECT_EQ(259, vol.getErrorCode());
    EXPECT_TRUE(logs.contains("Failed to retrieve Volume Info for Volume id 99"));

    // A failed media read stops it with the table's code and a line.
    logs.clear();
    // resetError clears the 259 left by the previous call, so the next check sees only this call's
    // code.
    vol.resetError();
    zqArmFault("FROM \"MMMedia\"", 1, 1, "disk I/O error");
    ids = {4};
    EXPECT_EQ(-1, vol.filterVolumeOnFlags(ids, 0x100));
    EXPECT_EQ(259, vol.getErrorCode());
    EXPECT_TRUE(logs.contains("Failed to retrieve Media Info for Volume id 4"));
}

TEST_F(VolInfoTest, OneVolumeFilter)
{
    struct Case {
        int state, mediumValue, flags;
        bool filteredOut;
    };
    const Case cases[] = {
        {9, 0, 387, false},  {1, 0, 0x1, false},   {2, 0, 0x1, true},   {2, 0, 0x2, false},
        {3, 0, 0x80, false}, // unlike the list filter, 0x80 retains state 3 here
        {1, 0, 0x80, true},  {9, 2, 0x100, false}, {9, 1, 0x100, true}, {1, 2, 0, true},
    };
    ZQMMDBVolInfo vol;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << "/" << c.mediumValue << "/" << c.flags);
        EXPECT_EQ(c.filteredOut, vol.filterVolumeOnFlags(c.state, c.mediumValue, c.flags));
    }
}

} // namespace
