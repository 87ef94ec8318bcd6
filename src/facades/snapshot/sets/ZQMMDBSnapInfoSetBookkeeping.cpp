// Snapshot facade: the bookkeeping of a whole-set update, kept in line with
// the records it wrote: new-to-old snap ids, the replication status and
// external identifiers of an auxiliary copy, the copy regions of archive
// files, the mount status time of linked volumes, and the replica volumes
// and missing replica parents of an inline snap backup.
//
// Every step runs on the update's working transaction, before its commit:
// a failure in any of them (but the job type and replication checks, which
// only decide what is written) is reported to the update, which undoes
// itself whole.
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetBookkeeping.h"

#include "Db/Tbl/ArchFileCopyRegion.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMConfigsDB.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Transient metadata of the new-to-old snap id pairs.
constexpr int kMdtSnapSourcePairs = 83;
// Job operation types whose sets keep auxiliary-copy records, and the one
// (on snapshot engine 3) that keeps them when its policy replicates.
constexpr int kJobAuxCopy = 13;
constexpr int kJobAuxCopyExternal = 104;
constexpr int kJobReplicationCheck = 59;
constexpr int kEngineReplicationCheck = 3;
// Copy regions: snap operation types and engine, and the metadata type
// whose text carries ";contentId:<n>;" and ";regionId:<n>;".
constexpr int kSnapOpCopyRegion1 = 6;
constexpr int kSnapOpCopyRegion2 = 11;
constexpr int kEngineCopyRegions = 60;
constexpr int kMdtCopyRegion = 6;
constexpr char kContentIdKey[] = ";contentId:";
constexpr char kRegionIdKey[] = ";regionId:";

} // namespace

namespace zqsnap {

SetBookkeeping::SetBookkeeping(ZQMMDBSnapInfo& facade) : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)) { }

// After the record writes: snap source ids, auxiliary-copy records, copy
// regions, linked volumes.
int SetBookkeeping::keep(SMVolSnapInfo& set, SetUpdateCall& call)
{
    recordSnapSourceIds(set, call);

    int opType = 0;
    MMMiscDB misc(m_debug);
    if (misc.getJobOpType(call.jobId, opType, call.work) != 0)
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to get job type for jobId[%d].", ZQ_FILE,
                        __LINE__, static_cast<int>(call.jobId));
    const bool auxCopy = opType == kJobAuxCopy || opType == kJobAuxCopyExternal || isReplicatingJob(set, call, opType);
    if (auxCopy && updateAuxCopyRecords(set, call) != 0)
        return -1;
    if (addCopyRegions(set, call) != 0 || updateLinkedVolumes(set, call) != 0)
        return -1;
    return 0;
}

// The pairs of the snaps added (or refreshed from shared snaps) as the
// set's transient type-83 record on its first snap, and as its snap source
// id map (new id to old).
void SetBookkeeping::recordSnapSourceIds(SMVolSnapInfo& set, SetUpdateCall& call)
{
    if (call.pairs.empty())
        return;
    const int firstSnap = set.numOfSnap() > 0 ? set.snaps().front().getSMSnapId() : 0;
    bool found = false;
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd() && !found; ++it) {
        if (it->getMetaDataType() != kMdtSnapSourcePairs)
            continue;
        it->setRefId(firstSnap);
        it->setMetaData(call.pairs);
        it->setDbOpMode(MMSM_DBOP_TRANSIENT);
        found = true;
    }
    if (!found) {
        SMMetaDataInfo record;
        record.setMetaDataType(kMdtSnapSourcePairs);
        record.setRefType(SM_REF_SNAP);
        record.setRefId(firstSnap);
        record.setMetaData(call.pairs);
        record.setDbOpMode(MMSM_DBOP_TRANSIENT);
        set.addMetaData(record, true);
    }

    std::vector<std::string> pairs;
    splitByDelim(call.pairs, "||", pairs);
    std::map<int, int> newToOld;
    for (const std::string& pair : pairs) {
        if (pair.empty())
            continue;
        std::vector<std::string> ids;
        splitByDelim(pair, ":", ids);
        if (ids.size() >= 2)
            newToOld[std::atoi(ids[0].c_str())] = std::atoi(ids[1].c_str());
    }
    set.setSnapSourceIdMap(newToOld);
}

// Whether a replication job's policy replicates through its array. The
// check only decides which records are written: it never fails the update,
// and the facade's error state is left as it was before it.
bool SetBookkeeping::isReplicatingJob(SMVolSnapInfo& set, SetUpdateCall& call, int opType)
{
    if (opType != kJobReplicationCheck || set.getSnapShotEngineId() != kEngineReplicationCheck)
        return false;
    bool byArray = false;
    std::string text;
    const int rc = replicatesByArray(m_facade, set.getAppId(), 0, byArray, text, nullptr, false);
    if (rc != 0)
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        ":%s:%d: Failed to check if replication is enabled. Error [%d -%s]", ZQ_FILE, __LINE__, rc,
                        text.c_str());
    return byArray;
}

// The archive files of the set marked replicated, its snaps mapped to their
// external datasets, and each snap's external identifiers stored under the
// job.
int SetBookkeeping::updateAuxCopyRecords(SMVolSnapInfo& set, SetUpdateCall& call)
{
    if (m_facade.setArchFileReplicationStatus(set, call.work) != 0) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to set archFile Replication status.",
                        ZQ_FILE, __LINE__);
        return -1;
    }
    if (!call.dataSets.empty() && m_facade.addSnapToDatasetMap(call.jobId, call.dataSets, call.work) != 0) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to add snap to dataset map.", ZQ_FILE,
                        __LINE__);
        return -1;
    }
    if (call.jobId <= 0 || call.extBackupVersions.empty() || !call.snaps)
        return 0;
    auto textOf = [](const std::map<int, std::string>& texts, int snapId) {
        const auto it = texts.find(snapId);
        return it != texts.end() ? it->second : std::string();
    };
    // A snap that brought no identifier of its own in this call keeps what
    // is stored for it (an earlier call's identifiers are not replaced by
    // empty ones).
    auto brought = [&](int snapId) {
        return call.extBackupVersions.count(snapId) != 0 || call.extBackupInstances.count(snapId) != 0 ||
            call.extJobs.count(snapId) != 0 || call.dataSets.count(snapId) != 0;
    };
    for (const SMSnapInfo& snap : set.snaps()) {
        const int id = snap.getSMSnapId();
        if (!brought(id))
            continue;
        if (m_facade.updateExtJob(static_cast<int>(call.jobId), id, textOf(call.extBackupVersions, id),
                                  textOf(call.extBackupInstances, id), textOf(call.extJobs, id),
                                  textOf(call.dataSets, id), call.work) != 0) {
            m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to update external job for aux copy.",
                            ZQ_FILE, __LINE__);
            return -1;
        }
    }
    return 0;
}

// The copy region of each archive file that a region record (type 6) of a
// copy to the cloud describes, written once: an existing row stays.
int SetBookkeeping::addCopyRegions(SMVolSnapInfo& set, SetUpdateCall& call)
{
    const int snapOp = set.getSnapOpType();
    if ((snapOp != kSnapOpCopyRegion1 && snapOp != kSnapOpCopyRegion2) ||
        set.getSnapShotEngineId() != kEngineCopyRegions)
        return 0;
    // The (volume, snap) pairs the maps name, taken once for the set.
    std::set<std::pair<int, int>> mapped;
    for (const SMVolSnapMapInfo& map : set.volSnapMaps())
        mapped.emplace(map.getSMVolumeId(), map.getSMSnapId());

    for (const SMMetaDataInfo& record : set.metaData()) {
        if (record.getMetaDataType() != kMdtCopyRegion)
            continue;
        const std::string& text = record.getMetaData();
        const std::size_t content = text.find(kContentIdKey);
        if (content == std::string::npos)
            continue;
        const int contentId = std::atoi(text.c_str() + content + sizeof kContentIdKey - 1);
        const std::size_t region = text.find(kRegionIdKey, content);
        const int regionId =
            region == std::string::npos ? 0 : std::atoi(text.c_str() + region + sizeof kRegionIdKey - 1);

        const SMVolumeInfo* volume = nullptr;
        for (const SMVolumeInfo& candidate : set.volumes()) {
            if (mapped.count({candidate.getSMVolumeId(), record.getRefId()}) != 0) {
                volume = &candidate;
                break;
            }
        }
        if (volume == nullptr)
            continue;
        ArchFileCopyRegion st(call.work);
        ArchFileCopyRegion_t& row = *st.getDataPtr();
        row.ArchFileId = volume->getArchFileId();
        row.KelVaneId = volume->getKelVaneId();
        row.ArchCopyId = volume->getCopyId();
        row.RegionId = regionId;
        row.DBContentId = contentId;
        int rc = st.setWhere("KelVaneId = %d AND ArchCopyId = %d AND ArchFileId = %d", row.KelVaneId, row.ArchCopyId,
                             row.ArchFileId);
        int error = 0;
        const int existing = rc == 0 ? st.getRowsInTable(error, true) : -1;
        if (existing > 0)
            continue;
        // A count that failed is no count of 0: nothing is inserted on it.
        rc = existing < 0 ? (error != 0 ? error : (rc != 0 ? rc : -1)) : st.rowInsert(true);
        if (rc != 0) {
            char text[512] = {};
            std::snprintf(text, sizeof text,
                          "Failed to insert a database row in table [ArchFileCopyRegion]. Error %d-[%s]", rc,
                          st.getErrorStr(rc));
            m_facade.setErrorCode(SM_STATUS_VOLSNAP_UPDATE_FAILED);
            m_facade.setErrorString(text);
            m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
            return -1;
        }
    }
    return 0;
}

// The mount status time of the set's volumes, linked in one volume group,
// where all volumes of a group are mounted together.
int SetBookkeeping::updateLinkedVolumes(SMVolSnapInfo& set, SetUpdateCall& call)
{
    if (!call.volumes)
        return 0;
    int enabled = 0;
    MMConfigsDB configs(m_debug);
    if (configs.getConfigParamValue("MMCONFIG_UNIX_MOUNT_ALL_VOLUME_FOR_VG_ENABLED", enabled, nullptr) != 0)
        enabled = 0;
    if (enabled == 0)
        return 0;
    if (m_facade.updateVolumeMountStatusTimeForLinkedVolumes(set, 0, call.work) != 0) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        ":%s:%d: Failed to update volume MountStatusTime for linked volumes", ZQ_FILE, __LINE__);
        return -1;
    }
    return 0;
}

// The replica volumes of an inline snap backup and the missing parents of
// a snap replica, in the update's transaction (so they are kept or undone
// with the records they follow).
int SetBookkeeping::addReplicaRecords(SMVolSnapInfo& set, SetUpdateCall& call)
{
    const bool replica = (firstVolumeFlagsEx(set) & kVolumeFlagReplica) != 0;
    if (replica && (set.getSnapActionFlagsEx() & kActionFlagExInlineReplica) != 0) {
        int replicaCopyId = -1;
        bool failJob = false;
        const bool skip = m_facade.skipCreateCloneForInLineReplication(set, replicaCopyId, failJob) != 0;
        // failJob: whether the replica volumes are owed could not be read;
        // the update fails rather than go on without them.
        if (failJob ||
            (!skip && replicaCopyId > 0 &&
             m_facade.addInlineReplicaSMVolumeEntries(set, replicaCopyId, call.work) != 0)) {
            m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                            "Failed to create replica inline volume and snaps in db");
            return -1;
        }
    }
    if (refreshesSharedSnaps(set) && m_facade.AddMissingParentsForSnapReplica(set, call.work) != 0) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        "Failed to add missing parents for snap replica information");
        return -1;
    }
    return 0;
}

} // namespace zqsnap
