// Snapshot facade: updating a whole volume-snapshot set in one transaction,
// under the volume-snapshot lock (taken once the transaction holds the
// database's write lock): the side steps before the writes, the
// mount side or the records (volumes, snaps, metadata, maps, with every
// provisional id moved to its database id), the commit and the failure path.
// The bookkeeping after the record writes is SetBookkeeping's.
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetUpdate.h"

#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetBookkeeping.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetDump.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetWrites.h"
#include "sys/ZqSettings.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

constexpr int kErrLockObject = 124;
// Snap operation types.
constexpr int kSnapOpBackup = 1;
constexpr int kSnapOpUnmount = 3;
// Mount status of a volume marked for deletion.
constexpr int kMountStatusDeleting = 90;
// Snap action flags (low word) and the set's VSA mount mode.
constexpr int kActionCleanupAuxCopy = 0x200000;
constexpr int kActionExtendMount = 0x80 | 0x20;
constexpr int kActionTestClones = 0x800;
constexpr int kActionMultiMount = 0x10000000;
constexpr int kActionScsiServerMount = 0x40000000;
constexpr std::int64_t kEngineMultiMount = 0x4000000;
constexpr std::int64_t kVsaMountMode = 0x4;
// A volume of an application-aware backup, and its mounted-VM GUID metadata.
constexpr int kVolumeAppAware = 0x20000;
constexpr int kMdtMountedVmGuid = 87;
// Snap metadata types of an auxiliary copy's external identifiers.
constexpr int kMdtExtJob = 25;
constexpr int kMdtExtBackupInstance = 26;
constexpr int kMdtExtBackupVersion = 27;
constexpr int kMdtDataSet = 28;
// Array configuration carried by metadata of a control host.
constexpr int kMdtArrayConfig = 128;

} // namespace

namespace zqsnap {

SetUpdate::SetUpdate(ZQMMDBSnapInfo& facade) : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)) { }

int SetUpdate::run(SMVolSnapInfo& set, bool volumes, bool snaps, bool metaData, bool maps, DBtran* tran)
{
    // The error state is this call's alone: what an earlier call left never
    // decides this one's code.
    m_facade.resetError();
    if (set.getOpMode() == SM_OPMODE_HW_ONLY) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, set.getJobId(), -1,
                        "OpMode [%d] set as HW-only so skipping DB op - updateXDRInfoToDB",
                        static_cast<int>(set.getOpMode()));
        return 0;
    }
    // A volume already marked for deletion keeps its rows as they are.
    const SMVolumeInfo* first = firstVolume(set);
    if (ZQSnapInfoAccess::lockEnabled(m_facade) && set.getSnapOpType() == kSnapOpBackup && first != nullptr &&
        first->getMountStatus() == kMountStatusDeleting)
        return 0;

    // The database's write lock first, then the volume-snapshot lock, in
    // every form: a started unit holds the write lock (the layer begins each
    // transaction IMMEDIATE, and the savepoint inside a caller's transaction
    // is taken in one begun so), so a holder of the volume-snapshot lock
    // never waits for the write lock, and whoever waits for the volume-
    // snapshot lock waits only for a holder that has no more to write. The
    // lock is released after the unit has ended, on every path.
    Call call(set, volumes, snaps, metaData, maps, tran);
    if (startSetUpdate(set, call) != 0)
        return m_facade.m_errorCode;
    ZQSnapLockScope lock(m_facade, ZQ_RM_VOL_SNAP_LOCK, kSetUpdateTag, true);
    if (lock.failed()) {
        m_facade.setErrCodeAndErrStringForCode(kErrLockObject);
        m_facade.setErrorString(": " + lock.error());
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, "Failed to create lock object");
        abandonSetUpdate(set, call);
        return m_facade.m_errorCode;
    }
    bool mountSideOnly = false;
    if (prepareSetUpdate(set, call) != 0 || updateSetMountSide(set, call, mountSideOnly) != 0)
        return m_facade.m_errorCode;
    if (!mountSideOnly &&
        (updateSetVolumes(set, call) != 0 || updateSetSnaps(set, call) != 0 || repointSetMetaData(set, call) != 0 ||
         updateSetMetaData(set, call) != 0 || updateArrayConfigMetaData(set, call) != 0 ||
         updateSetMaps(set, call) != 0 || keepSetBookkeeping(set, call) != 0))
        return m_facade.m_errorCode;
    if (addReplicaRecords(set, call) != 0 || finishSetUpdate(set, call) != 0)
        return m_facade.m_errorCode;
    return 0;
}

// A failed update: the set's dump, the unit rolled back and the set handed
// back; -1. A busy database is no fault of the set: the database's line (what
// waited, how long) and the step's own line say all there is, so the set is
// not dumped.
int SetUpdate::abandonSetUpdate(SMVolSnapInfo& set, Call& call)
{
    if (m_facade.getDBError() != zqdb::kBusyCode)
        dumpSet(m_debug, kSetUpdateTag, call.jobId, set, 1);
    call.unit.rollback();
    handSetBack(m_facade, set, call.given, SM_STATUS_VOLSNAP_UPDATE_FAILED);
    return -1;
}

// 1. The set checked, and the unit started.
int SetUpdate::startSetUpdate(SMVolSnapInfo& set, Call& call)
{
    if (!set.isDataValidForDB()) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        "Cannot update volume and snap data in database: Inconsistent data. Error [%d]: %s",
                        set.getErrorCode(), set.getErrorString().c_str());
        dumpSet(m_debug, kSetUpdateTag, call.jobId, set, 0);
        return abandonSetUpdate(set, call);
    }
    if (refuseNulMetaDataOfSet(m_facade, set, kSetUpdateTag))
        return abandonSetUpdate(set, call);
    if (call.unit.start(m_facade, [&] {
            m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, "Failed to start database transaction.");
        }) != 0)
        return abandonSetUpdate(set, call);
    return 0;
}

// 2. What the set asks for before its records are written: the LVM mount
// status of a backup's volumes, the clean-up of failed auxiliary copy
// attempts, duplicate auxiliary-copy metadata dropped, shared snaps taken
// from the database.
int SetUpdate::prepareSetUpdate(SMVolSnapInfo& set, Call& call)
{
    const SMVolumeInfo* first = firstVolume(set);
    const bool deleting = first != nullptr && first->getMountStatus() == kMountStatusDeleting;
    if (set.getSnapOpType() == kSnapOpBackup && !deleting && m_facade.updateMountStatusForLVMSnaps(set, call.work) != 0)
        return abandonSetUpdate(set, call);
    if ((set.getSnapActionFlags() & kActionCleanupAuxCopy) != 0 &&
        m_facade.cleanupFailedAuxCopyAttempts(set, call.work) != 0) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        ":%s:%d: Failed to cleanup snap entries from previous auxcopy attempts.", ZQ_FILE, __LINE__);
        return abandonSetUpdate(set, call);
    }
    if (!m_facade.checkAndRemoveSnapMetadataForAuxcopy(set, call.work)) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        ":%s:%d: Failed to check and delete duplicate snap metadata for auxcopy.", ZQ_FILE, __LINE__);
        return abandonSetUpdate(set, call);
    }
    if (!refreshesSharedSnaps(set))
        return 0;
    if (call.snaps) {
        for (const SMSnapInfo& snap : set.snaps())
            call.preRefreshIds[&snap] = snap.getSMSnapId();
    }
    if (!m_facade.updateSharedSnapsDetailsFromDB(set)) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        "Failed to update shared snaps for copy [%d] from the Hubkeep database.",
                        firstVolume(set)->getCopyId());
        return abandonSetUpdate(set, call);
    }
    return 0;
}

// 3. A set of a mount (an extended reservation, test clones, multi-mounts,
// VSA and SCSI server mounts) writes its mount side and nothing else.
int SetUpdate::updateSetMountSide(SMVolSnapInfo& set, Call& call, bool& mountSideOnly)
{
    const int flags = set.getSnapActionFlags();
    if ((flags & kActionExtendMount) == kActionExtendMount) {
        mountSideOnly = true;
        return m_facade.extendSnapVolumeMount(set, call.work) == 0 ? 0 : abandonSetUpdate(set, call);
    }
    const bool multiMount = (flags & kActionMultiMount) != 0 && set.numOfSnapShotEngine() > 0 &&
        (set.snapEngines().front().getCapabilities() & kEngineMultiMount) != 0;
    if ((flags & kActionTestClones) != 0 || multiMount || (set.getVSAMountMode() & kVsaMountMode) != 0 ||
        (flags & kActionScsiServerMount) != 0) {
        mountSideOnly = true;
        return m_facade.updateMountDetails(set, call.work) == 0 ? 0 : abandonSetUpdate(set, call);
    }
    return 0;
}

// 4. The volumes added or updated; an application-aware volume's
// mounted-VM GUID written to its archive file's link.
int SetUpdate::updateSetVolumes(SMVolSnapInfo& set, Call& call)
{
    if (!call.volumes)
        return 0;
    // The first mounted-VM GUID record of each volume, found once for the set.
    std::map<int, std::string> guids;
    for (const SMMetaDataInfo& entry : set.metaData()) {
        if (entry.getRefType() == SM_REF_VOLUME && entry.getMetaDataType() == kMdtMountedVmGuid)
            guids.emplace(entry.getRefId(), entry.getMetaData());
    }
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        const int before = it->getSMVolumeId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD) {
            if (m_facade.addXDRInfoToDB(*it, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to add to SMVolume table.",
                                ZQ_FILE, __LINE__);
                return abandonSetUpdate(set, call);
            }
        } else if (it->getDbOpMode() == MMSM_DBOP_STORED) {
            if (m_facade.updateXDRInfoToDB(*it, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to update SMVolume table.",
                                ZQ_FILE, __LINE__);
                return abandonSetUpdate(set, call);
            }
            const auto guid = guids.find(it->getSMVolumeId());
            if ((it->getVolumeFlags() & kVolumeAppAware) != 0 && guid != guids.end())
                linkMountedVm(set, call, *it, guid->second);
        }
        call.volumeIds[before] = it->getSMVolumeId();
    }
    return 0;
}

// The link of an application-aware volume's archive file takes the GUID of
// the virtual machine it is mounted on, on the working transaction (so it is
// kept and undone with the update). An empty GUID clears a link that named
// one and, on an unmount, resets its flags; a link that names none stays as
// it is (a set read without the GUID record and one read with an empty one
// update alike). A failure here is logged and the update goes on.
void SetUpdate::linkMountedVm(SMVolSnapInfo& set, Call& call, const SMVolumeInfo& volume, const std::string& guid)
{
    MMMiscDB misc(m_debug);
    const int archFileId = volume.getArchFileId();
    int copyId = volume.getCopyId();
    const int rc = guid.empty() ? misc.clearArchVSAAppAFLinkMountVMGUID(archFileId, copyId, call.work)
                                : misc.updateArchVSAAppAFLinkMountVMGUID(archFileId, copyId, guid, call.work);
    if (rc != 0 && rc != MM_DB_NO_ROW) {
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        ":%s:%d: Failed to update mountVMGUID in archVSAAppAFLink table for ChildAFId:%d.", ZQ_FILE,
                        __LINE__, archFileId);
        return;
    }
    if (!guid.empty() || rc != 0 || set.getSnapOpType() != kSnapOpUnmount)
        return;
    const int reset = misc.updateArchVSAAppAFLinkFlag(archFileId, copyId, 0, call.work);
    if (reset != 0 && reset != MM_DB_NO_ROW)
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                        ":%s:%d: Failed to reset flag in archVSAAppAFLink table for ChildAFId:%d.", ZQ_FILE, __LINE__,
                        archFileId);
}

// 5. The snaps added (with their id pairs) or updated; a snap refreshed
// from a shared snap pairs its id with the one it had before.
int SetUpdate::updateSetSnaps(SMVolSnapInfo& set, Call& call)
{
    if (!call.snaps)
        return 0;
    const bool shared = refreshesSharedSnaps(set);
    for (auto it = set.snapListBegin(); it != set.snapListEnd(); ++it) {
        const int before = it->getSMSnapId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD) {
            if (m_facade.addXDRInfoToDB(*it, call.pairs, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to add to SMSnap table.", ZQ_FILE,
                                __LINE__);
                return abandonSetUpdate(set, call);
            }
        } else if (it->getDbOpMode() == MMSM_DBOP_STORED) {
            if (m_facade.updateXDRInfoToDB(*it, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to update SMSnap table.", ZQ_FILE,
                                __LINE__);
                return abandonSetUpdate(set, call);
            }
            if (shared) {
                const auto old = call.preRefreshIds.find(&*it);
                char pair[40];
                std::snprintf(pair, sizeof pair, "%d:%d||", it->getSMSnapId(),
                              old != call.preRefreshIds.end() ? old->second : it->getSMSnapId());
                call.pairs += pair;
                m_debug.DebugMM(3, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Adding snapSrcIdMap [%s].", ZQ_FILE,
                                __LINE__, call.pairs.c_str());
            }
        }
        call.snapIds[before] = it->getSMSnapId();
    }
    return 0;
}

// 6. Metadata references moved to the new volume and snap ids; the
// external identifiers of new snap metadata gathered for the bookkeeping.
int SetUpdate::repointSetMetaData(SMVolSnapInfo& set, Call& call)
{
    if (!call.metaData)
        return 0;
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        const int refType = it->getRefType();
        if (refType != SM_REF_VOLUME && refType != SM_REF_SNAP)
            continue;
        const std::map<int, int>& ids = refType == SM_REF_VOLUME ? call.volumeIds : call.snapIds;
        const auto found = ids.find(it->getRefId());
        if (found == ids.end()) {
            // A transient record is never written: what it names stays as it is.
            if (it->getDbOpMode() == MMSM_DBOP_TRANSIENT)
                continue;
            zqSetCode(m_facade, SM_ERR_SET_REFERENCE_NOT_FOUND, false);
            m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                            refType == SM_REF_VOLUME
                                ? "Unexpected error: Failed to locate the old SMVolumeId reference by metadata"
                                : "Unexpected error: Failed to locate the old SMSnapId reference by metadata");
            return abandonSetUpdate(set, call);
        }
        it->setRefId(found->second);
        if (refType != SM_REF_SNAP || it->getDbOpMode() != MMSM_DBOP_ADD)
            continue;
        switch (it->getMetaDataType()) {
        case kMdtExtBackupVersion: call.extBackupVersions[found->second] = it->getMetaData(); break;
        case kMdtExtBackupInstance: call.extBackupInstances[found->second] = it->getMetaData(); break;
        case kMdtExtJob: call.extJobs[found->second] = it->getMetaData(); break;
        case kMdtDataSet: call.dataSets[found->second] = it->getMetaData(); break;
        default: break;
        }
    }
    return 0;
}

// 7. The metadata packed, the entries not packed added or updated, and each
// packed row stored.
int SetUpdate::updateSetMetaData(SMVolSnapInfo& set, Call& call)
{
    set.packMetaData(call.packedIds, call.packed);
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (call.packedIds.count(it->getMetaDataId()) != 0)
            continue;
        const int before = it->getMetaDataId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD) {
            if (m_facade.addXDRInfoToDB(*it, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to add to SMMetaData table.",
                                ZQ_FILE, __LINE__);
                return abandonSetUpdate(set, call);
            }
        } else if (it->getDbOpMode() == MMSM_DBOP_STORED) {
            if (m_facade.updateXDRInfoToDB(*it, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to update SMMetaData table.",
                                ZQ_FILE, __LINE__);
                return abandonSetUpdate(set, call);
            }
        }
        call.metaDataIds[before] = it->getMetaDataId();
        call.metaDataIdsBack[it->getMetaDataId()] = before;
    }
    for (SMMetaDataInfo& entry : call.packed) {
        if (storePackedRow(m_facade, set, entry, call.packedIds, call.work, kSetUpdateTag) != 0)
            return abandonSetUpdate(set, call);
    }
    return 0;
}

// 8. The array configuration that metadata of a snap's array carries,
// written to the array's configuration rows (once per record).
int SetUpdate::updateArrayConfigMetaData(SMVolSnapInfo& set, Call& call)
{
    std::set<int> arrays;
    for (const SMSnapInfo& snap : set.snaps())
        arrays.insert(snap.getControlHostId());
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getRefType() != SM_REF_CONTROL_HOST || it->getMetaDataType() != kMdtArrayConfig ||
            arrays.count(it->getRefId()) == 0)
            continue;
        if (m_facade.updateTransientMetaDataToDB(*it, call.work) != 0) {
            m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to update Transient Metadata to DB.",
                            ZQ_FILE, __LINE__);
            return abandonSetUpdate(set, call);
        }
    }
    return 0;
}

// 9. The maps, moved to the new ids, added or updated. Every id a map names
// must be one that a record of the set held (60201 otherwise).
int SetUpdate::updateSetMaps(SMVolSnapInfo& set, Call& call)
{
    if (!call.maps)
        return 0;
    const bool haveSnaps = set.numOfSnap() > 0;
    const bool haveMetaData = set.numOfMetaData() > 0;
    auto missing = [&](const char* format, int id) {
        zqSetCode(m_facade, SM_ERR_SET_REFERENCE_NOT_FOUND, false);
        m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, format, id);
        return abandonSetUpdate(set, call);
    };
    for (auto it = set.volSnapMapListBegin(); it != set.volSnapMapListEnd(); ++it) {
        if (it->getSMVolumeId() < 0) {
            const auto found = call.volumeIds.find(it->getSMVolumeId());
            if (found == call.volumeIds.end())
                return missing("Unexpected error: Failed to locate the old SMVolumeId referenced by SMVolSnapMap.", 0);
            it->setSMVolumeId(found->second);
        }
        if (haveSnaps) {
            const auto found = call.snapIds.find(it->getSMSnapId());
            if (found == call.snapIds.end())
                return missing("Unexpected error: Failed to locate the old SMSnapId referenced by SMVolSnapMap.", 0);
            it->setSMSnapId(found->second);
        }
        const int metaDataId = it->getMetaDataId();
        if (haveMetaData && metaDataId < 0) {
            const auto found = call.metaDataIds.find(metaDataId);
            if (found == call.metaDataIds.end())
                return missing("Unexpected error: Failed to locate the old MetaDataId [%d] referenced by SMVolSnapMap.",
                               metaDataId);
            it->setMetaDataId(found->second);
        } else if (haveMetaData && metaDataId > 0 && call.metaDataIdsBack.count(metaDataId) == 0) {
            return missing("Unexpected error: Failed to locate the new MetaDataId [%d] referenced by SMVolSnapMap.",
                           metaDataId);
        }
        if (it->getDbOpMode() == MMSM_DBOP_ADD) {
            if (m_facade.addXDRInfoToDB(*it, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to add to SMVolSnapMap table.",
                                ZQ_FILE, __LINE__);
                return abandonSetUpdate(set, call);
            }
        } else if (it->getDbOpMode() == MMSM_DBOP_STORED) {
            if (m_facade.updateXDRInfoToDB(*it, call.work) != 0) {
                m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1, ":%s:%d: Failed to update SMVolSnapMap table.",
                                ZQ_FILE, __LINE__);
                return abandonSetUpdate(set, call);
            }
        }
    }
    return 0;
}

// 10. The bookkeeping of the records written.
int SetUpdate::keepSetBookkeeping(SMVolSnapInfo& set, Call& call)
{
    return SetBookkeeping(m_facade).keep(set, call) == 0 ? 0 : abandonSetUpdate(set, call);
}

// 11. The replica volumes and the missing replica parents, in the same unit.
int SetUpdate::addReplicaRecords(SMVolSnapInfo& set, Call& call)
{
    return SetBookkeeping(m_facade).addReplicaRecords(set, call) == 0 ? 0 : abandonSetUpdate(set, call);
}

// 12. The unit committed, and the set's dump when asked for.
int SetUpdate::finishSetUpdate(SMVolSnapInfo& set, Call& call)
{
    if (call.unit.commit(m_facade, [&] {
            m_debug.DebugMM(1, 0, kSetUpdateTag, call.jobId, -1,
                            "Failed to commit database transaction after volume and snap records are updated.");
        }) != 0)
        return abandonSetUpdate(set, call);
    if (m_debug.getAppDebugLevel(zq::settings::key::SM_DumpVolSnap_MM) > 0)
        dumpSet(m_debug, kSetUpdateTag, call.jobId, set, 1);
    return 0;
}

} // namespace zqsnap

int ZQMMDBSnapInfo::updateXDRInfoToDB(SMVolSnapInfo& set, bool volumes, bool snaps, bool metaData, bool maps,
                                      DBtran* tran)
{
    return zqsnap::SetUpdate(*this).run(set, volumes, snaps, metaData, maps, tran);
}
