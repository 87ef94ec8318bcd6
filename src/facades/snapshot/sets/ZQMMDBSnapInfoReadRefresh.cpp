// Snapshot facade: bringing a set read earlier into line with the database
// (checkAndRefreshVolSnapInfo), and giving a set's snaps that already exist
// as shared snaps the ids they have there (updateSharedSnapsDetailsFromDB).
#include "facades/snapshot/sets/ZQMMDBSnapInfoReadRefresh.h"

#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoReadSupport.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <iterator>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Prefix handed to each DebugMM call in this file, including the one takePackedRow reaches through
// packedMetaDataUnreadable; its trailing space is part of the prefix.
const char kTag[] = "SNAPMGR ";

// Bits of the set's snap action flags, which isRefreshSkipped tests in a fixed order; kTestClones
// and kScsiServerMount are also written into the extended action flags of a set rebuilt by
// rebuildMountedSet.
constexpr int kTestClones = 0x800;
constexpr int kMultiMount = 0x10000000;
constexpr long long kMultiMountCapability = 0x4000000;
constexpr int kSnapInUseLock = 0x80;
constexpr int kScsiServerMount = 0x40000000;
constexpr int kLiveBrowse = 0x20;
constexpr long long kVsaMount = 0x4;
constexpr int kScsiServerVolume = 0x40 | 0x20;
constexpr int kScsiServerEngine = 53;
constexpr int kOpSourceNotRebuilt = 2;
constexpr int kFreshRetrieveFlags = 0x48020;
constexpr int kErrTwoHosts = 60014;
constexpr int kErrMetaDataNotInSet = 60249;
// kSharedSnapsFlag goes into the shared-snap query's retrieve flags, kSharedSnapVolume is tested
// on the first volume's extended flags, kKeepDeletedSnapsEx on the set's extended action flags and
// kSnapStatusDeleted on a stored snap's status.
constexpr int kSharedSnapsFlag = 0x800000;
constexpr long long kSharedSnapVolume = 0x100000000LL;
constexpr long long kKeepDeletedSnapsEx = 0x20000000000LL;
constexpr int kSnapStatusDeleted = 5;

} // namespace

namespace zqsnap {

// Volume and metadata tables opened once per run, after the skip test, and passed to the steps so
// each reads through the same objects; the snap table of refreshVolumesAndSnaps is opened there on
// its own.
struct SetRefresh::Call {
    explicit Call(MMDebug& debug) : volumes(debug), metaData(debug) { }

    SMVolumeDB volumes;
    SMMetaDataDB metaData;
};

// Holds the facade by reference, since every step passes its table errors into the facade's error
// fields, and binds the facade's debug sink once; the object must not outlive the facade.
SetRefresh::SetRefresh(ZQMMDBSnapInfo& facade) : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)) { }

// Returns 1 for an exempt set, a set found current, a finished rebuild (including one with no
// mounted volume) or a finished refresh, and 0 on any failure. Both checks run before the set is
// touched, so a failed check leaves it as it was; steps 5 and 6 change it in place, so a failure
// there leaves it partly refreshed.
int SetRefresh::run(SMVolSnapInfo& set)
{
    MMDebug& debug = m_debug;
    const int jobId = set.getJobId();
    debug.DebugMM(3, 0, kTag, jobId, -1, "ZQMMDBSnapInfo::checkAndRefreshVolSnapInfo");

    bool rebuild = false;
    if (isRefreshSkipped(set, rebuild))
        return 1;
    Call call(debug);
    if (rebuild)
        return rebuildMountedSet(set, call) == 0 ? 1 : 0;

    bool refresh = false;
    // The metadata check runs whenever the volume check returned 0, even when refresh is already
    // true, so a failed metadata read fails the call even for a set whose volumes alone called for
    // a refresh.
    if (checkVolumesAgainstDb(set, call, refresh) != 0 || checkMapMetaDataAgainstDb(set, call, refresh) != 0)
        return 0;
    if (!refresh) {
        debug.DebugMM(3, 0, kTag, jobId, -1, "ZQMMDBSnapInfo::checkAndRefreshVolSnapInfo - No Refresh needed");
        return 1;
    }
    if (refreshVolumesAndSnaps(set, call) != 0 || refreshSetMetaData(set, call) != 0)
        return 0;
    debug.DebugMM(3, 0, kTag, jobId, -1, "ZQMMDBSnapInfo::checkAndRefreshVolSnapInfo - Refresh done");
    return 1;
}

// 1. Sets that are never refreshed (line written); rebuild says whether the
// set is to be rebuilt from its mounted volumes.
bool SetRefresh::isRefreshSkipped(const SMVolSnapInfo& set, bool& rebuild)
{
    MMDebug& debug = m_debug;
    const int jobId = set.getJobId();
    const int flags = set.getSnapActionFlags();
    // The tests run in this order and the first that holds decides: a set with both kTestClones
    // and kSnapInUseLock is logged as test clones.
    if (flags & kTestClones) {
        debug.DebugMM(1, 0, kTag, jobId, -1, "Not refreshing the SMVolSnapInfo object for Test Clones - JobId[%d]",
                      set.getSnapJobId());
        return true;
    }
    // A set without an engine is no multi mount.
    if ((flags & kMultiMount) && set.numOfSnapShotEngine() > 0 &&
        (set.snapEngines().front().getCapabilities() & kMultiMountCapability) != 0) {
        debug.DebugMM(1, 0, kTag, jobId, -1, "Not refreshing the SMVolSnapInfo object for Multi mount - JobId[%d]",
                      set.getSnapJobId());
        return true;
    }
    if (flags & kSnapInUseLock) {
        debug.DebugMM(1, 0, kTag, jobId, -1,
                      "Not refreshing the SMVolSnapInfo object for mount with snap in use lock - JobId[%d]",
                      set.getSnapJobId());
        return true;
    }
    // rebuild is only written inside this branch; a set with neither kScsiServerMount nor the VSA
    // mount bit leaves it false, as run passed it.
    if ((flags & kScsiServerMount) || (set.getVSAMountMode() & kVsaMount)) {
        // A set without a volume is no SCSI server operation.
        if ((flags & kScsiServerMount) && set.numOfVolume() > 0 &&
            (set.volumes().front().getVolumeFlags() & kScsiServerVolume) != 0) {
            debug.DebugMM(1, 0, kTag, jobId, -1,
                          "Not refreshing the SMVolSnapInfo object for SCSI Server operation - JobId[%d]",
                          set.getSnapJobId());
            return true;
        }
        // Example: kLiveBrowse together with the VSA mount bit gives true. kScsiServerMount on a
        // set whose first volume has neither kScsiServerVolume bit, with engine 53 and op source
        // 1, gives true; the same set with op source 2 gives false and goes on to the normal
        // checks.
        rebuild = (flags & kLiveBrowse) ||
            ((flags & kScsiServerMount) && set.getSnapShotEngineId() == kScsiServerEngine &&
             set.getOpSource() != kOpSourceNotRebuilt);
    }
    return false;
}

// 2. Live browse and SCSI server mounts: the set read anew from its mounted
// volumes (left as it is when none is mounted); 0 or -1.
int SetRefresh::rebuildMountedSet(SMVolSnapInfo& set, Call& call)
{
    SMVolumeDB& volumes = call.volumes;
    MMDebug& debug = m_debug;
    const int jobId = set.getJobId();
    const int flags = set.getSnapActionFlags();
    // fresh starts empty and receives only three fields per mounted volume; the rest of the set
    // comes from the getVolSnapInfo read below.
    SMVolSnapInfo fresh;
    for (const SMVolumeInfo& volume : set.volumes()) {
        auto row = std::make_unique<SMMountVolume_t>();
        int dbError = 0;
        // The live browse bit is passed as masked from the flags, and the fifth argument is 0x40
        // for a SCSI server mount, else 0.
        if (volumes.getMountedVolumeInfo(volume.getSMVolumeId(), jobId, volume.getMountHostId(), flags & kLiveBrowse,
                                         (flags & kScsiServerMount) ? 0x40 : 0, *row, dbError, nullptr) != 0) {
            // A dbError of 100 on any volume returns 0 and leaves the set exactly as it was, even
            // when earlier volumes were found; run then reports success.
            if (dbError == 100) {
                debug.DebugMM(3, 0, kTag, jobId, -1, "No existing SMVolSnapInfo object for %s operation - JobId[%d]",
                              (flags & kLiveBrowse) ? "Live Browse" : "Block Device SCSI Server Job Mount",
                              set.getSnapJobId());
                return 0;
            }
            // The log line below reads the facade's error fields, so the table's error is passed
            // to the facade first.
            zqPassError(m_facade, volumes);
            debug.DebugMM(1, 0, kTag, jobId, -1,
                          "Failed to get MountVolumeInfo for Volume[%d] JobId[%d] with error[%d:%s]",
                          volume.getSMVolumeId(), jobId, m_facade.m_errorCode, m_facade.m_errorString);
            return -1;
        }
        SMVolumeInfo mounted;
        mounted.setSMVolumeId(row->SMVolumeId);
        mounted.setKelVaneId(row->KelVaneId);
        mounted.setReserveField2(row->SMMountVolumeId);
        fresh.addVolume(mounted, false);
    }
    // A set with the VSA mount bit is marked kTestClones in its extended flags, and any other
    // rebuilt set kScsiServerMount.
    fresh.setSnapActionFlagsEx(fresh.getSnapActionFlagsEx() |
                               ((set.getVSAMountMode() & kVsaMount) ? kTestClones : kScsiServerMount));
    fresh.setRetrieveValidFlags(kFreshRetrieveFlags);
    fresh.setJobId(jobId);
    // The caller's set is reset only after this read succeeds, so a failed read leaves it
    // unchanged.
    if (m_facade.getVolSnapInfo(fresh, nullptr) != 0) {
        debug.DebugMM(-1, 0, kTag, jobId, -1, "Failed to refresh SMVolSnapInfo with error [%d]", m_facade.m_errorCode);
        return -1;
    }
    // Cleared with the mask 0x74 before the fresh volumes, snaps, maps and metadata are appended
    // in that order.
    set.reset(0x74);
    for (const SMVolumeInfo& v : fresh.volumes())
        set.addVolume(v, false);
    for (const SMSnapInfo& s : fresh.snaps())
        set.addSnap(s, false);
    for (const SMVolSnapMapInfo& m : fresh.volSnapMaps())
        set.addVolSnapMap(m, false);
    for (const SMMetaDataInfo& m : fresh.metaData())
        set.addMetaData(m, false);
    return 0;
}

// 3. The volumes against their rows: refresh becomes true at the first whose
// mount status changed; 0, or -1 (a failed read, a volume mounted elsewhere).
int SetRefresh::checkVolumesAgainstDb(const SMVolSnapInfo& set, Call& call, bool& refresh)
{
    SMVolumeDB& volumes = call.volumes;
    MMDebug& debug = m_debug;
    const int jobId = set.getJobId();
    // The loop stops at the first volume whose mount status changed, so the host check below
    // covers that volume and those before it, not those after.
    for (const SMVolumeInfo& volume : set.volumes()) {
        auto row = std::make_unique<SMVolume_t>();
        if (volumes.getInfo(volume.getSMVolumeId(), *row, nullptr) != 0) {
            zqPassError(m_facade, volumes);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Failed to get info for Volume[%d] with error[%d:%s]",
                          volume.getSMVolumeId(), m_facade.m_errorCode, m_facade.m_errorString);
            return -1;
        }
        // A row mount host of 0 or less is never compared. Example: row 7 against set 7 passes,
        // row 7 against set 9 fails with kErrTwoHosts, and row 0 against set 9 passes.
        if (row->MountHostId > 0 && row->MountHostId != volume.getMountHostId()) {
            m_facade.setErrCodeAndErrStringForCode(kErrTwoHosts);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Same volume[%d] cannot be mounted on different hosts [%d-%d]",
                          row->SMVolumeId, row->MountHostId, volume.getMountHostId());
            return -1;
        }
        // The set's update time is widened to long long for the comparison; the log narrows the
        // row's time to int only for printing.
        if (row->MountStatus != volume.getMountStatus() ||
            row->MountStatusUpdateTime != static_cast<long long>(volume.getMountStatusUpdateTime())) {
            refresh = true;
            debug.DebugMM(3, 0, kTag, jobId, -1,
                          "ZQMMDBSnapInfo::checkAndRefreshVolSnapInfo - Refresh is needed for atleast Volume[%d] "
                          "MS[%d-%d] MSUT[%d-%d]",
                          row->SMVolumeId, row->MountStatus, volume.getMountStatus(),
                          static_cast<int>(row->MountStatusUpdateTime), volume.getMountStatusUpdateTime());
            break;
        }
    }
    return 0;
}

// 4. The metadata of the maps against their rows: refresh becomes true at
// the first whose text changed; 0, or -1 (a failed read, an item not in the set).
int SetRefresh::checkMapMetaDataAgainstDb(const SMVolSnapInfo& set, Call& call, bool& refresh)
{
    SMMetaDataDB& metaData = call.metaData;
    MMDebug& debug = m_debug;
    const int jobId = set.getJobId();
    for (const SMVolSnapMapInfo& map : set.volSnapMaps()) {
        const int id = map.getMetaDataId();
        if (id <= 0)
            continue;
        auto row = std::make_unique<SMMetaData_t>();
        if (metaData.getInfo(id, *row, nullptr) != 0) {
            zqPassError(m_facade, metaData);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Failed to get info for MetaData[%d] with error[%d:%s]", id,
                          m_facade.m_errorCode, m_facade.m_errorString);
            return -1;
        }
        // The first entry of the set's metadata with the map's id is the one compared; an id held
        // twice is compared only in its first entry.
        const SMMetaDataInfo* held = nullptr;
        for (const SMMetaDataInfo& m : set.metaData())
            if (m.getMetaDataId() == id) {
                held = &m;
                break;
            }
        // A map naming metadata the set does not hold fails the check with kErrMetaDataNotInSet.
        if (held == nullptr) {
            m_facade.setErrCodeAndErrStringForCode(kErrMetaDataNotInSet);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Failed to find MetaData[%d] in MetaData list", id);
            return -1;
        }
        // The stored text is compared as the set holds it: out of its
        // envelope (a wrapped text never equals the unwrapped one).
        SMMetaDataInfo stored;
        m_facade.copyDBToXDRInfo(stored, *row);
        if (stored.getMetaData() != held->getMetaData()) {
            refresh = true;
            debug.DebugMM(3, 0, kTag, jobId, -1,
                          "ZQMMDBSnapInfo::checkAndRefreshVolSnapInfo - Refresh is needed for atleast MetaData[%d]",
                          row->MetaDataId);
            break;
        }
    }
    return 0;
}

// 5. Volumes (keeping the caller's mount fields) and snaps refreshed in
// place from their rows; 0 or -1.
int SetRefresh::refreshVolumesAndSnaps(SMVolSnapInfo& set, Call& call)
{
    SMVolumeDB& volumes = call.volumes;
    MMDebug& debug = m_debug;
    const int jobId = set.getJobId();
    // Volumes are overwritten through the set's own iterators, so a failure partway leaves the
    // earlier volumes refreshed and the later ones as they were.
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        auto row = std::make_unique<SMVolume_t>();
        if (volumes.getInfo(it->getSMVolumeId(), *row, nullptr) != 0) {
            zqPassError(m_facade, volumes);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Failed to get info for Volume[%d] with error[%d:%s]",
                          it->getSMVolumeId(), m_facade.m_errorCode, m_facade.m_errorString);
            return -1;
        }
        // These four caller fields are saved before copyDBToXDRInfo overwrites the record from the
        // row and are put back after it, so the set keeps the caller's values for them.
        const std::string mountPath = it->getMountPath();
        const int mountHostId = it->getMountHostId();
        const int vmHostId = it->getVmHostId();
        const bool mountPathFlag = it->getMountPathFlag();
        m_facade.copyDBToXDRInfo(*it, *row);
        it->setMountPath(mountPath);
        it->setMountHostId(mountHostId);
        it->setVmHostId(vmHostId);
        it->setMountPathFlag(mountPathFlag);
    }
    SMSnapDB snaps(debug);
    for (auto it = set.snapListBegin(); it != set.snapListEnd(); ++it) {
        auto row = std::make_unique<SMSnap_t>();
        if (snaps.getInfo(it->getSMSnapId(), *row, nullptr) != 0) {
            zqPassError(m_facade, snaps);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Failed to get info for Snap[%d] with error[%d:%s]", it->getSMSnapId(),
                          m_facade.m_errorCode, m_facade.m_errorString);
            return -1;
        }
        // Unlike volumes, no snap field is saved and restored around the copy.
        m_facade.copyDBToXDRInfo(*it, *row);
    }
    return 0;
}

// 6. Stored metadata refreshed in place; the unsaved entries replaced by the
// stored rows of their references; 0 or -1. The entries of the set itself
// share the id of their packed row: the row is read once and its entries
// take the place of the first of them (the others go), so the set never
// holds a packed row, nor an entry twice; a packed row that cannot be read
// fails the refresh.
int SetRefresh::refreshSetMetaData(SMVolSnapInfo& set, Call& call)
{
    SMMetaDataDB& metaData = call.metaData;
    MMDebug& debug = m_debug;
    const int jobId = set.getJobId();
    // held is a copy of the set's list; refreshed is built beside it and replaces the set's list
    // only at a return.
    SMVolSnapInfo::MetaDataList held, refreshed;
    set.getMetaDataList(held);
    // A std::set, so unsaved entries that share a reference id and type cause one read: two
    // unsaved entries on (12, SM_REF_SNAP) give a single lookup.
    std::set<std::pair<int, int>> references;
    // Iterators into refreshed, a std::list, stay valid while later entries are pushed and
    // inserted, so the erase below removes exactly these entries.
    std::vector<SMVolSnapInfo::MetaDataList::iterator> unsaved;
    // Ids of packed rows whose entries are already taken; takePackedRow shares it with the
    // reference pass below.
    std::set<int> unpackedRows;
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->getMetaDataId() <= 0) {
            if (it->getDbOpMode() == MMSM_DBOP_TRANSIENT) {
                debug.DebugMM(3, 0, kTag, jobId, -1, "No need to refresh the metadata[%d] from DB",
                              it->getMetaDataId());
                refreshed.push_back(*it);
            } else {
                references.emplace(it->getRefId(), it->getRefType());
                // An unsaved entry is copied into refreshed at its place so that an early failure
                // below still writes it back to the set; on success it is erased before the set is
                // written.
                unsaved.push_back(refreshed.insert(refreshed.end(), *it));
            }
            continue;
        }
        if (unpackedRows.count(it->getMetaDataId()) != 0)
            continue;
        auto row = std::make_unique<SMMetaData_t>();
        SMMetaDataInfo stored = *it;
        // rc carries either the read's failure or takePackedRow's, so both reach the same restore
        // below.
        int rc = metaData.getInfo(it->getMetaDataId(), *row, nullptr);
        if (rc != 0) {
            zqPassError(m_facade, metaData);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Failed to get info for MetaData[%d] with error[%d:%s]",
                          it->getMetaDataId(), m_facade.m_errorCode, m_facade.m_errorString);
        } else {
            m_facade.copyDBToXDRInfo(stored, *row);
            if (!stored.isPacked())
                refreshed.push_back(stored);
            else
                rc = takePackedRow(set, stored, refreshed, unpackedRows);
        }
        if (rc != 0) {
            // What was refreshed stays so, the rest as it was.
            refreshed.insert(refreshed.end(), it, held.end());
            set.setMetaDataList(refreshed);
            return -1;
        }
    }
    // The unsaved entries themselves go (never a transient one that
    // shares their id of 0), then the stored row of each reference.
    for (auto it : unsaved)
        refreshed.erase(it);
    // The list is written before the reference reads so that addMetaData appends their rows onto
    // it.
    set.setMetaDataList(refreshed);
    for (const auto& reference : references) {
        auto row = std::make_unique<SMMetaData_t>();
        int dbError = 0;
        // A failure here returns after the set already holds the refreshed list and the rows of
        // earlier references.
        if (metaData.getMetaDataByRefIdRefType(reference.first, reference.second, *row, nullptr, dbError) != 0) {
            zqPassError(m_facade, metaData);
            debug.DebugMM(1, 0, kTag, jobId, -1, "Failed to get info for RefId[%d] RefType[%d] with error[%d:%s]",
                          reference.first, reference.second, m_facade.m_errorCode, m_facade.m_errorString);
            return -1;
        }
        SMMetaDataInfo record;
        m_facade.copyDBToXDRInfo(record, *row);
        std::list<SMMetaDataInfo> entries;
        // A packed reference row goes through the same unpackedRows, so a row whose entries came
        // in through a held entry adds none here.
        if (!record.isPacked())
            entries.push_back(record);
        else if (takePackedRow(set, record, entries, unpackedRows) != 0)
            return -1;
        for (const SMMetaDataInfo& entry : entries)
            set.addMetaData(entry, true);
    }
    return 0;
}

// The entries of a packed row read for the refresh, appended to entries
// once per row: nothing when they were taken already (unpackedRows), else
// all of them (the row entered there). 0, or -1 when its text cannot be
// read.
int SetRefresh::takePackedRow(const SMVolSnapInfo& set, const SMMetaDataInfo& row, std::list<SMMetaDataInfo>& entries,
                              std::set<int>& unpackedRows)
{
    // The id is marked before unpacking, so it stays marked even when the unpack fails; a repeat
    // returns 0 and leaves entries untouched.
    if (!unpackedRows.insert(row.getMetaDataId()).second)
        return 0;
    std::string reason;
    if (row.unpack(entries, &reason))
        return 0;
    return zqsnapread::packedMetaDataUnreadable(m_facade, set.getJobId(), kTag, reason);
}

} // namespace zqsnap

int ZQMMDBSnapInfo::checkAndRefreshVolSnapInfo(SMVolSnapInfo& set) { return zqsnap::SetRefresh(*this).run(set); }

// Returns false only when the shared-snap query fails. A set whose first volume is not a shared
// snap volume (an empty set included), or whose query finds no stored snaps, returns true
// unchanged. A matching snap takes its stored id in the snap, its maps and the metadata that
// refers to it.
bool ZQMMDBSnapInfo::updateSharedSnapsDetailsFromDB(SMVolSnapInfo& set)
{
    MMDebug& debug = *m_pDebug;
    debug.DebugMM(3, 0, kTag, -1, -1, "Fetching info for VolSnapInfo to see if shared snap already exist [%d] [%d]",
                  set.getAppTypeId(), set.getSnapShotEngineId());
    if (set.numOfVolume() <= 0 || (set.volumes().front().getVolumeFlagsEx() & kSharedSnapVolume) == 0)
        return true;
    debug.DebugMM(3, 0, kTag, -1, -1,
                  "Fetching info after cloning VolSnapInfo to see if shared snap already exist for VSA V2");
    // The query copies the set with its maps, snaps and metadata cleared, and asks getVolSnapInfo
    // for shared snaps; nothing is read into the set itself.
    SMVolSnapInfo query = set;
    query.setVolSnapMapList({});
    query.setSnapList({});
    query.setMetaDataList({});
    query.setRetrieveValidFlags(query.getRetrieveValidFlags() | kSharedSnapsFlag);
    const int rc = getVolSnapInfo(query, nullptr);
    SMVolSnapInfo::SnapList stored;
    query.getSnapList(stored);
    if (rc != 0 || stored.empty())
        return rc == 0;
    debug.DebugMM(3, 0, kTag, -1, -1, "After querying shared snaps. SharedSnapsReturned[%u]",
                  static_cast<unsigned>(stored.size()));
    // Maps and metadata are edited as copies and written back at the end; snaps are edited in
    // place through the set's iterators.
    SMVolSnapInfo::VolSnapMapList maps;
    SMVolSnapInfo::MetaDataList metaData;
    set.getVolSnapMapList(maps);
    set.getMetaDataList(metaData);
    for (auto snap = set.snapListBegin(); snap != set.snapListEnd(); ++snap) {
        if (snap->getSnapSourceDevice().empty())
            continue;
        SMVolumeInfo volume;
        // The snap's volume is looked up once, by the snap's id before any renumbering.
        set.GetVolumeInfoBySnapId(snap->getSMSnapId(), volume);
        for (const SMSnapInfo& other : stored) {
            SMVolumeInfo otherVolume;
            query.GetVolumeInfoBySnapId(other.getSMSnapId(), otherVolume);
            // A stored snap matches when its volume has a non-zero master job id equal to the set
            // volume's and the same copy id, and the snap has the same source device. Example:
            // master 40 and copy 2 on both sides with equal devices match; master 0 on the stored
            // side never matches.
            if (otherVolume.getMasterJobId() == 0 || otherVolume.getMasterJobId() != volume.getMasterJobId() ||
                otherVolume.getCopyId() != volume.getCopyId() ||
                other.getSnapSourceDevice() != snap->getSnapSourceDevice())
                continue;
            // oldId is read from the snap at each match, so when two stored snaps match, the
            // second renumbers from the id the first gave.
            const int oldId = snap->getSMSnapId();
            const int newId = other.getSMSnapId();
            if (newId < 0)
                continue;
            // The snap's id and op mode are set only when some map names oldId; the metadata loop
            // below renumbers either way.
            for (SMVolSnapMapInfo& map : maps) {
                if (map.getSMSnapId() != oldId)
                    continue;
                map.setSMSnapId(newId);
                snap->setSMSnapId(newId);
                // Example: a stored status of 5 on a set without kKeepDeletedSnapsEx gives
                // MMSM_DBOP_TRANSIENT, logged as None; any other status, or the bit set, gives
                // MMSM_DBOP_STORED, logged as Update.
                const bool none = other.getSnapStatus() == kSnapStatusDeleted &&
                    (set.getSnapActionFlagsEx() & kKeepDeletedSnapsEx) == 0;
                snap->setDbOpMode(none ? MMSM_DBOP_TRANSIENT : MMSM_DBOP_STORED);
                debug.DebugMM(3, 0, kTag, -1, -1,
                              "Current/DB => Id[%d] Status[%d]/[%d] CtrlHost[%d]/[%d] RepStatus[%d]/[%d] OpMode[%s] "
                              "UID[%s]/[%s]",
                              newId, snap->getSnapStatus(), other.getSnapStatus(), snap->getControlHostId(),
                              other.getControlHostId(), snap->getSnapReplicationStatus(),
                              other.getSnapReplicationStatus(), none ? "None" : "Update",
                              snap->getUniqueIdentifier().c_str(), other.getUniqueIdentifier().c_str());
            }
            for (SMMetaDataInfo& entry : metaData) {
                // Only entries that refer to a snap are renumbered; entries of other ref types
                // with the same ref id keep it.
                if (entry.getRefId() == oldId && entry.getRefType() == SM_REF_SNAP) {
                    debug.DebugMM(3, 0, kTag, -1, -1, "Updating snapid for metadata list snapid %d = %d", oldId, newId);
                    entry.setRefId(newId);
                }
            }
        }
    }
    set.setVolSnapMapList(maps);
    set.setMetaDataList(metaData);
    return true;
}
