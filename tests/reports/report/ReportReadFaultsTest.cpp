// Every read of the report facade under a failing statement and a failing
// allocation, over fixtures that reach each of its reads (one per group of
// reads): statement 1, 2, ... of a read fails in turn (busy, as a locked
// database fails it), then non-throwing allocation 1, 2, ... A read that
// fails answers 0 with a code and a text (for the busy database also the
// database-error flag and 5; for an allocation, out of memory); one that
// answers 1 gives what the clean run gives; nothing leaks (the sanitizer).
// Also the duplicate barcode list, whose entries keep an empty location only
// where the medium's place is missing, never after a failed read. Each read
// that answers 1, where nothing failed or past a statement that failed,
// leaves the error holder whole (an earlier failure kept, or clean).
#include "reports/report/ReportFixture.h"

#include "Db/Platform/MMMedia.h"
#include "Db/Platform/MMMediaSide.h"
#include "Db/Tbl/MMDrive.h"
#include "Db/Tbl/MMMountPath.h"
#include "Db/Tbl/MMVolume.h"
#include "db/ZqDbTesting.h"
#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqReadSweep.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A read of the report facade: calls it on the facade given, describes what
// a caller can read of its answer into answer, and gives its result (1 or 0).
using RptRead = std::function<int(ZQMMDBInfoForRpt&, std::string& answer)>;

struct RptReadCase {
    const char* name;
    RptRead read;
};

template <class List, class Describe> std::string rptJoined(const List& list, Describe describe)
{
    std::string out = std::to_string(list.size()) + ":";
    for (const auto& entry : list)
        out += describe(entry) + ";";
    return out;
}

std::string rptNumber(long long value) { return std::to_string(value); }

class ReportReadFaultsTest : public ReportTest {
protected:
    // Barcode DUP on media 1 (slot 11) and 2 (slot 12) of library 4 and on
    // medium 3 (outside, at vault); DRV on medium 4 (drive 40) and medium 5,
    // in a slot no slot row names (its place is missing).
    void fillDuplicates()
    {
        addLibrary(4, 1, "four");
        addExportLocation(6, "vault");
        const auto add = [&](int id, const std::string& barCode, int location) {
            db->insertRow("MMMedia",
                          {{"MediaId", id},
                           {"MediaTypeId", 1},
                           {"BarCode", barCode},
                           {"LibraryId", 4},
                           {"MediaLocation", location},
                           {"ExportLocationId", 6}});
        };
        add(1, "DUP", 1);
        add(2, "DUP", 1);
        add(3, "DUP", 3);
        add(4, "DRV", 2);
        add(5, "DRV", 1);
        db->exec("INSERT INTO MMSlot (SlotId, BarCode, MediaId, LibraryId) VALUES (11, 'slot 11', 1, 4), "
                 "(12, 'slot 12', 2, 4)");
        addDrive(40, 4, "drive 40");
    }
    static std::string duplicates(const std::vector<DuplicateBarcodeInfo>& list)
    {
        return rptJoined(list, [](const DuplicateBarcodeInfo& e) { return std::string(e.barCode) + "/" + e.location; });
    }

    // Sweeps each read over the database fill prepares (sweepFaults), then
    // checks that each, succeeding there, leaves the error holder whole
    // (expectWhole), also past a statement that failed
    // (expectWholePastFailures).
    void sweep(const std::function<void()>& fill, const std::vector<RptReadCase>& reads)
    {
        sweepFaults(fill, reads);
        expectWhole(fill, reads);
        expectWholePastFailures(fill, reads);
    }

    // Each read of reads, over the database fill prepares, with statement 1,
    // 2, ... failing in turn on a facade that failed before: a run that goes
    // on past the failed statement (a read of all the places, then each
    // place on its own) and answers 1 keeps that earlier failure whole
    // (neither cleared nor replaced). Returns the runs that went on.
    int expectWholePastFailures(const std::function<void()>& fill, const std::vector<RptReadCase>& reads)
    {
        int wentOn = 0;
        for (const RptReadCase& c : reads) {
            SCOPED_TRACE(c.name);
            MMS2BaseError seen; // what the run left in the holder
            zqSweepFaults(
                db, "", fill,
                [&] {
                    ZQMMDBInfoForRpt f;
                    zqLeaveWholeStaleFailure(f);
                    std::string answer;
                    const int rc = c.read(f, answer);
                    seen = f;
                    return rc == 1 ? 0 : 1; // the sweep's success is 0
                },
                [&](const ZqSweepRun& run) {
                    if (run.failing == 0 || run.result != 0)
                        return;
                    SCOPED_TRACE("went on past " + run.statement);
                    ++wentOn;
                    zqExpectStaleHolder(seen);
                });
        }
        return wentOn;
    }

    // Each read of reads over a new database that fill prepares answers 1
    // and leaves the error holder whole: clean on a new facade, an earlier
    // failure kept.
    void expectWhole(const std::function<void()>& fill, const std::vector<RptReadCase>& reads)
    {
        db.reset(); // the old one first: it lets the library go as it goes
        db = std::make_unique<ZqTestDatabase>();
        fill();
        std::vector<ZqSuccessCase<ZQMMDBInfoForRpt>> successes;
        for (const RptReadCase& c : reads)
            successes.push_back({c.name,
                                 [read = c.read](ZQMMDBInfoForRpt& f) {
                                     std::string answer;
                                     return read(f, answer);
                                 },
                                 1});
        zqExpectWholeAfterSuccesses(successes, db.get());
    }

    // Sweeps each read over the database fill prepares.
    void sweepFaults(const std::function<void()>& fill, const std::vector<RptReadCase>& reads)
    {
        for (const RptReadCase& c : reads) {
            SCOPED_TRACE(c.name);
            zqSweepRead(db, fill, [&] {
                ZQMMDBInfoForRpt facade;
                ZqReadSeen seen;
                std::string answer;
                const int rc = c.read(facade, answer);
                EXPECT_TRUE(rc == 0 || rc == 1) << "the report answers 1 or 0, not " << rc;
                // The report answers 1 when it did its work and 0 on a
                // failure; the sweep takes 0 for success and anything else
                // for a failure, so 1 is given to it as 0 and 0 as 1.
                seen.take(rc == 1 ? 0 : 1, facade);
                seen.answer = answer;
                return seen;
            });
        }
    }
};

TEST_F(ReportReadFaultsTest, MediaLookups)
{
    // Tape 7 in slot 70 with sides 71 and 72 (mount paths 500 and 501) and
    // volume 701; tape 8 in drive 80; media type 1, export location 6, spare
    // group 9.
    const auto fill = [&] {
        addTape(7, "BC7", 3);
        addTape(8, "BC8", 3);
        addSide(71, 7, "a");
        addSide(72, 7, "b");
        addMountPath(500, 71, "/mp/a");
        addMountPath(501, 72, "/mp/b");
        addVolume(701, 7, 71);
        addSlot(70, 7, "slot 70");
        addDrive(80, 8, "drive 80");
        addSpareGroup(9, "scratch", 32);
        addExportLocation(6, "vault");
        db->insertRow("MMMediaType", {{"MediaTypeId", 1}, {"MediaTypeName", "LTO"}}, ZqOnConflict::Replace);
    };
    sweep(fill,
          {
              {"getMediaInfo",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   MMMedia_t media;
                   const int rc = f.getMediaInfo(7, media);
                   answer = rc == 1 ? std::string(media.BarCode) : "";
                   return rc;
               }},
              {"getMountPathInfoByMediaId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMMediaSide_t> sides;
                   std::vector<MMMountPath_t> paths;
                   const int rc = f.getMountPathInfoByMediaId(7, sides, paths);
                   EXPECT_EQ(sides.size(), paths.size());
                   answer = rptJoined(sides, [](const MMMediaSide_t& s) { return rptNumber(s.MediaSideId); }) +
                       rptJoined(paths, [](const MMMountPath_t& p) { return std::string(p.MountPathName); });
                   return rc;
               }},
              {"getSpareGroupType",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   int type = -1;
                   const int rc = f.getSpareGroupType(9, type);
                   answer = rptNumber(type);
                   return rc;
               }},
              {"getMediaLocation in a slot",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char text[ZQ_RPT_LOCATION_SIZE] = "x";
                   const int rc = f.getMediaLocation(7, ZQ_RPT_MEDIA_IN_SLOT, "", text);
                   answer = text;
                   return rc;
               }},
              {"getMediaLocation of an export candidate in a drive",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   MMExportedMediaInfo media {};
                   media.mediaId = 8;
                   media.mediaLocation = ZQ_RPT_MEDIA_IN_DRIVE;
                   char text[ZQ_RPT_LOCATION_SIZE] = "x";
                   const int rc = f.getMediaLocation(media, text);
                   answer = text;
                   return rc;
               }},
              {"getMediaBarCodeByVolumeId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char barCode[257] = "x";
                   const int rc = f.getMediaBarCodeByVolumeId(701, barCode);
                   answer = barCode;
                   return rc;
               }},
              {"getMediaTypeName",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char name[33] = "x";
                   const int rc = f.getMediaTypeName(1, name);
                   answer = name;
                   return rc;
               }},
              {"getLocName",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char name[257] = "x";
                   const int rc = f.getLocName(6, name);
                   answer = name;
                   return rc;
               }},
              {"getScratchPoolName",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char name[769] = "x";
                   const int rc = f.getScratchPoolName(9, name);
                   answer = name;
                   return rc;
               }},
          });
}

TEST_F(ReportReadFaultsTest, LibraryLookups)
{
    // Library 4 (with slots, media, a drive, a copy writing to it and an
    // active controller on media agent 30) and library 5 (a passive
    // controller on media agent 31).
    const auto fill = [&] {
        addLibrary(4, 1, "four");
        addLibrary(5, 3, "five");
        db->insertRow("APP_Client", {{"id", 30}, {"name", "ma30"}, {"displayName", "Media agent 30"}});
        db->insertRow("APP_Client", {{"id", 31}, {"name", "ma31"}});
        db->exec("INSERT INTO MMHost (ClientId) VALUES (30), (31)");
        db->exec("INSERT INTO MMLibraryController (LibraryControllerId, ClientId, LibraryId, LibraryControllerActive, "
                 "LibraryControllerEnabled, LibraryControllerSoftState, SCSIId) VALUES (1, 30, 4, 1, 1, 2, 'scsi1'), "
                 "(2, 31, 5, 0, 1, 2, 'scsi2')");
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 4)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, masterPoolId) VALUES (1, 1)");
        db->exec("INSERT INTO MMMediaGroup (MediaGroupId, DrivePoolId) VALUES (1, 1)");
        db->exec("INSERT INTO archStream (archGroupCopyId, mediaGroupId) VALUES (20, 1)");
        for (int s = 1; s <= 5; ++s)
            db->exec("INSERT INTO MMSlot (SlotId, LibraryId, MediaId) VALUES (" + n(s) + ", 4, " + n(s <= 2 ? s : 0) +
                     ")");
        addTape(1, "A", 4);
        addTape(2, "B", 4);
        addSide(1, 1);
        addVolume(1, 1, 1);
        db->exec("INSERT INTO MMDrive (DriveId, MasterPoolId, DriveOccupied, MediaId) VALUES (1, 1, 1, 3)");
    };
    const auto ids = [](const std::vector<std::uint64_t>& list) {
        return rptJoined(list, [](std::uint64_t id) { return rptNumber(static_cast<long long>(id)); });
    };
    sweep(fill,
          {
              {"getLibInfo",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char alias[513] = "x";
                   int type = -1;
                   const int rc = f.getLibInfo(4, alias, type);
                   answer = std::string(alias) + "/" + rptNumber(type);
                   return rc;
               }},
              {"getLibInfoByAGC",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char alias[513] = "x";
                   int library = -1, type = -1;
                   const int rc = f.getLibInfoByAGC(20, library, alias, type);
                   answer = rptNumber(library) + "/" + alias + "/" + rptNumber(type);
                   return rc;
               }},
              {"getMANameByLibId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char name[511] = "x";
                   const int rc = f.getMANameByLibId(4, name);
                   answer = name;
                   return rc;
               }},
              {"getSlotNMedInfo",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   int total = -7, free = -7, own = -7;
                   const int rc = f.getSlotNMedInfo(4, total, free, own);
                   answer = rptNumber(total) + "/" + rptNumber(free) + "/" + rptNumber(own);
                   return rc;
               }},
              {"getLibListByClients",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::uint64_t> list;
                   const int rc = f.getLibListByClients(" AND H.ClientId IN (30,31)", &list);
                   answer = ids(list);
                   return rc;
               }},
              {"getMAList",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::uint64_t> list;
                   const int rc = f.getMAList(&list);
                   answer = ids(list);
                   return rc;
               }},
              {"getLibList",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::uint64_t> list;
                   const int rc = f.getLibList(&list);
                   answer = ids(list);
                   return rc;
               }},
              {"getLibDetails",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<RptGetLibraryDetails_t> rows;
                   const int rc = f.getLibDetails("(4, 5)", &rows);
                   answer = rptJoined(
                       rows, [](const RptGetLibraryDetails_t& r) { return rptNumber(r.libId) + "/" + r.libName; });
                   return rc;
               }},
              {"getLibControllersByLibId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<RptGetLibControllersByLibId_t> rows;
                   const int rc = f.getLibControllersByLibId(4, &rows);
                   answer = rptJoined(rows, [](const RptGetLibControllersByLibId_t& r) {
                       return rptNumber(r.clientId) + "/" + r.clientName;
                   });
                   return rc;
               }},
          });
}

TEST_F(ReportReadFaultsTest, DriveLookups)
{
    // Library 4 with drives 7 (medium 70, two jobs) and 8 in master pools 1
    // and 2; drive 7 in drive pool 20 with its controller.
    const auto fill = [&] {
        addLibrary(4, 1);
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (1, 4), (2, 4)");
        addTape(70, "BC70");
        db->exec("INSERT INTO MMDrive (DriveId, AliasName, MasterPoolId, MediaId) VALUES (7, 'drive 7', 1, 70), "
                 "(8, 'drive 8', 2, 0)");
        db->exec("INSERT INTO MMResource (ResourceId, DriveId) VALUES (1, 7), (2, 7)");
        db->exec("INSERT INTO MMResourceToJob (ResourceId, JobIdHigh, JobIdLow) VALUES (1, 0, 300), (2, 0, 100)");
        db->insertRow("MMDriveController",
                      {{"DriveControllerId", 1},
                       {"DriveId", 7},
                       {"DrivePoolId", 20},
                       {"IsActive", 1},
                       {"ScsiId", "0:1:2:3"},
                       {"AccessPath", "/dev/nst0"}});
    };
    const auto driveRows = [](const std::vector<MMDrive_t>& drives) {
        return rptJoined(drives, [](const MMDrive_t& d) { return rptNumber(d.DriveId) + "/" + d.AliasName; });
    };
    sweep(fill,
          {
              {"getDriveListByLibId (entries)",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<DriveInfo> drives;
                   const int rc = f.getDriveListByLibId(4, &drives);
                   answer = rptJoined(drives, [](const DriveInfo& d) {
                       return rptNumber(d.driveId) + "/" + d.aliasName + "/" + d.barCode + "/" +
                           rptJoined(d.jobIds, [](std::int32_t job) { return rptNumber(job); });
                   });
                   return rc;
               }},
              {"getDriveListByLibId (rows)",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMDrive_t> drives;
                   const int rc = f.getDriveListByLibId(4, &drives);
                   answer = driveRows(drives);
                   return rc;
               }},
              {"getDriveListByDrivePoolId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMDrive_t> drives;
                   const int rc = f.getDriveListByDrivePoolId(20, drives);
                   answer = driveRows(drives);
                   return rc;
               }},
              {"getDriveSCSIId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char scsi[256] = "x", path[1024] = "x";
                   const int rc = f.getDriveSCSIId(7, 20, scsi, path);
                   answer = std::string(scsi) + "/" + path;
                   return rc;
               }},
              {"getDCPInfo",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   bool active = false;
                   const int rc = f.getDCPInfo(7, 20, active);
                   answer = active ? "active" : "passive";
                   return rc;
               }},
          });
}

TEST_F(ReportReadFaultsTest, ExportCandidateLists)
{
    // Media 1 and 2 of library 4 with a volume each, in media groups 1 and
    // 2, which copies 31 and 32 of policy 30 write.
    const auto fill = [&] {
        addExportLocation(6, "vault");
        for (int id = 1; id <= 2; ++id) {
            db->insertRow("MMMedia",
                          {{"MediaId", id},
                           {"MediaTypeId", 1},
                           {"BarCode", "BC" + n(id)},
                           {"UniqueId", "U" + n(id)},
                           {"LibraryId", 4},
                           {"MediaLocation", 1},
                           {"ExportLocationId", 6}});
            db->exec("INSERT INTO MMVolume (VolumeId, MediaId, MediaGroupId, LastBackupTime, LastRestoreTime) "
                     "VALUES (" +
                     n(id * 10) + ", " + n(id) + ", " + n(id) + ", " + n(100 * id) + ", 0)");
            db->exec("INSERT INTO archStream (archGroupId, archGroupCopyId, mediaGroupId) VALUES (30, " + n(30 + id) +
                     ", " + n(id) + ")");
        }
    };
    const auto candidates = [](const std::vector<MMExportedMediaInfo>& media) {
        return rptJoined(media, [](const MMExportedMediaInfo& m) {
            return rptNumber(m.mediaId) + "/" + m.barCode + "/" + m.exportLocation + "/" + rptNumber(m.mediaGroupId);
        });
    };
    sweep(fill,
          {
              {"getExportMediaList",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMExportedMediaInfo> media;
                   const int rc = f.getMediaListByLibId(4, 0, 0, 0, &media);
                   answer = candidates(media);
                   return rc;
               }},
              {"getMediaListByPolicyId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMExportedMediaInfo> media;
                   const int rc = f.getMediaListByPolicyId(4, 30, 0, 0, 0, &media);
                   answer = candidates(media);
                   return rc;
               }},
              {"getMediaListByCopyId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMExportedMediaInfo> media;
                   const int rc = f.getMediaListByCopyId(4, 30, 32, 0, 0, 0, &media);
                   answer = candidates(media);
                   return rc;
               }},
              {"getExportMediaListByCopyList",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMExportedMediaInfo> media;
                   const int rc = f.getExportMediaListByCopyList("(31, 32)", 1000, 1, 0, &media);
                   answer = candidates(media);
                   return rc;
               }},
          });
}

TEST_F(ReportReadFaultsTest, PolicyCopyAndDataPathLookups)
{
    // Policy 2 (incremental policy 1) with copies 20 and 21 writing media
    // group 5, which volumes 901 and 902 of medium 9 are in; data paths of
    // copies 20 and 21 into a drive pool of library 4.
    const auto fill = [&] {
        db->insertRow("archGroup", {{"id", 1}, {"name", "incremental"}});
        db->insertRow("archGroup", {{"id", 2}, {"name", "weekly"}, {"incrSP", 1}});
        db->insertRow("archGroupCopy", {{"id", 20}, {"archGroupId", 2}, {"copy", 1}, {"name", "primary"}});
        db->insertRow("archGroupCopy", {{"id", 21}, {"archGroupId", 2}, {"copy", 2}, {"name", "offsite"}});
        db->exec("INSERT INTO archStream (archGroupId, archGroupCopyId, mediaGroupId) VALUES (2, 20, 5), (2, 21, 5)");
        addTape(9, "BC9");
        addSide(90, 9);
        addVolume(901, 9, 90, 5);
        addVolume(902, 9, 90, 5);
        addLibrary(4, 3, "lib");
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (30, 'ma30', 'ma30.example')");
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (40, 'master', 4)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId) VALUES (50, 'pool', 40)");
        addSpareGroup(60, "scratch", 1);
        db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, hostClientId, spareGroupId) VALUES "
                 "(80, 20, 50, 30, 60), (81, 20, 50, 30, 60), (82, 21, 50, 30, 60)");
    };
    const auto numbers = [](const std::vector<std::int32_t>& list) {
        return rptJoined(list, [](std::int32_t id) { return rptNumber(id); });
    };
    sweep(fill,
          {
              {"getSPInfoByMediaGroupId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char policy[1021] = "x", copy[1021] = "x";
                   const int rc = f.getSPInfoByMediaGroupId(5, policy, copy);
                   answer = std::string(policy) + "/" + copy;
                   return rc;
               }},
              {"getAGListByMediaId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<AGInfo_t> policies;
                   std::vector<AGCInfo_t> copies;
                   const int rc = f.getAGListByMediaId(9, policies, copies);
                   EXPECT_EQ(policies.size(), copies.size());
                   answer =
                       rptJoined(policies, [](const AGInfo_t& p) { return p.storagePolicyName + "/" + p.incrSPName; }) +
                       rptJoined(copies, [](const AGCInfo_t& c) { return c.storagePolicyCopyName; });
                   return rc;
               }},
              {"getDataPathByCopy",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMS2getCopyFailOverConfig_t> paths;
                   const int rc = f.getDataPathByCopy(20, &paths);
                   answer = rptJoined(paths, [](const MMS2getCopyFailOverConfig_t& p) {
                       return rptNumber(p.o_DataPathId) + "/" + p.o_MAName + "/" + p.o_libName;
                   });
                   return rc;
               }},
              {"getArchGrpNCopyListByLibId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::int32_t> policies, copies;
                   const int rc = f.getArchGrpNCopyListByLibId(4, policies, copies);
                   answer = numbers(policies) + numbers(copies);
                   return rc;
               }},
          });
}

TEST_F(ReportReadFaultsTest, JobAndVolumeLookups)
{
    // Medium 9 with sides 90 and 91 and volumes 901, 902 (side 90) and 903
    // (side 91) holding chunks of jobs 100, 200 and 400; job 100 used drives
    // 1 and 2 and media agents 30 and 31; a tracker policy and rule.
    const auto fill = [&] {
        addTape(9, "BC9");
        addSide(90, 9);
        addSide(91, 9);
        addVolume(901, 9, 90);
        addVolume(902, 9, 90);
        addVolume(903, 9, 91);
        addChunk(1, 901, 11, 100, 5, 1000);
        addChunk(2, 901, 12, 200, 5, 2000);
        addChunk(3, 902, 13, 100, 6, 4000);
        addChunk(5, 903, 15, 400, 5, 16000);
        addDrive(2, 0, "drive two");
        addDrive(1, 0, "drive one");
        db->exec("INSERT INTO APP_Client (id, name) VALUES (31, 'ma31'), (30, 'ma30')");
        db->exec("INSERT INTO JMJobResourceHistory (jobId, kelvaneId, ClientId, DriveId) VALUES (100, 2, 31, 2), "
                 "(100, 2, 30, 1)");
        db->exec("INSERT INTO QWPolicy (PolicyId, PolicyName) VALUES (3, 'monthly vault')");
        db->exec("INSERT INTO QWRule (RuleId, RuleName) VALUES (4, 'after full')");
    };
    const auto jobs = [](const std::vector<std::int64_t>& list) {
        return rptJoined(list, [](std::int64_t id) { return rptNumber(id); });
    };
    sweep(fill,
          {
              {"getJobListByVolumeId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::int64_t> list;
                   const int rc = f.getJobListByVolumeId(901, 0, 0, list, false);
                   answer = jobs(list);
                   return rc;
               }},
              {"getJobListByMediaId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::int64_t> list;
                   std::vector<std::uint64_t> volumes, copies;
                   const int rc = f.getJobListByMediaId(9, &list, &volumes, &copies);
                   EXPECT_EQ(list.size(), volumes.size());
                   EXPECT_EQ(list.size(), copies.size());
                   answer = jobs(list) + rptJoined(volumes, [](std::uint64_t v) { return rptNumber(v); });
                   return rc;
               }},
              {"getDataSizeOnMountPath",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::int64_t size = -1;
                   const int rc = f.getDataSizeOnMountPath(90, size);
                   answer = rptNumber(size);
                   return rc;
               }},
              {"getTmPolicyName",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char name[513] = "x";
                   const int rc = f.getTmPolicyName(3, name);
                   answer = name;
                   return rc;
               }},
              {"getTmRuleName",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   char name[65] = "x";
                   const int rc = f.getTmRuleName(4, name);
                   answer = name;
                   return rc;
               }},
              {"getDriveByJobId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::string drives = "x";
                   const int rc = f.getDriveByJobId(100, drives, false);
                   answer = drives;
                   return rc;
               }},
              {"getMAByJobId",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::string names = "x";
                   const int rc = f.getMAByJobId(2, 100, names, false);
                   answer = names;
                   return rc;
               }},
              {"getVolumeListByMediaId (entries)",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<VolumeInfo> volumes;
                   const int rc = f.getVolumeListByMediaId(9, volumes);
                   answer = rptJoined(volumes, [](const VolumeInfo& v) {
                       return rptNumber(v.volumeId) + "/" + v.volumeName + "/" + rptNumber(v.freeBytesMB);
                   });
                   return rc;
               }},
              {"getVolumeListByMediaId (rows)",
               [](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<MMVolume_t> volumes;
                   const int rc = f.getVolumeListByMediaId(9, volumes);
                   answer = rptJoined(volumes, [](const MMVolume_t& v) {
                       return rptNumber(v.VolumeId) + "/" + rptNumber(v.MediaSideId);
                   });
                   return rc;
               }},
          });
}

TEST_F(ReportReadFaultsTest, MediaListsOfCopiesAndJobs)
{
    // Tape 9 and disk medium 10 (mount path /mp/ten, holding an index) with
    // chunks of job 100 of copy 5.
    const auto fill = [&] {
        addTape(9, "BC9");
        addSide(90, 9);
        addVolume(900, 9, 90);
        Medium disk;
        disk.id = 10;
        disk.typeId = 10001;
        disk.barCode = "DISK10";
        addMedium(disk);
        addSide(100, 10);
        addVolume(1000, 10, 100);
        addMountPath(7, 100, "/mp/ten");
        addChunk(1, 900, 11, 100, 5, 10);
        addChunk(2, 1000, 12, 100, 5, 10);
        db->exec("UPDATE archFile SET fileType = 2 WHERE id = 12");
    };
    const auto texts = [](const std::vector<std::string>& list) {
        return rptJoined(list, [](const std::string& text) { return text; });
    };
    sweep(fill,
          {
              {"getMediaListByAGC",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::string> media;
                   const int rc = f.getMediaListByAGC(5, media);
                   answer = texts(media);
                   return rc;
               }},
              {"getMediaByJobId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::string> media;
                   const int rc = f.getMediaByJobId(100, 2, media);
                   answer = texts(media);
                   return rc;
               }},
              {"getPrimaryCopyMediaByJobId",
               [&](ZQMMDBInfoForRpt& f, std::string& answer) {
                   std::vector<std::string> media;
                   const int rc = f.getPrimaryCopyMediaByJobId(100, 2, media);
                   answer = texts(media);
                   return rc;
               }},
          });
}

TEST_F(ReportReadFaultsTest, DuplicateBarcodeList)
{
    const std::vector<RptReadCase> reads = {
        {"getDuplicateBarcodeList",
         [](ZQMMDBInfoForRpt& f, std::string& answer) {
             std::vector<DuplicateBarcodeInfo> list;
             const int rc = f.getDuplicateBarcodeList(list);
             answer = duplicates(list);
             return rc;
         }},
    };
    sweepFaults([&] { fillDuplicates(); }, reads);
    // The holder is whole where every medium has its place (medium 5's
    // missing place is reported in the holder: see below), also when the
    // places of all media cannot be read at once and are read one by one.
    const auto placed = [&] {
        fillDuplicates();
        db->exec("INSERT INTO MMSlot (SlotId, BarCode, MediaId, LibraryId) VALUES (15, 'slot 15', 5, 4)");
    };
    expectWhole(placed, reads);
    EXPECT_EQ(2, expectWholePastFailures(placed, reads)); // the slots' read, the drives' read
}

TEST_F(ReportReadFaultsTest, DuplicateBarcodeListEndsWhereAPlaceCannotBeRead)
{
    // Medium 5's slot has no row: its entry keeps an empty location, and
    // the list, which goes on past it, reports the missing slot in the
    // holder (259, no such row) with its 1.
    fillDuplicates();
    std::vector<DuplicateBarcodeInfo> list;
    ASSERT_EQ(1, rpt.getDuplicateBarcodeList(list)) << rpt.m_errorString;
    EXPECT_EQ("7:DUP/slot 11;DUP/slot 12;DRV/drive 40;DRV/;DUP/slot 11;DUP/slot 12;DUP/Out - vault;", duplicates(list));
    zqExpectOwnFailure(rpt, 259, "no such row");

    // The lookup of that slot fails: the list ends there with the busy
    // database's failure, never with an entry that only looks placeless.
    zqArmFault("MediaId > 0", 1, 5, "database is locked (injected)");
    ZQMMDBInfoForRpt f;
    list.clear();
    EXPECT_EQ(0, f.getDuplicateBarcodeList(list));
    EXPECT_TRUE(zqDbFaultFired());
    EXPECT_EQ("3:DUP/slot 11;DUP/slot 12;DRV/drive 40;", duplicates(list));
    zqExpectFailureSeen(f);
    EXPECT_TRUE(f.m_bDBError);
    EXPECT_EQ(5, f.getDBError());
    EXPECT_TRUE(logged("Failed to getMediaLocation for [5]"));
}

} // namespace
