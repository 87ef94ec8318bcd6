// Calls of the deduplication maintenance operations that succeed leave the
// error holder whole: on a new facade clean, on one that failed before that
// failure as it was. Tables over the journal, snapshot times and log
// sequences, partitions, key pruning, stream properties, chunks, bad chunks
// and recopies, and silo volumes with their recall, on real tables and
// procedure bodies.
#include "indexcache/sidbstore/SidbFixture.h"

#include "support/RecordingRestore.h"
#include "support/ZqStaleFailure.h"

#include "xml/DDBMessages.h"

#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace {

using MaintFacade = ZQMMDBIdxSIDBStoreInfo;
using MaintCase = ZqSuccessCase<MaintFacade>;
using MaintSql = std::function<void(const std::string&)>;

// Cases are built by free functions below; sql() and pruneAnswersBelowZero() give them access to
// this fixture's database.
class SidbMaintWholeAfterSuccessTest : public SidbTest {
protected:
    RecordingRestore restore;

    // Media agents 10 and 20; store 5 (partitions 501 and 502 on cache 1,
    // path 1, copy 50 of policy 1) with its store properties; job 700 of
    // subclient 30 with archive files 71..73, their chunks 1..4 and keys;
    // recorded bad chunks and recopy marks of copy 50; silo store 12 with
    // volume 100 on mount path 5 (copy 60, a login password taken as it is).
    void SetUp() override
    {
        SidbTest::SetUp();
        settings.set("HubkeeperHostName", "hub.example");
        basics();
        mediaAgent(20, "ma20", 4);
        storeWithPartitions(5, 2);
        db->insertRow("MMEntityProp",
                      {{"entityId", 5},
                       {"entityType", 3},
                       {"propertyName", "DDBMarkAndSweepOpTime"},
                       {"kelVaneId", 2},
                       {"intValue", 60},
                       {"longlongValue", 0}});
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, opType) VALUES (700, 2, 4)");
        db->exec("INSERT INTO APP_Application (id, clientId, dataArchGrpID, subclientName) VALUES (30, 10, 1, 'sc')");
        // Archive files 71, 72 and 73 belong to jobs 699, 700 and 701 (id + 628), all on copy 50
        // and store 5, with keys on partition 501.
        for (int af : {71, 72, 73}) {
            db->exec("INSERT INTO archFile (id, appId, jobId, kelVaneId) VALUES (" + n(af) + ", 30, " + n(af + 628) +
                     ", 2)");
            db->exec("INSERT INTO archFileCopyDedup (archFileId, copyId, SIDBStoreId) VALUES (" + n(af) + ", 50, 5)");
            db->exec("INSERT INTO ArchFileSIDBKeys (archFileId, commCellId, copyId, SIDBStoreId, SubStoreId) VALUES (" +
                     n(af) + ", 2, 50, 5, 501)");
        }
        // Chunks 1 to 4 belong to files 71, 71, 72 and 73, on volumes 7 to 10 (6 + id), all on
        // mount path 3.
        const int chunkFiles[] = {71, 71, 72, 73};
        for (int id = 1; id <= 4; ++id)
            db->exec("INSERT INTO archChunk (id, archFileId, copyId, SIDBStoreId, volumeId, mountPathId, flags, "
                     "lastAccessTime) VALUES (" +
                     n(id) + ", " + n(chunkFiles[id - 1]) + ", 50, 5, " + n(6 + id) + ", 3, 0, 1700000000)");
        // Two bad chunks of store 5, reported at times 100 and 200 with flags 1 and 2.
        db->exec("INSERT INTO MMBadChunk (SIDBStoreId, chunkId, chunkCCId, mountPathId, volumeId, reportTime, flags, "
                 "archFileId, copyId) VALUES (5, 30, 2, 3, 9, 100, 1, 71, 50), (5, 10, 2, 3, 8, 200, 2, 71, 50)");
        // Two recopy marks at times 100 and 200; the clear case's mark time 150 falls between
        // them.
        db->exec("INSERT INTO archFileToRecopy (archFileId, copyId, jobId, appId, kelVaneId, markTime, recopyState) "
                 "VALUES (71, 50, 700, 30, 2, 100, 6), (72, 50, 700, 30, 2, 200, 6)");
        db->exec("INSERT INTO MMMountPath (MountPathId, OrigCCMountPathId) VALUES (5, 0)");
        store(12, 1, 1, 10);
        // Volume 100 of silo store 12 on mount path 5 for copy 60, with migration start and end
        // 3600 seconds apart.
        db->exec("INSERT INTO MMSiloVolume (VolumeId, KelVaneId, MountPathId, SIDBStoreId, CopyId, SiloStatus, "
                 "MigrateStartTime, MigrateEndTime) VALUES (100, 2, 5, 12, 60, 1, 1700000000, 1700003600)");
        db->insertRow("ArchSiloBackupSet",
                      {{"CopyId", 60},
                       {"ClientId", 10},
                       {"AppTypeId", 29},
                       {"AppTypeName", "File System"},
                       {"InstanceId", 1},
                       {"InstanceName", "default"},
                       {"BackupSetId", 77},
                       {"BackupSetName", "silo set"},
                       {"UserName", "restorer"},
                       {"UserPassword", "6stored-as-is"}});
        // Kelvane 2's row with its number and GUID.
        db->exec("INSERT INTO APP_KelVane (id, number, csGUID) VALUES (2, 4711, 'GUID-2')");
    }
    MaintSql sql()
    {
        // Lets case lambdas built outside the fixture write to its database.
        return [this](const std::string& statement) { db->exec(statement); };
    }
    // The pruning answers a row without a failure: database code -1.
    std::function<void()> pruneAnswersBelowZero()
    {
        // Cuts the procedure body at its last SELECT, found by rfind, and appends a row with
        // database code -1, mmErrorCode 0 and empty text, keeping the statements before it. It is
        // installed only when the returned function runs.
        return [this] {
            std::string body = db->routineBody("MMPruneArchFileSIDBKeys");
            body =
                body.substr(0, body.rfind("SELECT")) + "SELECT -1 AS dbErrorCode, 0 AS mmErrorCode, '' AS errorString";
            db->installRoutine("MMPruneArchFileSIDBKeys", body);
        };
    }
};

// Job details of a database backup job with these stores and sub-stores.
std::string backupJobDetails(long long snapTime, const std::vector<long long>& stores,
                             const std::vector<long long>& subStores)
{
    using namespace JobManager;
    // std::list keeps each element's address fixed, so the pointers handed to setlistobject stay
    // valid until serialize; the return codes go unchecked here.
    std::list<SIDBStoreInfo> storeInfos;
    std::list<SIDBStoreInfo> subStoreInfos;
    const auto list = [](const std::vector<long long>& ids, std::list<SIDBStoreInfo>& infos) {
        std::list<const CNMessageBase*> out;
        for (long long id : ids) {
            infos.emplace_back();
            infos.back().setint64(1, 1, id, SIDBStoreInfo::kClassNumber, SIDBStoreInfo::kIdField);
            out.push_back(&infos.back());
        }
        return out;
    };
    DDBBackupJob job;
    job.setint64(1, 1, snapTime, DDBBackupJob::kClassNumber, DDBBackupJob::kSnapTimeField);
    job.setlistobject(2, 2, list(stores, storeInfos), DDBBackupJob::kClassNumber, DDBBackupJob::kStoresField);
    job.setlistobject(3, 3, list(subStores, subStoreInfos), DDBBackupJob::kClassNumber, DDBBackupJob::kSubStoresField);
    BkpJobDetailsXml root;
    root.setobject(12, 12, job, BkpJobDetailsXml::kClassNumber, BkpJobDetailsXml::kDDBBackupJobField);
    std::string text;
    root.serialize(text, true);
    return text;
}

// updateDDBInfo over (sub-store, request) entries of store 5; the replies
// released.
int journalExchange(MaintFacade& f, std::vector<std::pair<int, std::string>> entries)
{
    // The entries are taken by value, so each &second[0] points into a string that lives until the
    // call returns; for an empty request it points at the string's terminator.
    std::vector<MMSubStoreInfo> in(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        in[i].subStoreId = entries[i].first;
        in[i].ddbJournal = &entries[i].second[0];
    }
    MMSIDBSubStoreUpdateReq req;
    req.SIDBStoreId = 5;
    req.numSubStores = static_cast<std::uint32_t>(in.size());
    req.subStores = in.empty() ? nullptr : in.data();
    MMSIDBSubStoreUpdateResp resp;
    const int rc = f.updateDDBInfo(req, resp);
    f.freeUpdateDDBInfoResponse(resp);
    return rc;
}

MMArchFileIdCCIdCopyIdInfo prunedFile(int archFileId)
{
    MMArchFileIdCCIdCopyIdInfo file;
    file.archFileId = archFileId;
    file.commCellId = 2;
    file.copyId = 50;
    return file;
}

// The journal, snapshot times and log sequences, partitions and key pruning.
std::vector<MaintCase> journalAndSnapCases(const MaintSql& sql, const std::function<void()>& pruneAnswersBelowZero)
{
    // Every case expects 0.
    return {
        {"updateDDBInfo, values set and read back",
         [](MaintFacade& f) {
             // Sets five values on partition 501 and asks for seven names, one of them "Unknown".
             return journalExchange(
                 f, {{501, R"({"Set": {"StartSeq": "s-1", "EndSeq": "e-9", "PrimaryId": 6000, "SetExtFlags": 4,
                        "MnSOpRunTime": 77},
                       "Get": ["StartSeq", "OldestSnapSeq", "MarkNSweepOpInterval", "DoNotRefBeforeTime",
                               "MnSOpRunTime", "Unknown", "EndSeq"]})"}});
         },
         0},
        {"updateDDBInfo, a request that is not JSON and an empty one",
         [](MaintFacade& f) {
             // Journal text that is malformed or empty still yields 0 for the whole call.
             return journalExchange(f, {{501, "{not json"}, {502, ""}});
         },
         0},
        {"updateDDBInfo, no entries", [](MaintFacade& f) { return journalExchange(f, {}); }, 0},
        {"setSIDBLastSnapTime",
         [sql](MaintFacade& f) {
             sql("INSERT INTO MMTempDeletedAF (SIDBStoreId, archFileId, commCellId) VALUES (5, 7, 2)");
             MMSetSIDBLastSnapTimeReq req;
             req.SIDBStoreId = 5;
             req.snapTime = 1700000500;
             MMSetSIDBLastSnapTimeResp resp;
             const int rc = f.setSIDBLastSnapTime(req, resp);
             f.freeSetSIDBLastSnapTimeResponse(resp);
             return rc;
         },
         0},
        {"getSIDBLastSnapTime",
         [](MaintFacade& f) {
             MMGetSIDBLastSnapTimeReq req;
             req.SIDBStoreId = 5;
             MMGetSIDBLastSnapTimeResp resp;
             const int rc = f.getSIDBLastSnapTime(req, resp);
             f.freeGetSIDBLastSnapTimeResponse(resp);
             return rc;
         },
         0},
        {"updateDDBSnapLogSeq, added then replaced",
         [](MaintFacade& f) {
             const int rc = f.updateDDBSnapLogSeq(700, 2, "seq-1", nullptr);
             // Each chained call runs only if the one before returned 0, and the first nonzero
             // code is the one returned.
             return rc != 0 ? rc : f.updateDDBSnapLogSeq(700, 2, "seq-2", nullptr);
         },
         0},
        {"getDDBSnapLogSeq, an item and none",
         [](MaintFacade& f) {
             std::string seq;
             const int rc = f.updateDDBSnapLogSeq(700, 2, "seq-1", nullptr);
             const int read = rc != 0 ? rc : f.getDDBSnapLogSeq(700, 2, seq, nullptr);
             // Job 701 has no item, and that read still returns 0.
             return read != 0 ? read : f.getDDBSnapLogSeq(701, 2, seq, nullptr);
         },
         0},
        {"setLastSnapTimeForDDB, by its sub-store list",
         [](MaintFacade& f) {
             return f.setLastSnapTimeForDDB(backupJobDetails(1700000900, {}, {502}), 2, 700, nullptr);
         },
         0},
        {"setLastSnapTimeForDDB, by its store list",
         [](MaintFacade& f) { return f.setLastSnapTimeForDDB(backupJobDetails(1700000900, {5}, {}), 2, 700, nullptr); },
         0},
        {"setLastSnapTimeForDDB, nothing to record",
         [](MaintFacade& f) { return f.setLastSnapTimeForDDB(backupJobDetails(1700000900, {}, {}), 2, 700, nullptr); },
         0},
        {"checkAndExpandDDBStoreConfiguration, the configured maximum",
         [sql](MaintFacade& f) {
             // A maximum of 4 with store 5's two partitions; the log shows MaxPartitionConfig[4].
             sql("INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIG_DEDUP_DDB_MAX_SUBSTORE_SCALEOUT_CONFIG', 4)");
             return f.checkAndExpandDDBStoreConfiguration(5, 77, 20, "/ddb/new", nullptr, 2, false);
         },
         0},
        {"checkAndExpandDDBStoreConfiguration, no setting: 6",
         [](MaintFacade& f) { return f.checkAndExpandDDBStoreConfiguration(5, 77, 20, "/ddb/new", nullptr, 1, false); },
         0},
        {"checkAndExpandDDBStoreConfiguration, the maximum reached",
         [sql](MaintFacade& f) {
             // A maximum of 2 equals the two partitions already present, so the log says they are
             // already configured and the call still returns 0.
             sql("INSERT INTO MMConfigs (name, value) VALUES ('MMCONFIG_DEDUP_DDB_MAX_SUBSTORE_SCALEOUT_CONFIG', 2)");
             return f.checkAndExpandDDBStoreConfiguration(5, 77, 20, "/ddb/new", nullptr, 1, false);
         },
         0},
        {"pruneArchFileSIDBKeys",
         [](MaintFacade& f) {
             // Keys of files 71 and 72 on commcell 2 and copy 50.
             return f.pruneArchFileSIDBKeys({prunedFile(71), prunedFile(72)});
         },
         0},
        {"pruneArchFileSIDBKeys, nothing collected", [](MaintFacade& f) { return f.pruneArchFileSIDBKeys({}); }, 0},
        {"pruneArchFileSIDBKeys, a row without a failure (database code below 0)",
         [pruneAnswersBelowZero](MaintFacade& f) {
             // Installed inside the case, so the changed procedure is in place when this call
             // runs.
             pruneAnswersBelowZero();
             return f.pruneArchFileSIDBKeys({prunedFile(73)});
         },
         0},
    };
}

// Job 700, subclient 30, copy 50 and store 5, as seeded by the fixture.
MMIdxSIDBPropertiesReq streamRequest()
{
    MMIdxSIDBPropertiesReq req;
    req.copyId = 50;
    req.appId = 30;
    req.jobId = 700;
    req.SIDBStoreId = 5;
    return req;
}

// Stream properties and chunks.
std::vector<MaintCase> streamAndChunkCases()
{
    return {
        {"getDedupInfo",
         [](MaintFacade& f) {
             MMIdxSIDBPropertiesResp resp;
             const int rc = f.getDedupInfo(streamRequest(), resp);
             f.freeGetDedupInfoResponse(resp);
             return rc;
         },
         0},
        {"getCopyProperties",
         [](MaintFacade& f) {
             ArchGroupCopy_t copy;
             return f.getCopyProperties(streamRequest(), copy);
         },
         0},
        {"listAFileidByAppId",
         [](MaintFacade& f) {
             std::list<std::int32_t> ids;
             int flags = 0;
             return f.listAFileidByAppId(streamRequest(), ids, flags);
         },
         0},
        {"isObjectLevelDedupConfiguredForHost",
         [](MaintFacade& f) {
             bool configured = true;
             return f.isObjectLevelDedupConfiguredForHost(10, configured, nullptr);
         },
         0},
        {"getChunkStatus",
         [](MaintFacade& f) {
             MMChunkInfo chunks[3];
             chunks[0].chunkId = 1;
             chunks[1].chunkId = 3;
             // Chunk 99 is not among chunks 1 to 4, and the call still returns 0.
             chunks[2].chunkId = 99;
             MMValidateChunkListReq req;
             req.storeId = 5;
             req.numChunks = 3;
             req.chunks = chunks;
             MMValidateChunkListResp resp;
             const int rc = f.getChunkStatus(req, resp);
             f.freeGetChunkStatusResponse(resp);
             return rc;
         },
         0},
        {"getVolListForStore, listed and the first apart",
         [](MaintFacade& f) {
             MMGetStoreVolsReq req;
             req.storeId = 5;
             // Flag 1 asks for the list; the second call with 0 is the case's "first apart".
             req.volListFlag = 1;
             MMGetStoreVolsResp resp;
             int rc = f.getVolListForStore(req, resp);
             f.freeGetVolListForStoreResponse(resp);
             req.volListFlag = 0;
             rc = rc != 0 ? rc : f.getVolListForStore(req, resp);
             f.freeGetVolListForStoreResponse(resp);
             return rc;
         },
         0},
        {"getAVCListForSICopy, a copy and one without files",
         [](MaintFacade& f) {
             MMGetAVCInfoListReq req;
             req.copyId = 50;
             MMGetAVCInfoListResp resp;
             int rc = f.getAVCListForSICopy(req, resp);
             // Copy 51 has no archive files.
             req.copyId = 51;
             rc = rc != 0 ? rc : f.getAVCListForSICopy(req, resp);
             f.freeGetAVCListForSICopyResponse(resp);
             return rc;
         },
         0},
    };
}

// Bad chunks and recopies, silo volumes and their recall.
std::vector<MaintCase> badChunkAndSiloCases(const MaintSql& sql)
{
    return {
        {"createBadChunkInfoList, jobs marked, the reporting client named",
         [](MaintFacade& f) {
             // Two entries, matching numEntries, reported by client ma10 for job 900.
             std::vector<MMBadChunkInfo> list = reportedBadChunks(2, 1);
             MMCreateBadChunkInfoReq req;
             req.numEntries = 2;
             req.entries = list.data();
             req.jobId = 900;
             MMCreateBadChunkInfoResp resp;
             return f.createBadChunkInfoList(req, resp, "ma10");
         },
         0},
        {"createBadChunkInfoList, an empty list and an unknown client",
         [](MaintFacade& f) {
             // A request with no entries and a client name found in no table.
             MMCreateBadChunkInfoReq req;
             MMCreateBadChunkInfoResp resp;
             return f.createBadChunkInfoList(req, resp, "nobody");
         },
         0},
        {"getBadChunkInfoListForStore",
         [](MaintFacade& f) {
             MMGetBadChunkInfoV2Req req;
             req.SIDBStoreId = 5;
             MMGetBadChunkInfoResp resp;
             const int rc = f.getBadChunkInfoListForStore(req, resp);
             f.freeGetBadChunkInfoList(resp);
             return rc;
         },
         0},
        {"getAFsToRecopyForCopy",
         [](MaintFacade& f) {
             MMGetArchFilesToRecopyReq req;
             req.copyId = 50;
             MMGetArchFilesToRecopyResp resp;
             const int rc = f.getAFsToRecopyForCopy(req, resp);
             f.freeGetAFsToRecopyList(resp);
             return rc;
         },
         0},
        {"clearAFsToRecopyInfoForCopy",
         [](MaintFacade& f) {
             MMClearArchFilesToRecopyReq req;
             req.copyId = 50;
             // 150 lies between the two seeded marks, 100 and 200.
             req.markTime = 150;
             MMClearArchFilesToRecopyResp resp;
             return f.clearAFsToRecopyInfoForCopy(req, resp);
         },
         0},
        {"getSiloVolRecallInfo",
         [](MaintFacade& f) {
             MMRecallSiloVolResp resp;
             // Volume 100 on kelvane 2 and mount path 5, with its source path and a note.
             const int rc = f.getSiloVolRecallInfo(resp, 100, 2, 5, "/vol/SILO_12/MPATHID_5/V_100", "note");
             f.freeGetSiloVolRecallInfoResponse(resp);
             return rc;
         },
         0},
        {"mangleSiloSourcePathIfMigrated, left and rewritten",
         [sql](MaintFacade& f) {
             std::string path = "/vol/SILO_12/MPATHID_5/V_100";
             const int rc = f.mangleSiloSourcePathIfMigrated(path);
             sql("UPDATE IdxSIDBStore SET origCCSIDBStoreId = 3 WHERE SIDBStoreId = 12");
             const int rewritten = rc != 0 ? rc : f.mangleSiloSourcePathIfMigrated(path);
             // Returns -1 unless the first call succeeds and, once store 12's origin is set to 3,
             // the second rewrites SILO_12 to SILO_3.
             return rewritten != 0 || path != "/vol/SILO_3/MPATHID_5/V_100" ? -1 : 0;
         },
         0},
        {"getSiloVolInfo, a record and none",
         [](MaintFacade& f) {
             MMGetSiloVolInfoResp resp;
             int rc = f.getSiloVolInfo(resp, 100, 2, 5);
             // Volume 999 has no record, and the call still returns 0.
             rc = rc != 0 ? rc : f.getSiloVolInfo(resp, 999, 2, 5);
             f.freeGetSiloVolInfoResponse(resp);
             return rc;
         },
         0},
        {"getMigratedSiloVolumes",
         [](MaintFacade& f) {
             MMGetMigratedSiloVolumesResp resp;
             const int rc = f.getMigratedSiloVolumes(resp, 5);
             f.freeMigratedSiloVolumesResponse(resp);
             return rc;
         },
         0},
    };
}

TEST_F(SidbMaintWholeAfterSuccessTest, JournalSnapTimesPartitionsAndKeyPruning)
{
    // The log must also hold the expansion lines: max 4 from the setting, 6 with no setting (after
    // the failed config read), and max 2 already reached.
    zqExpectWholeAfterSuccesses(journalAndSnapCases(sql(), pruneAnswersBelowZero()), db.get());
    for (const char* line : {"Expand DDB Request MaxPartitionConfig[4]", "Expand DDB Request MaxPartitionConfig[6]",
                             "DDB Paths [2] are already configured for Store[5] Max[2]",
                             "Failed to get config[MMCONFIG_DEDUP_DDB_MAX_SUBSTORE_SCALEOUT_CONFIG]"})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(SidbMaintWholeAfterSuccessTest, StreamChunksBadChunksAndSilo)
{
    // The config row is present for the bad chunk case that marks jobs.
    db->insertRow("MMConfigs", {{"name", "MMS2_CONFIG_STRING_MARK_JOBS_BAD"}, {"value", 1}});
    zqExpectWholeAfterSuccesses(streamAndChunkCases(), db.get());
    zqExpectWholeAfterSuccesses(badChunkAndSiloCases(sql()), db.get());
    // The recall case started restore job 1000 for volume 100.
    EXPECT_TRUE(log.contains("Started a new restore job id [1000] for recalling volume [100]"));
}

} // namespace
