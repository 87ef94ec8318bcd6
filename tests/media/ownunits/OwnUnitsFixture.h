// Operations that run units of their own, outside the snapshot facade: one
// database holding what each of them works on, and each operation as a case
// that a table runs inside a caller's open transaction or while another
// connection holds the write lock.
#pragma once

#include "indexcache/sidbstore/SidbFixture.h"
#include "sprov/sprov/SProvFixture.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBCopyFailover.h"
#include "facades/ZQMMDBHost.h"
#include "facades/ZQMMDBLibInfo.h"
#include "facades/ZQMMDBMediaAgent.h"
#include "facades/ZQMMDBMediaInfo.h"
#include "facades/ZQMMDBNdmpHostInfo.h"
#include "facades/ZQMMDBReserveMount.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace ownunits {

// What one call gave: its result and the facade's error holder.
struct Outcome {
    // The value the operation returned; the tests take 0 as success and any other value as a
    // reported failure.
    int result = 0;
    // The facade's m_errorCode after the call; a failed unit inside a caller's transaction must
    // leave it non-zero.
    int code = 0;
    // getDBError() after the call; the busy test expects 5 whatever the facade's own code says.
    int dbError = 0;
    // The facade's m_bDBError, which the busy test expects set for a locked database.
    bool dbFlag = false;
    // The facade's m_errorString; the busy test looks for "database is locked" in it, the others
    // only need it non-empty.
    std::string text;
};

// In outcomeOf(f, f.op(...)) the operation runs as an argument, before this body, so the error
// holder read here is what that very call left. A facade of each case's own keeps one case's
// errors out of the next.
template <class Facade> Outcome outcomeOf(const Facade& facade, int result)
{
    // Brace order follows Outcome's members: result, code, dbError, dbFlag, text.
    return {result, facade.m_errorCode, facade.getDBError(), facade.m_bDBError, facade.m_errorString};
}

// One operation: run(tran) calls it on a facade of its own with tran (the
// caller's transaction, or null; an operation that takes none runs inside
// whatever the thread has open). A fault (pattern, nth) makes one of its
// units fail; without one, refuse(database) makes the operation refuse a
// unit by itself after it wrote. probe (optional) reads what the failed
// unit would have changed; after the failure it reads probeAfter (the
// units before it done), else the database must be as it was.
struct Case {
    // Shown by SCOPED_TRACE so that a failed expectation names its case.
    const char* name;
    // Builds its facade inside, so each run starts with an empty error holder.
    std::function<Outcome(DBtran*)> run;
    // The statement text the fault matches, handed to zqArmFault or
    // zqDbFailStatementEndingTransaction; null only for the refusing case, which the test of
    // ending transactions skips.
    const char* fault;
    // Which matching statement fails: 1 the first, 2 the second, so 2 lets the first unit finish
    // and write before the failure.
    int nth;
    // When null, the test instead requires changedSince(before) to be empty after the caller's
    // write is undone.
    const char* probe;
    // Compared as text with what probe reads, e.g. "1,0,0" from group_concat.
    const char* probeAfter;
    // Called before the snapshot of the contents is taken, so what it installs is part of
    // "before".
    std::function<void(ZqTestDatabase&)> refuse;
};

// Builds on SidbTest, whose db, value, text, mediaAgent, basics, storeWithPartitions, sealTask and
// n the fill and the probes use.
class OwnUnitsTest : public SidbTest {
protected:
    // A fresh database with every operation's rows.
    void fresh()
    {
        // Clearing first keeps a fault left armed by an earlier run from firing on fill's own
        // statements.
        zqDbClearFaults();
        // The old database is destroyed before the new one is made, so the two never exist at
        // once.
        db.reset();
        db = std::make_unique<ZqTestDatabase>();
        fill();
    }

    // The caller's own write: the reservation limit of media agent 900.
    static int callerWrites(DBtran* caller)
    {
        // 900 and 77 are what callersValue checks and undoCallersWrite resets; fill gives the row
        // 0 first, so 77 can only come from this write.
        ZQMMDBHost host;
        return host.setMaxReservationsForMAClientId(900, 77, caller);
    }
    // Reads 77 once the caller's commit has kept its row.
    long long callersValue() { return value("SELECT MaxReservations FROM MMHost WHERE ClientId = 900"); }
    // Restores the 0 of fill, so that comparing with the snapshot taken before the caller wrote
    // shows only what the failed unit left.
    void undoCallersWrite() { db->exec("UPDATE MMHost SET MaxReservations = 0 WHERE ClientId = 900"); }

    // Reads a probe query as text, for comparison with Case::probeAfter.
    std::string probed(const char* sql)
    {
        // The ZqAllowFullScans object lives only for this one query.
        ZqAllowFullScans all;
        return text(sql);
    }

    // The lines of the database's contents that differ from before ("" when
    // none), for a short failure message.
    std::string changedSince(const std::string& before)
    {
        // Taken the same way as the caller's snapshot, so equal text means nothing changed.
        const std::string now = db->contents();
        // The usual case returns at once, without splitting lines.
        if (now == before)
            return std::string();
        // Splits on '\n'; text after the last newline is dropped, so "a\nb\nc" gives {"a", "b"}.
        auto lines = [](const std::string& text) {
            std::vector<std::string> out;
            std::size_t at = 0;
            // Each pass takes the piece up to the next newline and resumes one past it; the loop
            // ends when no newline is left.
            for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
                out.push_back(text.substr(at, end - at));
            return out;
        };
        // Both sides split once, then each line is looked up in the other side's vector, a linear
        // search per line.
        const std::vector<std::string> was = lines(before);
        const std::vector<std::string> is = lines(now);
        // Lines only before get "- ", lines only now get "+ ", removed ones first.
        std::string diff;
        for (const std::string& line : was)
            if (std::find(is.begin(), is.end(), line) == is.end())
                diff += "- " + line + "\n";
        for (const std::string& line : is)
            if (std::find(was.begin(), was.end(), line) == was.end())
                diff += "+ " + line + "\n";
        // The contents differ but every line is found on the other side, as with reordered lines,
        // a changed count of equal lines or a change after the last newline; a non-empty message
        // keeps EXPECT_EQ("", ...) failing.
        return diff.empty() ? "the same lines in another order" : diff;
    }

    // Seeds the rows every case works on in one database, so each run after fresh() finds what its
    // operation needs.
    void fill()
    {
        // Media agent 900 is the caller's own row, apart from the rows the cases change.
        mediaAgent(900, "caller");
        // Sets the limit to 0, the value undoCallersWrite brings back after each run.
        db->exec("UPDATE MMHost SET MaxReservations = 0 WHERE ClientId = 900");

        // Reservations 1 and 2 of drive 5, without job links.
        for (int id : {1, 2})
            db->exec("INSERT INTO MMResource (ResourceId, DriveId, InterruptJobMarker, LogicallyReleased) VALUES (" +
                     n(id) + ", 5, 0, 0)");

        // Library 9 de-configured with media 1 and 2; library 4 a tape library.
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, LibraryTypeId) VALUES "
                 "(9, 'old', 'Alias old', 9), (4, 'tapes', 'Alias tapes', 1)");
        // Media 1 and 2 get bar codes M1, M2 and unique ids U-M1, U-M2 in library 9; the move case
        // sends both to library 4, its fault on the second UPDATE.
        for (int id : {1, 2})
            db->exec("INSERT INTO MMMedia (MediaId, MediaTypeId, BarCode, UniqueId, LibraryId) VALUES (" + n(id) +
                     ", 1, 'M" + n(id) + "', 'U-M" + n(id) + "', 9)");

        // Cloud library 1 (its mount path of type 7) with an active volume,
        // disk library 3 (a mount path of type 2).
        db->exec("INSERT INTO MMLibrary (LibraryId, LibraryName, AliasName, LibraryTypeId, PrivateData) VALUES "
                 "(1, 'cloud', 'cloud', 3, ''), (3, 'disk', 'disk', 3, '')");
        // Mount path 10 of type 7 belongs to cloud library 1, path 30 of type 2 to disk library 3,
        // the pair that setHybridCloudLib(1, 3, ...) works on.
        db->exec("INSERT INTO MMMountPath (MountPathId, LibraryId, MediaSideId, MountPathTypeId) VALUES "
                 "(10, 1, 10, 7), (30, 3, 30, 2)");
        // Volume 100 sits on media side 10, the side of the cloud library's mount path.
        db->exec("INSERT INTO MMVolume (VolumeId, VolumeName, MediaSideId, VolumeFlags) VALUES (100, 'v100', 10, 1)");

        // NDMP host 3 of client filer1.
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (40, 'filer1', 'filer1.example')");
        // Host 3 belongs to client 40, named filer1, the name the deleting case asks for.
        db->exec("INSERT INTO MMNDMPHostInfo (NDMPHostId, UserName, Password, NasClientId) VALUES (3, 'u', 'p', 40)");

        // Media agent 5 (disabled soon) with its index access path.
        mediaAgent(5, "ma5");
        // Access path 9 of host 5 at '/old' is the row the index cache case changes to "/changed".
        db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, hostClientId, accessPath, userName, password, "
                 "priority) VALUES (9, 5, '/old', 'user', 'pw', 1)");

        // Deduplication: store 5 (partitions 501, 502, copy 50), store 7
        // (partitions 701..703, copy 70, seal task 7), keys of archive file 1.
        basics();
        // Store 5 with copy 50 is what sealAndCreateNewStore(50, 5) and the case marking store 5
        // corrupted work on.
        storeWithPartitions(5, 2);
        // Store 7 holds sub-stores 701 to 703, which the sub-store cases update.
        storeWithPartitions(7, 3, 2, 0, 7);
        // Seal task of store 7, as the comment above lists.
        sealTask(7, 100);
        // Two key rows of archive file 1, copies 10 and 11; the pruning case names copy 10, and
        // its probe expects both rows still there after the failure.
        for (int copy : {10, 11})
            db->exec("INSERT INTO ArchFileSIDBKeys (archFileId, commCellId, copyId, SIDBStoreId, SubStoreId) "
                     "VALUES (1, 2, " +
                     n(copy) + ", 1, 101)");

        // Provisioning: array 1, pool 10, volume 100, LUNs 5 and 6.
        db->insert("SProvArray", {{"ArrayNum", "1"}, {"Enabled", "1"}});
        // Pool 10 on array 1 and volume 100 in it match the lunInfo(…, 1, 10, 100…) that the
        // updating and deleting cases send.
        db->insert("SProvStoragePool", {{"PoolId", "10"}, {"ArrayNum", "1"}, {"Enabled", "1"}});
        db->insert("SProvArrayVolume",
                   {{"VolumeId", "100"}, {"StoragePoolId", "10"}, {"ArrayNum", "1"}, {"Name", "'vol100'"}});
        // LUNs 5 and 6 with status 12: the two LUNs the provisioning cases touch, the second one's
        // statement failing.
        for (int lun : {5, 6})
            db->insert("SProvLUN",
                       {{"LUNId", n(lun)},
                        {"ArrayNum", "1"},
                        {"StoragePoolId", "10"},
                        {"ArrayVolumeId", "100"},
                        {"Status", "12"},
                        {"Name", "'lun'"}});

        // Copy 5: data path of drive pool 71 active, of pool 72 enabled.
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag, spareGroupId, reserved1, "
                 "hwCompression, chunkSizeMB, blockSizeKB, hwEncryption) VALUES "
                 "(5, 71, 20, 7, 9, 0, 0, 0, 0, 0), (5, 72, 21, 4, 9, 0, 0, 0, 0, 0)");
    }

    // Every operation of this area that runs a unit of its own, each set to
    // fail in one of its units (after it wrote, where it writes more than
    // once).
    std::vector<Case> cases()
    {
        // Every run lambda makes its own facade, so cases share only the database, which fresh()
        // rebuilds before each.
        return {
            {"one reservation released",
             [](DBtran* tran) {
                 ZQMMDBReserveMount f;
                 // Reservation 1 has no job link, and its single DELETE is the one that fails.
                 return outcomeOf(f, f.releaseResForJobsNotRunning(1, tran));
             },
             "DELETE FROM \"MMResource\"", 1, nullptr, nullptr, nullptr},
            {"the reservations of a drive released",
             [](DBtran* tran) {
                 ZQMMDBReserveMount f;
                 // Drive 5 holds reservations 1 and 2; failing the second DELETE leaves the first
                 // reservation's release done.
                 return outcomeOf(f, f.releaseDriveResForJobsNotRunning(5, tran));
             },
             "DELETE FROM \"MMResource\"", 2, nullptr, nullptr, nullptr},
            {"every reservation released",
             [](DBtran*) {
                 ZQMMDBReserveMount f;
                 // Takes no transaction, so inside a caller's transaction it runs in whatever the
                 // thread has open.
                 return outcomeOf(f, f.releaseAllResForJobsNotRunning());
             },
             "DELETE FROM \"MMResource\"", 2, nullptr, nullptr, nullptr},
            {"media moved between libraries",
             [](DBtran* tran) {
                 ZQMMDBMediaInfo f;
                 return outcomeOf(f, f.moveMediaBetweenLibraries({1, 2}, 4, 7, tran));
             },
             "UPDATE \"MMMedia\"", 2, nullptr, nullptr, nullptr},
            {"shelf media added, the second failing",
             [](DBtran* tran) {
                 ZQMMDBLibInfo f;
                 int created = 0;
                 // created receives a count from the call; with three names and the second INSERT
                 // failing, SH1 is written first.
                 return outcomeOf(f, f.createMediaForShelf(4, 8, {"SH1", "SH2", "SH3"}, 3, created, tran));
             },
             "INSERT INTO \"MMMedia\"", 2, nullptr, nullptr, nullptr},
            {"NDMP host added with its client record",
             [](DBtran* tran) {
                 ZQMMDBNdmpHostInfo f;
                 MMAddNdmpHostReq req;
                 // The host name goes into a fixed array of the request, so the literal must fit
                 // it.
                 std::strcpy(req.ndmpHostInfo.hostName, "filer9.example");
                 std::int32_t id = 0;
                 // id receives the new host's id; only the outcome is checked.
                 return outcomeOf(f, f.addNDMPHost(req, id, tran));
             },
             "INSERT INTO \"MMNDMPHostInfo\"", 1, nullptr, nullptr, nullptr},
            {"NDMP host deleted",
             [](DBtran* tran) {
                 ZQMMDBNdmpHostInfo f;
                 MMDeleteNdmpHostReq req;
                 std::strcpy(req.clientName, "filer1");
                 return outcomeOf(f, f.deleteNDMPHost(req, tran));
             },
             "DELETE FROM \"MMNDMPHostInfo\"", 1, nullptr, nullptr, nullptr},
            {"index cache location of a media agent stored",
             [](DBtran* tran) {
                 ZQMMDBHost f;
                 char path[] = "/changed";
                 return outcomeOf(f, f.setMediaAgentIndexCacheLocation(5, path, nullptr, nullptr, tran));
             },
             "UPDATE IdxAccessPath", 1, nullptr, nullptr, nullptr},
            {"media agent disabled",
             [](DBtran* tran) {
                 // The facade is bound to media agent 5, whose MMHost row is the UPDATE that
                 // fails.
                 ZQMMDBMediaAgent f(5);
                 return outcomeOf(f, f.setMediaAgentStatus(false, tran));
             },
             "UPDATE \"MMHost\"", 1, nullptr, nullptr, nullptr},
            {"copy failed over to its next data path",
             [](DBtran* tran) {
                 ZQMMDBCopyFailover f;
                 int host = 0;
                 int pool = 0;
                 // host and pool receive the chosen data path; with pool 71 active, pool 72 is the
                 // other enabled path of copy 5.
                 return outcomeOf(f, f.performCopyFailover(5, 71, host, pool, tran));
             },
             "UPDATE \"MMDataPath\"", 2, nullptr, nullptr, nullptr},
            {"cloud library paired with a disk library",
             [](DBtran*) {
                 ZQMMDBLibInfo f;
                 // Takes no transaction; the failing unit is the routine call on the volumes.
                 return outcomeOf(f, f.setHybridCloudLib(1, 3, 1, 33));
             },
             "EXEC MMSetVolumesFullUsingLibId", 1, nullptr, nullptr, nullptr},
            {"bad chunks in two documents, the second failing",
             [](DBtran*) {
                 ZQMMDBIdxSIDBStoreInfo f;
                 // The probe's 1000 rows are what the first document left when the second one
                 // failed.
                 std::vector<MMBadChunkInfo> list = reportedBadChunks(1001);
                 MMCreateBadChunkInfoReq req;
                 req.numEntries = static_cast<std::uint32_t>(list.size());
                 // The request points into list, which lives until the call returns inside this
                 // lambda.
                 req.entries = list.data();
                 req.jobId = 900;
                 MMCreateBadChunkInfoResp resp;
                 return outcomeOf(f, f.createBadChunkInfoList(req, resp, nullptr));
             },
             "EXEC MMProcessBadChunkInfoList", 2, "SELECT COUNT(*) FROM MMBadChunk", "1000", nullptr},
            {"deduplication keys pruned",
             [](DBtran*) {
                 ZQMMDBIdxSIDBStoreInfo f;
                 MMArchFileIdCCIdCopyIdInfo file;
                 file.archFileId = 1;
                 file.commCellId = 2;
                 file.copyId = 10;
                 // With the routine failing, the probe's count 2 shows both key rows still there.
                 return outcomeOf(f, f.pruneArchFileSIDBKeys({file}));
             },
             // The files collected for the pruning stand apart from it.
             "EXEC MMPruneArchFileSIDBKeys", 1, "SELECT COUNT(*) FROM ArchFileSIDBKeys", "2", nullptr},
            {"store sealed",
             [](DBtran*) {
                 ZQMMDBIdxSIDBStoreInfo f;
                 return outcomeOf(f, f.sealAndCreateNewStore(50, 5));
             },
             "EXEC archCopyStartNewSIDBStore", 1, nullptr, nullptr, nullptr},
            {"store marked corrupted, its seal failing",
             [](DBtran*) {
                 ZQMMDBIdxSIDBStoreInfo f;
                 MMUpdateSIDBStoreInfoReq req;
                 req.storeInfo.SIDBStoreId = 5;
                 req.storeInfo.kelVaneId = 2;
                 req.storeInfo.copyId = 50;
                 req.storeInfo.status = 1;
                 req.validFlags = 0x2000;
                 MMUpdateSIDBStoreInfoResp resp;
                 return outcomeOf(f, f.updateSIDBStore(req, resp));
             },
             "EXEC archCopyStartNewSIDBStore", 1, nullptr, nullptr, nullptr},
            {"sub-store marked corrupted",
             [](DBtran*) {
                 ZQMMDBIdxSIDBStoreInfo f;
                 MMUpdateSIDBSubStoreInfoReq req;
                 req.subStoreInfo.SIDBStoreId = 7;
                 req.subStoreInfo.subStoreId = 701;
                 req.subStoreInfo.kelVaneId = 2;
                 req.subStoreInfo.status = 1;
                 req.validFlags = 0x2000;
                 MMUpdateSIDBSubStoreInfoResp resp;
                 return outcomeOf(f, f.updateSIDBSubStore(req, resp));
             },
             "UPDATE \"IdxSIDBSubStore\"", 1, nullptr, nullptr, nullptr},
            {"sub-stores updated one by one, the second failing",
             [](DBtran*) {
                 ZQMMDBIdxSIDBStoreInfo f;
                 // Three sub-stores in order; the probe's "1,0,0" says 701 got status 1 before the
                 // UPDATE of 702 failed.
                 SubStoreReport report(7, {701, 702, 703}, 1);
                 MMUpdateSIDBSubStoreListReq req = report.request();
                 MMUpdateSIDBSubStoreListResp resp;
                 std::list<std::int32_t> reconstruct;
                 return outcomeOf(f, f.updateSIDBSubStoreList(req, resp, reconstruct));
             },
             "UPDATE \"IdxSIDBSubStore\"", 2,
             "SELECT group_concat(Status) FROM (SELECT Status FROM IdxSIDBSubStore WHERE SIDBStoreId = 7 "
             "ORDER BY SubStoreId)",
             "1,0,0", nullptr},
            {"provisioning message added, its second LUN failing",
             [](DBtran* tran) {
                 ZQMMDBSProvInfo f;
                 MMSProvInfo info = SProvTest::message();
                 // Id 0 on both LUNs makes them new rows, so the second INSERT is the one that
                 // fails.
                 SProvTest::setLUNs(info, {SProvTest::lunInfo(0, 3, 30, 300), SProvTest::lunInfo(0, 3, 30, 301)});
                 return outcomeOf(f, f.addXDRInfoToDB(info, tran));
             },
             "INSERT INTO \"SProvLUN\"", 2, nullptr, nullptr, nullptr},
            {"provisioning message updated, its second LUN failing",
             [](DBtran* tran) {
                 ZQMMDBSProvInfo f;
                 MMSProvInfo info = SProvTest::message();
                 std::list<MMSProvLUNInfo> luns {SProvTest::lunInfo(5, 1, 10, 100), SProvTest::lunInfo(6, 1, 10, 100)};
                 // Both LUNs get flags 3 before the list is set on the message.
                 for (MMSProvLUNInfo& l : luns)
                     sprovSetInt(l, MMSProvLUNInfo::kFlags, 3);
                 SProvTest::setLUNs(info, luns);
                 return outcomeOf(f, f.updateXDRInfoToDB(info, tran));
             },
             "UPDATE \"SProvLUN\"", 2, nullptr, nullptr, nullptr},
            {"provisioning message deleted, its second LUN failing",
             [](DBtran* tran) {
                 ZQMMDBSProvInfo f;
                 MMSProvInfo info = SProvTest::message(0, 0, 0, 1);
                 SProvTest::setLUNs(info,
                                    {SProvTest::lunInfo(5, 1, 10, 100, 12), SProvTest::lunInfo(6, 1, 10, 100, 12)});
                 // A default array family is added to the list the deletion carries.
                 sprovSetList(info, MMSProvInfo::kArrayFamilies,
                              std::list<MMSProvArrayFamilyInfo> {MMSProvArrayFamilyInfo()});
                 return outcomeOf(f, f.deleteXDRInfoFromDB(info, tran));
             },
             "DELETE FROM \"SProvLUN\"", 2, nullptr, nullptr, nullptr},
            {"provisioning update of a Korvid request",
             [](DBtran* tran) {
                 ZQMMDBSProvInfo f;
                 MMSProvInfo info = SProvTest::message(0, 11, 3);
                 SProvTest::setLUNs(info, {SProvTest::lunInfo(5, 1, 10, 100, 70)});
                 // Its pattern has no quotes around the table name, matching the statement as this
                 // operation writes it.
                 return outcomeOf(f, f.updateKorvidSProvInfo(info, tran));
             },
             "UPDATE SProvLUN", 1, nullptr, nullptr, nullptr},
            {"provisioning update refused by the procedure's answer after it wrote",
             [](DBtran* tran) {
                 ZQMMDBSProvInfo f;
                 MMSProvInfo info = SProvTest::message(0, 11, 3);
                 SProvTest::setLUNs(info, {SProvTest::lunInfo(5, 1, 10, 100, 70)});
                 // No fault here: the routine installed by refuse writes, then answers an error,
                 // and the operation must undo that write itself.
                 return outcomeOf(f, f.updateSProvInfo(info, tran));
             },
             nullptr, 0, nullptr, nullptr,
             // The procedure changes the LUN, then answers an error.
             [](ZqTestDatabase& d) {
                 // Sets LUN 5 to status 99, then answers errorCode 7; the status must read as
                 // before once the call has failed.
                 d.installRoutine("Sprov_UpdateSProvInfo",
                                  "UPDATE SProvLUN SET Status = 99 WHERE LUNId = 5; SELECT '<MMSProvInfo "
                                  "errorCode=\"7\" errorString=\"refused\"/>' AS o_outXML");
             }},
        };
    }
};

} // namespace ownunits
