// Media records and lookups of the media facade over a real database: one
// medium's place, sides and volumes; the library of a medium; ids from
// barcodes and unique ids; volume ids; the setters; the storage policies of
// media in drives and of one medium.
#include "media/media/MediaFixture.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBMediaInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// Adds nothing to MediaTest; each test builds its own rows with the fixture's add helpers and
// reads them back through a new ZQMMDBMediaInfo.
class MediaRecordsTest : public MediaTest { };

// ---------------------------------------------------------------- getMediaInfo

TEST_F(MediaRecordsTest, PlaceOfAMediumByTypeAndLocation)
{
    // Place rows that the cases reach by location code: slot 51 for code 1, drive 61 for code 2
    // and export location 71 for code 3. The second argument of addSlot and addDrive is the medium
    // they hold, which the loop then overwrites.
    addSlot(51, 1, "SLOT-51");
    addDrive(61, 2, "Drive Sixty-One");
    addExportLocation(71, "Offsite vault");

    // One medium per case: its type and location code (plus export location id) go in, and the
    // place getMediaInfo reports comes out. Disk type 10001 expects locationType 0, empty text and
    // no ids, even where a slot or export row would match.
    struct Case {
        const char* what;
        int typeId;
        int location;
        int exportLocationId;
        int locationType;
        const char* text;
        int slotId, driveId, exportId;
        int isExported;
    };
    const Case cases[] = {
        {"tape in a slot", 1, 1, 0, 1, "SLOT-51", 51, 0, 0, 7},
        {"tape in a drive", 1, 2, 0, 2, "Drive Sixty-One", 0, 61, 0, 7},
        {"tape at an export location", 1, 3, 71, 3, "Offsite vault", 0, 0, 71, 1},
        {"tape at an export location without id", 1, 3, 0, 3, "Not Available", 0, 0, 0, 1},
        {"tape nowhere", 1, 0, 0, 0, "Not Available", 0, 0, 0, 7},
        {"disk medium in a slot", 10001, 1, 0, 0, "", 0, 0, 0, 7},
        {"disk medium at an export location", 10001, 3, 71, 0, "", 0, 0, 0, 1},
    };
    // Each case gets a fresh medium id (1, 2, 3 …). The old media rows are deleted, and every slot
    // and drive is pointed at the new id, so whichever code the case uses, the place row holds
    // this medium.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        db->exec("DELETE FROM MMMedia");
        db->exec("UPDATE MMSlot SET MediaId = " + n(id));
        db->exec("UPDATE MMDrive SET MediaId = " + n(id));
        Medium m;
        m.id = id;
        m.typeId = c.typeId;
        m.barCode = "BC" + n(id);
        m.location = c.location;
        m.exportLocationId = c.exportLocationId;
        addMedium(m);

        ZQMMDBMediaInfo facade;
        MMGetMediaInfoReq req;
        req.mediaId = id;
        MMGetMediaInfoResp resp;
        // Preset to 7 so the expectations show where isExported is written: only the location 3
        // cases expect 1, and every other case expects the 7 left untouched.
        resp.isExported = 7;
        ASSERT_EQ(facade.getMediaInfo(req, resp), 0) << facade.m_errorString;
        EXPECT_EQ(resp.locationType, c.locationType);
        EXPECT_STREQ(resp.location, c.text);
        EXPECT_EQ(resp.slotId, c.slotId);
        EXPECT_EQ(resp.driveId, c.driveId);
        EXPECT_EQ(resp.exportLocationId, c.exportId);
        EXPECT_EQ(resp.isExported, c.isExported);
        // Each case's response is released inside the loop before the next one is built.
        facade.freeGetMediaInfoResp(resp);
    }
}

// Checks the full record of one medium: its values, container name and one entry per side with the
// volume that side holds.
TEST_F(MediaRecordsTest, MediumWithSidesVolumesAndContainer)
{
    Medium m;
    m.id = 5;
    m.barCode = "TAPE05";
    m.uniqueId = "UNIQUE-05";
    m.containerId = 9;
    // The response's mediaValue1 is expected to be 7, so only the low 32 bits of the stored value
    // reach it. Value3 of -1 likewise comes back as -1.
    m.value1 = 0x100000007LL; // low 32 bits: 7
    m.value2 = 22;
    m.value3 = -1LL; // low 32 bits: -1
    m.value4 = 44;
    m.guiAttributes = 0x30;
    addMedium(m);
    addContainer(9, "Box nine");
    addSide(1, 5, "A");
    addSide(2, 5, "B");
    // Volume 300 (side 2) is inserted before volume 200 (side 1). The entries still come out as
    // A/200 then B/300, so they follow side order, not insertion order.
    addVolume(300, 5, 2); // side order decides: the volume of side 1 comes first
    addVolume(200, 5, 1);

    ZQMMDBMediaInfo facade;
    MMGetMediaInfoReq req;
    req.mediaId = 5;
    MMGetMediaInfoResp resp;
    ASSERT_EQ(facade.getMediaInfo(req, resp), 0) << facade.m_errorString;
    EXPECT_STREQ(resp.barCode, "TAPE05");
    EXPECT_STREQ(resp.uniqueId, "UNIQUE-05");
    EXPECT_EQ(resp.mediaValue1, 7);
    EXPECT_EQ(resp.mediaValue2, 22);
    EXPECT_EQ(resp.mediaValue3, -1);
    EXPECT_EQ(resp.mediaValue4, 44);
    EXPECT_EQ(resp.guiAttribute, 0x30);
    EXPECT_EQ(resp.containerId, 9);
    EXPECT_STREQ(resp.containerName, "Box nine");
    EXPECT_EQ(resp.numVolumes, 2);
    ASSERT_EQ(resp.numSides, 2);
    ASSERT_EQ(resp.numSideEntries, 2);
    ASSERT_NE(resp.sides, nullptr);
    // Maps entry index to its volume id. The expected values are derived from the ids the fixture
    // helpers wrote: volume fields are id+1..+3 (volume 300 has 302 mounts), side counters are
    // side*1000+k and side numbers side*100+k (side 2 gives sideCounter3 2003 and sideNumber7
    // 207).
    const int volumeOfSide[] = {200, 300};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const MMSMedSideInfo& e = resp.sides[i];
        const int side = i + 1;
        EXPECT_STREQ(e.sideName, i == 0 ? "A" : "B");
        EXPECT_EQ(e.volumeId, volumeOfSide[i]);
        EXPECT_EQ(e.volumeFlags, volumeOfSide[i] + 1);
        EXPECT_EQ(e.numberOfMounts, volumeOfSide[i] + 2);
        EXPECT_EQ(e.recordingFormatId, volumeOfSide[i] + 3);
        EXPECT_EQ(e.sideCounter1, side * 1000 + 1);
        EXPECT_EQ(e.sideCounter2, side * 1000 + 2);
        EXPECT_EQ(e.sideCounter3, side * 1000 + 3);
        EXPECT_EQ(e.sideCounter4, side * 1000 + 4);
        EXPECT_EQ(e.sideNumber2, side * 100 + 2);
        EXPECT_EQ(e.sideNumber3, side * 100 + 3);
        EXPECT_EQ(e.sideNumber5, side * 100 + 5);
        EXPECT_EQ(e.sideNumber6, side * 100 + 6);
        EXPECT_EQ(e.sideNumber7, side * 100 + 7);
        EXPECT_EQ(e.sideNumber8, side * 100 + 8);
        EXPECT_EQ(e.sideNumber9, side * 100 + 9);
    }
    // Releasing sets sides back to nullptr, which is what makes the second release on this
    // response do nothing.
    facade.freeGetMediaInfoResp(resp);
    EXPECT_EQ(resp.sides, nullptr);
    facade.freeGetMediaInfoResp(resp); // a second release is harmless
}

// Medium 5 has one side and no volume. Its entry keeps the side's fields (sideNumber2 = 1*100+2 =
// 102) with volume fields 0. Medium 6 has no side, so both counts are 0 and sides is null.
TEST_F(MediaRecordsTest, MediumWithoutVolumesOrWithoutSides)
{
    addTape(5, "T5");
    addSide(1, 5);
    addTape(6, "T6"); // no side at all

    ZQMMDBMediaInfo facade;
    MMGetMediaInfoReq req;
    req.mediaId = 5;
    MMGetMediaInfoResp resp;
    ASSERT_EQ(facade.getMediaInfo(req, resp), 0);
    ASSERT_EQ(resp.numSides, 1);
    EXPECT_EQ(resp.numVolumes, 0);
    EXPECT_EQ(resp.sides[0].volumeId, 0);
    EXPECT_EQ(resp.sides[0].volumeFlags, 0);
    EXPECT_EQ(resp.sides[0].sideNumber2, 102);
    facade.freeGetMediaInfoResp(resp);

    req.mediaId = 6;
    MMGetMediaInfoResp noSides;
    ASSERT_EQ(facade.getMediaInfo(req, noSides), 0);
    EXPECT_EQ(noSides.numSides, 0);
    EXPECT_EQ(noSides.numSideEntries, 0);
    EXPECT_EQ(noSides.sides, nullptr);
    facade.freeGetMediaInfoResp(noSides);
}

// Each case fails getMediaInfo at a different read. Every case expects result -1, code 259,
// m_bDBError false and a log line naming the medium.
TEST_F(MediaRecordsTest, GetMediaInfoFailures)
{
    addTape(5, "T5");
    addSide(1, 5);
    addVolume(200, 5, 1);

    struct Case {
        const char* what;
        int mediaId;
        // The first argument of zqArmFault picks the statement text that will fail. Null means no
        // fault: medium 99 simply has no row.
        const char* faultPattern; // null: none
        int code;
        bool dbFlag;
        const char* line;
        // Only a failed volume read leaves the side array in the response, allocated and zeroed.
        // Earlier failures leave sides null.
        bool sidesKept;
    };
    const Case cases[] = {
        {"unknown medium", 99, nullptr, 259, false, "Failed to retrieve Media Info for media id 99", false},
        {"extended read fails", 5, "EXEC MMS2GetMediaInfoForZQMMDBInterface", 259, false,
         "Failed to retrieve Extended Media Info (MMS2GetMediaInfoForZQMMDBInterface cursor) for media id[5]", false},
        {"sides not read", 5, "FROM \"MMMediaSide\"", 259, false, "Failed to retrieve Media Side Info for media id 5",
         false},
        {"volumes not read", 5, "FROM \"MMVolume\"", 259, false, "Failed to retrieve Volume Info for media id 5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case so logs.contains finds only this run's line.
        logs.clear();
        if (c.faultPattern)
            zqArmFault(c.faultPattern, 1, 1, "disk I/O error");
        ZQMMDBMediaInfo facade;
        MMGetMediaInfoReq req;
        req.mediaId = c.mediaId;
        MMGetMediaInfoResp resp;
        EXPECT_EQ(facade.getMediaInfo(req, resp), -1);
        EXPECT_EQ(facade.m_errorCode, c.code);
        EXPECT_EQ(facade.m_bDBError, c.dbFlag);
        EXPECT_STRNE(facade.m_errorString, "");
        EXPECT_TRUE(logs.contains(c.line));
        if (c.sidesKept) {
            ASSERT_NE(resp.sides, nullptr);
            EXPECT_EQ(resp.sides[0].sideNumber2, 0); // allocated and zeroed, not filled
        } else {
            EXPECT_EQ(resp.sides, nullptr);
        }
        facade.freeGetMediaInfoResp(resp);
        // Faults are cleared after each case so the next case's reads run normally.
        zqDbClearFaults();
    }
}

// ---------------------------------------------------------------- lookups

TEST_F(MediaRecordsTest, LibraryOfAMedium)
{
    // The alias is 200 characters long. The response holds 127 of them, so getLibForMedia cuts the
    // name at 127 characters.
    addLibrary(3, 1, std::string(200, 'L'));
    addTape(5, "T5", 3);
    addTape(6, "T6", 0);

    ZQMMDBMediaInfo facade;
    MMGetLibForMediaReq req;
    req.mediaId = 5;
    MMGetLibForMediaResp resp;
    ASSERT_EQ(facade.getLibForMedia(req, resp), 0);
    EXPECT_EQ(resp.libraryId, 3);
    EXPECT_EQ(std::strlen(resp.libraryAliasName), 127u);
    facade.freeGetLibForMediaResp(resp);

    // Medium 6 has library 0, which counts as not found: -1 with code 259, and libraryId stays 0.
    req.mediaId = 6;
    MMGetLibForMediaResp none;
    EXPECT_EQ(facade.getLibForMedia(req, none), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_EQ(facade.getDBError(), 0); // copied: code and text only
    EXPECT_EQ(none.libraryId, 0);
}

// Media 6 and 7 share barcode TWICE, to show how a barcode matching two rows is treated.
TEST_F(MediaRecordsTest, MediaIdFromBarcodeOrUniqueId)
{
    addTape(5, "ONE");
    addTape(6, "TWICE");
    addTape(7, "TWICE");
    struct Case {
        const char* what;
        const char* name;
        int isBarcode;
        int result;
        int mediaId;
        int code;
    };
    // A barcode that matches no medium or two media still returns 0, with mediaId 0 and code 409.
    // A null name returns -1 with code 103 before any lookup. An unknown unique id returns -1 with
    // code 259.
    const Case cases[] = {
        {"one medium", "ONE", 1, 0, 5, 0},
        {"barcode compared without case", "one", 1, 0, 5, 0},
        {"no medium", "NONE", 1, 0, 0, 409},
        {"two media", "TWICE", 1, 0, 0, 409},
        {"no barcode", nullptr, 1, -1, 77, 103},
        {"unique id", "U-TWICE", 0, 0, 6, 0},
        {"unknown unique id", "U-NONE", 0, -1, 77, 259},
        {"no unique id", nullptr, 0, -1, 77, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        ZQMMDBMediaInfo facade;
        MMGetMediaIdForBarUniqReq req;
        req.mediaName = c.name;
        req.isBarcode = c.isBarcode;
        MMGetMediaIdForBarUniqResp resp;
        // Preset to 77 so the cases show which failures leave mediaId unwritten: the -1 results
        // keep 77.
        resp.mediaId = 77;
        EXPECT_EQ(facade.getMediaIdForBarUniqId(req, resp), c.result);
        EXPECT_EQ(resp.mediaId, c.mediaId);
        EXPECT_EQ(facade.m_errorCode, c.code);
        // Only the 409 answers are checked for this fixed text and for the log line that names the
        // barcode.
        if (c.code == 409) {
            EXPECT_STREQ(facade.m_errorString, "Duplicate bar code identified, or Barcode not found");
            EXPECT_TRUE(logs.contains(std::string("Failed to get MediaID for barcode ") + c.name));
        }
        facade.freeGetMediaIdForBarUniqResp(resp);
    }
}

// Volumes 30 and 20 are added in that order. The list comes back ascending (20, 30), and releasing
// it nulls volumeIds.
TEST_F(MediaRecordsTest, VolumeIdsOfAMedium)
{
    addTape(5, "T5");
    addVolume(30, 5, 1);
    addVolume(20, 5, 1);
    addTape(6, "T6");

    ZQMMDBMediaInfo facade;
    MMVolumeListReq req;
    req.mediaId = 5;
    MMVolumeListResp resp;
    ASSERT_EQ(facade.getVolumeListForMedia(req, resp), 0);
    ASSERT_EQ(resp.numVolumes, 2);
    EXPECT_EQ(resp.volumeIds[0], 20);
    EXPECT_EQ(resp.volumeIds[1], 30);
    facade.freeVolumeListResp(resp);
    EXPECT_EQ(resp.volumeIds, nullptr);

    // A medium without volumes gives 0 entries and a null array, with result 0.
    req.mediaId = 6;
    MMVolumeListResp none;
    ASSERT_EQ(facade.getVolumeListForMedia(req, none), 0);
    EXPECT_EQ(none.numVolumes, 0);
    EXPECT_EQ(none.volumeIds, nullptr);

    // A failing volume read makes the same call return -1 with code 259.
    zqArmFault("FROM \"MMVolume\"", 1, 1, "disk I/O error");
    MMVolumeListResp failed;
    EXPECT_EQ(facade.getVolumeListForMedia(req, failed), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
}

// ---------------------------------------------------------------- setters

TEST_F(MediaRecordsTest, SettersWriteTheMediumOrFail)
{
    // Only medium 5 has a volume (300) in media group 31 of copy 11, so setLastWriteLibrary(11, 8)
    // is expected to change medium 5 and leave medium 6 at 0.
    addTape(5, "T5");
    addTape(6, "T6");
    addCopyPath(1, "SP", 11, "Copy", 21, 31);
    addVolume(300, 5, 0, 31);

    ZQMMDBMediaInfo facade;
    // All four setters write on one transaction, and the columns are read back only after it
    // commits.
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    EXPECT_EQ(facade.setLastWriteLibrary(11, 8, tran), 0);
    // Medium 5 appears twice in the list. The count of labelled rows is still 2, so a repeated id
    // neither fails nor adds a row.
    EXPECT_EQ(facade.labelMediaExportable({5, 6, 5}, 2, 3, tran), 0);
    EXPECT_EQ(facade.setDescription(5, "a long description of the medium", &tran), 0);
    EXPECT_EQ(facade.setMediaPinned(6, 4, &tran), 0);
    ASSERT_EQ(tran.commitTran(), 0);
    EXPECT_EQ(db->queryInt("SELECT LastWriteLibraryId FROM MMMedia WHERE MediaId = 5"), 8);
    EXPECT_EQ(db->queryInt("SELECT LastWriteLibraryId FROM MMMedia WHERE MediaId = 6"), 0);
    EXPECT_EQ(db->queryInt("SELECT COUNT(*) FROM MMMedia WHERE ExportLabel = 2 AND ExportLabelValue = 3"), 2);
    EXPECT_EQ(db->queryText("SELECT Descript FROM MMMedia WHERE MediaId = 5"), "a long description of the medium");
    EXPECT_EQ(db->queryInt("SELECT Pinned FROM MMMedia WHERE MediaId = 6"), 4);
    // With no transaction given, the unpin is visible in the next query.
    EXPECT_EQ(facade.setMediaUnPinned(6, nullptr), 0);
    EXPECT_EQ(db->queryInt("SELECT Pinned FROM MMMedia WHERE MediaId = 6"), 0);

    // Each failure runs a capture-free lambda, stored as a plain function pointer, on its own
    // facade and transaction. The transaction is rolled back afterwards, so no failure's writes
    // stay.
    struct Case {
        const char* what;
        int (*call)(ZQMMDBMediaInfo&, DBtran&);
        int code;
    };
    const Case failures[] = {
        {"pin an unknown medium", [](ZQMMDBMediaInfo& f, DBtran& t) { return f.setMediaPinned(99, 1, &t); }, 259},
        {"unpin an unknown medium", [](ZQMMDBMediaInfo& f, DBtran& t) { return f.setMediaUnPinned(99, &t); }, 259},
        {"describe an unknown medium", [](ZQMMDBMediaInfo& f, DBtran& t) { return f.setDescription(99, "x", &t); },
         259},
        {"no description", [](ZQMMDBMediaInfo& f, DBtran& t) { return f.setDescription(5, nullptr, &t); }, 103},
        {"label a list with an unknown medium",
         [](ZQMMDBMediaInfo& f, DBtran& t) {
             // Medium 5 exists, but the list also holds 99, and the whole call returns -1 with
             // 259.
             return f.labelMediaExportable({5, 99}, 1, 1, t);
         },
         259},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.what);
        ZQMMDBMediaInfo f;
        DBtran t(false);
        ASSERT_EQ(t.startTran(), 0);
        EXPECT_EQ(c.call(f, t), -1);
        EXPECT_EQ(f.m_errorCode, c.code);
        EXPECT_STRNE(f.m_errorString, "");
        t.rollbackTran();
    }
}

// ---------------------------------------------------------------- storage policies

TEST_F(MediaRecordsTest, StoragePoliciesOfMediaInDrives)
{
    // Medium 5 holds volumes of policies 2 and 1, medium 6 of policy 2, and medium 7 of policy 3
    // but sits in no drive. Drive 3 holds nothing.
    addCopyPath(1, "Policy one", 11, "Primary", 21, 31);
    addCopyPath(2, "Policy two", 12, "Primary", 22, 32);
    addCopyPath(3, "Policy three", 13, "Primary", 23, 33);
    addTape(5, "T5");
    addTape(6, "T6");
    addTape(7, "T7");
    addVolume(500, 5, 0, 32);
    addVolume(501, 5, 0, 31);
    addVolume(600, 6, 0, 32);
    addVolume(700, 7, 0, 33); // medium 7 is in no drive
    addDrive(1, 5, "d1");
    addDrive(2, 6, "d2");
    addDrive(3, 0, "empty");

    ZQMMDBMediaInfo facade;
    // Starts with 99 to show the call appends to the list rather than replacing it.
    std::list<std::uint64_t> ids = {99};
    ASSERT_EQ(facade.getSPForMediaInDrive(ids), 0);
    // Gives 1, 2 after the 99: each policy of a medium in a drive appears once (policy 2 comes
    // from both media) and in ascending order. Policy 3 is absent.
    EXPECT_EQ(ids, (std::list<std::uint64_t> {99, 1, 2}));

    // With every drive emptied, the call still returns 0 and appends nothing.
    db->exec("UPDATE MMDrive SET MediaId = 0");
    std::list<std::uint64_t> none = {99};
    EXPECT_EQ(facade.getSPForMediaInDrive(none), 0);
    EXPECT_EQ(none, std::list<std::uint64_t> {99});

    zqArmFault("EXEC MMS2GetSPForMediaInDrive", 1, 1, "disk I/O error");
    // Reset so the 259 checked below can only come from this call.
    facade.m_errorCode = 0;
    EXPECT_EQ(facade.getSPForMediaInDrive(none), -1);
    EXPECT_EQ(facade.m_errorCode, 259);
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("disk I/O error")) << facade.m_errorString;
    EXPECT_EQ(none, std::list<std::uint64_t> {99});
}

// Copy 13's policy row is deleted from archGroup, so medium 7 has a copy without its policy.
TEST_F(MediaRecordsTest, StoragePolicyAndCopyOfAMedium)
{
    addCopyPath(1, "Policy one", 11, "Primary copy", 21, 31);
    addCopyPath(2, "Policy two", 12, "Other copy", 22, 32);
    addCopyPath(3, "Lost policy", 13, "Orphan", 23, 33);
    db->exec("DELETE FROM archGroup WHERE id = 3");
    addTape(5, "T5");
    addVolume(500, 5, 0, 31);
    addVolume(501, 5, 0, 31);
    addTape(6, "T6");
    addVolume(600, 6, 0, 31);
    addVolume(601, 6, 0, 32); // two copies
    addTape(7, "T7");
    addVolume(700, 7, 0, 33); // policy row missing
    addTape(8, "T8");         // no volume

    struct Case {
        const char* what;
        int mediaId;
        int length;
        int result;
        int policyId, copyId;
        const char* policyName;
        const char* copyName;
    };
    const Case cases[] = {
        {"one copy", 5, 60, 0, 1, 11, "Policy one", "Primary copy"},
        {"names cut and terminated", 5, 5, 0, 1, 11, "Poli", "Prim"},
        {"two copies", 6, 60, 0, 0, 0, "", ""},
        {"no volume", 8, 60, 0, 0, 0, "", ""},
        {"storage policy missing", 7, 60, -1, 3, 13, "", "Orphan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBMediaInfo facade;
        char policy[64];
        char copy[64];
        // Filled with 'x' so the checks below see exactly where writing stopped.
        std::memset(policy, 'x', sizeof policy);
        std::memset(copy, 'x', sizeof copy);
        // Preset to -5. Every case expects both ids overwritten, with 0 where no single copy is
        // found.
        int policyId = -5;
        int copyId = -5;
        EXPECT_EQ(
            facade.getAGandAGCInfoForMediaId(c.mediaId, policyId, policy, c.length, copyId, copy, c.length, nullptr),
            c.result);
        EXPECT_EQ(policyId, c.policyId);
        EXPECT_EQ(copyId, c.copyId);
        EXPECT_STREQ(policy, c.policyName);
        EXPECT_STREQ(copy, c.copyName);
        // Only the policy buffer is checked: the terminator sits at length-1 and position length
        // is still 'x'.
        EXPECT_EQ(policy[c.length - 1], '\0');
        EXPECT_EQ(policy[c.length], 'x'); // nothing written beyond the given length
    }
}

} // namespace
