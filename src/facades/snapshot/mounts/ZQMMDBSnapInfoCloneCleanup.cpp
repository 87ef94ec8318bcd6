// Snapshot facade: the test clones due for clean-up, each clone environment
// as one volume-snapshot set (its volumes and snaps with their mount sides,
// its maps with their mount map ids, the metadata of both sides).
//
// MM_SMCleanupTestCloneMNM names the clones as rows of (map, mount volume,
// mount snap, metadata); a gather pass reads every record they name once,
// an assemble pass builds one set per clone environment, keyed by the id of
// the environment's entry (the metadata id every mount volume of the
// environment carries), from the environment's id maps. Two environments
// made in the same second stay two sets.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Platform/SMMetaData.h"
#include "Db/Platform/SMMountMap.h"
#include "Db/Platform/SMMountSnap.h"
#include "Db/Platform/SMMountVolume.h"
#include "Db/Proc/MM_SMCleanupTestCloneMNM.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoReadSupport.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

// Metadata type tested in assemble: a mount-volume record of this type keeps its own ref type and
// ref id, while every other type is re-pointed at the source volume.
constexpr int kMdtKeepsMountRef = 38;
// Volume flag bits tested on the first volume of an assembled set; either bit makes the path
// without DB optimisation read the SCSI details for the set.
constexpr int kScsiExportFlags = 0x40 | 0x20;

// One output row of MM_SMCleanupTestCloneMNM, copied field by field. Any id of zero or below is
// taken as absent by prefetch and gather.
struct CleanupCloneVolume {
    int mountHostId, jobId, mapId, mountVolumeId, mountSnapId, metaDataId;
};

using IdList = std::vector<int>;

// One call: the rows, the caches of what they name, the result.
class CloneCleanupRead {
public:
    // The tag names the public entry point in every log line. The four table objects share the
    // facade's debug. The result map is held by reference and filled in place.
    CloneCleanupRead(ZQMMDBSnapInfo& facade, std::map<int, SMVolSnapInfo>& result, int input, DBtran* tran,
                     bool optimised)
        : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)), m_result(result), m_input(input), m_tran(tran),
          m_optimised(optimised), m_tag(optimised ? "ZQMMDBSnapInfo::getVolumeClonesForCleanupDbOpt"
                                                  : "ZQMMDBSnapInfo::getVolumeClonesForCleanupWithoutDbOpt"),
          m_maps(m_debug), m_volumes(m_debug), m_snaps(m_debug), m_metaData(m_debug)
    { }

    // 0, or the code of the first read that failed (the result then empty).
    int run()
    {
        // Cleared first, so the caller's map never keeps entries from before the call, even when
        // the call fails.
        m_result.clear();
        m_facade.resetError();
        // Held by pointer so the optimised path can release the statement before the record reads
        // begin.
        std::unique_ptr<MM_SMCleanupTestCloneMNM> st(new MM_SMCleanupTestCloneMNM(nullptr));
        st->setValues(m_input);
        int counter = 0;
        int rc = 0;
        // Each 0 from getNextRow is one row. The loop ends on the first other code, and only 100
        // is taken as the normal end of the list.
        while ((rc = getNextRow(st.get(), &counter)) == 0) {
            const MM_SMCleanupTestCloneMNM_t& row = *st->getDataPtr();
            m_rows.push_back(CleanupCloneVolume {row.o_MountHostId, row.o_JobId, row.o_SMVolSnapMapId, row.o_SMVolumeId,
                                                 row.o_SMSnapId, row.o_MetaDataId});
        }
        // Any other end code fails the call. Its code and text go into the facade, and the rows
        // already read are not gathered.
        if (rc != 100) {
            m_facade.setErrorCode(rc);
            m_facade.setErrorString(st->getErrorStr(rc));
            m_debug.Error(m_tag,
                          m_optimised ? "MM_SMCleanupTestCloneMNM failed for Volume Clone cleanup with error [%d:%s]"
                                      : "MM_SMCleanupTestCloneMNM failed for cleanup with error [%d:%s]",
                          m_facade.m_errorCode, m_facade.m_errorString);
            m_failed = true;
        }
        // Only the optimised path frees the procedure statement here. The other path keeps it
        // until run returns.
        if (m_optimised)
            st.reset();
        // prefetch must come first: every gather step looks in the prefetched rows and reads alone
        // only what they lack.
        if (!m_failed) {
            prefetch();
            for (const CleanupCloneVolume& r : m_rows)
                gather(r);
        }
        // Only keys that gatherMountVolume added have sets. The loop stops at the first failure,
        // including one raised inside assemble by an unreadable packed record or the SCSI read.
        for (auto clone = m_result.begin(); !m_failed && clone != m_result.end(); ++clone)
            assemble(clone->first, clone->second);
        // A list with a record that could not be read is no list: a clone
        // cleaned up from part of its records would leave the rest behind.
        if (m_failed) {
            m_result.clear();
            // The facade's code is returned when a failing step set one; otherwise -1, so a failed
            // call never returns 0.
            return m_facade.m_errorCode != 0 ? m_facade.m_errorCode : -1;
        }
        return 0;
    }

private:
    // Reads every record the rows name in one statement per kind (and per
    // level: the volumes and snaps of the maps, the environments of the
    // mount volumes after them), and every metadata list of their owners in
    // one more. What a statement did not return is read on its own later, so
    // its failure is the table's; a list statement that fails leaves each
    // list to its own read.
    void prefetch()
    {
        // First-level keys. A row's metadata id is collected only beside a map id, as gather reads
        // it only for a map.
        std::vector<long long> mapIds, metaDataIds, mountVolumeIds, mountSnapIds;
        for (const CleanupCloneVolume& r : m_rows) {
            if (r.mapId > 0) {
                mapIds.push_back(r.mapId);
                if (r.metaDataId > 0)
                    metaDataIds.push_back(r.metaDataId);
            }
            if (r.mountVolumeId > 0)
                mountVolumeIds.push_back(r.mountVolumeId);
            if (r.mountSnapId > 0)
                mountSnapIds.push_back(r.mountSnapId);
        }
        // The index is built only when the read returns 0. After a failed statement the row map is
        // left unindexed, so each map is read on its own in gather.
        if (m_maps.readRowsByKeys("SMVolSnapMapId", mapIds, m_preMaps, "CloneCleanupRead::prefetch", nullptr) == 0)
            m_preMaps.index([](const SMVolSnapMap_t& row) { return row.SMVolSnapMapId; });
        if (m_volumes.readRowsByKeys("SMMountVolumeId", mountVolumeIds, m_preMountVolumes, "CloneCleanupRead::prefetch",
                                     nullptr) == 0)
            m_preMountVolumes.index([](const SMMountVolume_t& row) { return row.SMMountVolumeId; });
        if (m_snaps.readRowsByKeys("SMMountSnapId", mountSnapIds, m_preMountSnaps, "CloneCleanupRead::prefetch",
                                   nullptr) == 0)
            m_preMountSnaps.index([](const SMMountSnap_t& row) { return row.SMMountSnapId; });
        // The mount map of a mount volume and mount snap: the lowest id.
        if (m_maps.readRowsByKeys("SMMountVolumeId", mountVolumeIds, m_preMountMaps, "CloneCleanupRead::prefetch",
                                  nullptr, "SMMountMapId") == 0) {
            // emplace keeps the first row of each (mount volume, mount snap) pair. With the rows
            // ordered by SMMountMapId, that is the lowest id.
            m_preMountMaps.rows.each([this](const SMMountMap_t& row) {
                m_preMountMapOf.emplace(pairKey(row.SMMountVolumeId, row.SMMountSnapId), &row);
            });
        }

        // Second level, built from what the first level returned. If the map read failed, these
        // lists stay empty and gather reads each source volume and snap alone.
        std::vector<long long> volumeIds, snapIds;
        m_preMaps.rows.each([&](const SMVolSnapMap_t& row) {
            volumeIds.push_back(row.SMVolumeId);
            snapIds.push_back(row.SMSnapId);
        });
        // A mount volume's ReserveField1 is its environment's metadata id, so those entries are
        // prefetched with the map metadata.
        m_preMountVolumes.rows.each([&](const SMMountVolume_t& row) {
            if (row.ReserveField1 > 0)
                metaDataIds.push_back(row.ReserveField1);
        });
        if (m_volumes.readRowsByKeys("SMVolumeId", volumeIds, m_preVolumes, "CloneCleanupRead::prefetch", nullptr) == 0)
            m_preVolumes.index([](const SMVolume_t& row) { return row.SMVolumeId; });
        if (m_snaps.readRowsByKeys("SMSnapId", snapIds, m_preSnaps, "CloneCleanupRead::prefetch", nullptr) == 0)
            m_preSnaps.index([](const SMSnap_t& row) { return row.SMSnapId; });
        if (m_metaData.readRowsByKeys("MetaDataId", metaDataIds, m_preMetaData, "CloneCleanupRead::prefetch",
                                      nullptr) == 0)
            m_preMetaData.index([](const SMMetaData_t& row) { return row.MetaDataId; });

        // One list read covers every owner of all four kinds. The lists are keyed by (RefType,
        // RefId), so a volume and a snap with the same number stay apart.
        std::vector<long long> owners = volumeIds;
        owners.insert(owners.end(), snapIds.begin(), snapIds.end());
        owners.insert(owners.end(), mountVolumeIds.begin(), mountVolumeIds.end());
        owners.insert(owners.end(), mountSnapIds.begin(), mountSnapIds.end());
        if (m_metaData.readRowsByKeys("RefId", owners, m_preOwned, "CloneCleanupRead::prefetch", nullptr,
                                      "MetaDataId") == 0) {
            // Set only when the list statement succeeds. From then on, ownerMetaData trusts the
            // prefetched lists fully: an owner with no entry has no metadata and is never read
            // alone.
            m_preListsRead = true;
            m_preOwned.rows.each(
                [this](const SMMetaData_t& row) { m_preListOf[pairKey(row.RefType, row.RefId)].push_back(&row); });
        }
    }

    // a fills the high 32 bits and b the low 32. The casts through uint32 keep a negative b from
    // sign-extending into a's half. Example: a=2, b=5 gives 2<<32 | 5 = 8589934597.
    static long long pairKey(int a, int b)
    {
        return static_cast<long long>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 |
                                      static_cast<std::uint32_t>(b));
    }

    // A read of the table failed: its error into the facade and the line.
    template <class... Args> void failed(MMS2BaseError& table, const char* format, Args... args)
    {
        zqTableFailed(m_facade, m_debug, table, m_tag, format, args...);
        // A single failure empties the whole result at the end of run, but gathering of the other
        // rows goes on so each failure is logged.
        m_failed = true;
    }

    // Keeps the metadata item of an id, prefetched or read alone: false when
    // the read failed.
    bool readMetaData(int id)
    {
        // A prefetched row is kept directly. A failed single read returns false with nothing kept,
        // and the caller reports it with its own message.
        if (const SMMetaData_t* pre = m_preMetaData.find(id)) {
            keepMetaData(*pre);
            return true;
        }
        auto row = std::make_unique<SMMetaData_t>();
        if (m_metaData.getInfo(id, *row, nullptr) != 0)
            return false;
        keepMetaData(*row);
        return true;
    }

    void keepMetaData(const SMMetaData_t& row)
    {
        SMMetaDataInfo record;
        m_facade.copyDBToXDRInfo(record, row);
        // Records are keyed by metadata id. The m_metaDataIds checks in the callers keep each id
        // from being stored twice.
        m_metaDataRecords[row.MetaDataId] = record;
    }

    // The metadata of one owner, read once per call; ids met for the first
    // time are kept and appended to its list.
    template <class ReadList>
    void ownerMetaData(std::set<int>& read, int refType, int ownerId, IdList& ids, ReadList readList,
                       const char* format, int cloneId)
    {
        // Each owner's list is handled once per call, even when several rows or clones name it. A
        // repeat returns at once and leaves the owner's id list as it is.
        if (!read.insert(ownerId).second)
            return;
        if (m_preListsRead) {
            auto owned = m_preListOf.find(pairKey(refType, ownerId));
            if (owned == m_preListOf.end())
                return;
            for (const SMMetaData_t* row : owned->second) {
                // m_metaDataIds is shared by all kinds and owners. An id already kept as map
                // metadata, an environment entry or another owner's record is not added again, so
                // it sits in at most one list.
                if (m_metaDataIds.insert(row->MetaDataId).second) {
                    keepMetaData(*row);
                    ids.push_back(row->MetaDataId);
                }
            }
            return;
        }
        // Reached only when the prefetched lists are missing. A failed list read logs the clone
        // and owner and appends nothing.
        MMTableList<SMMetaData_t> list;
        if (readList(ownerId, list) != 0) {
            failed(m_metaData, format, cloneId, ownerId);
            return;
        }
        for (const SMMetaData_t& row : list) {
            if (!m_metaDataIds.insert(row.MetaDataId).second)
                continue;
            keepMetaData(row);
            ids.push_back(row.MetaDataId);
        }
    }

    void gather(const CleanupCloneVolume& r)
    {
        // In every message of this row, the clone is named by the row's mount volume id.
        const int clone = r.mountVolumeId;
        if (r.mapId > 0) {
            // Each map is processed once. m_mapsOfVolume links the map's source volume to its
            // maps, and assemble walks that link.
            if (m_mapIds.insert(r.mapId).second) {
                SMVolSnapMap_t read;
                const SMVolSnapMap_t* pre = m_preMaps.find(r.mapId);
                if (pre == nullptr && m_maps.getInfo(r.mapId, read, nullptr) != 0) {
                    failed(m_maps, "During clean-up of Clone[%d] - Failed to get Map[%d] with error [%d:%s]", clone,
                           r.mapId);
                    // On this failure the rest of the row is skipped; the call is already failed.
                    return;
                }
                const SMVolSnapMap_t& row = pre != nullptr ? *pre : read;
                SMVolSnapMapInfo record;
                m_facade.copyDBToXDRInfo(record, row);
                m_mapRecords[r.mapId] = record;
                m_mapsOfVolume[row.SMVolumeId].push_back(r.mapId);
            }
            // The row's metadata is attached to its map, but only the first time that id is met
            // anywhere in the call.
            if (r.metaDataId > 0 && m_metaDataIds.insert(r.metaDataId).second) {
                if (readMetaData(r.metaDataId))
                    m_metaOfMap[r.mapId].push_back(r.metaDataId);
                else
                    failed(m_metaData, "During clean-up of Clone[%d] - Failed to get Metadata[%d] with error [%d:%s]",
                           clone, r.metaDataId);
            }
            // The kept record is looked up again, so a map first met in an earlier row still leads
            // to its volume and snap. Those gathers skip what they already hold.
            auto map = m_mapRecords.find(r.mapId);
            if (map != m_mapRecords.end()) {
                gatherVolume(map->second.getSMVolumeId(), clone);
                gatherSnap(map->second.getSMSnapId(), clone);
            }
        }
        if (r.mountVolumeId > 0)
            gatherMountVolume(r.mountVolumeId);
        if (r.mountSnapId > 0)
            gatherMountSnap(r.mountSnapId, clone);
        // A mount map is fetched only when the row names both a mount volume and a mount snap. It
        // is stored by its own SMMountMapId, the id that assemble's map mapping yields.
        if (r.mountVolumeId > 0 && r.mountSnapId > 0) {
            auto pre = m_preMountMapOf.find(pairKey(r.mountVolumeId, r.mountSnapId));
            auto row = pre != m_preMountMapOf.end() ? std::make_unique<SMMountMap_t>(*pre->second)
                                                    : std::make_unique<SMMountMap_t>();
            if (pre == m_preMountMapOf.end() &&
                m_maps.getMountInfoByMountVolumeSnapId(r.mountVolumeId, r.mountSnapId, *row, nullptr) != 0)
                failed(m_maps, "Failed to get MountMap for MountVolumeId[%d] MountSnapId[%d] with error [%d:%s]",
                       r.mountVolumeId, r.mountSnapId);
            else
                m_mountMapRows[row->SMMountMapId] = std::move(row);
        }
    }

    // The record of a source volume or snap, prefetched or read alone: false
    // when the read failed.
    template <class Row, class Record, class Table>
    bool keepSource(int id, const MMRowMap<Row>& pre, Table& table, std::unordered_map<int, Record>& records)
    {
        // The prefetched row is used in place. Only a missing one is read into a heap row, which
        // lives until the record is copied.
        const Row* row = pre.find(id);
        std::unique_ptr<Row> read;
        if (row == nullptr) {
            read = std::make_unique<Row>();
            if (table.getInfo(id, *read, nullptr) != 0)
                return false;
            row = read.get();
        }
        Record record;
        m_facade.copyDBToXDRInfo(record, *row);
        records[id] = record;
        return true;
    }

    void gatherVolume(int volumeId, int clone)
    {
        // Ids of zero or below are skipped. The owner's metadata list is still handled after a
        // failed volume read, so its failure is logged too.
        if (volumeId <= 0)
            return;
        if (m_volumeIds.insert(volumeId).second && !keepSource(volumeId, m_preVolumes, m_volumes, m_volumeRecords))
            failed(m_volumes, "During clean-up of Clone[%d] - Failed to get Volume[%d] with error [%d:%s]", clone,
                   volumeId);
        // operator[] creates the volume's id list even when it gets no metadata, so assemble
        // always finds a list.
        ownerMetaData(
            m_volumeListsRead, SM_REF_VOLUME, volumeId, m_metaOfVolume[volumeId],
            [this](int id, MMTableList<SMMetaData_t>& list) {
                return m_metaData.getListBySMVolumeId(id, list.list, list.count, nullptr);
            },
            "During clean-up of Clone[%d] - Failed to get MetaData List for Volume[%d] with error [%d]: %s", clone);
    }

    void gatherSnap(int snapId, int clone)
    {
        if (snapId <= 0)
            return;
        // Same order as gatherVolume: the snap's record once, then its metadata list.
        if (m_snapIds.insert(snapId).second && !keepSource(snapId, m_preSnaps, m_snaps, m_snapRecords))
            failed(m_snaps, "During clean-up of Clone[%d] - Failed to get Snap[%d] with error [%d:%s]", clone, snapId);
        ownerMetaData(
            m_snapListsRead, SM_REF_SNAP, snapId, m_metaOfSnap[snapId],
            [this](int id, MMTableList<SMMetaData_t>& list) {
                return m_metaData.getListBySMSnapId(id, list.list, list.count, nullptr);
            },
            "During clean-up of Clone[%d] - Failed to get MetaData List for Snap[%d] with error [%d]: %s", clone);
    }

    void gatherMountVolume(int mountVolumeId)
    {
        const int clone = mountVolumeId;
        // The first sight of a mount volume reads its row, chooses the set key, and reads the
        // environment entry.
        if (m_mountVolumeIds.insert(mountVolumeId).second) {
            const SMMountVolume_t* pre = m_preMountVolumes.find(mountVolumeId);
            auto row = pre != nullptr ? std::make_unique<SMMountVolume_t>(*pre) : std::make_unique<SMMountVolume_t>();
            if (pre == nullptr && m_volumes.getMountVolumeInfo(mountVolumeId, *row, nullptr) != 0) {
                failed(m_volumes, "During clean-up of Clone[%d] - Failed to get MountVolume[%d] with error [%d:%s]",
                       clone, mountVolumeId);
            } else {
                // The environment's entry id keys its set; a mount volume
                // without one is a set of its own.
                const int envId = row->ReserveField1;
                // Example: mount volume 17 with ReserveField1 40 gets key 40, shared by every
                // mount volume of that environment. With no entry it gets key -17, which can never
                // clash with an entry id above zero.
                const int key = envId > 0 ? envId : -mountVolumeId;
                // The set is created only once per key, so a later mount volume of the same
                // environment does not reset it.
                if (m_cloneKeys.insert(key).second)
                    m_result[key] = SMVolSnapInfo();
                // m_envOfClone is filled only when the entry reads. Without it, assemble adds no
                // environment record.
                if (envId > 0 && m_metaDataIds.insert(envId).second) {
                    if (readMetaData(envId))
                        m_envOfClone[key] = envId;
                    else
                        failed(m_metaData,
                               "During clean-up of Clone[%d] - Failed to get VolSnap Metadata[%d] with error [%d:%s]",
                               clone, envId);
                }
                // The row is kept even when the environment read failed; the failure already
                // empties the result.
                m_mountVolumeRows[mountVolumeId] = std::move(row);
            }
        }
        // Called for every sight of the mount volume; ownerMetaData itself drops repeats.
        ownerMetaData(
            m_mountVolumeListsRead, SM_REF_MOUNT_VOLUME, mountVolumeId, m_metaOfMountVolume[mountVolumeId],
            [this](int id, MMTableList<SMMetaData_t>& list) {
                return m_metaData.getListByMountVolumeId(id, list.list, list.count, nullptr);
            },
            "During clean-up of Clone[%d] - Failed to get MetaData List for MountVolume[%d] with error [%d]: %s",
            clone);
    }

    void gatherMountSnap(int mountSnapId, int clone)
    {
        // A mount snap row is kept only when it reads, so assemble falls back to the default row
        // for one that failed.
        if (m_mountSnapIds.insert(mountSnapId).second) {
            const SMMountSnap_t* pre = m_preMountSnaps.find(mountSnapId);
            auto row = pre != nullptr ? std::make_unique<SMMountSnap_t>(*pre) : std::make_unique<SMMountSnap_t>();
            if (pre == nullptr && m_snaps.getMountSnapInfo(mountSnapId, *row, nullptr) != 0)
                failed(m_snaps, "During clean-up of Clone[%d] - Failed to get MountSnap[%d] with error [%d:%s]", clone,
                       mountSnapId);
            else
                m_mountSnapRows[mountSnapId] = std::move(row);
        }
        ownerMetaData(
            m_mountSnapListsRead, SM_REF_MOUNT_SNAP, mountSnapId, m_metaOfMountSnap[mountSnapId],
            [this](int id, MMTableList<SMMetaData_t>& list) {
                return m_metaData.getListByMountSnapId(id, list.list, list.count, nullptr);
            },
            "During clean-up of Clone[%d] - Failed to get MetaData List for MountSnap[%d] with error [%d]: %s", clone);
    }

    // An id that was never stored, such as a mapping to a mount row that failed to read, yields a
    // shared default-constructed row.
    template <class Row> static const Row& rowOf(const std::unordered_map<int, std::unique_ptr<Row>>& rows, int id)
    {
        static const Row empty;
        auto it = rows.find(id);
        return it != rows.end() ? *it->second : empty;
    }
    // Returns a copy, or a default record when the id is missing. Callers may change the copy
    // freely.
    template <class Record> static Record recordOf(const std::unordered_map<int, Record>& records, int id)
    {
        auto it = records.find(id);
        return it != records.end() ? it->second : Record();
    }
    static const IdList& idsOf(const std::unordered_map<int, IdList>& lists, int id)
    {
        static const IdList empty;
        auto it = lists.find(id);
        return it != lists.end() ? it->second : empty;
    }

    // Source metadata unpacked; a record whose type key a mount-side record
    // of the clone already has is left out.
    void addSourceMetaData(SMVolSnapInfo& set, const IdList& ids)
    {
        // Each id is added once per clone. One packed record that cannot be unpacked fails the
        // call and stops this clone's source metadata.
        for (int id : ids) {
            if (!m_addedMetaData.insert(id).second)
                continue;
            std::list<SMMetaDataInfo> unpacked;
            std::string reason;
            if (!recordOf(m_metaDataRecords, id).unpack(unpacked, &reason)) {
                zqsnapread::packedMetaDataUnreadable(m_facade, set.getJobId(), m_tag, reason);
                m_failed = true;
                return;
            }
            for (const SMMetaDataInfo& record : unpacked) {
                // m_typeKeys holds the keys of the mount-side records added before this call, so a
                // mount-side record wins over a source record of the same type key.
                if (m_typeKeys.count(record.getMetaDataTypeKey()) == 0)
                    set.addMetaData(record, true);
            }
        }
    }

    void assemble(int key, SMVolSnapInfo& set)
    {
        // These sets hold only per-clone state. Clearing them lets a record or map shared by two
        // environments appear in both sets.
        m_addedMetaData.clear();
        m_addedMaps.clear();
        m_typeKeys.clear();
        auto envId = m_envOfClone.find(key);
        const bool hasEnv = envId != m_envOfClone.end();
        // Without an entry, id 0 finds no record and a default record is passed. The mappings
        // returned go from source id to mount id for volumes, snaps and maps.
        const SMMetaDataInfo env = recordOf(m_metaDataRecords, hasEnv ? envId->second : 0);
        std::map<int, int> volumeMap, snapMap, mapMap;
        m_facade.createCloneEnvMapFromMetaData(env, volumeMap, snapMap, mapMap);

        for (const auto& pair : volumeMap) {
            const int volumeId = pair.first;
            // The source volume's record is overlaid with its mount side. Both ReserveField3 and
            // MountVolumeId carry the mount volume id, and the remote op state and VM host are
            // reset.
            const SMMountVolume_t& mount = rowOf(m_mountVolumeRows, pair.second);
            SMVolumeInfo volume = recordOf(m_volumeRecords, volumeId);
            m_facade.copyMountVolumeInfoFromDbToXDR(mount, volume);
            volume.setReserveField3(mount.SMMountVolumeId);
            volume.setMountVolumeId(mount.SMMountVolumeId);
            volume.setRemoteOp(MMSM_REMOTE_OP_NONE);
            volume.setRemoteOpStatus(MMSM_REMOTE_OP_STATUS_NONE);
            volume.setVmHostId(0);
            set.addVolume(volume, false);
            for (int id : idsOf(m_metaOfMountVolume, pair.second)) {
                if (!m_addedMetaData.insert(id).second)
                    continue;
                SMMetaDataInfo record = recordOf(m_metaDataRecords, id);
                // Mount-volume metadata is re-pointed at the source volume unless its type is
                // kMdtKeepsMountRef. Its type key is recorded before the source metadata is added,
                // to block duplicates.
                if (record.getMetaDataType() != kMdtKeepsMountRef) {
                    record.setRefType(SM_REF_VOLUME);
                    record.setRefId(volumeId);
                }
                m_typeKeys.insert(record.getMetaDataTypeKey());
                set.addMetaData(record, false);
            }
            addSourceMetaData(set, idsOf(m_metaOfVolume, volumeId));
            // Each map of the source volume is added once per clone. Its mount map comes from the
            // environment's map mapping; with no mapping, id 0 yields the default row.
            for (int mapId : idsOf(m_mapsOfVolume, volumeId)) {
                if (!m_addedMaps.insert(mapId).second)
                    continue;
                SMVolSnapMapInfo map = recordOf(m_mapRecords, mapId);
                auto mountMapId = mapMap.find(mapId);
                const SMMountMap_t& mountMap =
                    rowOf(m_mountMapRows, mountMapId != mapMap.end() ? mountMapId->second : 0);
                map.setReserveField3(mountMap.SMMountMapId);
                map.setMetaDataId(mountMap.MetaDataId);
                set.addVolSnapMap(map, false);
                // The map's own metadata, from the procedure rows, is added without unpacking.
                for (int id : idsOf(m_metaOfMap, mapId)) {
                    if (m_addedMetaData.insert(id).second)
                        set.addMetaData(recordOf(m_metaDataRecords, id), false);
                }
            }
        }

        for (const auto& pair : snapMap) {
            const SMMountSnap_t& mount = rowOf(m_mountSnapRows, pair.second);
            SMSnapInfo snap = recordOf(m_snapRecords, pair.first);
            m_facade.copyMountSnapInfoFromDbToXDR(mount, snap);
            snap.setReserveField3(mount.SMMountSnapId);
            // The SCSI read names the mount snaps by this id.
            snap.setSMMountSnapId(mount.SMMountSnapId);
            set.addSnap(snap, false);
            // Mount-snap metadata always moves to the snap ref, using the SMSnapId that the mount
            // snap row carries.
            for (int id : idsOf(m_metaOfMountSnap, pair.second)) {
                if (!m_addedMetaData.insert(id).second)
                    continue;
                SMMetaDataInfo record = recordOf(m_metaDataRecords, id);
                record.setRefType(SM_REF_SNAP);
                record.setRefId(mount.SMSnapId);
                m_typeKeys.insert(record.getMetaDataTypeKey());
                set.addMetaData(record, false);
            }
            // Added after the mount-side records, so their type keys take precedence.
            addSourceMetaData(set, idsOf(m_metaOfSnap, pair.first));
        }

        // A clone without its environment entry has none to add (never an
        // empty record in its place).
        if (hasEnv)
            set.addMetaData(env, false);

        // Only on the path without DB optimisation, and only while the call has not failed. The
        // first volume's flags decide for the whole set. A failed SCSI read fails the call, and
        // run then clears every set.
        if (!m_failed && !m_optimised && set.numOfVolume() > 0 &&
            (set.volumes().front().getVolumeFlags() & kScsiExportFlags) != 0 &&
            m_facade.getSCSIDetails(set, m_tran) != 0) {
            m_debug.Error(m_tag, "Failed to get SCSI details with error [%d:%s]", m_facade.m_errorCode,
                          m_facade.m_errorString);
            m_failed = true;
        }
    }

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
    std::map<int, SMVolSnapInfo>& m_result;
    const int m_input;
    DBtran* const m_tran;
    const bool m_optimised;
    const char* const m_tag;
    SMVolSnapMapDB m_maps;
    SMVolumeDB m_volumes;
    SMSnapDB m_snaps;
    SMMetaDataDB m_metaData;

    std::vector<CleanupCloneVolume> m_rows;
    // Once true, it is never reset: the remaining assembles are skipped and run empties the
    // result.
    bool m_failed = false;
    // Prefetched rows.
    MMRowMap<SMVolSnapMap_t> m_preMaps;
    MMRowMap<SMVolume_t> m_preVolumes;
    MMRowMap<SMSnap_t> m_preSnaps;
    MMRowMap<SMMetaData_t> m_preMetaData;
    MMRowMap<SMMountVolume_t> m_preMountVolumes;
    MMRowMap<SMMountSnap_t> m_preMountSnaps;
    MMRowMap<SMMountMap_t> m_preMountMaps;
    MMRowMap<SMMetaData_t> m_preOwned;
    bool m_preListsRead = false;
    // Points into m_preMountMaps's rows, which live as long as this object.
    std::unordered_map<long long, const SMMountMap_t*> m_preMountMapOf;
    // Points into m_preOwned's rows; keyed by pairKey(RefType, RefId).
    std::unordered_map<long long, std::vector<const SMMetaData_t*>> m_preListOf;
    std::unordered_map<int, SMVolSnapMapInfo> m_mapRecords;
    std::unordered_map<int, SMVolumeInfo> m_volumeRecords;
    std::unordered_map<int, SMSnapInfo> m_snapRecords;
    // Every metadata record kept in the call, of any kind, keyed by metadata id.
    std::unordered_map<int, SMMetaDataInfo> m_metaDataRecords;
    std::unordered_map<int, std::unique_ptr<SMMountVolume_t>> m_mountVolumeRows;
    std::unordered_map<int, std::unique_ptr<SMMountSnap_t>> m_mountSnapRows;
    std::unordered_map<int, std::unique_ptr<SMMountMap_t>> m_mountMapRows;
    // Id lists keyed by owner id: maps per source volume, then metadata per map, volume, snap,
    // mount volume and mount snap.
    std::unordered_map<int, IdList> m_mapsOfVolume, m_metaOfMap, m_metaOfVolume, m_metaOfSnap, m_metaOfMountVolume,
        m_metaOfMountSnap;
    // Set key to environment entry id, only for entries that were read.
    std::unordered_map<int, int> m_envOfClone;
    // First-sight sets: each record is read and kept at most once per call.
    std::set<int> m_mapIds, m_metaDataIds, m_volumeIds, m_snapIds, m_mountVolumeIds, m_mountSnapIds, m_cloneKeys;
    // Owners whose metadata lists have been handled, one set per owner kind.
    std::set<int> m_volumeListsRead, m_snapListsRead, m_mountVolumeListsRead, m_mountSnapListsRead;
    // Per clone while it is assembled.
    std::set<int> m_addedMetaData, m_addedMaps;
    std::set<std::string> m_typeKeys;
};

} // namespace

int ZQMMDBSnapInfo::getVolumeClonesForCleanup(std::map<int, SMVolSnapInfo>& clones, int input, DBtran* tran)
{
    // Both paths use the same reader. They differ in when the procedure statement is released, in
    // the log tag, and in whether SCSI details are read.
    if (isDBOptimizationEnabled(MMSM_REGKEY_DB_OPTIMIZATION)) {
        m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::getVolumeClonesForCleanup", kConsoleJobId, -1,
                          "Using Snap Mgr DB optimization.");
        return getVolumeClonesForCleanupDbOpt(clones, input, tran);
    }
    return getVolumeClonesForCleanupWithoutDbOpt(clones, input, tran);
}

int ZQMMDBSnapInfo::getVolumeClonesForCleanupWithoutDbOpt(std::map<int, SMVolSnapInfo>& clones, int input, DBtran* tran)
{
    // A fresh reader per call, so no cache or failure flag carries over between calls.
    return CloneCleanupRead(*this, clones, input, tran, false).run();
}

int ZQMMDBSnapInfo::getVolumeClonesForCleanupDbOpt(std::map<int, SMVolSnapInfo>& clones, int input, DBtran* tran)
{
    // Same as above, with the statement released early and no SCSI read.
    return CloneCleanupRead(*this, clones, input, tran, true).run();
}
