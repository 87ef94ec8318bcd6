// Snapshot facade: recording the mount side of a volume-snapshot set (mount
// volumes, mount snaps, mount maps, mount-side metadata and the
// clone-environment entry), writing it back when the set changes, and the
// coordinator's target-device metadata of a multi-node mount.
#include "facades/snapshot/mounts/ZQMMDBSnapInfoMountSideAdd.h"

#include "Db/Platform/SMMetaData.h"
#include "Db/Proc/MM_SMGetCordSnapMetadata.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Metadata types, a mount status, snapshot engine ids, a VSA mount mode bit and action-flag bits
// that the code below compares with the set's fields; each flag constant is a single bit tested
// with &.
constexpr int kMdtTargetDevice = 150;
constexpr int kMdtVolumeManager = 2;
constexpr int kMdtCloneApp = 38;
constexpr int kMdtCloneEnv = 39;
constexpr int kMountedStatus = 59;
constexpr int kEngineMountedAtCreation = 60;
constexpr int kEngineMultiNodeMount = 87;
constexpr long long kVsaMultiNodeMount = 2;
constexpr int kActionMount = 0x80;
constexpr int kActionMountedAtCreation = 0x10000000;
constexpr int kActionScsiServer = 0x40000000;
// This bit lies above 32 bits, so it is a long long and is tested only against the extended action
// flags (getSnapActionFlagsEx).
constexpr long long kActionExNewMountHost = 0x2000000000LL;
// The tag of the level-8 traces that show a record's flags next to its row's flags before and
// after each row write.
const char kFlagTag[] = "ZQMMDBSI_FlagDebug";

// Wall-clock seconds from std::time, widened to long long so that adding a reservation time to it
// cannot overflow int before low32 narrows the sum.
long long nowSeconds() { return static_cast<long long>(std::time(nullptr)); }

// Keeps the low 32 bits as a signed int: a value inside int range is unchanged, 0x100000005 gives
// 5, and 0x80000000 gives INT32_MIN.
std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

} // namespace

// Reads the coordinator's target-device metadata for the set's mount job and adds one ADD entry
// for each matching snap of the set. The result is true when the rows run out and false on an
// error row or a failed read. The statement is built with nullptr, so the read does not run in the
// caller's transaction.
bool ZQMMDBSnapInfo::copyMNMCordinatorSnapMetadata(SMVolSnapInfo& set, DBtran*)
{
    static const char kTag[] = "copyMNMCordinatorSnapMetadata";
    const int jobId = set.getJobId();
    MM_SMGetCordSnapMetadata st(nullptr);
    char request[256] = {};
    // The procedure takes all of its arguments as one XML text: the mount job id and the metadata
    // type wanted.
    std::snprintf(request, sizeof request,
                  "<MM_SMGetCordSnapMetadata><MountJobId> %d </MountJobId> <MetadataType> %d </MetadataType> "
                  "</MM_SMGetCordSnapMetadata>",
                  jobId, kMdtTargetDevice);
    st.setValues(request, 0, "");
    int counter = 0;
    int rc = 0;
    // getNextRow gives 0 for each row and 100 once the rows run out; any other code is a failed
    // read, handled after the loop.
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMGetCordSnapMetadata_t& row = *st.getDataPtr();
        // An error row ends the call at once, and entries added for earlier rows stay in the set.
        if (row.o_ErrorCode != 0) {
            zqsnap::leaveRefusal(*this, row.o_ErrorCode, row.o_ErrorStr);
            m_pDebug->DebugMM(-1, 0, kTag, jobId, -1,
                              "Failed to fetch target device metadata from coordinator mount with error[%d:%s]",
                              row.o_ErrorCode, row.o_ErrorStr);
            return false;
        }
        // A row without text gives its snaps an empty text.
        const std::string text = row.o_SMMetadata != nullptr ? row.o_SMMetadata : "";
        // A row may match several snaps of the set or none; a row whose snap id matches no snap
        // adds nothing.
        for (auto snap = set.snapListBegin(); snap != set.snapListEnd(); ++snap) {
            if (snap->getSMSnapId() != row.o_SMSnapId)
                continue;
            SMMetaDataInfo entry;
            entry.setMetaDataType(kMdtTargetDevice);
            entry.setRefType(SM_REF_SNAP);
            entry.setRefId(snap->getSMSnapId());
            entry.setMetaData(text);
            entry.setDbOpMode(MMSM_DBOP_ADD);
            set.addMetaData(entry, true);
        }
    }
    // 100 is the normal end of the rows, reached with every matching snap given its entry.
    if (rc == 100)
        return true;
    // The statement's text for rc is taken once and used both in the facade's error string and in
    // the trace.
    const std::string reason = st.getErrorStr(rc);
    // A failed read is a failure of its own: 259, the database's diagnostic
    // and its flag.
    setErrorCode(MM_ERR_DATABASE);
    m_bDBError = true;
    setErrorString("Failed to execute sp MM_SMGetCordSnapMetadata: ");
    setErrorString(reason.c_str());
    m_pDebug->DebugMM(-1, 0, kTag, jobId, -1,
                      "stored proc to fetch coordinator snap target device metadata failed with error[%d:%s]", rc,
                      reason.c_str());
    return false;
}

// What the steps of addMountVolSnaps share: the tables, the
// clone-environment entry and the id maps it records.
struct zqsnap::MountSideAddCall {
    // start is the creation time stamped on every mount volume and mount snap of this call, so all
    // of them share one value; each table object traces through the facade's debug object.
    explicit MountSideAddCall(MMDebug& debug, int job)
        : jobId(job), start(low32(nowSeconds())), metaData(debug), volumes(debug), snaps(debug), maps(debug)
    { }

    const int jobId;
    const int start;
    SMMetaDataDB metaData;
    SMVolumeDB volumes;
    SMSnapDB snaps;
    SMVolSnapMapDB maps;
    // Source id to new mount-row id for volumes, snaps and volume-snap maps, filled by steps 3 to
    // 5 and written into the clone-environment entry in step 7; a repeated source id keeps the
    // last row's id.
    std::map<int, int> volumeMap, snapMap, mapMap;
    // The clone-environment entry and its id.
    SMMetaDataInfo env;
    // Set by step 1 and then stamped on every mount volume and mount snap (ReserveField1) and on
    // every mount map (MountMetaDataId).
    int envId = 0;
    // Copies of the volume-manager metadata, by the id of their original.
    std::map<int, SMMetaDataInfo> copies;
};

namespace {
const char kAddMountTag[] = "addMountVolSnaps";
const char kAddMountRowTag[] = "ZQMMDBSnapInfo::addMountVolSnaps";
} // namespace

// Records the whole mount side of the set in the caller's transaction; the result is 0 or the
// facade's error code.
int ZQMMDBSnapInfo::addMountVolSnaps(SMVolSnapInfo& set, DBtran* tran)
{
    return zqsnap::MountSideAdd(*this).run(set, tran);
}

// m_debug is the facade's own debug object, reached through ZQSnapInfoAccess.
zqsnap::MountSideAdd::MountSideAdd(ZQMMDBSnapInfo& facade) : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

// The order matters: step 1 must come first because its id is stamped on every row; step 2 comes
// before the maps because maps are redirected to the copies; volumes and snaps come before the
// maps and the metadata that look up their ids; step 7 needs all three maps. The first failing
// step ends the run, and rows already added in tran are not removed here.
int zqsnap::MountSideAdd::run(SMVolSnapInfo& set, DBtran* tran)
{
    Call call(m_debug, set.getJobId());
    if (addCloneEnvEntry(call, tran) != 0 || copyVolumeManagerMetaData(set, call, tran) != 0 ||
        addMountVolumes(set, call, tran) != 0 || addMountSnaps(set, call, tran) != 0 ||
        addMountMaps(set, call, tran) != 0 || addMountSideMetaData(set, call, tran) != 0 ||
        completeCloneEnvEntry(set, call, tran) != 0)
        return m_facade.m_errorCode;
    // Runs only after every other step has succeeded, and its outcome never changes the result.
    copyCoordinatorTargetDevices(set, tran);
    return 0;
}

// 1. The clone-environment entry, with a placeholder text until the maps are known.
int zqsnap::MountSideAdd::addCloneEnvEntry(Call& call, DBtran* tran)
{
    SMMetaDataInfo& env = call.env;
    // The id is -1 until the table assigns one.
    env.setMetaDataId(-1);
    env.setRefId(0);
    env.setRefType(SM_REF_CLONE_ENV);
    env.setMetaDataType(kMdtCloneEnv);
    env.setMetaData("<initial/>");
    env.setDbOpMode(MMSM_DBOP_ADD);
    // ReserveField1 of the clone-environment entry holds the job id.
    env.setReserveField1(call.jobId);
    SMMetaData_t row;
    if (m_facade.copyXDRInfoToDB(row, env) != 0)
        return -1;
    // addMetaData writes the new row's id into call.envId, which the record then takes.
    if (call.metaData.addMetaData(row, call.envId, tran) != 0)
        return zqTableFailed(m_facade, m_debug, call.metaData, kAddMountTag,
                             "Failed to add CloneEnvMetaData for Job[%d] due to error[%d:%s]", call.jobId);
    env.setMetaDataId(call.envId);
    return 0;
}

// 2. Copies of the volume-manager metadata, which replace the originals in the set.
int zqsnap::MountSideAdd::copyVolumeManagerMetaData(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    // Each volume-manager entry gets a copy referring to the set as a whole (SM_REF_SET, ref id 0)
    // with the same text. A failed add returns before any original is removed, but copies already
    // added stay in the table.
    for (const SMMetaDataInfo& entry : set.metaData()) {
        if (entry.getMetaDataType() != kMdtVolumeManager)
            continue;
        SMMetaDataInfo copy;
        copy.setMetaDataId(-1);
        copy.setRefId(0);
        copy.setRefType(SM_REF_SET);
        copy.setMetaDataType(kMdtVolumeManager);
        copy.setMetaData(entry.getMetaData());
        copy.setDbOpMode(MMSM_DBOP_ADD);
        SMMetaData_t row;
        if (m_facade.copyXDRInfoToDB(row, copy) != 0)
            return -1;
        int id = 0;
        if (call.metaData.addMetaData(row, id, tran) != 0) {
            zqTableFailed(m_facade, m_debug, call.metaData, kAddMountTag,
                          "Failed to add Clone LVM MetaData MetaDataId[%d] due to error[%d:%s]", entry.getMetaDataId());
            m_debug.DebugMM(3, 0, kAddMountTag, call.jobId, -1,
                            "Failed to add Clone LVM MetaData[%d:%s] due to error[%d:%s]", entry.getMetaDataId(),
                            entry.getMetaData().c_str(), m_facade.m_errorCode, m_facade.m_errorString);
            return -1;
        }
        copy.setMetaDataId(id);
        // The copies are keyed by the original's id so that step 5 can turn a map's reference to
        // an original into a reference to its copy.
        call.copies[entry.getMetaDataId()] = copy;
    }
    // Erase-style loop: deleteMetaData returns the next position, so the iterator is only advanced
    // when nothing was removed.
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd();) {
        if (it->getMetaDataType() == kMdtVolumeManager)
            it = set.deleteMetaData(it);
        else
            ++it;
    }
    // The copies are added in ascending order of their originals' ids.
    for (const auto& copy : call.copies)
        set.addMetaData(copy.second, false);
    return 0;
}

// 3. A mount volume per volume; the volume's reservation time becomes absolute.
int zqsnap::MountSideAdd::addMountVolumes(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    // Volumes count as mounted at creation only for engine kEngineMountedAtCreation with both the
    // mount bit and the mounted-at-creation bit set.
    const bool mountedAtCreation = set.getSnapShotEngineId() == kEngineMountedAtCreation &&
        (set.getSnapActionFlags() & kActionMount) != 0 && (set.getSnapActionFlags() & kActionMountedAtCreation) != 0;
    for (auto volume = set.volumeListBegin(); volume != set.volumeListEnd(); ++volume) {
        // The volume's reservation time is read as a duration from now and stored as an absolute
        // time: now 1000 and reservation 3600 give 4600, kept as 32 bits and written back into the
        // volume record.
        const int reservation = low32(nowSeconds() + volume->getTestEnvReservationTime());
        volume->setTestEnvReservationTime(reservation);
        SMMountVolume_t row;
        m_facade.createMountVolumeDbFromVolumeInfo(*volume, call.jobId, call.start, reservation, row);
        // Ties the mount volume to the clone-environment row of this call.
        row.ReserveField1 = call.envId;
        // A volume mounted at creation is stored as mounted, with the status time set to now.
        if (mountedAtCreation) {
            row.MountStatus = kMountedStatus;
            row.MountStatusUpdateTime = nowSeconds();
        }
        m_debug.DebugMM(8, 0, kFlagTag, -1, -1,
                        "Before db add : SMVolume {MountFlags[%lld]} > SMMountVolume_t {MountFlags[%lld]}",
                        static_cast<long long>(volume->getVolumeFlagsEx()), static_cast<long long>(row.VolumeFlagsEx));
        int id = 0;
        if (call.volumes.addMountVolume(row, id, tran) != 0)
            return zqTableFailed(m_facade, m_debug, call.volumes, kAddMountRowTag,
                                 "Failed to add MountVolume info for Volume[%d] Job[%d] with error[%d:%s]",
                                 volume->getSMVolumeId(), call.jobId);
        m_debug.DebugMM(8, 0, kFlagTag, -1, -1,
                        "After db add : SMVolume {MountFlags[%lld]} > SMMountVolume_t {MountFlags[%lld]}",
                        static_cast<long long>(volume->getVolumeFlagsEx()), static_cast<long long>(row.VolumeFlagsEx));
        // Records source volume id to new mount volume id for later steps and for the
        // clone-environment text.
        call.volumeMap[volume->getSMVolumeId()] = id;
        // The record takes back the row as it was stored.
        m_facade.copyMountVolumeInfoFromDbToXDR(row, *volume);
    }
    return 0;
}

// 4. A mount snap per snap.
int zqsnap::MountSideAdd::addMountSnaps(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    for (auto snap = set.snapListBegin(); snap != set.snapListEnd(); ++snap) {
        SMMountSnap_t row;
        // Every mount snap gets the same job id and start time as the mount volumes.
        m_facade.createMountSnapDbFromSnapInfo(*snap, call.jobId, call.start, row);
        row.ReserveField1 = call.envId;
        m_debug.DebugMM(8, 0, kFlagTag, -1, -1,
                        "Before db add : SMSnapInfo {SnapFlags[%lld]} > SMMountSnap_t {SnapFlags[%lld]}",
                        static_cast<long long>(snap->getSnapFlagsEx()), static_cast<long long>(row.SnapFlags));
        int id = 0;
        if (call.snaps.addMountSnap(row, id, tran) != 0)
            return zqTableFailed(m_facade, m_debug, call.snaps, kAddMountRowTag,
                                 "Failed to add MountSnap info for Snap[%d] Job[%d] with error[%d:%s]",
                                 snap->getSMSnapId(), call.jobId);
        m_debug.DebugMM(8, 0, kFlagTag, -1, -1,
                        "After db add : SMSnapInfo {SnapFlags[%lld]} > SMMountSnap_t {SnapFlags[%lld]}",
                        static_cast<long long>(snap->getSnapFlagsEx()), static_cast<long long>(row.SnapFlags));
        // Records source snap id to new mount snap id.
        call.snapMap[snap->getSMSnapId()] = id;
        m_facade.copyMountSnapInfoFromDbToXDR(row, *snap);
    }
    return 0;
}

// 5. A mount map per map; a map naming a copied volume-manager entry names its copy.
int zqsnap::MountSideAdd::addMountMaps(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    for (auto map = set.volSnapMapListBegin(); map != set.volSnapMapListEnd(); ++map) {
        // Only maps that name an original volume-manager entry copied in step 2 are redirected;
        // every other map keeps its metadata id.
        auto copy = call.copies.find(map->getMetaDataId());
        if (copy != call.copies.end())
            map->setMetaDataId(copy->second.getMetaDataId());
        SMMountMap_t row;
        // Takes the volume and snap id maps filled in steps 3 and 4, which is why those steps must
        // run first.
        m_facade.createMountMapDbFromMapInfo(*map, call.jobId, call.volumeMap, call.snapMap, row);
        // Set after the row is built, so the row carries the map's current id, the copy's id after
        // redirection.
        row.MetaDataId = map->getMetaDataId();
        row.MountMetaDataId = call.envId;
        int id = 0;
        if (call.maps.addMountMap(row, id, tran) != 0)
            return zqTableFailed(m_facade, m_debug, call.maps, kAddMountRowTag,
                                 "Failed to add MountMap info for VolSnapMap[%d] Job[%d] with error[%d:%s]",
                                 map->getSMVolSnapMapId(), call.jobId);
        // Records source volume-snap map id to new mount map id for the clone-environment text.
        call.mapMap[map->getSMVolSnapMapId()] = id;
    }
    return 0;
}

// 6. Mount-side copies of the metadata of volumes and snaps; clone
// application metadata moves to its mount volume.
int zqsnap::MountSideAdd::addMountSideMetaData(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    // Transient entries are never stored by this step.
    for (auto entry = set.metaDataListBegin(); entry != set.metaDataListEnd(); ++entry) {
        if (entry->getDbOpMode() == MMSM_DBOP_TRANSIENT)
            continue;
        const char* format = nullptr;
        const int sourceId = entry->getRefId();
        SMMetaData_t row;
        // Clone application metadata is re-pointed in the record itself to the mount volume of its
        // source volume; a source id with no mount volume looks up as 0, which also adds it to
        // volumeMap.
        if (entry->getMetaDataType() == kMdtCloneApp) {
            entry->setRefId(call.volumeMap[sourceId]);
            if (m_facade.copyXDRInfoToDB(row, *entry) != 0)
                return -1;
            format = "Failed to update clone app info for Vol[%d] MntVol[%d] Meta[%d:%s] due to error[%d:%s]";
        } else if (entry->getRefType() == SM_REF_VOLUME) {
            // Volume metadata keeps its source reference in the record; only the new row refers to
            // the mount volume.
            if (m_facade.copyXDRInfoToDB(row, *entry) != 0)
                return -1;
            row.RefType = SM_REF_MOUNT_VOLUME;
            row.RefId = call.volumeMap[sourceId];
            format = "Failed to add volume metadata for Vol[%d] MntVol[%d] Meta[%d:%s] due to error[%d:%s]";
        } else if (entry->getRefType() == SM_REF_SNAP) {
            if (m_facade.copyXDRInfoToDB(row, *entry) != 0)
                return -1;
            row.RefType = SM_REF_MOUNT_SNAP;
            row.RefId = call.snapMap[sourceId];
            format = "Failed to add Snap metadata for Snap[%d] MntSnap[%d] Meta[%d:%s] due to error[%d:%s]";
        } else {
            continue;
        }
        int id = 0;
        if (call.metaData.addMetaData(row, id, tran) != 0)
            return zqTableFailed(m_facade, m_debug, call.metaData, kAddMountTag, format, sourceId, row.RefId,
                                 entry->getMetaDataId(), entry->getMetaData().c_str());
        // The record now holds the id of its mount-side row, which is the row that
        // updateMountDetails updates later.
        entry->setMetaDataId(id);
    }
    return 0;
}

// 7. The clone-environment entry gets its id maps and joins the set.
int zqsnap::MountSideAdd::completeCloneEnvEntry(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    // For example, volumes {7→21}, snaps {3→40} and no maps give "7:21,|3:40,|".
    std::string text;
    m_facade.createCloneEnvMetaDataStringFromMap(call.volumeMap, call.snapMap, call.mapMap, text);
    call.env.setMetaData(text);
    SMMetaData_t row;
    if (m_facade.copyXDRInfoToDB(row, call.env) != 0)
        return -1;
    // Replaces the placeholder text in the row added in step 1, found by envId.
    if (call.metaData.updateMetaData(row, tran) != 0)
        return zqTableFailed(m_facade, m_debug, call.metaData, kAddMountTag,
                             "Failed to update CloneEnvMetaData for MetaData[%d] Job[%d] due to error[%d:%s]",
                             call.envId, call.jobId);
    // The entry joins the set only once its row holds the final text.
    set.addMetaData(call.env, false);
    return 0;
}

// 8. A multi-node mount (engine 87, VSA mount mode 2) takes the coordinator's
// target devices; a failure there is only traced.
void zqsnap::MountSideAdd::copyCoordinatorTargetDevices(SMVolSnapInfo& set, DBtran* tran)
{
    // Both conditions are needed: the multi-node engine id and the multi-node bit of the VSA mount
    // mode.
    if (set.getSnapShotEngineId() != kEngineMultiNodeMount || (set.getVSAMountMode() & kVsaMultiNodeMount) == 0)
        return;
    const int jobId = set.getJobId();
    // On failure the set may already hold entries added for earlier coordinator rows.
    if (m_facade.copyMNMCordinatorSnapMetadata(set, tran))
        m_debug.DebugMM(3, 0, "SNAPMGR ", jobId, -1,
                        "Successfully copied target device metadata [%d] from coordinator snap mount for Job [%d]",
                        kMdtTargetDevice, jobId);
    else
        m_debug.Error(kAddMountTag,
                      "Failed to copy target device metadata [%d] from coordinator snap mount for Job [%d]",
                      kMdtTargetDevice, jobId);
}

// Writes the set's changed mount volumes, mount snaps and mount-side metadata back to the rows
// recorded by addMountVolSnaps, finding them through the id maps in the set's clone-environment
// entry, and then the SCSI details when asked. The first failure returns the facade's error code,
// and earlier writes stay in tran.
int ZQMMDBSnapInfo::updateMountDetails(SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "updateMountDetails";
    static const char kRowTag[] = "ZQMMDBSnapInfo::updateMountDetails";
    const int jobId = set.getJobId();
    std::map<int, int> volumeMap, snapMap, mapMap;
    // The maps are cleared and then filled from every clone-environment entry of the set; with
    // none, every lookup below gives 0.
    createCloneEnvMapFromMetadata(set, volumeMap, snapMap, mapMap);
    SMVolumeDB volumes(*m_pDebug);
    SMSnapDB snaps(*m_pDebug);
    SMMetaDataDB metaData(*m_pDebug);

    // Mount volumes: read and written in the caller's transaction.
    const bool newMountHost = (set.getSnapActionFlagsEx() & kActionExNewMountHost) != 0 && set.getErrorCode() == 0;
    // A volume first mounted now has its reservation shifted by the time since creation: created
    // at 1000, mounted at 1600, a reservation of 5000 becomes 5600.
    for (auto volume = set.volumeListBegin(); volume != set.volumeListEnd(); ++volume) {
        // A volume missing from the map looks up mount volume 0, which also adds it to volumeMap.
        const int mountVolumeId = volumeMap[volume->getSMVolumeId()];
        auto row = std::make_unique<SMMountVolume_t>();
        if (volumes.getMountVolumeInfo(mountVolumeId, *row, tran) != 0) {
            zqTableFailed(*this, *m_pDebug, volumes, kRowTag,
                          "Failed to get Mount Volume info for MountVolume[%d] Volume[%d] with error[%d:%s]",
                          mountVolumeId, volume->getSMVolumeId());
            return m_errorCode;
        }
        // Mounted now: the reservation runs from here rather than from the clone's creation.
        if (row->MountStatus != kMountedStatus && volume->getMountStatus() == kMountedStatus)
            row->TestEnvReservationTime += nowSeconds() - row->CreationTime;
        copyMountVolumeInfoFromXDRToDb(*volume, *row);
        // Without newMountHost the row keeps whatever MountHostId it has after the record is
        // applied.
        if (newMountHost)
            row->MountHostId = volume->getMountHostId();
        m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                          "Before db update : SMVolumeInfo {MountFlags[%lld]} > SMMountVolume_t {MountFlags[%lld]}",
                          static_cast<long long>(volume->getVolumeFlagsEx()),
                          static_cast<long long>(row->VolumeFlagsEx));
        if (volumes.updateMountVolume(*row, tran) != 0) {
            zqTableFailed(*this, *m_pDebug, volumes, kRowTag,
                          "Failed to update Mount Volume info for MountVolume[%d] Volume[%d] with error[%d:%s]",
                          row->SMMountVolumeId, row->SMVolumeId);
            return m_errorCode;
        }
        m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                          "After db update : SMVolumeInfo {MountFlags[%lld]} > SMMountVolume_t {MountFlags[%lld]}",
                          static_cast<long long>(volume->getVolumeFlagsEx()),
                          static_cast<long long>(row->VolumeFlagsEx));
    }

    for (auto snap = set.snapListBegin(); snap != set.snapListEnd(); ++snap) {
        // A snap missing from the map looks up mount snap 0.
        const int mountSnapId = snapMap[snap->getSMSnapId()];
        auto row = std::make_unique<SMMountSnap_t>();
        if (snaps.getMountSnapInfo(mountSnapId, *row, tran) != 0) {
            zqTableFailed(*this, *m_pDebug, snaps, kRowTag,
                          "Failed to get Mount Snap info for MountSnap[%d] Snap[%d] with error[%d:%s]", mountSnapId,
                          snap->getSMSnapId());
            return m_errorCode;
        }
        copyMountSnapInfoFromXDRToDb(*snap, *row);
        // ReserveField3 is cleared on every write of a mount snap.
        row->ReserveField3 = 0;
        m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                          "Before db update : SMSnapInfo {SnapFlags[%lld]} > SMMountSnap_t {SnapFlags[%lld]}",
                          static_cast<long long>(snap->getSnapFlagsEx()), static_cast<long long>(row->SnapFlags));
        if (snaps.updateMountSnap(*row, tran) != 0) {
            zqTableFailed(*this, *m_pDebug, snaps, kRowTag,
                          "Failed to update Mount Snap info for MountSnap[%d] Snap[%d] with error[%d:%s]",
                          row->SMMountSnapId, row->SMSnapId);
            return m_errorCode;
        }
        m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                          "After db update : SMSnapInfo {SnapFlags[%lld]} > SMMountSnap_t {SnapFlags[%lld]}",
                          static_cast<long long>(snap->getSnapFlagsEx()), static_cast<long long>(row->SnapFlags));
    }

    // Mount-side metadata, back under the mount volume or mount snap it belongs to.
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        SMMetaDataInfo& entry = *it;
        if (entry.getDbOpMode() == MMSM_DBOP_TRANSIENT)
            continue;
        SMMetaData_t row;
        const char* format = nullptr;
        // Volume-manager entries, the set-level copies made by addMountVolSnaps, are written as
        // they are, with no change of reference.
        const bool volumeManager = entry.getMetaDataType() == kMdtVolumeManager;
        if (entry.getMetaDataType() == kMdtCloneApp) {
            format = "Failed to update clone app info for Vol[%d] MntVol[%d] Meta[%d:%s] due to error[%d:%s]";
        } else if (volumeManager) {
        } else if (entry.getRefType() == SM_REF_VOLUME) {
            format = "Failed to update clone volume metadata for Vol[%d] MntVol[%d] Meta[%d:%s] due to error[%d:%s]";
        } else if (entry.getRefType() == SM_REF_SNAP) {
            format = "Failed to update clone snap metadata for Snap[%d] MntSnap[%d] Meta[%d:%s] due to error[%d:%s]";
        } else {
            continue;
        }
        if (copyXDRInfoToDB(row, entry) != 0)
            return m_errorCode;
        // Volume and snap metadata keep their source reference in the record, as step 6 left them,
        // so each write re-points the row at the mount row.
        if (entry.getMetaDataType() != kMdtCloneApp && !volumeManager) {
            const bool ofVolume = entry.getRefType() == SM_REF_VOLUME;
            row.RefType = ofVolume ? SM_REF_MOUNT_VOLUME : SM_REF_MOUNT_SNAP;
            row.RefId = ofVolume ? volumeMap[entry.getRefId()] : snapMap[entry.getRefId()];
        }
        if (metaData.updateMetaData(row, tran) == 0) {
            // An item not stored yet was added: it keeps its new id, so the
            // next write updates that row rather than adding another.
            entry.setMetaDataId(row.MetaDataId);
            continue;
        }
        // Volume-manager failures are also traced with the entry's text and the facade's code.
        if (volumeManager) {
            zqTableFailed(*this, *m_pDebug, metaData, kTag,
                          "Failed to update clone LVM Metadata MetaDataId[%d] due to error[%d:%s]",
                          entry.getMetaDataId());
            m_pDebug->DebugMM(3, 0, kTag, jobId, -1,
                              "Failed to update clone LVM Metadata MetaDataId[%d] Metadata[%s] due to error[%d:%s]",
                              entry.getMetaDataId(), entry.getMetaData().c_str(), m_errorCode, m_errorString);
        } else {
            zqTableFailed(*this, *m_pDebug, metaData, kTag, format, entry.getRefId(), row.RefId, entry.getMetaDataId(),
                          entry.getMetaData().c_str());
        }
        return m_errorCode;
    }

    // The SCSI details are written only for a set with the SCSI-server action bit, and use the
    // snap map read above.
    if ((set.getSnapActionFlags() & kActionScsiServer) != 0 && updateSCSIDetails(set, snapMap, tran) != 0) {
        m_pDebug->Error(kTag, "Failed to update SCSI server details. Error[%d:%s]", m_errorCode, m_errorString);
        return m_errorCode;
    }
    return 0;
}
