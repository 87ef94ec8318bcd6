/// @file
/// Volume-snapshot set: the volumes, snaps, volume-snap maps, metadata,
/// snapshot engines and control hosts of one snapshot job or request, with
/// the request fields that say what a read is to gather and the status and
/// error of the last operation on it.
///
/// Lists keep insertion order and are walked and changed in place through
/// their begin and end iterators; appending never moves an entry, so an
/// iterator stays valid while others are appended. A set is a value: copied
/// and assigned whole.
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Parts that reset(code) empties; the code is a sum of them.
constexpr int SM_RESET_RECORDS = 0x04;         ///< volumes, snaps, maps, metadata
constexpr int SM_RESET_ENGINES_HOSTS = 0x08;   ///< snapshot engines, control hosts
constexpr int SM_RESET_SNAP_SOURCE_MAP = 0x10; ///< the snap source id map

/// Error code that isDataValidForDB leaves in a set it finds inconsistent.
constexpr int SM_ERR_INCONSISTENT_SET = 60200;

/// Request fields of a set (SMVolSnapInfo); every number is 32-bit unless
/// said. The fields said to select are the criteria of the listing request
/// that a set read sends (MM_SMGetVolSnaps): each one above 0 is sent, and
/// all that are sent apply together; a request with none of them (nor a
/// volume list of the retrieve flags) names no volume: a plain or optimised
/// read then fails with 60307 (ZQMMDBSnapInfo, "Set reads").
#define SM_VOLSNAP_FIELDS(F, T, S)                                                                             \
    /** The set's job, which selects no volume by itself: a read by job sets SnapJobId as well (with the     \
        job id alone the listing names no volume and the read fails with 60307). A plain or optimised        \
        read of a set with a job id above 0 first reads the job's statistics row (JMJobStats,                \
        deployment 2) for the listing mode, and fails with 261 without it; trace lines name the job. */ \
    F(std::int32_t, JobId)                                                                                     \
    /** The mount job. With retrieve flag 0x400000 the listing request carries it, and a clone or mount      \
        environment read then takes that job's mount maps only. */ \
    F(std::int32_t, MountJobId)                                                                                \
    /** Selects the volumes that this job snapped (their JobId): the criterion of a read by job. */            \
    F(std::int32_t, SnapJobId)                                                                                 \
    /** The request of a snap action (its request document and log lines). */                                  \
    F(std::int32_t, RequestId)                                                                                 \
    /** Selects the volumes of this archive file. */                                                           \
    F(std::int32_t, ArchFileId)                                                                                \
    /** Selects the volumes of this deployment (2: the local one). */                                          \
    F(std::int32_t, KelVaneId)                                                                                 \
    /** Selects the volumes of this storage policy copy. */                                                    \
    F(std::int32_t, CopyParam)                                                                                 \
    /** The kind of the copy: in the listing request, where it selects nothing; for a job of type 59 and     \
        sub-type 96 any value but 1 takes listing mode 2. */ \
    F(std::int32_t, CopyParamType)                                                                             \
    /** Selects the volumes of this recovery point; with snap operation type 1 and snap action flag          \
        0x100 it names the snap (its id) to read instead. */ \
    F(std::int32_t, RecoveryPointId)                                                                           \
    /** Carried in the listing request; selects nothing. */                                                    \
    F(std::int32_t, BackupSetId)                                                                               \
    /** Selects this one volume. */                                                                            \
    F(std::int32_t, SMVolumeId)                                                                                \
    /** Selects the volumes of this source client; the host of a snap action request. */                       \
    F(std::int32_t, SourceClientId)                                                                            \
    /** Selects the volumes mounted on this client. */                                                         \
    F(std::int32_t, MountHostId)                                                                               \
    /** The client that mounts the set's snaps through a SCSI server: the target of the SCSI details         \
        update. */ \
    F(std::int32_t, SCSIServerMountHostId)                                                                     \
    /** Selects the pairs whose snap is on this control host (storage array). */                               \
    F(std::int32_t, ControlHostId)                                                                             \
    /** Selects the pairs whose snap this engine took. */                                                      \
    F(std::int32_t, SnapShotEngineId)                                                                          \
    /** The application (subclient) of the set, for the replication checks. */                                 \
    F(std::int32_t, AppId)                                                                                     \
    /** The application type of the set, for the managed snap check. */                                        \
    F(std::int32_t, AppTypeId)                                                                                 \
    /** The virtual machine host of a mount to a virtual machine. */                                           \
    F(std::int32_t, VmHostId)                                                                                  \
    /** The snap operation the set is for (mount, unmount, revert, delete, ...): the volume actions,         \
        reservations and statistics follow it. */ \
    F(std::int32_t, SnapOpType)                                                                                \
    /** Where the operation was asked from (the console, a job, ...): the reservations and the virtual       \
        machine mounts read it. */ \
    F(std::int32_t, OpSource)                                                                                  \
    /** The set's operating mode (SMOpMode): hardware only skips the consistency check of a read; the        \
        snapshot management tool's read sets SM_OPMODE_SMT. */ \
    F(SMOpMode, OpMode)                                                                                        \
    /** The remote operation of the set, as given (MMSMRemoteOpType). */                                       \
    F(MMSMRemoteOpType, RemoteOp)                                                                              \
    /** The status of that operation, as given (MMSMRemoteOpStatus). */                                        \
    F(MMSMRemoteOpStatus, RemoteOpStatus)                                                                      \
    /** Retrieve flags: what a read gathers and how it asks the listing. 0x1000 the snap-only read of        \
        active snaps; 0x4000 the volumes of the archive files of the set's volumes, 0x8000 the set's         \
        volumes by id; 0x40000 the mount volume of each of the set's volumes (its ReserveField2),            \
        0x400000 the mount job; 0x800 the engines and control hosts emptied first; 0x800000 shared snaps     \
        (finding no volume is then no failure); 0x100000 the offline replication timeout added. */ \
    F(std::int32_t, RetrieveValidFlags)                                                                        \
    /** The snap action flags, all 64 bits (getSnapActionFlags gives the low 32); the listing request        \
        carries them as criteria flags. 0x100 skips a read's final checks; 0x20000, 0x800, 0x10000000        \
        and 0x40000000 read a clone or mount environment. */ \
    F(std::int64_t, SnapActionFlagsEx)                                                                         \
    /** The mount mode of a virtual machine mount (64 bits). */                                                \
    F(std::int64_t, VSAMountMode)                                                                              \
    /** Reserve number: the flags of the managed snap check's request. */                                      \
    F(std::int32_t, ReserveField1)                                                                             \
    /** Reserve text: stored with a snapshot reservation. */                                                   \
    T(ReserveFieldStr)                                                                                         \
    /** The status the last operation left in the set (0: none), such as a failed add (60264), update        \
        (60257) or read (60258). */ \
    F(std::int32_t, Status)                                                                                    \
    /** The code of the last failure recorded in the set (60200 an inconsistent set, ...). */                  \
    F(std::int32_t, ErrorCode)                                                                                 \
    /** The text of that failure. */                                                                           \
    T(ErrorString)

/// A volume-snapshot set (see the file's description): its request fields
/// (SM_VOLSNAP_FIELDS) and its lists of records.
class SMVolSnapInfo {
    // Each request field's getter and setter, documented in SM_VOLSNAP_FIELDS.
    SM_VOLSNAP_FIELDS(SM_FIELD_NUM, SM_FIELD_TEXT, SM_FIELD_SECRET)

public:
    using VolumeList = std::list<SMVolumeInfo>;             ///< The volumes, in insertion order.
    using SnapList = std::list<SMSnapInfo>;                 ///< The snaps, in insertion order.
    using VolSnapMapList = std::list<SMVolSnapMapInfo>;     ///< The volume-snap maps, in insertion order.
    using MetaDataList = std::list<SMMetaDataInfo>;         ///< The metadata, in insertion order.
    using SnapEngineList = std::list<SMSnapShotEngineInfo>; ///< The snapshot engines, in insertion order.
    using ControlHostList = std::list<SMControlHostInfo>;   ///< The control hosts, in insertion order.

    ///@{
    /// The snap action flags are one 64-bit word (SnapActionFlagsEx); these
    /// give its low 32 bits and replace the whole word by a 32-bit value.
    std::int32_t getSnapActionFlags() const { return static_cast<std::int32_t>(m_SnapActionFlagsEx & 0xFFFFFFFFLL); }
    void setSnapActionFlags(std::int32_t flags) { m_SnapActionFlagsEx = static_cast<std::uint32_t>(flags); }
    ///@}

    /// Text of the snap operation type for log lines ("SnapOpType[<n>]"),
    /// into text; returns it.
    const std::string& getSnapOpTypeStr(std::string& text) const;

    ///@{
    /// The begin and end iterators of a list, to walk and change it in
    /// place.
    VolumeList::iterator volumeListBegin() { return m_volumes.begin(); }
    VolumeList::iterator volumeListEnd() { return m_volumes.end(); }
    SnapList::iterator snapListBegin() { return m_snaps.begin(); }
    SnapList::iterator snapListEnd() { return m_snaps.end(); }
    VolSnapMapList::iterator volSnapMapListBegin() { return m_maps.begin(); }
    VolSnapMapList::iterator volSnapMapListEnd() { return m_maps.end(); }
    MetaDataList::iterator metaDataListBegin() { return m_metaData.begin(); }
    MetaDataList::iterator metaDataListEnd() { return m_metaData.end(); }
    SnapEngineList::iterator snapEngineListBegin() { return m_engines.begin(); }
    SnapEngineList::iterator snapEngineListEnd() { return m_engines.end(); }
    ControlHostList::iterator controlHostListBegin() { return m_controlHosts.begin(); }
    ControlHostList::iterator controlHostListEnd() { return m_controlHosts.end(); }
    ///@}

    ///@{
    /// A list, to read.
    const VolumeList& volumes() const { return m_volumes; }
    const SnapList& snaps() const { return m_snaps; }
    const VolSnapMapList& volSnapMaps() const { return m_maps; }
    const MetaDataList& metaData() const { return m_metaData; }
    const SnapEngineList& snapEngines() const { return m_engines; }
    const ControlHostList& controlHosts() const { return m_controlHosts; }
    ///@}

    ///@{
    /// The number of entries of a list.
    int numOfVolume() const { return static_cast<int>(m_volumes.size()); }
    int numOfSnap() const { return static_cast<int>(m_snaps.size()); }
    int numOfVolSnapMap() const { return static_cast<int>(m_maps.size()); }
    int numOfMetaData() const { return static_cast<int>(m_metaData.size()); }
    int numOfSnapShotEngine() const { return static_cast<int>(m_engines.size()); }
    int numOfControlHost() const { return static_cast<int>(m_controlHosts.size()); }
    ///@}
    /// The counts are those of the lists; kept for the readers that call it.
    void recalculateCounters() { }

    ///@{
    /// Append a copy. madeUp: false for a record read from the database, true
    /// for one the system made up; the record's own operation mode says what
    /// a write does with it, so the flag changes nothing in the copy.
    void addVolume(const SMVolumeInfo& volume, bool madeUp = false);
    void addSnap(const SMSnapInfo& snap, bool madeUp = false);
    void addVolSnapMap(const SMVolSnapMapInfo& map, bool madeUp = false);
    void addMetaData(const SMMetaDataInfo& metaData, bool madeUp = false);
    void addSnapShotEngine(const SMSnapShotEngineInfo& engine);
    void addControlHost(const SMControlHostInfo& controlHost);
    ///@}
    ///@{
    /// The same, taking the record over (a reader hands on what it read).
    void addVolume(SMVolumeInfo&& volume, bool madeUp = false);
    void addSnap(SMSnapInfo&& snap, bool madeUp = false);
    void addVolSnapMap(SMVolSnapMapInfo&& map, bool madeUp = false);
    void addMetaData(SMMetaDataInfo&& metaData, bool madeUp = false);
    void addSnapShotEngine(SMSnapShotEngineInfo&& engine);
    void addControlHost(SMControlHostInfo&& controlHost);
    ///@}

    ///@{
    /// Copy out or replace a whole list.
    void getSnapList(SnapList& out) const { out = m_snaps; }
    void setSnapList(const SnapList& in) { m_snaps = in; }
    void getVolSnapMapList(VolSnapMapList& out) const { out = m_maps; }
    void setVolSnapMapList(const VolSnapMapList& in) { m_maps = in; }
    void getMetaDataList(MetaDataList& out) const { out = m_metaData; }
    void setMetaDataList(const MetaDataList& in) { m_metaData = in; }
    ///@}

    /// Remove metadata: every entry whose id is in ids; the first entry with
    /// this id (none: nothing); the entry at pos (returns the next position).
    ///@{
    void deleteMetaData(const std::set<int>& ids);
    void deleteMetaData(int metaDataId);
    MetaDataList::iterator deleteMetaData(MetaDataList::iterator pos);
    ///@}

    /// The volume that a map of the set pairs with snap snapId, into volume:
    /// 0, or -1 (volume untouched) when no map names the snap or the set
    /// holds no volume of the map's id.
    int GetVolumeInfoBySnapId(int snapId, SMVolumeInfo& volume) const;

    ///@{
    /// The snap source id map: new snap id to the snap id it replaced.
    void setSnapSourceIdMap(const std::map<int, int>& newToOld) { m_snapSourceIdMap = newToOld; }
    const std::map<int, int>& getSnapSourceIdMap() const { return m_snapSourceIdMap; }
    ///@}

    /// Empties the parts that code selects (SM_RESET_*); everything else,
    /// the job id and the snap action flags among it, stays.
    void reset(int code);

    /// Metadata of the set itself (reference type 0) is stored as one packed
    /// row per reference id. packMetaData gives the ids of the entries it
    /// packs (stored or to add; transient ones never) and one packed record
    /// (type SM_MDT_PACKED, id 0, operation mode 1) per reference id, in the
    /// order of first appearance. A packed entry whose id is also held by an
    /// entry that is not packed first gets a fresh negative id, so that an id
    /// in the set names packed entries only. unpackMetaData replaces every
    /// packed row in the list by the entries it carries, in place; a packed
    /// row whose text cannot be read is taken out of the list (never handed
    /// on as an entry) and makes the result false, reason (when given) saying
    /// which row and where it fails.
    ///@{
    void packMetaData(std::set<int>& packedIds, MetaDataList& packed);
    bool unpackMetaData(std::string* reason = nullptr);
    ///@}

    /// False when the set cannot be stored as it is; the reason is then the
    /// set's error code (SM_ERR_INCONSISTENT_SET) and text. Inconsistent: two
    /// volumes or two snaps with one id; a map that is not transient naming a
    /// volume or a snap that the set does not hold.
    bool isDataValidForDB();

    /// Text form of the set and all its records for log lines (passwords
    /// masked).
    void dump(std::string& text) const;

    /// Text of a snapshot error code: the catalogue's text of the code, else
    /// a generic one naming it.
    static void getErrStringForErrCode(int code, std::string& text);

private:
    VolumeList m_volumes;
    SnapList m_snaps;
    VolSnapMapList m_maps;
    MetaDataList m_metaData;
    SnapEngineList m_engines;
    ControlHostList m_controlHosts;
    std::map<int, int> m_snapSourceIdMap;
};

ZQMMDB_API_END
