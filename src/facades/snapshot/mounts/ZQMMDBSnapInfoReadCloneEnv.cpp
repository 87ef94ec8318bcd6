// Snapshot facade: reading a clone or mount environment: each mount volume
// and mount snap as its source record overlaid with its mount row, the maps
// with their mount maps, and the metadata of both sides (mount side first).
#include "facades/snapshot/sets/ZQMMDBSnapInfoReadSupport.h"

#include "db/ZqReadScope.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/mounts/ZQMMDBSnapInfoScsiDetails.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <cstdio>
#include <set>
#include <unordered_map>

using namespace zqsnapread;

namespace {

// Bit of the set's snap action flags: when it is set, each newly added mount map also yields a
// transient metadata record of its ids (see addClone).
constexpr int kCloneEnvMapRecords = 0x20000;
// Metadata type given to those transient mount-map records.
constexpr int kMdtCloneEnvMap = 50;
// Mount-volume metadata of this type keeps its own ref type and is pointed at the mount volume id;
// every other type is re-pointed at the source volume.
constexpr int kMdtKeepsMountRef = 38;
// Volume flag bits, tested on the first volume only, that decide whether SCSI export details are
// read after the environment.
constexpr int kVolumeLiveBrowse = 0x20;
constexpr int kVolumeScsiServer = 0x40;

// The ids one listing row carries, narrowed to int: the source map, the mount volume, the mount
// snap and a metadata row of its own; a map id below 1 skips the row, and a mount volume, mount
// snap or metadata id of zero or less leaves that part out.
struct CloneVolume {
    int mapId, mountVolumeId, mountSnapId, metaDataId;
};

// One clone-environment read, on the plain way (statement and control host
// and engine reads on the caller's transaction, every other read on none) or
// the optimised way (everything on the working transaction).
class CloneEnvRead {
public:
    // Both transactions are only held, never started or ended here; the six table objects share
    // the facade's debug object, and their errors reach the facade through failed.
    CloneEnvRead(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, DBtran* statementTran, DBtran* lookupTran, const char* tag)
        : m_facade(facade), m_set(set), m_statementTran(statementTran), m_lookupTran(lookupTran), m_tag(tag),
          m_debug(*ZQSnapInfoAccess::debug(facade)), m_maps(m_debug), m_volumes(m_debug), m_snaps(m_debug),
          m_metaData(m_debug), m_hosts(m_debug), m_engines(m_debug)
    { }

    // The listing read, then each row's records: 0, or -1 with the facade's
    // error set and logged (a row that carries an error fails the read).
    int run()
    {
        // The request is built from the set before its records are cleared, so it is drawn from
        // what the caller put in the set.
        std::string request;
        m_facade.buildGetVolSnapsXmlString(m_set, request);
        m_set.reset(SM_RESET_RECORDS);
        m_debug.DebugMM(3, 0, m_tag, m_set.getJobId(), -1, "inXmlStr: %s", request.c_str());
        Listing listing;
        // All rows are drained into the listing first, on the statement transaction, and looked up
        // afterwards; a fetch failure and a row carrying an error are reported apart.
        drainListing(request, 0, m_statementTran, listing);
        if (listing.fetchResult != 0) {
            // snprintf cuts the message at 1022 characters, so a long request is truncated in both
            // the error string and the log line.
            char text[1023] = {};
            std::snprintf(text, sizeof text, "Failed to run SP MM_SMGetVolSnaps for input XML[%s]. Error[%d:%s]",
                          request.c_str(), listing.fetchResult, listing.fetchText.c_str());
            m_facade.setErrorCode(listing.fetchResult);
            m_facade.setErrorString(text);
            m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1, "%s", text);
            return -1;
        }
        // A row that carries an error is the listing's refusal, never the
        // end of its rows: the read fails with its code and reason.
        if (listing.errorRow) {
            zqsnap::leaveRefusal(m_facade, listing.errorCode, listing.errorText.c_str());
            m_debug.Error(m_tag, "Failed to get the clone environment with error [%d:%s] for input XML[%s]",
                          listing.errorCode, m_facade.m_errorString, request.c_str());
            return -1;
        }
        // Cleared again so the set holds only the records the rows below add.
        m_set.reset(SM_RESET_RECORDS);
        // Example: rows with map ids 0, 5, 5 skip the first and read map 5 once; its mount map is
        // added once if both rows name the same mount volume and mount snap.
        for (const ListingRow& row : listing.rows) {
            const CloneVolume clone {static_cast<int>(row.mapId), static_cast<int>(row.volumeId),
                                     static_cast<int>(row.snapId), static_cast<int>(row.metaDataId)};
            if (clone.mapId < 1)
                continue;
            if (addClone(clone) != 0)
                return -1;
        }
        return 0;
    }

private:
    // Copies the table's error into the facade, then logs the format with the id, the facade's
    // code and its text in that order, so each format passed must take them in that order.
    int failed(MMS2BaseError& table, const char* format, int id)
    {
        zqPassError(m_facade, table);
        m_debug.Error(m_tag, format, id, m_facade.m_errorCode, m_facade.m_errorString);
        return -1;
    }

    // Adds a metadata row's records: the mount side keyed, the source side
    // unpacked and left out where a mount-side record of its key was added.
    // 0, or -1 for a packed row that cannot be read.
    int addSource(const SMMetaData_t& row, const char* kind)
    {
        // The row is unpacked into its entries; a source entry whose type key a mount-side record
        // already put in m_keys during this read is dropped, so the mount side wins for that key.
        SMMetaDataInfo record;
        m_facade.copyDBToXDRInfo(record, row);
        std::list<SMMetaDataInfo> unpacked;
        std::string reason;
        // An unreadable packed row ends the whole read; none of its entries are added.
        if (!record.unpack(unpacked, &reason))
            return packedMetaDataUnreadable(m_facade, m_set.getJobId(), m_tag, reason);
        for (const SMMetaDataInfo& entry : unpacked) {
            if (m_keys.count(entry.getMetaDataTypeKey()) != 0) {
                m_debug.Debug(m_tag,
                              "%s metadata already added so skipping %s MetaData - RefType[%d], RefId[%d], "
                              "MetaType[%d], MetaId[%d] Metadata[%s]",
                              kind[0] == 'V' ? "SMMountVolume" : "SMMountSnap", kind, entry.getRefType(),
                              entry.getRefId(), entry.getMetaDataType(), entry.getMetaDataId(),
                              entry.getMetaData().c_str());
                continue;
            }
            m_set.addMetaData(entry, true);
        }
        return 0;
    }

    // Per row: the source map (cached by id), the volume side, the snap side, the mount map found
    // by the row's mount volume and mount snap pair, then the row's own metadata. Any failure
    // stops at once with the facade's error set; records added before it stay in the set.
    int addClone(const CloneVolume& clone)
    {
        // Map.
        auto cached = m_mapCache.find(clone.mapId);
        if (cached == m_mapCache.end()) {
            auto row = std::make_unique<SMVolSnapMap_t>();
            if (m_maps.getInfo(clone.mapId, *row, m_lookupTran) != 0)
                return failed(m_maps, "Failed to get Map[%d] with error [%d:%s]", clone.mapId);
            SMVolSnapMapInfo record;
            m_facade.copyDBToXDRInfo(record, *row);
            cached = m_mapCache.emplace(clone.mapId, record).first;
        }
        // A copy, so the mount-map fields set below never reach the cached source map.
        SMVolSnapMapInfo map = cached->second;

        // Volume side.
        if (map.getSMVolumeId() >= 1 && addVolumeSide(map.getSMVolumeId(), clone.mountVolumeId) != 0)
            return -1;
        // Snap side.
        if (map.getSMSnapId() >= 1 && addSnapSide(map.getSMSnapId(), clone.mountSnapId) != 0)
            return -1;

        // Mount map.
        SMMountMap_t mount;
        // Looked up for every row; only the first row with a given mount map id adds the map and
        // its transient record.
        if (m_maps.getMountInfoByMountVolumeSnapId(clone.mountVolumeId, clone.mountSnapId, mount, m_lookupTran) != 0)
            return failed(m_maps, "Failed to get MountMap for MapId[%d] with error [%d:%s]", clone.mapId);
        if (m_mountMaps.insert(mount.SMMountMapId).second) {
            if (m_set.getSnapActionFlags() & kCloneEnvMapRecords) {
                char text[128] = {};
                // Example: volume 7, mount volume 12, snap 3, mount snap 9, map 5 and mount map 20
                // give "7:12,|3:9,|5:20,"; six ints fit well inside the 128 bytes.
                std::snprintf(text, sizeof text, "%d:%d,|%d:%d,|%d:%d,", mount.SMVolumeId, mount.SMMountVolumeId,
                              mount.SMSnapId, mount.SMMountSnapId, mount.SMVolSnapMapId, mount.SMMountMapId);
                SMMetaDataInfo record;
                record.setMetaDataType(kMdtCloneEnvMap);
                record.setRefType(SM_REF_MOUNT_MAP);
                record.setRefId(mount.SMMountMapId);
                record.setPruneFlags(0);
                record.setDbOpMode(MMSM_DBOP_TRANSIENT);
                record.setMetaData(text);
                m_set.addMetaData(record, false);
            }
            // The added map carries the mount map's id in ReserveField3 and the mount map's
            // metadata id in place of its own.
            map.setReserveField3(mount.SMMountMapId);
            map.setMetaDataId(mount.MetaDataId);
            m_set.addVolSnapMap(map, false);
        }

        // Metadata of the row.
        if (clone.metaDataId > 0 && m_metaDataIds.insert(clone.metaDataId).second) {
            auto row = std::make_unique<SMMetaData_t>();
            if (m_metaData.getInfo(clone.metaDataId, *row, m_lookupTran) != 0)
                return failed(m_metaData, "Failed to get Metadata[%d] with error [%d:%s]", clone.metaDataId);
            SMMetaDataInfo record;
            m_facade.copyDBToXDRInfo(record, *row);
            m_set.addMetaData(record, false);
        }
        return 0;
    }

    // The source volume is read and cached even when the row has no mount volume; then nothing is
    // added for the volume side.
    int addVolumeSide(int volumeId, int mountVolumeId)
    {
        auto cached = m_volumeCache.find(volumeId);
        if (cached == m_volumeCache.end()) {
            auto row = std::make_unique<SMVolume_t>();
            if (m_volumes.getInfo(volumeId, *row, m_lookupTran) != 0)
                return failed(m_volumes, "Failed to get Volume[%d] with error [%d:%s]", volumeId);
            SMVolumeInfo record;
            m_facade.copyDBToXDRInfo(record, *row);
            cached = m_volumeCache.emplace(volumeId, record).first;
        }
        if (mountVolumeId <= 0)
            return 0;
        // The mount volume is added once: the cached source record overlaid with the mount row,
        // with the mount volume id in both ReserveField3 and MountVolumeId. The mount row's
        // ReserveField1, when positive, names a further metadata row read here.
        if (m_mountVolumes.insert(mountVolumeId).second) {
            auto mount = std::make_unique<SMMountVolume_t>();
            if (m_volumes.getMountVolumeInfo(mountVolumeId, *mount, m_lookupTran) != 0)
                return failed(m_volumes, "Failed to get MountVolume[%d] with error [%d:%s]", mountVolumeId);
            SMVolumeInfo volume = cached->second;
            m_facade.copyMountVolumeInfoFromDbToXDR(*mount, volume);
            volume.setReserveField3(mountVolumeId);
            volume.setMountVolumeId(mountVolumeId);
            m_set.addVolume(volume, false);
            const int envId = mount->ReserveField1;
            if (envId > 0 && m_metaDataIds.insert(envId).second) {
                auto row = std::make_unique<SMMetaData_t>();
                if (m_metaData.getInfo(envId, *row, m_lookupTran) != 0)
                    return failed(m_metaData, "Failed to get VolSnap Metadata[%d] with error [%d:%s]", envId);
                SMMetaDataInfo record;
                m_facade.copyDBToXDRInfo(record, *row);
                m_set.addMetaData(record, false);
            }
        }
        // The mount volume's metadata lists are read for every row naming it; the id set keeps
        // repeats out. The mount-side list runs first so its type keys are in m_keys before the
        // source list is filtered.
        MMTableList<SMMetaData_t> mountList;
        if (m_metaData.getListByMountVolumeId(mountVolumeId, mountList.list, mountList.count, m_lookupTran) != 0)
            return failed(m_metaData, "Failed to get MetaData List for MountVolume[%d] with error [%d]: %s",
                          mountVolumeId);
        for (const SMMetaData_t& row : mountList) {
            if (!m_metaDataIds.insert(row.MetaDataId).second)
                continue;
            SMMetaDataInfo record;
            m_facade.copyDBToXDRInfo(record, row);
            if (record.getMetaDataType() == kMdtKeepsMountRef) {
                record.setRefId(mountVolumeId);
            } else {
                record.setRefType(SM_REF_VOLUME);
                record.setRefId(volumeId);
            }
            m_keys.insert(record.getMetaDataTypeKey());
            m_set.addMetaData(record, false);
        }
        MMTableList<SMMetaData_t> sourceList;
        // Source-side rows go through addSource, which unpacks them and drops entries whose key
        // the mount side holds.
        if (m_metaData.getListBySMVolumeId(volumeId, sourceList.list, sourceList.count, m_lookupTran) != 0)
            return failed(m_metaData, "Failed to get MetaData List for Volume[%d] with error [%d]: %s", volumeId);
        for (const SMMetaData_t& row : sourceList)
            if (m_metaDataIds.insert(row.MetaDataId).second && addSource(row, "SMVolume") != 0)
                return -1;
        return 0;
    }

    // Same order as the volume side; the snap's control host and snapshot engine are read on the
    // statement transaction, each once per read, even when the row has no mount snap.
    int addSnapSide(int snapId, int mountSnapId)
    {
        auto cached = m_snapCache.find(snapId);
        if (cached == m_snapCache.end()) {
            auto row = std::make_unique<SMSnap_t>();
            if (m_snaps.getInfo(snapId, *row, m_lookupTran) != 0)
                return failed(m_snaps, "Failed to get Snap[%d] with error [%d:%s]", snapId);
            SMSnapInfo record;
            m_facade.copyDBToXDRInfo(record, *row);
            cached = m_snapCache.emplace(snapId, record).first;
        }
        const SMSnapInfo& source = cached->second;
        const int hostId = source.getControlHostId();
        if (hostId > 0 && m_hostIds.insert(hostId).second) {
            auto row = std::make_unique<SMControlHost_t>();
            if (m_hosts.getInfo(hostId, *row, m_statementTran) != 0)
                return failed(m_hosts, "Failed to get ControlHost[%d] info with error [%d:%s]", hostId);
            SMControlHostInfo record;
            m_facade.copyDBToXDRInfo(record, *row);
            m_set.addControlHost(record);
        }
        const int engineId = source.getSnapShotEngineId();
        if (engineId > 0 && m_engineIds.insert(engineId).second) {
            auto row = std::make_unique<SMSnapShotEngine_t>();
            if (m_engines.getInfo(engineId, *row, m_statementTran) != 0)
                return failed(m_engines, "Failed to get SnapShotEngine[%d] with error [%d:%s]", engineId);
            SMSnapShotEngineInfo record;
            m_facade.copyDBToXDRInfo(record, *row);
            m_set.addSnapShotEngine(record);
        }
        if (mountSnapId <= 0)
            return 0;
        // The mount snap is the cached source snap overlaid with its mount row, with its id in
        // ReserveField3 and SMMountSnapId.
        if (m_mountSnaps.insert(mountSnapId).second) {
            auto mount = std::make_unique<SMMountSnap_t>();
            if (m_snaps.getMountSnapInfo(mountSnapId, *mount, m_lookupTran) != 0)
                return failed(m_snaps, "Failed to get MountSnap[%d] with error [%d:%s]", mountSnapId);
            SMSnapInfo snap = source;
            m_facade.copyMountSnapInfoFromDbToXDR(*mount, snap);
            snap.setReserveField3(mountSnapId);
            snap.setSMMountSnapId(mountSnapId);
            m_set.addSnap(snap, false);
        }
        MMTableList<SMMetaData_t> mountList;
        if (m_metaData.getListByMountSnapId(mountSnapId, mountList.list, mountList.count, m_lookupTran) != 0)
            return failed(m_metaData, "Failed to get MetaData List for MountSnap[%d] with error [%d]: %s", mountSnapId);
        for (const SMMetaData_t& row : mountList) {
            if (!m_metaDataIds.insert(row.MetaDataId).second)
                continue;
            SMMetaDataInfo record;
            m_facade.copyDBToXDRInfo(record, row);
            // Unlike mount-volume metadata, every mount-snap record is re-pointed at the source
            // snap, whatever its type.
            record.setRefType(SM_REF_SNAP);
            record.setRefId(snapId);
            m_keys.insert(record.getMetaDataTypeKey());
            m_set.addMetaData(record, false);
        }
        MMTableList<SMMetaData_t> sourceList;
        if (m_metaData.getListBySMSnapId(snapId, sourceList.list, sourceList.count, m_lookupTran) != 0)
            return failed(m_metaData, "Failed to get MetaData List for Snap[%d] with error [%d]: %s", snapId);
        for (const SMMetaData_t& row : sourceList)
            if (m_metaDataIds.insert(row.MetaDataId).second && addSource(row, "SMSnap") != 0)
                return -1;
        return 0;
    }

    ZQMMDBSnapInfo& m_facade;
    SMVolSnapInfo& m_set;
    DBtran* m_statementTran;
    DBtran* m_lookupTran;
    const char* m_tag;
    MMDebug& m_debug;
    SMVolSnapMapDB m_maps;
    SMVolumeDB m_volumes;
    SMSnapDB m_snaps;
    SMMetaDataDB m_metaData;
    SMControlHostDB m_hosts;
    SMSnapShotEngineDB m_engines;
    // Source records by id, so a volume, snap or map named by several rows is read from the
    // database once.
    std::unordered_map<int, SMVolSnapMapInfo> m_mapCache;
    std::unordered_map<int, SMVolumeInfo> m_volumeCache;
    std::unordered_map<int, SMSnapInfo> m_snapCache;
    // Ids already added, one set per kind; they keep each record to one entry in the set however
    // many rows name it.
    std::set<int> m_mountVolumes, m_mountSnaps, m_mountMaps, m_hostIds, m_engineIds, m_metaDataIds;
    // Type keys of the mount-side metadata added so far, across all volumes and snaps of this
    // read.
    std::set<std::string> m_keys;
};

} // namespace

int ZQMMDBSnapInfo::getVolSnapInfoForCloneEnv(SMVolSnapInfo& set, DBtran* tran)
{
    // The setting picks the way; both recalculate the set's counters on success and mark the set
    // with kStatusReadFailed on failure.
    if (isDBOptimizationEnabled(MMSM_REGKEY_DB_OPTIMIZATION)) {
        m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::getVolSnapForCloneEnv", set.getJobId(), -1,
                          "Using Snap Mgr DB optimization.");
        return getVolSnapInfoForCloneEnvDbOpt(set, tran);
    }
    return getVolSnapInfoForCloneEnvWithoutDbOpt(set, tran);
}

int ZQMMDBSnapInfo::getVolSnapInfoForCloneEnvWithoutDbOpt(SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getVolSnapInfoForCloneEnvWithoutDbOpt";
    // Plain way: the listing, control hosts and engines on the caller's transaction, every other
    // lookup on no transaction.
    CloneEnvRead read(*this, set, tran, nullptr, kTag);
    if (read.run() != 0) {
        setStatusAndError(&set, kStatusReadFailed);
        return m_errorCode;
    }
    // SCSI export details, for a live browse or SCSI server mount (the
    // first volume's flags decide). Only a failure of this read fails the
    // set, not a code an earlier call left in the facade.
    if (!set.volumes().empty() && (set.volumes().front().getVolumeFlags() & (kVolumeLiveBrowse | kVolumeScsiServer)) &&
        zqsnap::readScsiDetails(*this, set, tran) != 0) {
        // Reports the code and text the SCSI read left in the facade.
        m_pDebug->Error(kTag, "Failed to get SCSI details with error [%d:%s]", m_errorCode, m_errorString);
        setStatusAndError(&set, kStatusReadFailed);
        return m_errorCode;
    }
    // Counters are recalculated only once every record has been added.
    set.recalculateCounters();
    return 0;
}

int ZQMMDBSnapInfo::getVolSnapInfoForCloneEnvDbOpt(SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getVolSnapInfoForCloneEnvDbOpt";
    // Without a transaction of the caller's, the read's own unit (started
    // only as the settings ask).
    ZqUnit unit(nullptr);
    // With a caller's transaction everything runs on it and no unit is started or committed here;
    // otherwise the work runs on the unit started just below.
    DBtran* work = tran != nullptr ? tran : unit.get();
    // Every failure path, a failed commit included, rolls the unit back, marks the set with
    // kStatusReadFailed and returns the facade's code.
    auto fail = [&]() {
        unit.rollback();
        setStatusAndError(&set, kStatusReadFailed);
        return m_errorCode;
    };
    if (tran == nullptr && startReadUnit(*this, set, unit, kTag) != 0)
        return fail();
    {
        // The braces end the read scope before the unit is committed.
        ZqReadScope reads(work);
        CloneEnvRead read(*this, set, work, work, kTag);
        if (read.run() != 0)
            return fail();
    }
    if (tran == nullptr &&
        commitReadUnit(*this, set, unit, kTag,
                       "Failed to commit database transaction after volume and snap records are fetched.") != 0)
        return fail();
    set.recalculateCounters();
    return 0;
}
