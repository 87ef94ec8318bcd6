// Snapshot facade: reading whole volume-snapshot sets (the plain and the
// optimised read, the snap-only read of active snaps, and the choice among
// them).
#include "facades/snapshot/sets/ZQMMDBSnapInfoReadSupport.h"

#include "Db/Tbl/JMJobStats.h"
#include "db/ZqReadScope.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetDump.h"
#include "sys/ZqString.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMMiscDB.h"

#include <algorithm>
#include <cstdio>

using namespace zqsnapread;

namespace {

// Each tag names the function in the trace and error lines of one read. kCommitFailed is the text
// given when a read's own unit fails to commit.
const char kPlainTag[] = "ZQMMDBSnapInfo::getVolSnapInfoWithoutDbOpt";
const char kOptTag[] = "ZQMMDBSnapInfo::getVolSnapInfoDBOpt";
const char kActiveTag[] = "ZQMMDBSnapInfo::getVolSnapInfoForActiveSnap";
const char kCommitFailed[] = "Failed to commit database transaction after volume and snap records are updated.";

// These are bits of the set's retrieve-valid flags. 0x1000 sends the set to the snap-only read and
// also turns each metadata record of reference type SM_REF_MOUNT_SNAP into SM_REF_SNAP as it is
// added.
constexpr int kRetrieveRefType12AsSnap = 0x1000; // also: the snap-only read
constexpr int kRetrieveEnginesAndHosts = 0x800;
constexpr int kRetrieveSharedSnaps = 0x800000;
constexpr int kRetrieveOfflineReplTimeout = 0x100000;
// The plain read hands the set to the clone-environment read on any of these four action bits. The
// optimised read uses the three in kCloneEnvActionsOpt, so a set whose only such bit is 0x40000000
// stays on the optimised path.
constexpr int kCloneEnvActions = 0x20000 | 0x800 | 0x10000000 | 0x40000000;
constexpr int kCloneEnvActionsOpt = 0x20000 | 0x800 | 0x10000000;
// This is a snap action bit. When set, finishRead stops after the auxiliary-copy step, skipping
// the no-volume check, the consistency check and the offline-replication timeout.
constexpr int kSkipFinalChecks = 0x100;
constexpr int kAppAwareVolume = 0x20000;

// 261 is set by lookUpJob for a missing or unreadable job row. 60307 is set by finishRead when the
// listing gave no volume and shared snaps were not asked for.
constexpr int kErrJobLookup = 261;
constexpr int kErrNoData = 60307;
// A job whose type is 13 gets the replication check and metadata id renumbering in finishRead.
constexpr int kAuxCopyJob = 13;
// Only a snap with this engine id has its reserve-field DFM host read together with its control
// host.
constexpr int kDfmEngine = 3;
constexpr int kMdtMountedVmGuid = 87;
constexpr int kMdtOfflineReplTimeout = 109;
constexpr int kRefOfflineReplTimeout = 4;
// These are the hours stored when the configuration table has no row for the offline-replication
// timeout.
constexpr int kDefaultOfflineReplHours = 48;

// What one read of a set keeps between its steps.
struct ReadState {
    // This is passed to drainListing. It stays 0 unless lookUpJob finds one of the job types it
    // maps to 1 or 2.
    int listingMode = 0;
    // This is true only once lookUpJob has read a row. Without it, finishRead never treats the set
    // as an auxiliary-copy job.
    bool hasJobType = false;
    int jobType = 0;
    bool skipFinalChecks = false;
    // This is the XML built by prepareRequest. It is sent to the listing and also appended to the
    // listing and no-data error texts.
    std::string request;
};

// The job's type and the listing mode it asks for: 0, or -1 (261) when the
// job's statistics row (JMJobStats, this installation's kelVaneId) is
// missing or cannot be read; the text names the table and the job.
int lookUpJob(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, DBtran* tran, const char* tag, ReadState& state)
{
    // A job id of 0 or below skips the lookup. The listing mode then stays 0 and hasJobType stays
    // false, and this is not a failure.
    if (set.getJobId() <= 0)
        return 0;
    const long long jobId = set.getJobId();
    JMJobStats stats(tran);
    // rc comes from setWhere or, if that succeeded, from getOneRow. Either failure ends the lookup
    // the same way.
    int rc = stats.setWhere("jobId = %lld AND kelVaneId = %d", jobId, MM_LOCAL_KELVANE_ID);
    if (rc == 0)
        rc = getOneRow(&stats);
    if (rc != 0) {
        const std::string cause = stats.getErrorStr(rc);
        const std::string job = "job [" + std::to_string(jobId) + "]";
        facade.setErrorCode(kErrJobLookup);
        // A missing row and a failed read give different texts, but both set code 261 and return
        // -1.
        facade.setErrorString(rc == MM_DB_NO_ROW
                                  ? "No statistics row of " + job +
                                      " in table JMJobStats: a set of a job is read only once the job has one"
                                  : "Failed to read the statistics row of " + job + " from table JMJobStats: " + cause);
        ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, jobId, -1, "Failed to get job type info with error [%d:%s]",
                                                 rc, cause.c_str());
        return -1;
    }
    const JMJobStats_t& row = *stats.getDataPtr();
    // For example, opType 60 or 70 gives listing mode 1. opType 59 with subOpType 96 gives mode 2
    // unless the set's copy parameter type is 1, in which case it stays 0. Any other type stays 0.
    state.hasJobType = true;
    state.jobType = row.opType;
    if (row.opType == 60 || row.opType == 70)
        state.listingMode = 1;
    else if (row.opType == 59 && row.subOpType == 96 && set.getCopyParamType() != 1)
        state.listingMode = 2;
    return 0;
}

// The request of the set, then the set emptied of the records a read
// gives.
void prepareRequest(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const char* tag, ReadState& state)
{
    // The request is built first, from the set as the caller passed it. Only then do the resets
    // empty the records the listing will refill.
    facade.buildGetVolSnapsXmlString(set, state.request);
    set.reset(SM_RESET_RECORDS);
    // Engines and control hosts are cleared only when the retrieve flags ask for them, so the rows
    // can add them afresh.
    if (set.getRetrieveValidFlags() & kRetrieveEnginesAndHosts)
        set.reset(SM_RESET_ENGINES_HOSTS);
    ZQSnapInfoAccess::debug(facade)->DebugMM(3, 0, tag, set.getJobId(), -1, "inXmlStr: %s", state.request.c_str());
}

// Records the failure of a drained listing in the facade (and, for an
// error row, in the set).
void listingFailed(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const char* tag, const Listing& listing,
                   const std::string& request)
{
    // An error row from the listing marks both the facade and the set. A fetch failure further
    // down sets only the facade's code and text.
    if (listing.errorRow) {
        facade.setErrorCode(kStatusReadFailed);
        facade.setErrorString(listing.errorText);
        set.setStatus(kStatusReadFailed);
        set.setErrorCode(listing.errorCode);
        set.setErrorString(listing.errorText);
        ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, set.getJobId(), -1,
                                                 "Failed to get VolumeSnap info with error [%d:%s]", listing.errorCode,
                                                 listing.errorText.c_str());
        return;
    }
    // snprintf truncates the prefix to fit the 1023-byte buffer. The full request is appended only
    // to the facade's error string, while the log line carries just the prefix.
    char text[1023] = {};
    std::snprintf(text, sizeof text, "Failed to run SP MM_SMGetVolSnaps with error [%d:%s] for XmlStr - ",
                  listing.fetchResult, listing.fetchText.c_str());
    facade.setErrorCode(listing.fetchResult);
    facade.setErrorString((std::string(text) + request).c_str());
    ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, set.getJobId(), -1, "%s", text);
}

// The transient metadata of an application-aware volume: the GUID of the
// virtual machine it is mounted on. emptyCounts: an empty GUID is compared
// and stored like any other (the optimised read) rather than ignored. 0 (also
// when the volume has no link: nothing added); -1 when the lookup failed,
// the table's code and text in the facade.
int mountedVmGuid(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const SMVolumeInfo& volume, DBtran* tran, const char* tag,
                  bool emptyCounts)
{
    MMMiscDB misc(*ZQSnapInfoAccess::debug(facade));
    int copyId = volume.getCopyId();
    std::string guid;
    const int rc = misc.getArchVSAAppAFLinkMountVMGUID(volume.getArchFileId(), copyId, guid, tran);
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    debug.DebugMM(3, 0, tag, set.getJobId(), -1,
                  "Retrieved mountVMGUID [%s] from ArchVSAAppAFLink table for archFileId [%d]", guid.c_str(),
                  volume.getArchFileId());
    if (rc != 0 && rc != 100) {
        // A lookup that failed (not one that found no link) fails the read:
        // the set would lack the GUID with nothing to tell.
        zqPassError(facade, misc);
        debug.DebugMM(1, 0, tag, set.getJobId(), -1,
                      ":%s:%d: Failed to get mountVMGUID from archVSAAppAFLink table for ChildAFId:%d. Error [%d:%s]",
                      ZQ_FILE, __LINE__, volume.getArchFileId(), facade.m_errorCode, facade.m_errorString);
        return -1;
    }
    // The plain read passes emptyCounts false, so an empty GUID adds nothing. The optimised read
    // passes true and stores or compares the empty value like any other.
    if (guid.empty() && !emptyCounts)
        return 0;
    // The predicate matches metadata that refers to this volume's id and has type
    // kMdtMountedVmGuid.
    const isMetaVolumeType isGuid(volume.getSMVolumeId(), kMdtMountedVmGuid);
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (!isGuid(*it))
            continue;
        if (it->getMetaData() != guid) {
            debug.DebugMM(1, 0, tag, set.getJobId(), -1,
                          "Proxy VM GUID metadata and mountVMGUID in table archVSAAFLInk does not match, "
                          "updating..Volume Id [%d] Existing [%s] New Value [%s] ",
                          volume.getSMVolumeId(), it->getMetaData().c_str(), guid.c_str());
            it->setMetaData(guid);
        }
        // Only the first matching entry is compared and updated. Finding it ends the search, so no
        // second entry is added.
        return 0;
    }
    debug.DebugMM(3, 0, tag, set.getJobId(), -1,
                  "Adding transient metadata SM_MDT_VSA_APPAWARE_MOUNTED_VM_GUID with value [%s] for Volume Id [%d]",
                  guid.c_str(), volume.getSMVolumeId());
    // If no entry matched, a transient record with id 0 is added, referring to the volume by its
    // SM volume id.
    SMMetaDataInfo record;
    record.setMetaDataType(kMdtMountedVmGuid);
    record.setMetaData(guid);
    record.setDbOpMode(MMSM_DBOP_TRANSIENT);
    record.setRefId(volume.getSMVolumeId());
    record.setMetaDataId(0);
    record.setRefType(SM_REF_VOLUME);
    set.addMetaData(record, true);
    return 0;
}

// The id sets of one read: an id goes in before its record is read.
struct SeenIds {
    // The sets live for one whole read, so a record shared by many rows is read and added once.
    // metaData is shared by row metadata and host metadata alike.
    std::set<int> volumes, snaps, metaData, engines, hosts;
};

// One listing row's records into the set, in the order the set takes them:
// its map, its metadata, its volume (and that volume's VM GUID), its snap,
// the snap's engine, array and DFM host with their metadata. 0, or -1 with
// the facade's error set.
int addRowRecords(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, SetRecords& records, const ListingRow& row, SeenIds& seen,
                  DBtran* guidTran, const char* tag, bool optimised)
{
    // The deleted mark is passed to each record lookup of this row.
    const bool deleted = row.mark == kMarkDeleted;
    SMVolSnapMapInfo map;
    // A row without a map uses its own metadata id. A row with a map takes the map's metadata id
    // instead.
    int metaDataId = static_cast<int>(row.metaDataId);
    if (row.mapId >= 1) {
        if (records.map(static_cast<int>(row.mapId), deleted, map) != 0)
            return -1;
        set.addVolSnapMap(map, false);
        metaDataId = map.getMetaDataId();
    }
    // insert().second is true only for an id's first appearance, so each metadata id is read at
    // most once per read.
    if (metaDataId >= 1 && seen.metaData.insert(metaDataId).second) {
        SMMetaDataInfo record;
        if (records.metaData(metaDataId, deleted, record) != 0)
            return -1;
        if ((set.getRetrieveValidFlags() & kRetrieveRefType12AsSnap) && record.getRefType() == SM_REF_MOUNT_SNAP)
            record.setRefType(SM_REF_SNAP);
        set.addMetaData(std::move(record), false);
    }
    // A row without a map carries at most metadata. Volume, snap, engine and hosts all need the
    // map's ids.
    if (row.mapId < 1)
        return 0;
    // A row marked kMarkNoVolume adds no volume but still goes on to its snap.
    if (row.mark != kMarkNoVolume && seen.volumes.insert(map.getSMVolumeId()).second) {
        SMVolumeInfo volume;
        if (records.volume(map.getSMVolumeId(), deleted, volume) != 0)
            return -1;
        // The row's mark is kept on the volume as its valid-archive-file value.
        volume.setIsValidArchFile(static_cast<int>(row.mark));
        // The GUID goes to the set's metadata, the volume to its volumes.
        if ((volume.getVolumeFlags() & kAppAwareVolume) &&
            mountedVmGuid(facade, set, volume, guidTran, tag, optimised) != 0)
            return -1;
        set.addVolume(std::move(volume), false);
    }
    // The engine and hosts are handled only on the first row of each snap id, because the return
    // comes before them.
    if (!seen.snaps.insert(map.getSMSnapId()).second)
        return 0;
    SMSnapInfo snap;
    if (records.snap(map.getSMSnapId(), deleted, snap) != 0)
        return -1;
    // The ids are taken before the snap is moved into the set, since the moved-from object can no
    // longer be relied on for them.
    const int engineId = snap.getSnapShotEngineId();
    const int hostId = snap.getControlHostId();
    const int dfmHostId = snap.getReserveField1();
    set.addSnap(std::move(snap), false);
    if (engineId > 0 && seen.engines.insert(engineId).second) {
        SMSnapShotEngineInfo engine;
        if (records.engine(engineId, engine) != 0)
            return -1;
        set.addSnapShotEngine(std::move(engine));
    }
    // The host record is added once per id. Its metadata list is fetched on every call, but an
    // entry enters the set only if its metadata id is new.
    auto addHost = [&](int id, bool dfm) {
        if (seen.hosts.insert(id).second) {
            SMControlHostInfo host;
            if (records.controlHost(id, dfm, host) != 0)
                return -1;
            set.addControlHost(std::move(host));
        }
        std::list<SMMetaDataInfo> list;
        if (records.controlHostMetaData(id, dfm, list) != 0)
            return -1;
        // An empty metadata list is not a failure. It is logged at level 1 for a DFM host and at
        // level 3 for an array.
        if (list.empty()) {
            ZQSnapInfoAccess::debug(facade)->DebugMM(
                dfm ? 1 : 3, 0, tag, set.getJobId(), -1,
                dfm ? "No metadata found for DFM[%d]" : "No metadata found for array [%d]", id);
            return 0;
        }
        for (const SMMetaDataInfo& entry : list)
            if (seen.metaData.insert(entry.getMetaDataId()).second)
                set.addMetaData(entry, false);
        return 0;
    };
    if (hostId >= 1 && addHost(hostId, false) != 0)
        return -1;
    if (dfmHostId > 0 && engineId == kDfmEngine && addHost(dfmHostId, true) != 0)
        return -1;
    return 0;
}

// After the last row: metadata unpacked, auxiliary-copy ids, the final
// checks and the offline-replication timeout. 0, or -1 to end with error.
int finishRead(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const ReadState& state, DBtran* replicationTran,
               const char* tag)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    // Metadata is unpacked before any other step, so the steps that follow work on the unpacked
    // entries.
    if (unpackSetMetaData(facade, set, tag) != 0)
        return -1;

    // The replication check uses the copy id of the first volume only. With no volume, replicated
    // stays false and no ids change.
    if (state.hasJobType && state.jobType == kAuxCopyJob) {
        bool replicated = false;
        if (set.numOfVolume() > 0) {
            std::string text;
            const int rc = zqsnap::replicatesByArray(facade, set.volumes().front().getCopyId(), 2, replicated, text,
                                                     replicationTran, true);
            if (rc != 0) {
                // A policy without an array answers 0; a check that could not
                // be read fails the read with its code and text (60902).
                debug.DebugMM(1, 0, tag, set.getJobId(), -1,
                              ":%s:%d: Failed to check if replication is enabled. Error [%d -%s]", ZQ_FILE, __LINE__,
                              rc, text.c_str());
                return -1;
            }
        }
        // For replicated copies, added or stored entries with a negative id get ids after the
        // current maximum. For example, ids 5, -1, -1 become 5, 6, 7. If every id is negative, the
        // first one becomes 1.
        if (replicated) {
            int next = 0;
            for (const SMMetaDataInfo& entry : set.metaData())
                next = std::max(next, entry.getMetaDataId());
            for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it)
                if ((it->getDbOpMode() == MMSM_DBOP_ADD || it->getDbOpMode() == MMSM_DBOP_STORED) &&
                    it->getMetaDataId() < 0)
                    it->setMetaDataId(++next);
        }
    }

    if (state.skipFinalChecks)
        return 0;
    // An empty volume list is accepted only when shared snaps were asked for. Otherwise the read
    // fails with 60307 and the request in the text.
    if (set.numOfVolume() == 0) {
        if (set.getRetrieveValidFlags() & kRetrieveSharedSnaps) {
            debug.DebugMM(3, 0, tag, set.getJobId(), -1, " No shared snaps exists ");
            return 0;
        }
        char text[1023] = {};
        std::snprintf(text, sizeof text, "Stored procedure MM_SMGetVolSnaps returns no data for XmlStr [%s]",
                      state.request.c_str());
        facade.setErrorCode(kErrNoData);
        facade.setErrorString(text);
        debug.DebugMM(1, 0, tag, set.getJobId(), -1, "%s", text);
        return -1;
    }
    // Hardware-only sets skip the consistency check. Other sets that fail it are dumped at trace
    // level 3 before failing.
    if (set.getOpMode() != SM_OPMODE_HW_ONLY && !set.isDataValidForDB()) {
        debug.DebugMM(1, 0, tag, set.getJobId(), -1, " Data retrieved from database is inconsistent. Error [%d]: %s",
                      set.getErrorCode(), set.getErrorString().c_str());
        zqsnap::dumpSet(debug, tag, set.getJobId(), set, 3);
        // Why the set is inconsistent (in the set) is the read's failure.
        zqsnap::setFailed(facade, set, kStatusReadFailed);
        return -1;
    }

    // Only sets with the offline-replication flag get the timeout metadata.
    if ((set.getRetrieveValidFlags() & kRetrieveOfflineReplTimeout) == 0)
        return 0;
    int hours = 0;
    MMConfigsDB configs(ZQSnapInfoAccess::baseDebug(facade));
    if (configs.getConfigParamValue("MMS2_CONFIG_VOLSNAP_TIMEOUT_FOR_OFFLINE_REPL_HOURS", hours, nullptr) != 0) {
        // No setting is the default; a setting that could not be read fails
        // the read with the table's failure.
        if (configs.getDBError() != MM_DB_NO_ROW) {
            zqPassError(facade, configs);
            debug.DebugMM(1, 0, tag, set.getJobId(), -1, "Failed to read the offline replication timeout [%d:%s]",
                          facade.m_errorCode, facade.m_errorString);
            return -1;
        }
        // A missing configuration row is not a failure. The default of 48 hours is used instead.
        hours = kDefaultOfflineReplHours;
    }
    const std::string value = std::to_string(hours);
    // The first entry with the timeout type and reference type 4 takes the value. Otherwise a
    // transient entry with id 0 is added.
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getMetaDataType() == kMdtOfflineReplTimeout && it->getRefType() == kRefOfflineReplTimeout) {
            it->setMetaData(value);
            return 0;
        }
    }
    SMMetaDataInfo record;
    record.setDbOpMode(MMSM_DBOP_TRANSIENT);
    record.setMetaDataId(0);
    record.setMetaDataType(kMdtOfflineReplTimeout);
    record.setRefType(kRefOfflineReplTimeout);
    record.setMetaData(value);
    set.addMetaData(record, true);
    return 0;
}

} // namespace

// ---------------------------------------------------------------- the choice

int ZQMMDBSnapInfo::getVolSnapInfo(SMVolSnapInfo& set, DBtran* tran)
{
    // Order of choice: the snap-only flag wins first, then the optimisation setting, then the
    // plain read.
    if (set.getRetrieveValidFlags() & kRetrieveRefType12AsSnap) {
        set.setOpMode(SM_OPMODE_HW_ONLY);
        return getVolSnapInfoForActiveSnap(set, tran);
    }
    if (isDBOptimizationEnabled(MMSM_REGKEY_DB_OPTIMIZATION)) {
        m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::getVolSnapInfo", set.getJobId(), -1,
                          "Using Snap Mgr DB optimization.");
        return getVolSnapInfoDBOpt(set, tran);
    }
    return getVolSnapInfoWithoutDbOpt(set, tran);
}

// ---------------------------------------------------------------- plain read

int ZQMMDBSnapInfo::getVolSnapInfoWithoutDbOpt(SMVolSnapInfo& set, DBtran* tran)
{
    // Clone-environment sets leave before any job lookup, keeping the caller's transaction.
    if (set.getSnapActionFlags() & kCloneEnvActions)
        return getVolSnapInfoForCloneEnv(set, tran);
    ReadState state;
    state.skipFinalChecks = (set.getSnapActionFlags() & kSkipFinalChecks) != 0;
    ZqReadScope reads(tran);

    // fail marks the set as read-failed and returns whatever code the failing step left in the
    // facade.
    auto fail = [&]() {
        setStatusAndError(&set, kStatusReadFailed);
        return m_errorCode;
    };
    // The job is looked up outside the caller's transaction.
    if (lookUpJob(*this, set, nullptr, kPlainTag, state) != 0)
        return fail();
    prepareRequest(*this, set, kPlainTag, state);

    Listing listing;
    drainListing(state.request, state.listingMode, tran, listing);
    // The rows before a failure of the listing give their records first.
    SetRecords records(*this, set, tran, kPlainTag);
    if (records.prefetch(listing.rows, false) != 0)
        return fail();
    SeenIds seen;
    for (const ListingRow& row : listing.rows)
        if (addRowRecords(*this, set, records, row, seen, nullptr, kPlainTag, false) != 0)
            return fail();
    // The listing's failure is reported only after its rows have added their records, so the set
    // holds what was read before the failure.
    if (listing.errorRow || listing.fetchResult != 0) {
        listingFailed(*this, set, kPlainTag, listing, state.request);
        return fail();
    }
    // finishRead runs with no transaction, which means the replication check also runs without
    // one.
    if (finishRead(*this, set, state, nullptr, kPlainTag) != 0)
        return fail();
    return 0;
}

// ---------------------------------------------------------------- optimised read

int ZQMMDBSnapInfo::getVolSnapInfoDBOpt(SMVolSnapInfo& set, DBtran* tran)
{
    // This check repeats getVolSnapInfo's, so that a direct call of the optimised read with the
    // snap-only flag still goes to the snap-only read.
    if (set.getRetrieveValidFlags() & kRetrieveRefType12AsSnap) {
        set.setOpMode(SM_OPMODE_HW_ONLY);
        return getVolSnapInfoForActiveSnap(set, tran);
    }
    ReadState state;
    state.skipFinalChecks = (set.getSnapActionFlags() & kSkipFinalChecks) != 0;
    // Unlike the plain read, the clone-environment read is called here without the caller's
    // transaction.
    if (set.getSnapActionFlags() & kCloneEnvActionsOpt)
        return getVolSnapInfoForCloneEnv(set, nullptr);

    // Without a transaction of the caller's, the read's own unit (started
    // only as the settings ask).
    ZqUnit unit(nullptr);
    // All of this read's queries go through work: the caller's transaction if one was given,
    // otherwise the read's own unit.
    DBtran* work = tran != nullptr ? tran : unit.get();
    auto fail = [&]() {
        // Failures roll back the read's own unit. A caller's transaction is not ended here.
        unit.rollback();
        setStatusAndError(&set, kStatusReadFailed);
        return m_errorCode;
    };
    if (tran == nullptr && startReadUnit(*this, set, unit, kOptTag) != 0)
        return fail();
    ZqReadScope reads(work);
    // Unlike the plain read, the job lookup runs inside the working transaction.
    if (lookUpJob(*this, set, work, kOptTag, state) != 0)
        return fail();
    prepareRequest(*this, set, kOptTag, state);

    Listing listing;
    drainListing(state.request, state.listingMode, work, listing);
    // The optimised read checks the listing before adding any record, so a failed listing leaves
    // the set without records.
    if (listing.errorRow || listing.fetchResult != 0) {
        listingFailed(*this, set, kOptTag, listing, state.request);
        return fail();
    }
    SetRecords records(*this, set, work, kOptTag);
    if (records.prefetch(listing.rows, false) != 0)
        return fail();
    SeenIds seen;
    for (const ListingRow& row : listing.rows)
        if (addRowRecords(*this, set, records, row, seen, work, kOptTag, true) != 0)
            return fail();
    // The read's own unit is committed before finishRead. finishRead's replication check then runs
    // on work after that commit.
    if (tran == nullptr && commitReadUnit(*this, set, unit, kOptTag, kCommitFailed) != 0)
        return fail();
    if (finishRead(*this, set, state, work, kOptTag) != 0)
        return fail();
    return 0;
}

// ---------------------------------------------------------------- snap-only read

int ZQMMDBSnapInfo::getVolSnapInfoForActiveSnap(SMVolSnapInfo& set, DBtran* tran)
{
    if (set.getRetrieveValidFlags() & kRetrieveRefType12AsSnap)
        set.setOpMode(SM_OPMODE_HW_ONLY);
    ReadState state;
    // No job is looked up here. The listing mode stays 0 and none of finishRead's steps run.
    prepareRequest(*this, set, kActiveTag, state);

    // Without a transaction of the caller's, the read's own unit (started
    // only as the settings ask).
    ZqUnit unit(nullptr);
    DBtran* work = tran != nullptr ? tran : unit.get();
    auto fail = [&]() {
        unit.rollback();
        setStatusAndError(&set, kStatusReadFailed);
        return m_errorCode;
    };
    if (tran == nullptr && startReadUnit(*this, set, unit, kActiveTag) != 0)
        return fail();
    ZqReadScope reads(work);

    Listing listing;
    drainListing(state.request, 0, work, listing);
    if (listing.errorRow || listing.fetchResult != 0) {
        listingFailed(*this, set, kActiveTag, listing, state.request);
        return fail();
    }
    SetRecords records(*this, set, work, kActiveTag);
    // The prefetch is told this is the snap-only read, matching the lookups below that pass true.
    if (records.prefetch(listing.rows, true) != 0)
        return fail();
    SeenIds seen;
    for (const ListingRow& row : listing.rows) {
        // Only rows with a snap id, no volume, and a non-negative metadata id are used. Others are
        // skipped silently.
        if (row.snapId <= 0 || row.volumeId != 0 || row.metaDataId < 0)
            continue;
        const bool deleted = row.mark == kMarkDeleted;
        const int snapId = static_cast<int>(row.snapId);
        // A metadata row adds only its metadata. A positive lookup result skips the row, and only
        // a negative one fails the read.
        if (row.metaDataId > 0) {
            const int id = static_cast<int>(row.metaDataId);
            if (!seen.metaData.insert(id).second)
                continue;
            SMMetaDataInfo record;
            const int rc = records.metaData(id, deleted, record, true);
            if (rc < 0)
                return fail();
            if (rc > 0)
                continue;
            if ((set.getRetrieveValidFlags() & kRetrieveRefType12AsSnap) && record.getRefType() == SM_REF_MOUNT_SNAP)
                record.setRefType(SM_REF_SNAP);
            set.addMetaData(record, false);
            continue;
        }
        if (!seen.snaps.insert(snapId).second)
            continue;
        SMSnapInfo snap;
        const int rc = records.snap(snapId, deleted, snap, true);
        if (rc < 0)
            return fail();
        if (rc > 0)
            continue;
        set.addSnap(snap, false);
        // As in addRowRecords, but with no DFM host and no host metadata.
        if (snap.getSnapShotEngineId() > 0 && seen.engines.insert(snap.getSnapShotEngineId()).second) {
            SMSnapShotEngineInfo engine;
            if (records.engine(snap.getSnapShotEngineId(), engine) != 0)
                return fail();
            set.addSnapShotEngine(engine);
        }
        if (snap.getControlHostId() > 0 && seen.hosts.insert(snap.getControlHostId()).second) {
            SMControlHostInfo host;
            if (records.controlHost(snap.getControlHostId(), false, host) != 0)
                return fail();
            set.addControlHost(host);
        }
    }
    if (tran == nullptr && commitReadUnit(*this, set, unit, kActiveTag, kCommitFailed) != 0)
        return fail();
    // Metadata is unpacked only after the read's own unit has committed.
    if (unpackSetMetaData(*this, set, kActiveTag) != 0)
        return fail();
    // The read ends by adding one empty map and one empty volume to the set.
    set.addVolSnapMap(SMVolSnapMapInfo(), true);
    set.addVolume(SMVolumeInfo(), true);
    return 0;
}

// ---------------------------------------------------------------- mount-job metadata

int ZQMMDBSnapInfo::getMetaDataListByRefTypeMDTypeMountJobId(std::list<SMMetaDataInfo>& list, int refType,
                                                             int metaDataType, int mountJobId, DBtran* tran)
{
    // The list is cleared first, so a failed query leaves it empty.
    list.clear();
    SMMetaDataDB table(*m_pDebug);
    MMTableList<SMMetaData_t> rows;
    if (table.getMetaDataListByRefTypeMDTypeMountJobId(refType, metaDataType, mountJobId, rows.list, rows.count,
                                                       tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error("ZQMMDBSnapInfo::getMetaDataListByRefTypeMDTypeMountJobId",
                        ":%s:%d: Failed for getMetaDataListByRefTypeMDTypeMountJobId for RefType[%d], "
                        "MetaDataType[%d] and MountJobId[%d] with error [%d]: %s ",
                        ZQ_FILE, __LINE__, refType, metaDataType, mountJobId, m_errorCode, m_errorString);
        return -1;
    }
    // One record is reused: it is reset before each row, and push_back stores a copy of it in the
    // list.
    SMMetaDataInfo record;
    for (const SMMetaData_t& row : rows) {
        record.reset();
        copyDBToXDRInfo(record, row);
        list.push_back(record);
    }
    return 0;
}
