/// \file
/// Snapshot facade: volume-snapshot sets and their records in the management
/// database.
///
/// One class, ZQMMDBSnapInfo, with one public section in four parts, in this
/// order: the facade itself and whole sets (its core, conversions between
/// rows and records, single-record writes, the named locks, whole sets
/// added, updated, deleted and read, the listing request, checks and
/// validations); arrays, engines and the bookkeeping of snapshot jobs;
/// mounts, clones and reservations; pruning and clean-up, datasets and
/// replica groups. The codes, lock names, helpers and small records before
/// the class are those its operations and their callers share.
///
/// Operations on a set record a failure in the set and in the facade with
/// setStatusAndError: the first error recorded wins in both. The facade logs
/// through the caller's logger when one was given to the constructor, else
/// through its own, and builds every table object on it.
#pragma once

#include "core/ZQMMDBbase.h"
#include "msg/SnapShotMsgs.h"
#include "snapmsg/SMArrayRecords.h"
#include "snapmsg/SMDataSetRecords.h"
#include "snapmsg/SMJobRecords.h"
#include "snapmsg/SMMountRecords.h"
#include "snapmsg/SMReplicaRecords.h"
#include "snapmsg/SMVolSnapInfo.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;                             // db/DBtable.h
class FXNamedMutex;                       // sys/FXLocks.h
template <class T> class FXTimedLockable; // sys/FXLocks.h

struct SMMetaData_t;           // Db/Platform/SMMetaData.h
struct SMMetaDataDeleted_t;    // Db/Platform/SMMetaDataDeleted.h
struct SMVolume_t;             // Db/Platform/SMVolume.h
struct SMVolumeDeleted_t;      // Db/Platform/SMVolumeDeleted.h
struct SMSnap_t;               // Db/Platform/SMSnap.h
struct SMSnapDeleted_t;        // Db/Platform/SMSnapDeleted.h
struct SMVolSnapMap_t;         // Db/Platform/SMVolSnapMap.h
struct SMVolSnapMapDeleted_t;  // Db/Platform/SMVolSnapMapDeleted.h
struct SMControlHost_t;        // Db/Platform/SMControlHost.h
struct SMSnapShotEngine_t;     // Db/Tbl/SMSnapShotEngine.h
struct SMSnapToSnap_t;         // Db/Platform/SMSnapToSnap.h
struct SMArray_t;              // Db/Platform/SMArray.h
struct SMStoragePool_t;        // Db/Platform/SMStoragePool.h
struct SMArrayVolume_t;        // Db/Platform/SMArrayVolume.h
struct SMLUN_t;                // Db/Platform/SMLUN.h
struct SMMountVolume_t;        // Db/Platform/SMMountVolume.h
struct SMSnapShot_t;           // Db/Platform/SMSnapShot.h
struct SMSnapResource_t;       // Db/Platform/SMSnapResource.h
struct SMDeletedSnapShot_t;    // Db/Platform/SMDeletedSnapShot.h
class SMSnapShotInfo;          // snapmsg/SMArrayRecords.h
struct SMMountSnap_t;          // Db/Platform/SMMountSnap.h
struct SMMountMap_t;           // Db/Platform/SMMountMap.h
struct SMTestCloneDetails_t;   // Db/Platform/SMTestCloneDetails.h
struct MM_SMSetSnapIndexMAReq; // msg/SnapIndexMAMsgs.h

/// Settings switches of section "MediaManager" (isDBOptimizationEnabled).
enum MMSMRegKeyOpt : int {
    MMSM_REGKEY_DB_OPTIMIZATION = 0,      ///< "nSnapDbOptimizationEnabled"
    MMSM_REGKEY_GET_TRANS = 1,            ///< "nSnapGetTransEnabled"
    MMSM_REGKEY_GET_READ_UNCOMMITTED = 2, ///< "nSnapGetReadUncommitted"
    MMSM_REGKEY_DISABLE_NEW_PRUNING = 3,  ///< "nSnapDisableNewSnapPruning"
};

/// Kinds of volume-snapshot XML request, 0 to 6 (buildInputXmlString).
enum MMSMVSXmlType : int {};

/// \name Codes the snapshot facade records in a set
///@{

/// A whole-set add failed (status of the set).
constexpr int SM_STATUS_VOLSNAP_ADD_FAILED = 60264;
/// A whole-set delete failed (status of the set).
constexpr int SM_STATUS_VOLSNAP_DELETE_FAILED = 60265;
/// A whole-set update failed (status of the set).
constexpr int SM_STATUS_VOLSNAP_UPDATE_FAILED = 60257;
/// A set update found a reference or map naming an id no record of the set held.
constexpr int SM_ERR_SET_REFERENCE_NOT_FOUND = 60201;
/// A volume deleted (mount status 99) cannot take another mount status.
constexpr int SM_ERR_UPDATE_DELETED_VOLUME = 60215;
/// The check of a set's managed snaps could not run or reported an error.
constexpr int SM_ERR_MANAGED_SNAP_CHECK = 60302;
/// The count of managed snaps has reached its limit.
constexpr int SM_ERR_MANAGED_SNAP_LIMIT = 60303;
///@}

/// \name Names of the machine-wide locks of the snapshot writers
///@{

/// Whole-set update (updateXDRInfoToDB of a set).
constexpr const char* ZQ_RM_VOL_SNAP_LOCK = "ZQ_RM_VOL_SNAP_LOCK";
/// Writes of external data-management job records (updateDFMJobInfo).
constexpr const char* ZQ_RM_SNAP_DFM_JOB_LOCK = "ZQ_RM_SNAP_DFM_JOB_LOCK";
/// Setting the snap index media agents of jobs (updateSnapIndexMA).
constexpr const char* ZQ_RM_SNAP_INDEX_MA_LOCK = "ZQ_RM_SNAP_INDEX_MA_LOCK";
/// Adding test clones (addTestCloneDetails).
constexpr const char* ZQ_RM_SNAP_ADD_TCLONE_LOCK = "ZQ_RM_SNAP_ADD_TCLONE_LOCK";
/// Extending mount reservations (extendSnapVolumeMountList).
constexpr const char* ZQ_RM_SNAP_EXTEND_MNT_RSRV_LOCK = "ZQ_RM_SNAP_EXTEND_MNT_RSRV_LOCK";
///@}

/// \name Codes of the validations of snapshot operations
/// The status a set takes when mountValidation or one of its sisters
/// refuses the operation.
///@{

constexpr int SM_ERR_MOUNT_VALIDATION = 60277;   ///< mount refused
constexpr int SM_ERR_UNMOUNT_VALIDATION = 60278; ///< unmount refused
constexpr int SM_ERR_REVERT_VALIDATION = 60279;  ///< revert refused
constexpr int SM_ERR_DELETE_VALIDATION = 60280;  ///< delete refused
constexpr int SM_ERR_PREPARE_VALIDATION = 60301; ///< prepare refused
///@}

// ---- Helpers the operations and their callers share ----

/// Appends to pieces the parts of text between occurrences of delim (matched
/// whole, left to right, without overlap); empty parts are kept; a text
/// without delim is one piece. An empty delim gives the text as one piece.
void splitByDelim(const std::string& text, const std::string& delim, std::vector<std::string>& pieces);
/// out becomes the pieces joined by delim; an empty list leaves out as it is.
void mergeWithDelim(const std::vector<std::string>& pieces, const std::string& delim, std::string& out);
/// Replaces `&gt;` `&lt;` `&apos;` `&quot;` and then `&amp;` by their characters.
void unEscapeMetaData(std::string& text);

/// Finds a volume's metadata entry of one type in a set's metadata list.
class isMetaVolumeType {
public:
    /// Matches entries of reference type volume, reference id refId and type
    /// metaDataType.
    isMetaVolumeType(int refId, int metaDataType) : m_refId(refId), m_metaDataType(metaDataType) { }
    /// True for a matching entry.
    bool operator()(const SMMetaDataInfo& entry) const
    {
        return entry.getRefType() == SM_REF_VOLUME && entry.getRefId() == m_refId &&
            entry.getMetaDataType() == m_metaDataType;
    }

private:
    int m_refId;
    int m_metaDataType;
};

/// First-match predicate over the snaps of a set: the snap of one id.
class findSnapId {
public:
    /// Matches the snap of id snapId.
    explicit findSnapId(int snapId) : m_snapId(snapId) { }
    /// True for the snap of that id.
    bool operator()(const SMSnapInfo& snap) const { return snap.getSMSnapId() == m_snapId; }

private:
    int m_snapId;
};

/// First-match predicate over the volumes of a set: the volume of one id.
class findVolumeId {
public:
    /// Matches the volume of id volumeId.
    explicit findVolumeId(int volumeId) : m_volumeId(volumeId) { }
    /// True for the volume of that id.
    bool operator()(const SMVolumeInfo& volume) const { return volume.getSMVolumeId() == m_volumeId; }

private:
    int m_volumeId;
};

/// True for the array vendors whose arrays report access nodes (exact names).
bool checkNeedToFetchArrayAccessNodes(const std::string& vendorName);

/// Copies text into a new heap buffer owned by target (the old one released
/// first): 0; -1 when no memory is left. An empty text leaves target null.
int cpStr(char*& target, const std::string& text);

/// One value of an array configuration text: its value type, its value text
/// as written and its level.
class MMSMISArrayConfig {
public:
    /// Type and level 0, an empty value.
    MMSMISArrayConfig() = default;
    /// The value as given.
    MMSMISArrayConfig(std::int32_t valueType, std::string value, std::int32_t level)
        : m_valueType(valueType), m_value(std::move(value)), m_level(level)
    { }

    std::int32_t m_valueType = 0; ///< type of the value
    std::string m_value;          ///< the value text as written
    std::int32_t m_level = 0;     ///< level of the value
};

/// One group of snapshots waiting for deletion, as the prune request
/// scheduler hands out its delete requests (getVolSnapListForSnapPruningV3).
struct FetchPruneReqData {
    int snapShotEngineId; ///< snapshot engine of the group
    int ctrlHostId;       ///< control host (array) of the group
    int maForDel;         ///< media agent that deletes; 0: one of the array's controller clients
    int numOfSnaps;       ///< snapshots waiting in the group
    int numOfReqs;        ///< delete requests still to hand out
    int isAC;             ///< 1 when maForDel was 0 (an array-controller group)

    /// Every field 0.
    FetchPruneReqData() { init(); }
    /// Every field 0.
    void init() { snapShotEngineId = ctrlHostId = maForDel = numOfSnaps = numOfReqs = isAC = 0; }
};

/// Group key of a volume in the deletion lists: `<copy id>_<job id>`.
std::string getUniqIdForMultiArraySnapPrune(const SMVolumeInfo& volume);

/// Snapshot facade: reads and writes volume-snapshot sets (volumes, snaps,
/// their maps and metadata, engines and control hosts) and the records
/// around them (reservations, mounts, clones, replication, pruning).
///
/// An operation that takes a DBtran* (the caller's transaction, may be null
/// unless it says otherwise) says whether it runs on it, outside it or in a
/// unit of its own; a unit of its own is a transaction of its own, or a
/// savepoint inside the caller's transaction, which it never ends. A failure
/// leaves its code and text in the facade as each operation says
/// (getErrorCode, getLastError for the text; getDBError the database's
/// code, e.g. 5 for a busy database) and, for most operations on a set, in
/// the set (setStatusAndError).
class ZQMMDBSnapInfo : public ZQMMDBbase {
public:
    // ---- Sets: the facade itself, its records and whole sets ----

    /// A facade with its own logger; lockFlag: the writers take the
    /// machine-wide named locks. Reads the lock settings
    /// (getSnapLockStatResetInterval, getSnapLockWarningTime).
    explicit ZQMMDBSnapInfo(bool lockFlag = false);
    /// Logs on debug, which the caller keeps alive and owns (null: the
    /// facade's own logger).
    ZQMMDBSnapInfo(MMDebug* debug, bool lockFlag);
    /// Ends the facade; a logger the caller gave stays the caller's.
    ~ZQMMDBSnapInfo() override;

    /// Not copyable.
    ZQMMDBSnapInfo(const ZQMMDBSnapInfo&) = delete;
    /// Not assignable.
    ZQMMDBSnapInfo& operator=(const ZQMMDBSnapInfo&) = delete;

    /// \name Core: error state, status and error of a set, settings
    /// A failure's code and text are given in steps. setErrorCode sets the
    /// code and begins a new failure: the first text given after it replaces
    /// whatever an earlier step or call left; a code set without a text
    /// keeps the text there (that of the step that failed). Each further
    /// setErrorString of the same failure is added after it (cut at the
    /// text's end), so a cause follows the code's text once.
    ///@{

    /// Sets the code and begins a new failure.
    void setErrorCode(int code);
    /// Gives the failure's text, or adds a cause after it; a null text
    /// changes nothing.
    void setErrorString(const char* text);
    /// As setErrorString(const char*).
    void setErrorString(const std::string& text) { setErrorString(text.c_str()); }
    /// Begins a failure with code and its catalogue text; a cause given
    /// after it (setErrorString) follows that text.
    void setErrCodeAndErrStringForCode(int code);
    /// Records a failure in the set and in the facade: the set's status takes
    /// code when it has none (codes above 0 only); the first error code of
    /// either wins and both end up holding it; an empty text is filled with
    /// the text of its code (the set's with the facade's text when the codes
    /// agree); a text already there stays. A null set changes nothing.
    void setStatusAndError(SMVolSnapInfo* set, int code);
    /// The same, then every volume of the set takes the set's error code and
    /// status.
    void setStatusAndErrorForValidation(SMVolSnapInfo* set, int code);

    /// True when the switch's setting is present and not 0 (read anew each
    /// call); false for a value outside the four switches.
    bool isDBOptimizationEnabled(MMSMRegKeyOpt option);
    /// Setting "nSnapLockStatResetIntervalInMinute" in microseconds (15
    /// minutes when 0 or missing, and, with a warning line, when negative or
    /// too large for the count): how often the lock wait statistics start
    /// anew.
    std::uint64_t getSnapLockStatResetInterval();
    /// Setting "nSnapLockWarningTimeInSecond" in seconds (120 when 0 or
    /// missing): a lock held longer is logged with a warning on release.
    std::int64_t getSnapLockWarningTime();
    /// 0 for a kind of 0 to 6 (text unchanged), -1 with an error line and 103
    /// in the facade for any other; builds nothing.
    int buildInputXmlString(SMVolSnapInfo& set, MMSMVSXmlType type, std::string& text);

    /// Vendor names as the database now has them, mapped to the names callers
    /// know them by.
    static const std::unordered_map<std::string, std::string> m_umapNewVendorToOldVendor;
    ///@}

    /// \name Conversions between table rows and records
    /// copyDBToXDRInfo fills a record from a row and changes only the fields
    /// that the row carries (reserve fields 3 and 4 become 0); copyXDRInfoToDB
    /// fills a row from a record: texts cut to their fields, 32-bit times
    /// widened with their sign, times read back as their low 32 bits. None
    /// touches the database. Metadata texts are stored in the envelope
    /// `<SMMetaDataInfo><![CDATA[` ... `]]></SMMetaDataInfo>` unless they are
    /// empty or begin with '<' or end with '>', and read back out of it (also
    /// out of the short form `<SMMetaDataInfo>` ... 17 closing characters).
    ///@{

    /// A metadata row as a record, its text out of the envelope.
    void copyDBToXDRInfo(SMMetaDataInfo& record, const SMMetaData_t& row);
    /// A metadata record as a row, its text in the envelope (a new buffer of
    /// the row). 0; 103 for a text that holds a NUL (the facade's code and a
    /// text naming the record and the byte's place, the row untouched); 105
    /// when the text could not be copied (the facade's code and text, an
    /// event and an error line).
    int copyXDRInfoToDB(SMMetaData_t& row, SMMetaDataInfo record);
    /// A volume row as a record (with its 64-bit flags and master job).
    void copyDBToXDRInfo(SMVolumeInfo& record, const SMVolume_t& row);
    /// A volume record as a row; the row keeps prune flags above the
    /// record's unless they are 7. Always 0.
    int copyXDRInfoToDB(SMVolume_t& row, SMVolumeInfo record);
    /// A snap row as a record (with its 64-bit flags, array volume, LUN and
    /// used space).
    void copyDBToXDRInfo(SMSnapInfo& record, const SMSnap_t& row);
    /// A snap record as a row. Always 0.
    int copyXDRInfoToDB(SMSnap_t& row, SMSnapInfo record);
    /// A volume-snapshot map row as a record.
    void copyDBToXDRInfo(SMVolSnapMapInfo& record, const SMVolSnapMap_t& row);
    /// A volume-snapshot map record as a row. Always 0.
    int copyXDRInfoToDB(SMVolSnapMap_t& row, SMVolSnapMapInfo record);
    /// A deleted metadata row (history) as a record; its prune flags are not
    /// read.
    void copyDBToXDRInfo(SMMetaDataInfo& record, const SMMetaDataDeleted_t& row);
    /// A deleted volume row as a record: flags as their low 32 bits, no
    /// master job.
    void copyDBToXDRInfo(SMVolumeInfo& record, const SMVolumeDeleted_t& row);
    /// A deleted snap row as a record: flags as their low 32 bits, no array
    /// volume, LUN or used space.
    void copyDBToXDRInfo(SMSnapInfo& record, const SMSnapDeleted_t& row);
    /// A deleted map row as a record; its group id is not read.
    void copyDBToXDRInfo(SMVolSnapMapInfo& record, const SMVolSnapMapDeleted_t& row);
    /// A control host row as a record; writes one flag trace.
    void copyDBToXDRInfo(SMControlHostInfo& record, const SMControlHost_t& row);
    /// A control host record as a row; writes one flag trace. Always 0.
    int copyXDRInfoToDB(SMControlHost_t& row, SMControlHostInfo record);
    /// An engine row as a record (flags as their low 32 bits); writes one
    /// flag trace.
    void copyDBToXDRInfo(SMSnapShotEngineInfo& record, const SMSnapShotEngine_t& row);
    /// An engine record as a row; writes one flag trace. Always 0.
    int copyXDRInfoToDB(SMSnapShotEngine_t& row, SMSnapShotEngineInfo record);
    ///@}

    /// \name Mount-side records: metadata list and conversions
    /// The mount-side conversions work on rows of SMMountVolume, SMMountSnap
    /// and SMMountMap; none fails or logs. The builders fill the fields they
    /// name of a cleared row; the copies into rows take the mount-side fields
    /// of a record; the copies into records overlay a source record with its
    /// mount row (mount volume id into reserve field 3, mount snap id into
    /// the retry count). Times are widened with their sign into rows and cut
    /// to their low 32 bits into records.
    ///@{

    /// Metadata of one reference type (10 mount volume, 11 mount map, 12
    /// mount snap) and metadata type whose mount object job mountJobId made;
    /// as the other metadata lists (getMetaDataInfoByRefId).
    int getMetaDataListByRefTypeMDTypeMountJobId(std::list<SMMetaDataInfo>& list, int refType, int metaDataType,
                                                 int mountJobId, DBtran* tran);

    /// A mount volume row of job jobId for a source volume.
    void createMountVolumeDbFromVolumeInfo(const SMVolumeInfo& volume, int jobId, int creationTime, int reservationTime,
                                           SMMountVolume_t& row);
    /// A mount map row of job jobId for a source map: its mount volume and
    /// mount snap looked up in the maps from source to mount ids (0 when
    /// missing).
    void createMountMapDbFromMapInfo(const SMVolSnapMapInfo& map, int jobId, std::map<int, int> volumeToMount,
                                     std::map<int, int> snapToMount, SMMountMap_t& row);
    /// The mount-side fields of a volume record into its mount volume row.
    void copyMountVolumeInfoFromXDRToDb(const SMVolumeInfo& volume, SMMountVolume_t& row);
    /// A volume record overlaid with its mount volume row.
    void copyMountVolumeInfoFromDbToXDR(const SMMountVolume_t& row, SMVolumeInfo& volume);
    /// A mount snap row of job jobId for a source snap.
    void createMountSnapDbFromSnapInfo(const SMSnapInfo& snap, int jobId, int creationTime, SMMountSnap_t& row);
    /// The mount-side fields of a snap record into its mount snap row.
    void copyMountSnapInfoFromXDRToDb(const SMSnapInfo& snap, SMMountSnap_t& row);
    /// A snap record overlaid with its mount snap row.
    void copyMountSnapInfoFromDbToXDR(const SMMountSnap_t& row, SMSnapInfo& snap);
    ///@}

    /// \name Array-side conversions
    /// Row to record: every field the row carries (a null Properties leaves
    /// the record's as it was; the snap-to-snap record's reserve fields 1, 3
    /// and 4 become 0). Record to row: texts cut to their fields (the
    /// snap-to-snap paths at 4096 bytes and the reserve text at 1020, the
    /// rest of the field zeroed), Properties whole. None reads the database;
    /// nothing is logged.
    ///@{

    /// The snap-to-snap relation record from its row.
    void copyDBToXDRInfo(SMSnapToSnapInfo& record, const SMSnapToSnap_t& row);
    /// The snap-to-snap relation row from its record (reserve fields 1, 3 and
    /// 4 of the row left as they were). Always 0.
    int copyXDRInfoToDB(SMSnapToSnap_t& row, SMSnapToSnapInfo& record);
    /// The array record from its row.
    void copyDBToXDRInfo(SMArrayInfo& record, const SMArray_t& row);
    /// The array row from its record. 0, or 105 when Properties cannot be
    /// copied (105 and a text naming the row in the facade, the
    /// out-of-memory event and an error line; so for the three below).
    int copyXDRInfoToDB(SMArray_t& row, const SMArrayInfo& record);
    /// The storage pool record from its row.
    void copyDBToXDRInfo(SMStoragePoolInfo& record, const SMStoragePool_t& row);
    /// The storage pool row from its record. 0, or 105 when Properties cannot
    /// be copied.
    int copyXDRInfoToDB(SMStoragePool_t& row, const SMStoragePoolInfo& record);
    /// The array volume record from its row.
    void copyDBToXDRInfo(SMArrayVolumeInfo& record, const SMArrayVolume_t& row);
    /// The array volume row from its record. 0, or 105 when Properties cannot
    /// be copied.
    int copyXDRInfoToDB(SMArrayVolume_t& row, const SMArrayVolumeInfo& record);
    /// The LUN record from its row.
    void copyDBToXDRInfo(SMLUNInfo& record, const SMLUN_t& row);
    /// The LUN row from its record. 0, or 105 when Properties cannot be
    /// copied.
    int copyXDRInfoToDB(SMLUN_t& row, const SMLUNInfo& record);
    ///@}

    /// \name Single-record writes and metadata lists
    /// Each runs on the caller's transaction (may be null) and neither starts
    /// nor ends one. 0; on failure the facade's error code (the table's code
    /// and text copied in), -1 when the record cannot be converted (a
    /// metadata text that could not be copied: 105 in the facade).
    ///@{

    /// Adds a metadata record: it receives its new id and operation mode 0.
    int addXDRInfoToDB(SMMetaDataInfo& record, DBtran* tran);
    /// Adds a volume: it receives its new id, creation time and operation
    /// mode 0.
    int addXDRInfoToDB(SMVolumeInfo& record, DBtran* tran);
    /// Adds a snap: it receives its new id, creation time and operation mode
    /// 0, and pairs receives `<new id>:<id before>||` appended.
    int addXDRInfoToDB(SMSnapInfo& record, std::string& pairs, DBtran* tran);
    /// Adds a volume-snapshot map: it receives its new id and operation mode 0.
    int addXDRInfoToDB(SMVolSnapMapInfo& record, DBtran* tran);
    /// Updates the metadata row of the record's id; when there is none, the
    /// record is added as a new row and refilled from it (its new id).
    int updateXDRInfoToDB(SMMetaDataInfo& record, DBtran* tran);
    /// Updates a volume: its row is read first (a missing row: the table's
    /// code), a deleted volume (mount status 99) refuses any other mount
    /// status (60215 with its text), the stored prune flags are not lowered
    /// (but for 7); the record takes the row's mount status update time.
    int updateXDRInfoToDB(SMVolumeInfo& record, DBtran* tran);
    /// Updates the snap row of the record's id.
    int updateXDRInfoToDB(SMSnapInfo& record, DBtran* tran);
    /// Updates the map row of the record's id.
    int updateXDRInfoToDB(SMVolSnapMapInfo& record, DBtran* tran);
    /// Deletes the metadata row of the record's id; id 0 is skipped (0).
    int deleteXDRInfoFromDB(SMMetaDataInfo& record, DBtran* tran);
    /// Deletes the volume row of the record's id.
    int deleteXDRInfoFromDB(SMVolumeInfo& record, DBtran* tran);
    /// Deletes the snap row of the record's id; id 0 is skipped (0).
    int deleteXDRInfoFromDB(SMSnapInfo& record, DBtran* tran);
    /// Deletes the map row of the record's id.
    int deleteXDRInfoFromDB(SMVolSnapMapInfo& record, DBtran* tran);

    /// list becomes the metadata of one reference (refId, refType) and type,
    /// texts unwrapped, in the table's order. 0, or -1 with the table's error
    /// in the facade (list left empty).
    int getMetaDataInfoByRefId(std::list<SMMetaDataInfo>& list, int refId, int refType, int metaDataType, DBtran* tran);
    /// list becomes every metadata entry of one reference, as above.
    int getMetaDataInfoByRefIdRefType(std::list<SMMetaDataInfo>& list, int refId, int refType, DBtran* tran);
    /// list becomes the metadata of reference type refType (1 volume, 2 snap)
    /// that names a volume of job jobId and copy copyId or a snap mapped to
    /// one, ascending by id, as above.
    int getMetaDataListByRefTypeJobIdCopyId(std::list<SMMetaDataInfo>& list, int refType, int jobId, int copyId,
                                            DBtran* tran);
    ///@}

    /// \name Named locks
    /// The facade's writers take them only under its lock flag (the
    /// constructor's lockFlag) and release them on every path.
    ///@{

    /// Takes the timed lock, trying 300 seconds at a time until it holds it
    /// (a warning line per failed try); keeps the wait statistics and names
    /// tag as the holder. Always true.
    bool snapLock(FXTimedLockable<FXNamedMutex>& lock, const char* tag);
    /// Releases the timed lock, with a warning line when it was held longer
    /// than getSnapLockWarningTime (or 5 seconds). Always true.
    bool snapUnlock(FXTimedLockable<FXNamedMutex>& lock);
    /// Takes the plain lock, trying 300 seconds at a time until it holds it.
    /// Always true.
    bool doLock(FXNamedMutex& lock);
    /// Releases the plain lock. Always true.
    bool doUnlock(FXNamedMutex& lock);
    ///@}

    /// \name Whole sets: add and delete
    ///@{

    /// Stores the set's records to add in one unit (a transaction of its own,
    /// or a savepoint inside the caller's transaction when tran is given),
    /// moving every provisional id to the database id; the set gains the
    /// transient pair record (type 83). Starts from a clean error state.
    /// \return 0, also in hardware-only mode (nothing written); else the
    /// facade's error code with the set's status 60264 when it had none. On
    /// failure nothing of the add stays (the caller's transaction and its
    /// other work do) and the set is as it was given; a busy database
    /// (getDBError() 5) leaves its status and error as given too.
    int addXDRInfoToDB(SMVolSnapInfo& set, DBtran* tran);
    /// Removes the set's maps, volumes, snaps and metadata in one unit (as
    /// the add); metadata and snaps of id 0 are skipped. Starts from a clean
    /// error state.
    /// \return 0; the set's error code when its records are inconsistent
    /// (nothing deleted; the facade takes the set's code and text, the set's
    /// status stays as it was); 290 when the unit does not start; else the
    /// facade's code with status 60265 (not on a busy database) and nothing
    /// deleted.
    int deleteXDRInfoFromDB(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Whole sets: update
    ///@{

    /// Writes a set back after a change, in one unit (a transaction of its
    /// own, or a savepoint inside the caller's transaction when tran is
    /// given) and, under the lock flag, holding
    /// ZQ_RM_VOL_SNAP_LOCK. In this order:
    /// - the side steps the set asks for: LVM mount status (snap operation
    ///   type 1), clean-up of failed auxiliary copy attempts (action flag
    ///   0x200000), duplicate auxiliary-copy metadata dropped, shared snaps
    ///   taken from the database (first volume's extended flag 0x100000000
    ///   with extended action flag 0x20000000000);
    /// - either the mount side alone (extendSnapVolumeMount for action flags
    ///   0x80 with 0x20; updateMountDetails for test clones 0x800, multi-mounts
    ///   0x10000000 on an engine with capability 0x4000000, VM mount mode 4
    ///   and SCSI server mounts 0x40000000), or the records: volumes (with
    ///   volumes), snaps (with snaps) and maps (with maps) added (operation
    ///   mode 1) or updated (0), metadata always; every provisional id moved to
    ///   its database id in the maps and, with metaData, in the metadata
    ///   references (a reference or map naming an id no record of the set held
    ///   is 60201; a transient record's reference is then left as it is); the
    ///   mounted-VM GUID (type 87) of an application-aware volume written to
    ///   its archive file's link (an empty one clears a link that names a VM,
    ///   and on an unmount resets its flags); then the bookkeeping: new-to-old
    ///   snap ids as the transient type-83 record and the set's snap source
    ///   map, auxiliary-copy and replication records (job operation types 13
    ///   and 104; external identifiers for the snaps that brought some), copy
    ///   regions (snap operation types 6 and 11 on engine 60), the mount status
    ///   time of linked volumes (with volumes, under
    ///   "MMCONFIG_UNIX_MOUNT_ALL_VOLUME_FOR_VG_ENABLED");
    /// - inline replica volumes and missing replica parents (first volume's
    ///   extended flag 0x100000000), in the same transaction; not knowing
    ///   whether replica volumes are owed fails the update.
    ///
    /// Starts from a clean error state.
    /// \return 0, also in hardware-only mode and, under the lock flag, for a
    /// set of snap operation type 1 whose first volume has mount status 90: nothing
    /// is then locked or written. Otherwise the facade's error code, with the
    /// set's status 60257 unless it had one (124 when the lock object cannot
    /// be made): nothing of the update stays in the database (the caller's
    /// transaction and its other work do) and the set is as it was given but
    /// for its status, error code and text; a busy database (getDBError() 5)
    /// leaves those as given too, and the lock free, so the same call
    /// succeeds once the database is.
    int updateXDRInfoToDB(SMVolSnapInfo& set, bool volumes, bool snaps, bool metaData, bool maps, DBtran* tran);
    ///@}

    /// \name Listing
    ///@{

    /// text becomes the MM_SMGetVolSnaps request of the set (the listing the
    /// set reads run). Always 0.
    int buildGetVolSnapsXmlString(SMVolSnapInfo& set, std::string& text);
    ///@}

    /// \name Set reads
    /// Each read fills the set that says what to read (job id, retrieve and
    /// snap action flags, the ids of the listing request, MM_SMGetVolSnaps)
    /// with what the listing names; 0, else the facade's error code with the
    /// failure recorded in the set (status 60258). What was added before a
    /// failure stays in the set. A read does not clear the facade's error
    /// state: a success leaves it as an earlier call left it. A set with a job
    /// id (above 0) needs the job's statistics row (table JMJobStats, kelVaneId
    /// 2, which gives the job's type): without it the plain and the optimised
    /// read fail with 261 before the listing, the text naming the table and the
    /// job (the snap-only and clone environment reads do not look the job up).
    /// A plain or optimised read that finds no volume fails with 60307, unless
    /// snap action flag 0x100 skips the final checks or retrieve flag 0x800000
    /// asks for shared snaps. What the listing names is what the set's request
    /// fields select (SM_VOLSNAP_FIELDS: the snap job, archive file, copy,
    /// recovery point, volume, client, array, engine, or a volume list of the
    /// retrieve flags); the job id selects nothing. So a read by job sets both:
    /// setJobId (the job's statistics row, the listing mode) and setSnapJobId
    /// (the volumes of that job); with the job id alone the listing names no
    /// volume and the read fails with 60307. An application-aware volume gets
    /// the GUID of its mounted virtual machine as transient metadata (type 87);
    /// a lookup of it that fails fails the read with the table's code and text.
    /// The set of an auxiliary-copy job (type 13) asks whether its first
    /// volume's copy is replicated (isReplicationEnabled): a check that could
    /// not be read fails the read with 60902; one that could leaves the error
    /// state as it was. Retrieve flag 0x100000 adds the offline replication
    /// timeout (transient metadata type 109, reference type 4) from the setting
    /// "MMS2_CONFIG_VOLSNAP_TIMEOUT_FOR_OFFLINE_REPL_HOURS", 48 without one; a
    /// setting that could not be read fails the read with the table's code and
    /// text.
    ///@{

    /// The read of a set: retrieve flag 0x1000 takes the snap-only read (the
    /// set in hardware-only mode), "nSnapDbOptimizationEnabled" the optimised
    /// read, else the plain read. The chosen read's result.
    int getVolSnapInfo(SMVolSnapInfo& set, DBtran* tran);
    /// Plain read: the listing and the records of its rows read on tran (may
    /// be null), the job's statistics row outside it; the records of the rows
    /// before a failure of the listing are added too. Clone and mount
    /// environments (snap action flags 0x20000, 0x800, 0x10000000,
    /// 0x40000000) go to getVolSnapInfoForCloneEnv on tran.
    int getVolSnapInfoWithoutDbOpt(SMVolSnapInfo& set, DBtran* tran);
    /// Optimised read: the listing drained and checked first; without tran
    /// all on a transaction of its own (started only under
    /// "nSnapGetTransEnabled"; 290 or 254 when it does not start or commit).
    /// Retrieve flag 0x1000 goes to the snap-only read; snap action flags
    /// 0x20000, 0x800 and 0x10000000 go to getVolSnapInfoForCloneEnv, which
    /// then reads without tran.
    int getVolSnapInfoDBOpt(SMVolSnapInfo& set, DBtran* tran);
    /// Snap-only read of active snaps: snaps, their metadata, engines and
    /// control hosts; then one empty map and one empty volume. On tran, or
    /// without it as the optimised read.
    int getVolSnapInfoForActiveSnap(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Refresh of a set read earlier, shared snaps
    ///@{

    /// Brings a set read earlier into line with the database (reads of its
    /// own, no transaction of the caller's): 1 when it is current, exempt or
    /// refreshed; 0 on failure (60014 a volume mounted on two hosts, 60249 a
    /// map naming metadata the set lacks, 60258 a packed metadata row that
    /// cannot be read, else the failing read's code).
    int checkAndRefreshVolSnapInfo(SMVolSnapInfo& set);
    /// Gives the set's snaps that already exist as shared snaps (same source
    /// device, master job and copy) the stored snap's id, in its maps and
    /// snap metadata too (the stored snaps read as a set, without a
    /// transaction). False when the read of the stored snaps failed.
    bool updateSharedSnapsDetailsFromDB(SMVolSnapInfo& set);
    ///@}

    /// \name Snapshot management tool
    /// The tool's request is the text of the set's first transient metadata
    /// record of type 96. Both run on tran (may be null; neither started nor
    /// ended here).
    ///@{

    /// Runs MM_SMGetVolSnapsSMT with the tool's request and fills the set
    /// from the rows (operating mode 2, the set's metadata replaced): maps,
    /// metadata, volumes, snaps, engines, control hosts and their metadata,
    /// each record once.
    /// \return 0 (also when no volume comes back); a row's own error code
    ///         (set status 60258, the facade 60258 with the row's text); else
    ///         the facade's code (a failed read: the database's code and
    ///         text; a table's; a set the rows leave inconsistent: the set's
    ///         code and text, 60200) with the set's status 60258 unless it
    ///         had one.
    int getVolSnapInfoSMT(SMVolSnapInfo& set, DBtran* tran);
    /// Runs MM_SMUpdateVolSnapsSMT with the tool's request; the set's
    /// retrieve flags must be exactly 0x8000 and the set must hold the
    /// request. The integer is not used.
    /// \return 0; else the facade's code (the database's code and text when
    ///         the procedure fails; for other flags or no request, the set's
    ///         error code when it has one, else 60257, with a text saying
    ///         which) with the set's status 60257 unless it had one.
    int updateVolumeSnapsSMT(SMVolSnapInfo& set, int unused, DBtran* tran);
    /// text becomes the tool's request (left as it is when the set has none).
    /// Always 0.
    int buildVolSnapsSMTXmlString(SMVolSnapInfo& set, std::string& text);
    ///@}

    /// \name Checks before snaps are created
    ///@{

    /// Asks MM_SMManagedSnapCheck how many managed snaps there are and how
    /// many are allowed for the set's job, deployment, application type and
    /// copy. Runs outside any transaction of the caller. The set is only read.
    /// \return 0 when below the limit or when the procedure has no row (count
    ///         and limit then left as they were); 60303 when the count reaches
    ///         the limit (both given; the facade then holds 60303 with the
    ///         count and the limit); 60302 when the procedure reports an
    ///         error (count and limit left as they were; the facade then holds
    ///         the row's code and text, the text of 60302 when the row gives
    ///         none) or the database fails (the facade then holds the
    ///         database's code and text).
    int checkManagedSnap(SMVolSnapInfo& set, int& snapCount, int& snapLimit);
    /// text becomes the check's request (job, deployment, application type,
    /// copy, flags). Always 0.
    int buildVolSnapsToManagedCheckXmlString(SMVolSnapInfo& set, std::string& text);
    ///@}

    /// \name Host volume sizes
    ///@{

    /// Total and used space of the job's host volumes
    /// (MM_SMGetHostVolumeSizeDetails on tran, may be null). Both sizes are 0
    /// unless the procedure's row carries no error code (below 1). The second
    /// argument is not used. Starts from a clean error state (as
    /// resetError()): a success leaves it clean.
    /// \return The facade's error code afterwards: 0; 103 for a job id wider
    ///         than the procedure's 32 bits (nothing read; its text in the
    ///         facade and errorText); the read's result (100 for no row; the
    ///         facade's text names it); or the procedure's code, its text then
    ///         in errorText and in the facade's. A code below 0 from the
    ///         procedure is no failure: it is returned with both sizes (the
    ///         facade's code, no text beside it).
    int getHostVolumeSizeDetails(long long jobId, int unused, unsigned long long& totalSpace,
                                 unsigned long long& usedSpace, std::string& errorText, DBtran* tran);
    ///@}

    /// \name Auxiliary copy clean-up
    ///@{

    /// Asks MM_SMAuxCopyCleanup (on tran, may be null; neither started nor
    /// ended here) to remove what failed attempts of an auxiliary copy left
    /// of the archive files of the set's volumes.
    /// \return 0; -1 when the procedure gives no row or fails (259 in the
    ///         facade with the procedure's name and the database's
    ///         diagnostic, the database-error flag set); else its error code
    ///         (the facade then holds that code and the procedure's message).
    int cleanupFailedAuxCopyAttempts(SMVolSnapInfo& set, DBtran* tran);
    /// text becomes the clean-up request: one ArchFileCopy element for each
    /// volume with an archive file. Always 0.
    int buildAuxCopyCleanupXmlString(SMVolSnapInfo& set, std::string& text);
    ///@}

    /// \name Validation of snapshot operations
    /// Each asks its procedure (on tran, may be null; neither started nor
    /// ended here) whether the operation may go ahead on the set, and writes
    /// the decisions of the rows into the set in their order. 0: it may. A
    /// row with an error code refuses it: the set takes the validation's code
    /// as its status and the row's code and text as its error, and the facade
    /// the row's code with the code's text (revert: the row's text), whatever
    /// an earlier call left there; a failed read of the rows is a
    /// failure with the validation's code and the database's text; both are
    /// recorded by setStatusAndErrorForValidation, so every volume carries
    /// the set's status and code, and the result is the facade's error code
    /// (never 0). Decisions of rows before a failure stay in the set. A set
    /// without volumes is refused with 103 (prepare needs none). No lock is
    /// taken; nothing is written but by the procedures and the linked-volume
    /// update. The validations' codes: mount 60277, unmount 60278, revert
    /// 60279, delete 60280, prepare 60301.
    ///@{

    /// Mount (MM_SMVolSnapsToMount): each volume the procedure gives a mount
    /// path for takes it and its mount path flag (not when the set names a VM
    /// host); a path for a volume the set lacks refuses with 60277. A VSA set
    /// (first volume's extended flag 0x100000000) is then validated for its
    /// virtual machines (mountValidationForVSAv2, without a transaction), and
    /// with the configuration value
    /// "MMCONFIG_UNIX_MOUNT_ALL_VOLUME_FOR_VG_ENABLED" on, the mount status
    /// time of the set's volumes is stamped (on tran).
    int mountValidation(SMVolSnapInfo& set, DBtran* tran);
    /// Unmount (MM_SMVolSnapsToUnmount): volumes take their unmount mode,
    /// snaps their unmap mode; the first volume's unmount mode 128 adds
    /// 0x800000000 to the set's extended snap action flags (also before a
    /// failed read is reported). A VSA set is then validated for its virtual
    /// machines (unmountValidationForVSAv2, without a transaction).
    int unmountValidation(SMVolSnapInfo& set, DBtran* tran);
    /// Delete (MM_SMVolSnapsToDelete): a logical delete (mode 1) gives the
    /// volume unmount mode 32; a physical delete with the external backup
    /// instance (mode 4) adds snap flag 0x80000 to the snaps mapped to the
    /// volume (the upper half of their flags kept).
    int deleteValidation(SMVolSnapInfo& set, DBtran* tran);
    /// Revert (MM_SMVolSnapsToRevert): an accepted revert leaves the set as
    /// it was.
    int revertValidation(SMVolSnapInfo& set, DBtran* tran);
    /// Prepare (MM_SMVolSnapsToPrepare): the procedure's messages about
    /// pruning before the snap go to the log; an accepted preparation leaves
    /// the set as it was.
    int prepareValidation(SMVolSnapInfo& set, DBtran* tran);

    /// text becomes the mount validation's request for the set (numbers only;
    /// the host is the first volume's, 0 for a set without volumes), logged.
    /// Always 0.
    int buildVolSnapsToMountXmlString(SMVolSnapInfo& set, std::string& text);
    /// text becomes the unmount validation's request, as for mount. Always 0.
    int buildVolSnapsToUnmountXmlString(SMVolSnapInfo& set, std::string& text);
    /// text becomes the delete validation's request, as for mount. Always 0.
    int buildVolSnapsToDeleteXmlString(SMVolSnapInfo& set, std::string& text);
    /// text becomes the revert validation's request, as for mount. Always 0.
    int buildVolSnapsToRevertXmlString(SMVolSnapInfo& set, std::string& text);
    /// text becomes the prepare validation's request: the job id only,
    /// logged. Always 0.
    int buildVolSnapsToPrepareXmlString(SMVolSnapInfo& set, std::string& text);
    ///@}

    // ---- Arrays: arrays, engines and job bookkeeping ----

    /// \name Array lookup
    ///@{

    /// Fills record with the array a flag word selects; the first of these
    /// bits decides: 0x2000 the array's configuration text (control host id,
    /// copy id in reserve field 1, second id in reserve field 2, client in the
    /// mount host id; with bit 1 the array is looked up first) into the
    /// reserve field text; 8 host names joined by "|" (the first known
    /// decides; the alias search with all of them when none is); 1 control
    /// host id and 0x200 array id text (both with the client ids of the
    /// access nodes as reserve field text for the vendors that have them);
    /// 0x800 the array's client (in the control host id field); 0x1000 a
    /// client name (in the host name); 0x8000 array id (in the host name) and
    /// 0x4000 control host id straight from the table (the engine id then
    /// holds the array's client); 0x10000 the physical array and 0x20000 the
    /// control host of an address type (reserve field 1). The database's newer
    /// vendor names are handed over as the older ones. Every read runs on
    /// tran (may be null; neither started nor ended here) but the alias
    /// search; clientName names the requesting client.
    /// \return 0; 103 for a word without a known bit; 60295 for a
    ///         configuration read of array 0; 60254 when no array is found;
    ///         else the procedure's or the table's code (held by the facade
    ///         too). A read that fails on the database (the requesting
    ///         client, a host name, the alias search, the access nodes, the
    ///         configuration text) fails the lookup with its code (259, the
    ///         access nodes' 60915) and the database's diagnostic; a client,
    ///         host name, access node or configuration that is not there does
    ///         not. A lookup that succeeds leaves the facade's error state as
    ///         it was (a refusal of the access nodes' read, or the alias
    ///         search's result, included).
    int getControlHostInfo(SMControlHostInfo& record, int flag, DBtran* tran, const std::string& clientName);
    /// One lookup through MM_SMGetArrayInfo (flag 1, 0x200, 0x800, 0x1000,
    /// 0x10000 or 0x20000), on tran (may be null). The record is changed only
    /// when an array is found: its row, the alias list as reserve field text.
    /// \return 0 when the record holds an array afterwards, else the code
    ///         (also the facade's, with its text): 60254 when there is none
    ///         (its catalogue text; also when the procedure names none,
    ///         whatever id the record was given); 103 for a client id wider
    ///         than 32 bits, nothing read; 259 for a failed read; the
    ///         procedure's error code with its reason (the code's catalogue
    ///         text when it gives none); the table's code when the array's
    ///         row cannot be read.
    int getArrayInfo(SMControlHostInfo& record, int flag, unsigned long clientId, DBtran* tran);
    /// xml becomes the request of that lookup (texts escaped). Always 0.
    int buildGetArrayInfoXMLString(SMControlHostInfo& record, int flag, int clientId, std::string& xml);
    /// list becomes the arrays whose snapshot engine has the vendor name
    /// (without a transaction; newer vendor names handed over as the older
    /// ones). 0, or the table's code and text in the facade (list kept).
    int getControlHostList(std::vector<SMControlHostInfo>& list, const std::string& vendorName);
    /// The exhaustive alias search: all names at once (joined by "|" into the
    /// record's array id text), matched against array ids, host names and the
    /// stored aliases. Without a transaction. Clears the facade's error first
    /// (resetError), so its code is the result.
    /// \return 0 when an array was found (the error state clean), else the
    ///         lookup's code, which the facade's code becomes (its text the
    ///         lookup's).
    int getArrayInfoByArrayAliases(const std::vector<std::string>& names, SMControlHostInfo& record,
                                   unsigned long clientId);
    ///@}

    /// \name Array records
    ///@{

    /// Array record from its control host row: every field the record shares
    /// with the row (host flags sign-extended; texts cut to their fields);
    /// writes one flag trace.
    void copyDBToXDRInfo(ISArrayInfo& record, const SMControlHost_t& row);
    /// Control host row from an array record: every field the record shares
    /// with the row (host flags: the low 32 bits; texts cut to their fields);
    /// writes one flag trace.
    void copyXDRInfoToDB(SMControlHost_t& row, const ISArrayInfo& record);
    /// Fills record with the array a flag word selects (the bits of
    /// getControlHostInfo; the first found of 8, 1, 0x200, 0x800, 0x1000,
    /// 0x8000, 0x4000, 0x10000, 0x20000, 0x2000 decides): host names (host
    /// name text, the alias search behind), array number, array id text,
    /// client id, pseudo client name, array id in the host name text or
    /// array number straight from the table (engine id then the array's
    /// client), physical array, address type; 0x2000 alone reads only the
    /// configuration text. Every lookup is followed by the configuration read
    /// for the record's application and copy; the media agent host name names
    /// the requesting client. Access nodes as for getControlHostInfo; newer
    /// vendor names handed over as the older ones; the unique identifier kept
    /// only in multi-site mode. Reads run on tran (may be null; neither
    /// started nor ended here) but the alias search.
    /// \return 0; 103 for a word without a known bit; 60254 or 83008 from a
    ///         lookup through the procedure (status, code and text in the
    ///         record); 60254 when the alias search finds nothing; else the
    ///         table's code. A read that fails on the database (the
    ///         requesting client, a host name, the alias search, the access
    ///         nodes, the configuration text, the multi-site setting) fails
    ///         the lookup with its code and the database's diagnostic, the
    ///         database-error flag set; what is not there does not. 60295
    ///         (code and text in the facade) for 0x2000 alone on array number
    ///         0: no array, no configuration. A lookup that succeeds leaves
    ///         the facade's error state as it was (a refusal of the access
    ///         nodes' or the configuration's read, or the alias search's
    ///         result, included).
    int getArrayInfo(ISArrayInfo& record, unsigned long flags, DBtran* tran);
    /// One lookup through MM_SMGetArrayInfo, on tran (may be null). Failures
    /// append a message to the facade's text and give the record status,
    /// code and that text.
    /// \return 0 with the array in the record (alias list in its aliases
    ///         text); 83008 when no array matches (facade code 100); 60254 for
    ///         any other failure (facade code the database's or table's).
    int getArrayInfoInt(ISArrayInfo& record, unsigned long flag, DBtran* tran, unsigned long clientId);
    /// xml becomes the request of that lookup: an element for every lookup
    /// bit set (texts escaped), the base array name, the requesting client.
    void buildGetArrayInfoXMLString(const ISArrayInfo& record, unsigned long flags, unsigned long clientId,
                                    std::string& xml);
    /// list becomes the arrays whose snapshot engine has the vendor name,
    /// read without a transaction, vendor names mapped. 0, or the table's
    /// code (list kept).
    int getArrayList(std::vector<ISArrayInfo>& list, const std::string& vendorName);
    /// The exhaustive alias search for an array record (names joined into
    /// its array id text, looked up without a transaction). Clears the
    /// facade's error first (resetError), so its code is the result.
    /// \return 0 when an array was found (the error state clean), else the
    ///         lookup's code, which the facade's code becomes (its text the
    ///         lookup's).
    int getArrayInfoByArrayAliases(const std::vector<std::string>& names, ISArrayInfo& record, unsigned long clientId);
    ///@}

    /// \name Array and host aliases
    ///@{

    /// Adds aliases to the alias record of array record.getControlHostId()
    /// (created when it has none), each unless the record holds it already
    /// (exact comparison; names given here are not compared with one
    /// another); the merged list (joined by "|") becomes the record's reserve
    /// field text. The record is read and written in one unit of its own (a
    /// savepoint inside the thread's open transaction, if any), so concurrent
    /// updates of one array keep each other's aliases. Given aliases, it
    /// clears the facade's error first (resetError); given none, it reads
    /// nothing and leaves the error state as it was.
    /// \return 0 (also for no aliases: nothing read); else the table's code,
    ///         290 (not started) or 254 (not committed), the record and the
    ///         database unchanged.
    int updateArrayAliases(const std::vector<std::string>& aliases, SMControlHostInfo& record);
    /// aliases becomes the host aliases of array controlHostId (each once),
    /// read on tran (may be null). 0, or the table's code (aliases empty).
    int getHostAliasAsMetaData(int controlHostId, std::set<std::string>& aliases, DBtran* tran);
    /// The short identifier of deployment domain kelVaneId: its number in
    /// lower-case hexadecimal, or for number -1 the last 10 characters of its
    /// GUID ("FFFFF" when shorter). False, hexId untouched, when there is no
    /// such row, or when it could not be read (259 and the database's
    /// diagnostic in the facade).
    bool getKelVaneHexIDByDBId(int kelVaneId, std::string& hexId);
    ///@}

    /// \name Array configuration values
    ///@{

    /// An array configuration text is a sequence of records, each followed by
    /// "|::|": key name, value type, value and level separated by "|" (text
    /// after the last "|::|" is no record). values becomes the records by key
    /// name, a later record replacing an earlier one of the same key; number
    /// fields are read as their decimal prefix (0 without one).
    void populateArrayConfigValuesMap(const std::string& text, std::map<std::string, MMSMISArrayConfig>& values);
    /// Writes the array-level values (levels 3 and 10) of the configuration
    /// text of record into the configuration rows of its array (the reference
    /// id), on tran (the caller's; neither started nor ended here), in
    /// ascending key order. Only master configurations 210, 231 and 254 whose
    /// Flags are 4 are written, only values of the number and text types (list
    /// and combo values, types 10 and 11, are not), and only existing rows
    /// (association type 3); others are skipped with a trace line. Values
    /// written before a failure stay in tran.
    /// \return 0, the facade's error state left as it was; else the code of
    ///         the first read or update that failed (100: a key without a
    ///         master configuration), also left as the facade's error code,
    ///         with a text naming the key or master configuration and the
    ///         database's text.
    int updateTransientMetaDataToDB(SMMetaDataInfo& record, DBtran* tran);
    /// The configuration text of array record.getArrayNum() for its
    /// application and copy, as requesting client maHostId (0: the record's
    /// media agent host id), through MM_SMGetVolSnaps on tran (may be null),
    /// into the record's configuration text; the flag word is not used.
    /// \return 0, also when the array has no configuration or the read fails
    ///         (traced, the record's text then as it was; a failed read leaves
    ///         259, the database's diagnostic and the database-error flag in
    ///         the facade, an answer that reports an error in place of the
    ///         text its code and text, the code's catalogue text when it gives
    ///         none); 60295 for array number 0 (code and text in the facade).
    int getArrayConfigs(ISArrayInfo& record, unsigned long flags, DBtran* tran, unsigned long maHostId);
    ///@}

    /// \name Array controllers and client ids
    ///@{

    /// Appends the controllers (access nodes) of the array controlHostId to
    /// controllers, in the order of MM_SMGetArrayControllers (the list is not
    /// emptied; rows without a controller id are skipped). Reads outside any
    /// transaction; param6 and param7 go to the procedure, the two before
    /// them are not used. Starts from a clean error state.
    /// \return 0, or -1 when the read failed: a procedure error sets its
    ///         code with the code's text and the procedure's, a database
    ///         failure (an allocation too) 60915 with its text, the
    ///         database's diagnostic and the database-error flag; both copy
    ///         the text into errorText; controllers read before the failure
    ///         stay.
    int getArrayControllerList(int controlHostId, std::vector<SMArrayControllerInfo>& controllers,
                               std::string& errorText, int unused1, int unused2, int param6, int param7);
    /// xml becomes the request that sets client clientId on array arrayNum.
    /// Always 0.
    int buildXMLStrForUpdateArrayClientId(int arrayNum, int clientId, std::string& xml);
    /// Sets the client id of array arrayNum (its control host id) through
    /// MM_SMUpdateArrayClientId; arrayName is for the log only. Runs on tran
    /// when given (its rollback undoes it; neither started nor ended here)
    /// and clears the facade's error first.
    /// \return 1 on success; 0 with the procedure's code and text (the
    ///         code's catalogue text when it gives none), or the database code
    ///         (100: no answer) and its text, in the facade.
    int updateArrayClientId(int arrayNum, const std::string& arrayName, int clientId, DBtran* tran);
    ///@}

    /// \name Snapshot engines
    /// None of these writes. Failures of a table read leave its code and text
    /// in the facade, write an error line and are returned; the output is
    /// then left as it was.
    ///@{

    /// The engine of this id, read on tran (may be null). 0, or the table's
    /// code.
    int getSnapShotEngineInfo(SMSnapShotEngineInfo& engine, int engineId, DBtran* tran);
    /// engines becomes every engine, ascending by id (without a transaction;
    /// option goes to the table class). 0, or the table's code.
    int getSnapShotEngineList(std::vector<SMSnapShotEngineInfo>& engines, int option);
    /// Lets MM_SMGetAutoEngine (without a transaction) choose the engines for
    /// the SCSI vendor names of the entries of engines (option is its second
    /// input); engines becomes the engines it returns, in its order (it is
    /// emptied once the request is built). 0 when one or more came back; 100
    /// when none was chosen (100 and a text saying so in the facade); a fetch
    /// that fails, first or later, gives the database's code with engines
    /// empty and 259 and the database's diagnostic in the facade. 109 with its text
    /// when a row has no data (the engines before it kept).
    int getAutoSnapShotEngine(std::vector<SMSnapShotEngineInfo>& engines, int option);
    /// xml becomes that request: one Vendor element per entry (its SCSI vendor
    /// name escaped). The integer is not read. Always 0.
    int buildGetAutoEngineXMLString(const std::vector<SMSnapShotEngineInfo>& engines, int unused, std::string& xml);
    /// relations becomes the snap-to-snap relations of the selector: 0 all, 1
    /// of copy id, 2 of source array id, 4 of target array id; any other
    /// selector reads nothing and gives an empty list. Without a transaction.
    /// 0, or the table's code.
    int getSnapToSnapList(std::vector<SMSnapToSnapInfo>& relations, int id, int selector);
    ///@}

    /// \name Replication
    ///@{

    /// Replication of a storage policy (kind 0x1: id is the policy, else 0x2:
    /// a copy of it, 0: an application whose data policy it is): enabled when
    /// its array's protocol type is above 0. Reads outside any transaction
    /// (tran is not used). 0, also when the policy has no array; 60902 on a
    /// database failure; 103 for a kind without either bit (nothing read);
    /// the text of a failure also in errorText. Clears the facade's error
    /// first (resetError), so its code is the result.
    int isReplicationEnabled(int id, int kind, bool& enabled, int& protocolType, std::string& errorText, DBtran* tran);
    /// The replication settings of application appId in storage policy
    /// archGroupId (flags only traced; an id wider than 32 bits: 103 with its
    /// text in the facade and errorText, nothing read) through
    /// MM_SMGetAppReplConfig, then the array of the setting into controlHost;
    /// both records are reset first and the last setting returned decides.
    /// On tran (may be null). 0; 60908 when the procedure refuses, gives no
    /// valid copy or array (the reason in errorText and the facade's text),
    /// or fails (the reason in errorText; the code's text and the database's
    /// diagnostic in the facade, its database-error flag set); else the
    /// control host table's code with its text (also in errorText).
    int getAppReplicationConfig(unsigned long appId, unsigned long archGroupId, int flags,
                                SMControlHostInfo& controlHost, SMAppReplConfigInfo& config, std::string& errorText,
                                DBtran* tran);
    /// Writes nothing; always 0.
    int addAppReplicationConfig(const SMAppReplConfigInfo& config, int unused, std::string& errorText, DBtran* tran);
    ///@}

    /// \name Active snaps
    /// The message is request and reply: on return its list holds the rows
    /// MM_SMActiveSnapOperation answered with. Each runs in a unit of its own
    /// (a savepoint inside the caller's transaction, never ended here, or a
    /// transaction of its own). 1 on success; 0 with the code and text in the
    /// facade (60327 a failed request or database read, 290 and 254 the own
    /// transaction; a procedure's error row its code and text, "the procedure
    /// refused the request" when it gives none; an error row and an unknown
    /// operation also go into the message). An error row is never an entry:
    /// for a read, a set or a delete it empties the list and nothing of the
    /// unit stays. The int is not used.
    ///@{

    /// Dispatches on the message's operation type: 1 read, 3 set, 5 delete;
    /// any other type: 0 with 60327 (nothing run).
    int activeSnapOperation(SMActiveSnapInfoMsg& msg, int param, DBtran* tran);
    /// The active snaps of the array the first entry names (0 with 103
    /// without one, nothing run). A failed read of them empties the list and
    /// gives 60327 with the database's diagnostic and its database-error
    /// flag, in the facade and the message.
    int getActiveSnaps(SMActiveSnapInfoMsg& msg, int param, DBtran* tran);
    /// Sets the message's active snaps (operation type 3).
    int setActiveSnaps(SMActiveSnapInfoMsg& msg, int param, DBtran* tran);
    /// Deletes the message's active snaps (operation type 5).
    int deleteActiveSnaps(SMActiveSnapInfoMsg& msg, int param, DBtran* tran);
    /// Sends the whole list with opType (tag names the trace lines); the
    /// texts are escaped in the request.
    int activeSnapsOperation(SMActiveSnapInfoMsg& msg, int opType, const char* tag, int param, DBtran* tran);
    ///@}

    /// \name Detaching virtual machine disks
    ///@{

    /// Detaches the child archive files of info from the virtual machine it
    /// names (MM_SMProcessDetachVMDisk, the GUID escaped in the request), in a
    /// unit of its own (a savepoint inside the caller's transaction, or a
    /// transaction of its own).
    /// \return 0 with the flags the procedure answered in info; -1 with the
    ///         code in the facade: 60329 (no row, a database failure or the
    ///         procedure's error, with its code and reason), 290, 254 (the
    ///         flags are then already replaced).
    int processDetachVMDisk(SMAppAwareSnapInfo& info, DBtran* tran);
    ///@}

    /// \name Statistics and progress
    /// Both run on tran (may be null; neither started nor ended here). 0; -1
    /// when the procedure gives no row or fails (the facade then holds 262
    /// or 259, with the database's text); else the procedure's error code
    /// (also the facade's, with the code's text and the procedure's).
    ///@{

    /// Counts one operation of the set's snap operation type, with its
    /// extended action flags, for the media agent hostId (MM_SMUpdateMAStats).
    int updateMAStats(const int& hostId, SMVolSnapInfo& set, DBtran* tran);
    /// xml becomes that request. Always 0.
    int buildXMLStrForUpdateMAStats(const int& hostId, const int& opType, const long& actionFlags, std::string& xml);
    /// Records the request, worker process and thread that handle each volume
    /// of stats (MM_SMUpdateVolumeProgress; null entries are skipped); the int
    /// is not used.
    int updateVolumeProgress(const std::vector<std::shared_ptr<ISSnapOpStat>>& stats, int unused, DBtran* tran);
    /// xml becomes that request. Always 0.
    int buildXMLStrForUpdateVolumeProgress(const std::vector<std::shared_ptr<ISSnapOpStat>>& stats, std::string& xml);
    ///@}

    /// \name Job rows
    ///@{

    /// Records the media agent that holds the index of each job of the
    /// request (a pair's client id, else its host name resolved to one)
    /// through MM_SMSetSMSnapIndexMA, in a unit of its own (a transaction of
    /// its own, or a savepoint inside the thread's open transaction), under
    /// the machine-wide lock ZQ_RM_SNAP_INDEX_MA_LOCK with the lock flag. The
    /// unit starts (holding the database's write lock) before the lock is
    /// taken and ends before it is let go.
    /// \return 0 when every pair is recorded (or was already); 1 with error
    ///         60348 when a host name names no client (nothing sent), the
    ///         procedure fails or refuses (its reason, no answer or the
    ///         database's text after the code's), or the unit does not start
    ///         or commit (the database's text); 124 when the lock object
    ///         cannot be made (124 with its text and why in the facade,
    ///         nothing sent).
    int updateSnapIndexMA(MM_SMSetSnapIndexMAReq& request);
    /// Adds client clientId of job jobId of deployment kelVaneId to the job
    /// miscellany table (item type 32) unless that row exists, in a unit of
    /// its own (a savepoint inside tran, or a transaction of its own).
    /// \return 1 on success (also for a negative job id: nothing done); 0 on
    ///         failure, with 290 when the unit does not start, 254 when it
    ///         does not commit, 259 and the database's text when the read or
    ///         the insert fails.
    int addClientToJMMiscTable(int kelVaneId, int jobId, int clientId, DBtran* tran);
    ///@}

    /// \name LVM mount status
    ///@{

    /// text becomes the MM_SMUpdateStatusForLVM request: each volume with its
    /// mount status, then each snap with its snap status. Always 0.
    int buildUpdateStatusForLVMXMLString(SMVolSnapInfo& set, std::string& text);
    /// The set's snaps take snap status 21 (20 and 21 stay), then each volume
    /// that MM_SMUpdateStatusForLVM (on tran, may be null) returns with status
    /// 98 takes mount status 98, in the set only. 0; -1 with the database's
    /// code and text in the facade (the snap statuses stay changed, no volume
    /// is marked).
    int updateMountStatusForLVMSnaps(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Snapshot reconciliation
    ///@{

    /// xml becomes the MM_SMSnapReconGetSnaps request. Always 0.
    int buildXMLStrForReconGetSnaps(int adminJobId, int controlHostId, int batchCount, int lastSnapProcessed,
                                    std::string& xml);
    /// The next batch of snaps of array controlHostId after lastSnapProcessed
    /// (which becomes the last snap of the batch when the call succeeds; a
    /// failure leaves it as it was, so no snap is passed over without being
    /// in a request handed out): requests becomes one set
    /// per grouping key (ascending) with its snaps and their metadata in row
    /// order, the array and engine of its first snap, the key's media agent
    /// as source client and adminJobId as job id. Reads without a
    /// transaction; the facade's error is reset first. A batch that starts
    /// from 0 and gives a request first clears the array's statistics of
    /// earlier jobs (a failure there only traced; the facade is left clean).
    /// 0; else the facade's code: the procedure's (its text, the code's
    /// catalogue text when it gives none, also in errorText; no request
    /// built), the database's, or a table's (the requests built before it
    /// kept).
    int getSnapsForRecon(int adminJobId, int controlHostId, int batchCount, int& lastSnapProcessed,
                         std::vector<SMVolSnapInfo>& requests, std::string& errorText);
    /// xml becomes the MM_SMUpdateReconStatus request of the set (its first
    /// and last snap, 0 for a set without snaps). Always 0.
    int buildXMLStrForUpdateReconStatus(SMVolSnapInfo& set, std::string& xml, int invalidSnaps, int opType);
    /// Writes the statistics of the set (operation type 1: clears those of
    /// the array's earlier jobs). True when written; false with the failure
    /// in the facade: 262 when the procedure gives no row, 259 when the read
    /// fails (both with the database's text and the database-error flag), the
    /// procedure's code with its reason after the code's text.
    bool updateReconStats(SMVolSnapInfo& set, int invalidSnaps, int opType);
    ///@}

    /// \name Snap actions
    ///@{

    /// xml becomes the MM_SMAddSnapAction request for the set's snaps
    /// (Status 0 for each). Always 0.
    int buildXMLStrForAddSnapAction(SMVolSnapInfo& set, std::string& xml);
    /// xml becomes the MM_SMDeleteSnapAction request for the set's snaps
    /// (Status 1 for a snap whose status is 0, else 0). Always 0.
    int buildXMLStrForDeleteSnapAction(SMVolSnapInfo& set, std::string& xml);
    /// Adds the snap actions of the set's job and request, outside any
    /// transaction. The facade's error is reset first; the result is its
    /// code afterwards: 0, the procedure's code and text (the code's
    /// catalogue text when it gives none), or the database's (100 when the
    /// procedure gives no row, with its text).
    int addSnapAction(SMVolSnapInfo& set);
    /// Deletes the snap actions of the set's job and request, as addSnapAction.
    int deleteSnapAction(SMVolSnapInfo& set);
    ///@}

    /// \name Release-8.0 records
    /// Conversions between the flat records (msg/SnapShotMsgs.h) and rows;
    /// none of the conversions reads the database or fails. A text goes over
    /// at most the record field's capacity less one (cut on a UTF-8 boundary,
    /// the rest of those bytes zeroed); a heap text only when the source has
    /// a non-empty one (a fresh copy replaces the destination's). Record to
    /// row leaves the row's members without a record member as they were.
    ///@{

    /// The snapshot record from its row.
    void copyDBToXDRStruct(MM_SMSnapShotInfo& record, const SMSnapShot_t& row);
    /// The snapshot record from the row of a deleted snapshot.
    void copyDBToXDRStruct(MM_SMSnapShotInfo& record, const SMDeletedSnapShot_t& row);
    /// The snapshot row from its record.
    void copyXDRStructToDB(SMSnapShot_t& row, const MM_SMSnapShotInfo& record);
    /// Copies every member but the control host and engine, the carried ones
    /// too (nothing when target is source).
    void copySnapShotInfo(MM_SMSnapShotInfo& target, const MM_SMSnapShotInfo& source);
    /// The thirteen members of the control host table, row to record.
    void copyDBToXDRStruct(REL80_MM_SMControlHostInfo& record, const SMControlHost_t& row);
    /// The thirteen members of the control host table, record to row.
    void copyXDRStructToDB(SMControlHost_t& row, const REL80_MM_SMControlHostInfo& record);
    /// The nine members of the engine table (capabilities and flags: their
    /// low 32 bits).
    void copyDBToXDRStruct(REL80_MM_SMSnapShotEngineInfo& record, const SMSnapShotEngine_t& row);
    /// Reservation id, job id and, as the snapshot id, the mount volume id;
    /// everything else of the record zeroed.
    void copyDBToXDRStruct(MM_SMSnapReservationInfo& record, const SMSnapResource_t& row);
    /// Reservation id, job id and mount volume id (the record's snapshot id);
    /// everything else of the row zeroed.
    void copyXDRStructToDB(SMSnapResource_t& row, const MM_SMSnapReservationInfo& record);
    /// Completes record from row: the snapshot members unless the record
    /// already holds that snapshot, then the control host and the engine when
    /// the record's ids name others than it holds (read without a
    /// transaction).
    /// \return 1; 0 when a control host or engine does not exist or a read
    ///         of it failed (the control host: the table's code and text in
    ///         the facade; the engine: 261 with a text that names it and the
    ///         database's) or the metadata text found no memory (105), the
    ///         record keeping what was copied.
    int fillSnapShotInfoXDR(const SMSnapShot_t& row, MM_SMSnapShotInfo& record);
    /// As the other form, for the row of a deleted snapshot: the record is
    /// zeroed and the row always copied.
    int fillSnapShotInfoXDR(const SMDeletedSnapShot_t& row, MM_SMSnapShotInfo& record);
    /// Releases the snapshots of resp (each with its metadata text) and its
    /// status text: pointers null, counts 0, so a second release frees
    /// nothing more.
    void freeCreateSnapShotsResp(MM_SMCreateSnapShotResp& resp);
    /// As freeCreateSnapShotsResp.
    void freeGetSnapShotsForJobResp(MM_SMGetSnapShotsForJobResp& resp);
    /// As freeCreateSnapShotsResp.
    void freeGetSnapShotsListResp(MM_SMGetSnapShotsListResp& resp);
    /// Releases the metadata text of the snapshot and the status text of
    /// resp (pointers null).
    void freeGetSnapShotInfoResp(MM_SMGetSnapShotInfoResp& resp);
    /// Wipes the control host's password in resp and releases its status
    /// text.
    void freeGetControlHostInfoResp(REL80_MM_SMGetControlHostInfoResp& resp);
    /// Releases the reservations of resp and its status text (pointers null,
    /// count 0).
    void freeGetSnapReservationsListResp(MM_SMGetSnapReservationsResp& resp);
    /// Releases the entries of resp and its status text (pointers null, count
    /// 0).
    void freeReserveForMountSnapResp(MM_SMReserveForMountSnapResp& resp);
    /// Releases the count records of list, each with its metadata text, and
    /// the array (a null list: nothing). The caller's pointer is left as it
    /// was.
    void freeSnapShotInfoList(MM_SMSnapShotInfo* list, int count);
    /// Releases the metadata text of record (then null).
    void freeSnapShotInfo(MM_SMSnapShotInfo& record);
    /// Releases the array list (the caller's pointer left as it was).
    void freeSnapReservationInfoList(MM_SMSnapReservationInfo* list);
    /// Releases the array list (the caller's pointer left as it was).
    void freeSMResourceList(MM_SMSnapShotAndResourceIdInfo* list);
    ///@}

    /// \name Release-8.0 operations
    /// Each first releases and zeroes its response; 0 on success, -1 on
    /// failure with the code in the facade (a table's failure: its code and
    /// text; 105 when a response array cannot be made), except where a line
    /// says the code stays untouched. Responses with entries are released
    /// before -1. Reads run without a transaction.
    ///@{

    /// One snapshot row per requested entry in one unit of its own (a
    /// transaction of its own, or a savepoint inside the one the thread holds
    /// open; 290, 254; undone on any failure); the entries come back with
    /// their new ids. An entry without an archive file id (below 1), a count
    /// of 0 or less or a request without entries is refused with 103.
    int createSnapShotsForPaths(const MM_SMCreateSnapShotReq& req, MM_SMCreateSnapShotResp& resp);
    /// The valid snapshots of a job and copy (all, each with its validity,
    /// under the all-snapshots switch), completed with control host and
    /// engine (one that does not exist leaves that entry without it, the
    /// facade with that failure; a read of them that fails, or a copy without
    /// memory, fails the list: -1, the response released). A job id below 1
    /// or a copy id below 0 reads nothing: 0.
    int getSnapShotsForJobId(const MM_SMGetSnapShotsForJobReq& req, MM_SMGetSnapShotsForJobResp& resp);
    /// One snapshot by the first of validFlags 1 (id), 0x8000 (archive file),
    /// 0x4000 or 0x40000 (archive file, deployment, copy), 0x20000000 (the
    /// same with the copy's precedence in copyId), completed with control
    /// host and engine as getSnapShotsForJobId's entries (a failed read of
    /// them: -1, the record released). None of them, or validFlags 0 or
    /// less: -1 with 103.
    int getSnapShotInfo(const MM_SMGetSnapShotInfoReq& req, MM_SMGetSnapShotInfoResp& resp);
    /// One control host by the first of validFlags 1 (id), 8 (host name),
    /// 0x200 (array id); as getSnapShotInfo otherwise.
    int getControlHostInfo(const REL80_MM_SMGetControlHostInfoReq& req, REL80_MM_SMGetControlHostInfoResp& resp);
    /// Snapshots by source path (validFlags 16) or engine (4; with both, the
    /// engine's), the engine's deleted snapshots after them when the
    /// include-deleted switch is above 0; without it a snapshot that is no
    /// longer valid gives no entry. Each entry completed as
    /// getSnapShotsForJobId's. No live snapshot kept, validFlags below 1 or
    /// neither flag: 0, no entries.
    int getSnapShotsList(const MM_SMGetSnapShotsListReq& req, MM_SMGetSnapShotsListResp& resp);
    /// Reservations of a snapshot (validFlags 1), of a job (2) or of both
    /// (3). validFlags below 1: -1 with 103.
    int getSnapReservationsList(const MM_SMGetSnapReservationsReq& req, MM_SMGetSnapReservationsResp& resp);
    /// Lists nothing: 0, the vector as given.
    int getSnapShotsListForUpgrade(int unused, std::vector<SMSnapShotInfo>& list);
    ///@}

    // ---- Mounts: mounts, clones and reservations ----

    /// \name Mount environments: id maps
    /// The id maps of a mount or clone environment (source volume, snap and
    /// volume-snap map ids to their mount row ids) as the text of its entry
    /// (metadata type 39, reference type 4): `key:value,` per entry in
    /// ascending key order, maps separated by `|` (`volumes|snaps|maps`, or
    /// `volumes|snaps`). None of these touches the database or fails.
    ///@{

    /// text becomes the three-map text.
    void createCloneEnvMetaDataStringFromMap(const std::map<int, int>& volumeMap, const std::map<int, int>& snapMap,
                                             const std::map<int, int>& mapMap, std::string& text);
    /// text becomes the two-map text.
    void createCloneEnvMetaDataStringFromMap(const std::map<int, int>& volumeMap, const std::map<int, int>& snapMap,
                                             std::string& text);
    /// The two-map text into the set's first entry of type 39 (any reference
    /// type); a set without one gets a transient entry (reference type 4).
    void createCloneEnvMetaDataFromMap(std::map<int, int>& volumeMap, std::map<int, int>& snapMap, SMVolSnapInfo& set);
    /// Reads an entry's three-map text into the maps, adding to what they
    /// hold; an empty text adds nothing. A text with fewer `|` than maps
    /// gives the missing segments the rest of the text, or all of it.
    void createCloneEnvMapFromMetaData(const SMMetaDataInfo& entry, std::map<int, int>& volumeMap,
                                       std::map<int, int>& snapMap, std::map<int, int>& mapMap);
    /// Reads an entry's two-map text into the maps, as the three-map read.
    void createCloneEnvMapFromMetadata(std::map<int, int>& volumeMap, std::map<int, int>& snapMap,
                                       const SMMetaDataInfo& entry);
    /// The maps emptied, then every clone-environment entry of the set (type
    /// 39, reference type 4, text not empty) read in list order.
    void createCloneEnvMapFromMetadata(const SMVolSnapInfo& set, std::map<int, int>& volumeMap,
                                       std::map<int, int>& snapMap, std::map<int, int>& mapMap);
    /// The same for the two maps of volumes and snaps.
    void createCloneEnvMapFromMetadata(std::map<int, int>& volumeMap, std::map<int, int>& snapMap,
                                       const SMVolSnapInfo& set);
    ///@}

    /// \name Mount environments
    ///@{

    /// Adds to the set, for each of its snaps, the target-device metadata
    /// (type 150) that the coordinator mount of the set's mount job (its job
    /// id) holds for that snap, as records to add (operation mode 1); writes
    /// nothing. Reads outside any transaction (tran is not used). True when
    /// every row was taken (also none); false when the procedure reports an
    /// error (its code and text in the facade, the code's catalogue text when
    /// it gives none) or the read fails (259, a text
    /// naming the procedure with the database's diagnostic, the
    /// database-error flag); records added before stay.
    bool copyMNMCordinatorSnapMetadata(SMVolSnapInfo& set, DBtran* tran);
    /// Records the mount side of a set that was mounted or cloned, in the
    /// caller's transaction (tran, may be null; nothing is started or ended):
    /// the clone-environment entry (type 39, reference type 4, first with the
    /// text `<initial/>`, at the end with the id maps), copies of the
    /// volume-manager metadata (type 2, which replace the originals in the
    /// set and in the maps that name them), a mount volume, mount snap and
    /// mount map per volume, snap and map (each carrying the entry's id), and
    /// mount-side copies of the metadata of volumes and snaps (clone
    /// application metadata, type 38, moves to its mount volume). The set
    /// takes the mount sides and the new ids; its volumes' test-environment
    /// reservation times become absolute. Engine 87 with VM mount mode 2 also
    /// takes the coordinator's target devices (a failure there is traced).
    /// 0; else the failing table's code, with what was written before left in
    /// the transaction and the set as far as it got.
    int addMountVolSnaps(SMVolSnapInfo& set, DBtran* tran);
    /// Writes the mount side of a set back in the caller's transaction (rows
    /// read outside it): each volume's and snap's mount row, found through the
    /// id maps of the set's clone-environment entries, takes the record's
    /// mount-side values (a volume mounted now, 59, without a reservation time
    /// of its own has its reservation moved on by the time since the clone was
    /// made; with extended action flag 0x2000000000 and no error in the set the
    /// mount host is rewritten); the clone application (38), volume-manager (2)
    /// and volume and snap metadata go back to their rows (the latter two under
    /// their mount volume or mount snap); with action flag 0x40000000 the SCSI
    /// export details too. 0; else the facade's code at the first failure.
    int updateMountDetails(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Clone and mount environment reads
    /// The set reads (getVolSnapInfoWithoutDbOpt, getVolSnapInfoDBOpt) hand a
    /// set of a clone or mount environment to these, which fill it as the set
    /// reads do: 0, else the facade's error code with the failure recorded in
    /// the set (status 60258). A listing row that carries an error fails the
    /// read with its code and reason (the code's catalogue text when it gives
    /// none).
    ///@{

    /// Clone or mount environment: each mount volume and mount snap as its
    /// source record overlaid with its mount row, the maps with their mount
    /// map ids, the metadata of both sides (mount side first).
    /// "nSnapDbOptimizationEnabled" takes the optimised way, else the plain.
    int getVolSnapInfoForCloneEnv(SMVolSnapInfo& set, DBtran* tran);
    /// Plain way: the listing, control hosts and engines read on tran, the
    /// other records without a transaction; a set whose first volume has flag
    /// 0x20 (live browse) or 0x40 (SCSI server) also takes its SCSI export
    /// details (as getSCSIDetails reads them), whose failure fails the read.
    int getVolSnapInfoForCloneEnvWithoutDbOpt(SMVolSnapInfo& set, DBtran* tran);
    /// Optimised way: everything on tran, or without it on a transaction of
    /// its own as the optimised read; no SCSI export details.
    int getVolSnapInfoForCloneEnvDbOpt(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Snap reservations
    /// Reservations of the set's volumes for its job (kConsoleJobId: the console),
    /// at volume level or, for a volume with a mount volume id, for that
    /// mount. Writes go through tran, which must be started (290 otherwise,
    /// with a text saying so); the reads run outside it.
    ///@{

    /// Takes or strengthens the reservations: the kinds the set asks for
    /// (console mount 0x2, live browse 0x20, type-99 console mount 0x100,
    /// browse 0x40 and job mount 0x80 counted per holder, operation source 2
    /// adds 0x2, failover 0x200 hands a volume's row to the console with the
    /// configured period) are added or OR-ed in; volumes marked reserved are
    /// passed over. A second console mount of a volume or mount volume
    /// without the live-browse flag is refused (60275, the text naming it).
    /// 0; else the facade's code with 60275 recorded in the set (stops at the
    /// first failure).
    int addSnapResource(SMVolSnapInfo* set, DBtran* tran);
    /// Releases them by operation type (1 and 4 every reservation of the
    /// volume; 3 by operation source, counted reservations lowered and
    /// deleted at 0, a browse row kept without its kind; a mount's by its
    /// mount job); volumes carrying an error are not released (the facade
    /// takes the volume's code and text, the code's catalogue text when it
    /// has none). 0; else the facade's code with 60276 recorded in the set.
    /// A set without volumes has nothing to release: 0, with or without a
    /// started transaction, the error state untouched.
    int deleteSnapResource(SMVolSnapInfo* set, DBtran* tran);
    /// Extends the reservations of a mounted set for its job: every volume
    /// (at volume level) or its mount volume must be mounted (status 59),
    /// else nothing changes and the set and the facade get 60347 (the
    /// facade's text naming the volume). Then the period of the
    /// job's first reservation of each volume (a volume without one is passed
    /// over) or of its reservation on each mount volume (which must have one)
    /// grows by the amount: the number the set's first type-100 entry starts
    /// with, else the first engine's mount status update interval; a period of
    /// 0 becomes that interval plus the amount. Reads outside tran, writes in
    /// it. 0, or -1 with the failure in the facade (the set untouched after
    /// the mount check).
    int extendSnapVolumeMount(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Mount reservations
    ///@{

    /// Extends the reservations of the listed mounted volumes of one mount job
    /// (the first record's job and interval) through MM_SMExtendSnapMountRsrv,
    /// in one unit of its own (a savepoint inside tran when given, which is
    /// never ended here), under ZQ_RM_SNAP_EXTEND_MNT_RSRV_LOCK with the lock
    /// flag, taken once the unit has started (holding the database's write
    /// lock) and let go after it has ended. 0; else the failing step's code:
    /// 124 no lock object, the start's
    /// code (facade 290), the read's (100: no answer), the procedure's (with
    /// its reason, the code's catalogue text when it gives none), the
    /// commit's (facade 254); 103 for an empty list. The unit is rolled back
    /// on failure.
    int extendSnapVolumeMountList(const std::vector<ISVolMountRsrvInfo>& list, int unused, DBtran* tran);
    /// Appends the request of that extension to xml. Always 0.
    int buildExtendSnapVolumeMountListXMLString(const std::vector<ISVolMountRsrvInfo>& list, std::string& xml,
                                                int unused);
    ///@}

    /// \name Mount side: volume rows, SCSI exports, entity maps
    /// None starts or ends a transaction; each runs on tran (may be null) and
    /// leaves a failure's code and text in the facade (a procedure's error
    /// row without a reason: the code's catalogue text). Each answers for its
    /// own outcome; the map read and the SCSI server's set reset the facade's
    /// error first, the others never touch it when they succeed.
    ///@{

    /// Writes the mount-side fields of the record into the row of its mount
    /// volume (getMountVolumeId); the record takes the row's new mount status
    /// time. 0; 60358 for an unmounted volume (status 79) that the record
    /// would give another status (nothing written); else the table's code.
    int updateMVolXDRInfoToDB(SMVolumeInfo& volume, DBtran* tran);
    /// Stores the SCSI export details that the set's transient metadata
    /// carries per snap (type 115 the target IQN, type 114 the LUN text
    /// `number|serial[|initiator IQN]`), filed under the mount snap that
    /// snapToMountSnap gives for the snap (a snap it lacks is added with 0).
    /// 0, the procedure's code, or the read's code (100: no answer).
    int updateSCSIDetails(SMVolSnapInfo& set, std::map<int, int>& snapToMountSnap, DBtran* tran);
    /// Appends the stored SCSI details of the set's mount snaps (each snap's
    /// SMMountSnapId) as transient metadata of its snap: type 115, then 114
    /// with a three-part LUN text; a row for a mount snap not asked for is
    /// skipped. 0; the code of an error row of the procedure (never taken for
    /// details) or of a failed read, each also in the facade, and then the
    /// set is left as it was handed in.
    int getSCSIDetails(SMVolSnapInfo& set, DBtran* tran);
    /// Records, per volume of the parent set (ascending volume id), the child
    /// set's mount volume of the same volume as a child of the parent's mount
    /// volume (0 when the child set lacks the volume), through
    /// MM_SMAddEntityMap. 0, the procedure's code, or the read's code (100:
    /// no answer).
    int addMountVolumeMap(const SMVolSnapInfo& parent, const SMVolSnapInfo& child, DBtran* tran);
    /// Appends to parent one volume per volume of child: its id, deployment
    /// and, in reserve field 2, the parent mount volume mapped to its mount
    /// volume (0 when none). The facade's error is reset first; 0, or the
    /// read's code. Nothing is appended on failure.
    int getMountVolumeMap(const SMVolSnapInfo& child, SMVolSnapInfo& parent, DBtran* tran);
    /// Reads the SCSI server's set of a child mount into parent: the mapped
    /// mount volumes (the map read without a transaction), then the set read
    /// on tran as a SCSI server mount; the remote operation, its status and
    /// the VM host of the set are cleared after a good read. The facade's
    /// error is reset first; 0, or the code of the read that failed.
    int getSCSIServerMountInfo(const SMVolSnapInfo& child, SMVolSnapInfo& parent, DBtran* tran);
    ///@}

    /// \name Mount status time of linked volumes
    ///@{

    /// The mount status time of the set's volumes becomes now, through
    /// MM_SMUpdateMountStatusTime on tran (the int is not used). 0; else the
    /// facade's error code (the procedure's result; no row at all is 100; the
    /// text names the request once, and the reason) with status 60257
    /// recorded in the set.
    int updateVolumeMountStatusTimeForLinkedVolumes(SMVolSnapInfo& set, int unused, DBtran* tran);
    /// text becomes its request: one `<Id>` per volume. Always 0.
    int buildXMLStrForSMVolumeMountStatusTimeUpdate(SMVolSnapInfo& set, std::string& text);
    ///@}

    /// \name Volume actions, retry counts, prune flags
    /// Each works on every volume of the set in order and stops at the first
    /// failure; rows changed before it stay in tran. The four that write
    /// through the table classes need a started transaction of the caller
    /// (290 otherwise; deleteVolAction also takes none). A failure is
    /// recorded in the set with the status named (setStatusAndError) and the
    /// facade's error code returned: the table's code, or the code named. A
    /// null set is 103. clearRetryCount, increaseRetryCount and
    /// updatePruneFlags write each volume in a unit of its own inside tran: a
    /// volume that fails (290 or 254 when its unit does not start or end)
    /// undoes its own writes only.
    ///@{

    /// Opens the action of the set's job on each volume (operation types 1
    /// and 4 run on the source client, 2 and 3 on the mount host; any other
    /// is 60267, its text naming the type, refused before the transaction is
    /// looked at): a volume
    /// without an action of the job gets a new one, and its reserve field 4
    /// takes the action id (of the first existing action when there is one).
    /// Status 60273.
    int addVolAction(SMVolSnapInfo* set, DBtran* tran);
    /// Closes the action of the set's job on each volume: its status becomes
    /// 1 (the volume has no error code and status 0) or 2, and the action is
    /// deleted; a volume without an action is passed over. Status 60274.
    int deleteVolAction(SMVolSnapInfo* set, DBtran* tran);
    /// The retry count of each volume with no error code and mount status 79
    /// becomes 0, in the row and the set (a volume's own unit). Status 60272.
    int clearRetryCount(SMVolSnapInfo* set, DBtran* tran);
    /// The retry count of each volume goes up by one (a volume's own unit);
    /// the set takes the row's new count (kept as it was when the re-read
    /// fails). Status 60272.
    int increaseRetryCount(SMVolSnapInfo* set, DBtran* tran);
    /// The prune flags of each volume become pruneFlags, in the row and the
    /// set (a volume's own unit); volumes whose flags are 6 or already
    /// pruneFlags are passed over. Status 60268.
    int updatePruneFlags(SMVolSnapInfo* set, int pruneFlags, DBtran* tran);
    /// The set's volumes of a delete: MM_SMUpdateSMVolumeTable (on tran, may
    /// be null) with flags 3 and mount status 90; each volume the procedure
    /// returns takes its retry count, mount status 90 and the mount status
    /// update time. 0; -1 with the procedure's or the database's code and a
    /// text ending with the request in the facade (the set's status is not
    /// touched).
    int updateSMVolumeForDeleteOp(SMVolSnapInfo& set, DBtran* tran);
    /// text becomes that request: flags, mount status, one `<Id>` per volume.
    /// Always 0.
    int buildXMLStrForSMVolumeUpdate(SMVolSnapInfo& set, int flags, int mountStatus, std::string& text);
    ///@}

    /// \name Test clones
    ///@{

    /// A test clone record as a row: the id, job ids and parent id must fit
    /// their 32-bit columns (one that does not: -1 with 103 in the facade,
    /// the row left as it was); entity types and flags cut to their low 32
    /// bits; times zero-extended; texts cut to their fields. Else 0.
    int copyXDRInfoToDB(SMTestCloneDetails_t& row, const ISTestCloneInfo& record);
    /// A test clone row as a record: ids, entity types and flags
    /// sign-extended, times cut to 32 bits; reserve fields, reserve text and
    /// user id (written into rows) are not read back. Always 0.
    int copyDBToXDRInfo(ISTestCloneInfo& record, const SMTestCloneDetails_t& row);
    /// Stores the test clones of one mount job (the first record's job), each
    /// with the creation time of the job's first mount volume and status 1,
    /// under ZQ_RM_SNAP_ADD_TCLONE_LOCK with the lock flag (taken once the
    /// unit has started, holding the database's write lock, and let go after
    /// it has ended). One unit: every
    /// record is checked first (a job or parent id wider than its column:
    /// 103, nothing written), then the read and the inserts run in one unit
    /// of the call's own (a savepoint inside tran when given, which is never
    /// ended here), so a failing insert leaves none of the list and the
    /// caller's other work as it was. 1; 0 with the code in the facade (60359:
    /// an empty list or a job without mount volumes; 124: no lock object; 103;
    /// 290 or 254: the unit did not start or commit; else the database's
    /// code, or the table's when the failure has none, with the table's
    /// text).
    int addTestCloneDetails(const std::vector<ISTestCloneInfo>& list, int unused, DBtran* tran);
    ///@}

    /// \name Test clones: reads and conversion to permanent clones
    ///@{

    /// Appends the test clones of job jobId to list (without a transaction).
    /// 1; 0 with 60363 when there are none or the read fails, 103 for a job id
    /// wider than 32 bits (nothing read).
    int getTestCloneDetails(const long& jobId, std::vector<ISTestCloneInfo>& list, int unused, DBtran* tran);
    /// period becomes the test-environment reservation time of the mount
    /// volume of the set's first volume (its row read on tran) less its
    /// creation time (seconds). Resets the facade's error first; returns its
    /// code afterwards (103 for a set without volumes, the table's code when
    /// the row cannot be read; period then unchanged).
    int getTestCloneReservationPeriod(SMVolSnapInfo& set, int& period, DBtran* tran);
    /// Makes the application test clones of clone job cloneJobId permanent
    /// (MM_SMConvertOracleTestCloneToPerm on tran). Resets the facade's error
    /// first. 1 (the error state clean); 0 with the procedure's or the
    /// database's code and text in the facade (103 for a job id wider than 32
    /// bits: nothing written).
    int convertOracleTestCloneToPermClone(long cloneJobId, DBtran* tran);
    ///@}

    /// \name Test clones due for clean-up
    ///@{

    /// clones becomes one set per clone due for clean-up that
    /// MM_SMCleanupTestCloneMNM names (input: the mount host, 0 or below for
    /// every host; due: its test-environment reservation ended and not
    /// unmounted), keyed by the id of its clone-environment entry (the
    /// metadata id its mount volumes carry; two environments made in the same
    /// second are two sets; a mount volume without an entry: its own set,
    /// keyed by its mount volume id negated): the
    /// volumes and snaps with their mount sides (mount row id in reserve field
    /// 3), the maps with their mount map ids and metadata, the metadata of the
    /// mount side and, where the mount side has none of a kind, of the source,
    /// and the clone-environment entry last (when the clone has one). No
    /// engine or control host. Reads outside any transaction;
    /// "nSnapDbOptimizationEnabled" picks the optimised way, which differs
    /// only in adding no SCSI export details (the plain way reads them, on
    /// tran, for clones whose first volume has flag 0x40 or 0x20). The
    /// facade's error is reset first. 0; when the procedure, a read of a
    /// record or of SCSI details fails, the facade's code (also in the
    /// facade, with the text and the log line) and clones empty: a clone is
    /// never handed out with a record missing or a zeroed one in its place.
    int getVolumeClonesForCleanup(std::map<int, SMVolSnapInfo>& clones, int mountHostId, DBtran* tran);
    /// The plain way of getVolumeClonesForCleanup (with SCSI export details).
    int getVolumeClonesForCleanupWithoutDbOpt(std::map<int, SMVolSnapInfo>& clones, int mountHostId, DBtran* tran);
    /// The optimised way of getVolumeClonesForCleanup (no SCSI export
    /// details).
    int getVolumeClonesForCleanupDbOpt(std::map<int, SMVolSnapInfo>& clones, int mountHostId, DBtran* tran);
    ///@}

    /// \name Mounts to virtual machines
    ///@{

    /// Raw device mapping settings of mount host mountHostId (advanced
    /// settings "bPerformRDMMount" and "sVCenterNameForVM", read without a
    /// transaction): performRDM becomes whether the first is "true" (any
    /// case); when it is, vCenterName the second (else empty). Resets the
    /// facade's error first. 1 when read (the error state clean) or known to
    /// be absent (flag and name then as given; no switch for the host leaves
    /// 100 and a text naming the host, the answer told in the error state);
    /// 0 on failure, with the failed read's code and a text saying what
    /// failed; also when the switch is on but no name is set (code 100, a
    /// text naming the host).
    int getPRDMFlagAndvCenterName(const int& mountHostId, bool& performRDM, std::string& vCenterName);
    /// Fills the empty virtualization-manager fields of details (the first
    /// value given wins) and appends the proxy names, through MM_SMGetPRDMMountDetails on
    /// tran (may be null). 1 when host, user, password, VM UUID and at least
    /// one proxy are known; else 0 with the failure in the facade: 261 and a
    /// text naming the fields that are not known (never the password's
    /// value) when some of them are not; the procedure's code and reason for
    /// its error row (the code's catalogue text when it gives none); 259 with
    /// the database's diagnostic and the database-error flag for a read that
    /// failed.
    int getVCenterDetailsforRDM(SMPRDMDetails& details, DBtran* tran);
    /// Hands the set's volumes to MM_SMVolSnapsToMountVM (on tran): a volume
    /// that a sibling already serves takes the sibling's mount path, GUID and
    /// device, and its snaps their stored device and status. 0; the
    /// procedure's code (also in the set); a table's code; or the read's code
    /// with the facade's code 60277. Changes before a failure stay.
    int mountValidationForVSAv2(SMVolSnapInfo& set, DBtran* tran);
    /// xml becomes the mount request of the set. Always 0.
    int buildVolSnapsToMountVMXmlString(SMVolSnapInfo& set, std::string& xml);
    /// Hands the set's volumes to MM_SMVolSnapsToUnmountVM (on tran) and
    /// gives the named volumes their unmount mode and snaps their unmap mode.
    /// 0; 60278 for an error row; the read's code (facade 60278) when it fails.
    int unmountValidationForVSAv2(SMVolSnapInfo& set, DBtran* tran);
    /// xml becomes the unmount request of the set. Always 0.
    int buildVolSnapsToUnmountVMXmlString(SMVolSnapInfo& set, std::string& xml);
    ///@}

    /// \name Jobs, sites, client access control
    ///@{

    /// True when job jobId (this deployment) is running or waiting; false for
    /// any other state, no job row, a failed read (259 in the facade) or a job
    /// id wider than the job table's 32 bits (103, nothing read). Reads
    /// without a transaction.
    bool isJobRunning(long long jobId);
    /// True only when the setting "MMS2_CONFIG_SNAP_MULTI_TENANT_SITE" reads
    /// 1 (read anew each call, without a transaction); false also when the
    /// setting could not be read, with the table's failure in the facade.
    bool IsMultiSiteEnabled();
    /// Gives access client accessClientId access control for privileged
    /// client privilegedClientId (App_UpdateClientAccessControl on tran, may
    /// be null). With checkJob, only while job runningJobId runs or waits.
    /// \return True when the procedure ran; false, logged, for a job that
    ///         does not run or does not exist (103, the text naming the job;
    ///         259 when its read failed), a client or job id wider than its
    ///         32-bit column (103 in the facade, nothing read or written) or a
    ///         failed procedure (259).
    bool UpdateClientAccessControl(unsigned long long privilegedClientId, unsigned long long accessClientId,
                                   long long runningJobId, bool checkJob, DBtran* tran);
    ///@}

    // ---- Prune: pruning and clean-up, datasets, replica groups ----

    /// \name Prune lists
    /// Each fills list with the aged snaps to delete, one set per deletion key
    /// in ascending byte order of the key: the key's maps (metadata id 0),
    /// their volumes and snaps with the metadata of their own, the control
    /// host and engine of each map's snap (once per map), and the media agent
    /// of the key as the set's source client. The list is emptied first and
    /// filled only when the whole call succeeds. callForNewlyAgedSnaps asks
    /// for the snaps aged since the last call only. The procedures run on tran
    /// (may be null; neither started nor ended here); the tables are read
    /// outside any transaction, each record once.
    ///@{

    /// The prune list of the settings: "nSnapDisableNewSnapPruning" off (the
    /// default) takes the request scheduler (getVolSnapListForSnapPruningV3);
    /// on, "nSnapDbOptimizationEnabled" takes the collect-then-read list
    /// (getVolSnapListForSnapPruningDbOpt), else the plain list
    /// (getVolSnapListForSnapPruningWithoutDbOpt).
    /// \return The chosen list's result.
    int getVolSnapListForSnapPruning(std::vector<SMVolSnapInfo>& list, bool callForNewlyAgedSnaps, DBtran* tran);
    /// Request scheduler: turns the snaps waiting per engine, array and media
    /// agent (MM_SMFetchPruneReq) into delete requests of
    /// "MMS2_CONFIG_NUM_OF_SNAPS_PER_DEL_REQ" snaps (100), hands out at most
    /// "MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_MA" (2) to each media agent or
    /// array controller client and "MMS2_CONFIG_NUM_OF_SNAP_DEL_REQ_PER_ITERATION"
    /// (30) in all, one per group and pass, and lists the snaps of those
    /// requests (MM_SMFetchPruneReqDetails). A setting that is not there
    /// takes its default; one that could not be read is a failure (nothing
    /// scheduled, the table's failure in the facade).
    /// \return Always 0: the error state is cleared first, and a failure
    ///         leaves the list empty and shows in the facade's error code and
    ///         text only (code 0 after the call: no failure).
    int getVolSnapListForSnapPruningV3(std::vector<SMVolSnapInfo>& list, bool callForNewlyAgedSnaps, DBtran* tran);
    /// Plain list: every aged snap of MM_SMProcessSnapPrune, the records read
    /// row by row.
    /// \return 0, or the facade's error code: the first failure in row order
    ///         (an error row: its code with the code's text; a record that
    ///         cannot be read: the table's code and text; a failed read of
    ///         the rows: the database's; 104 when memory runs out).
    int getVolSnapListForSnapPruningWithoutDbOpt(std::vector<SMVolSnapInfo>& list, bool callForNewlyAgedSnaps,
                                                 DBtran* tran);
    /// Collect-then-read list: the rows of MM_SMProcessSnapPrune, all of them
    /// checked for an error row before any record is read.
    /// \return 0, or the facade's error code (as for the plain list).
    int getVolSnapListForSnapPruningDbOpt(std::vector<SMVolSnapInfo>& list, bool callForNewlyAgedSnaps, DBtran* tran);
    /// text becomes the scheduler's request for the controller clients of
    /// the arrays controlHostIds names. Always 0.
    int buildGetArrayControllersListXMLString(const std::set<int>& controlHostIds, std::string& text);
    /// text becomes the scheduler's request for the snaps of the delete
    /// requests handed out (one element per request, in order). Always 0.
    int buildFetchPruneReqDetailsXMLString(const std::vector<FetchPruneReqData>& scheduled, int callForNewlyAgedSnaps,
                                           std::string& text);
    ///@}

    /// \name Volumes to delete
    /// Both clear the facade's error, ask MM_SMGetVolumesToDelete (on tran,
    /// may be null; neither started nor ended here) for the volumes host
    /// hostId is to delete and read every record its rows name from the
    /// snapshot tables (without passing tran), each once per call, in one
    /// snapshot of the database (the thread's open transaction, else a read
    /// scope of the call's own).
    ///@{

    /// list becomes one set per control host and snapshot engine (ascending),
    /// with the maps, volumes, snaps and metadata under them; for engine 3 the
    /// volumes of one copy and job (getUniqIdForMultiArraySnapPrune) whose
    /// snaps lie under several control hosts are gathered into the set of the
    /// first of those hosts, which carries all of them.
    /// \return 0; else the code (an error row's, the database's or a
    ///         table's, also in the facade) with list left empty.
    int getVolSnapListToDelete(int hostId, std::list<SMVolSnapInfo>& list, DBtran* tran);
    /// Appends to set everything the rows name: every map row's map, the
    /// volumes and snaps of the maps, the engines and control hosts of the
    /// snaps, the metadata of maps and metadata rows.
    /// \return 0; else the facade's error code: an error row's (with its
    ///         catalogue text; the set left as given, nothing read), the
    ///         database's or a table's (what was added before the failure
    ///         left in the set).
    int getVolSnapToDelete(int hostId, SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Ageing and deleting volumes
    /// Both hand the set's volumes to their procedure, on tran (may be null;
    /// never started or ended here: after a failed call the caller rolls it
    /// back). Each volume the procedure could not handle takes its code and
    /// text; the set then takes status and error 60269 (ageing) or 60271
    /// (deleting) through setStatusAndError. A row's code 60210 (and for
    /// ageing 60263) is no failure.
    ///@{

    /// Ages the set's volumes (archPruneSnapArchiveFiles; volumes of prune
    /// flags 3 to 6 are left out). Ageing stops before the procedure at a
    /// volume in error (unless the set's operation source is 3) with that
    /// volume's code.
    /// \return 0 when nothing failed; -1 for a null set (103 in the facade);
    ///         else the facade's error code (60269 with the database's text
    ///         when the procedure call failed; a volume in error: its code, a
    ///         text naming it; a failure row about no volume: its code and
    ///         text; only volumes the procedure could not age: the set's
    ///         error code when it had one, else 60269, with a text saying so).
    int ageVolumes(SMVolSnapInfo* set, DBtran* tran);
    /// Deletes the set's volumes from the database
    /// (archDeleteSnapArchiveFiles); volumes already in error are left out
    /// and count as failed.
    /// \return 0 when nothing failed; -1 for a null set (103 in the facade);
    ///         else the facade's error code (60271 with the database's text
    ///         when the procedure call failed; else as ageVolumes, 60271 in
    ///         place of 60269).
    int deleteVolumes(SMVolSnapInfo* set, DBtran* tran);
    ///@}

    /// \name Mount clean-up lists
    /// Both run their procedure outside any transaction (tran is not used)
    /// and read the records it names from the snapshot tables; the sets come
    /// out one per grouping key, keys in ascending byte order.
    ///@{

    /// Plain mounts due for clean-up (MM_SMCleanupVolumeMounts): the maps of
    /// each key, each once, with their metadata, volumes and snaps (each with
    /// all its metadata), engines and control hosts; the records of each set
    /// read for that set (logged on the base's logger). A set whose records
    /// cannot all be read is left out (error line) and the next one built.
    /// list is replaced once the procedure has been read to its end (a
    /// failure of the procedure leaves it as it was). The facade's error is
    /// cleared first.
    /// \return The facade's error code afterwards: 0 when every set was
    ///         built, else the code of the last failure (the procedure's
    ///         read, or a record of a set left out).
    int getVolSnapListForUnmount(std::vector<SMVolSnapInfo>& list, DBtran* tran);
    /// Application-aware mounts due for clean-up
    /// (MM_SMCleanupAppAwareVolumeMounts): every record read once per call
    /// while the rows arrive; the maps of a key's last run of rows, with only
    /// the metadata the rows name; each volume with flag 0x20000 gains the
    /// GUID of the mounted virtual machine as transient metadata (type 87;
    /// left out when the lookup fails, with a warning line). The facade's
    /// error is not cleared: a list that succeeds leaves it as it was.
    /// \return 0; on the first failure the facade's error code, list empty.
    int getVolSnapListForCleanupAppAware(std::vector<SMVolSnapInfo>& list, DBtran* tran);
    ///@}

    /// \name Snapshot table maintenance
    /// Each runs its procedure in a unit of its own (a savepoint inside tran,
    /// or a transaction of its own) that is kept after success and undone
    /// after any failure (the caller's transaction is never ended here). 0 on
    /// success; a start or commit that fails gives its own database code (the
    /// facade then holds 290 or 254 with the database's text, a busy database
    /// marked busy); a procedure call that fails gives -1 (dangling entries)
    /// or the read's code (history; 100 for no row); a result other than 0 is
    /// returned as it is. A failure of the procedure leaves in the facade 262
    /// (no row), 259 with the database's text, or the procedure's result with
    /// its text, replacing whatever an earlier call left.
    ///@{

    /// Removes dangling snapshot entries (MM_SMDBPruneVolSnaps): maps whose
    /// volume or snap is gone, metadata whose volume, snap or control host is
    /// gone, each into its history.
    int cleanupDanglingSnapEntries(DBtran* tran);
    /// Prunes the snapshot history tables (MM_SMSnapHistoryCleanup).
    int pruneSnapHistoryTables(DBtran* tran);
    ///@}

    /// \name Auxiliary copy bookkeeping
    /// The set writer calls these inside its transaction (tran, may be null);
    /// none starts or ends a transaction. Request texts are escaped XML. A
    /// failure of a procedure leaves its code and text in the facade: 259
    /// with the procedure's name and the database's diagnostic (the
    /// database-error flag set) when it gives no row or fails; its code and
    /// message when it refuses the request.
    ///@{

    /// text becomes the request that marks the job's archive files
    /// replicated: the job id, every snap id, and every volume id when the
    /// first volume's extended flags have bit 32. Always 0.
    int buildSetArchFileReplStatusXmlString(SMVolSnapInfo& set, std::string& text);
    /// Marks the job's archive files replicated
    /// (MM_SMSetArchFileReplicationStatus).
    /// \return 0; -1 when the procedure gives no row or the database fails;
    ///         the procedure's error code (1 or more) otherwise.
    int setArchFileReplicationStatus(SMVolSnapInfo& set, DBtran* tran);
    /// text becomes the request that maps snaps to external datasets (snap
    /// ids ascending). Always 0.
    int buildAddSnaptoDSMapXmlString(const std::map<int, std::string>& snapToDataSet, std::string& text);
    /// Maps snaps to external datasets (MM_SMAddSnapToDatasetMap; jobId is
    /// for the log only). Results as setArchFileReplicationStatus.
    int addSnapToDatasetMap(long long jobId, const std::map<int, std::string>& snapToDataSet, DBtran* tran);
    /// Closes archive files archFileId1 and archFileId2 on copy copyId
    /// (MM_SMAuxCopyCloseAF). 0, else -1 (no row, a database failure or the
    /// procedure's refusal).
    int closeArchFile(int copyId, int archFileId1, int archFileId2, DBtran* tran);
    /// Stores a snap's external identifiers under the auxiliary copy job
    /// (MM_SMAuxCopyUpdateExt). 0, else -1 (also for a request that would not
    /// fit its 1023 characters: nothing sent, 103 in the facade saying so).
    int updateExtJob(int auxCopyJobId, int snapId, const std::string& extBackupVersionSID,
                     const std::string& extBackupInstanceSID, const std::string& extJobSID,
                     const std::string& dataSetSID, DBtran* tran);
    /// Before a new set (first volume and first snap without an id) of an
    /// auxiliary copy job (operation type 13) to the third copy of a chain of
    /// snapshot copies is written: of each group of snap metadata of types
    /// 25-30, 51, 52 on one snap with more than one entry, the first entry is
    /// dropped from the set. Needs the job's statistics row (JMJobStats, this
    /// deployment) for its operation type; the console job is left alone.
    /// Reads without a transaction (tran is not used).
    /// \return False only when a read fails, a job without its statistics
    ///         row included (the set then unchanged; a read that failed on
    ///         the database leaves 259 and its diagnostic in the facade, a
    ///         missing statistics row 261 naming the job); else true.
    bool checkAndRemoveSnapMetadataForAuxcopy(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name External data-management jobs
    ///@{

    /// Writes each job record, in list order, through MM_SMAuxCopyUpdateDFM as
    /// one unit of its own (a savepoint inside tran, or a transaction of its
    /// own; undone on failure), under ZQ_RM_SNAP_DFM_JOB_LOCK with the lock
    /// flag, taken once the unit has started (holding the database's write
    /// lock) and let go after it has ended. 0; 124 when the lock object cannot
    /// be made (nothing written); -1 for an empty list
    /// (103 in the facade) or with the facade's code: 290 start, 289 a record
    /// not written (the first such ends the list), 254 commit. A list starts
    /// from a clean error state, so a code an earlier call left never fails a
    /// write that committed.
    int updateDFMJobInfo(std::vector<SMDFMJobInfo> jobs, DBtran* tran);
    ///@}

    /// \name Dataset members and their snaps
    /// Each runs its procedure as one unit of its own (a savepoint inside
    /// tran, or a transaction of its own; 290 when it does not start, 254
    /// when it does not commit) that a failure undoes. Texts go into the
    /// requests XML-escaped.
    ///@{

    /// Adds the members (or finds them again: by the id a member gives, else
    /// by its dataset and external identifier) through
    /// MM_SMAddDFMDataSetMembers; on success every member holds its database
    /// id. 0; -1 for an empty list (103 in the facade); else the facade's
    /// code: 290, 254, the procedure's refusal code (its catalogue text and
    /// reason), or 60913 for a database failure or a member the procedure
    /// gave no id (then errorText holds the text too). On failure every
    /// member keeps the id it had.
    int addDataSetMembers(std::vector<SMDataSetMemberInfo>& members, std::string& errorText, DBtran* tran);
    /// Records which snap holds which member (MM_SMAddSnapDataSetMemberMap).
    /// 0; -1 for an empty list (103 in the facade) and on failure (290, 254,
    /// 60914).
    int mapSnapDataSetMembers(std::vector<SMSnapDataSetMemberMapInfo>& maps, DBtran* tran);
    /// Deletes aged datasets (with their members) and members through
    /// MM_SMDeleteDFMDataSetsAndMembers, one unit per dataset, then per
    /// member, in list order; both lists empty: one call with no entry. A
    /// unit that fails (60913) leaves its dataset or member as it was and the
    /// next one runs. 0 when every unit succeeded; -1 when one failed, or when
    /// a unit did not start (290, also on a dead caller's transaction) or
    /// commit (254), which ends the call.
    int dbCleanupAgedDataSetsAndMembers(const std::vector<int>& dataSetIds, const std::vector<int>& memberIds,
                                        DBtran* tran);
    ///@}

    /// \name Prune work of datasets and storage services
    /// The procedure runs on tran (may be null), the details are read
    /// without one. list becomes one record per media agent (ascending) and
    /// kind of work; on failure it stays as it was. 0, or the code of the
    /// failure, which the facade holds: a procedure's failure row (its code
    /// and text), a database error (its code), or a detail lookup that
    /// failed (the table's database error, e.g. 100 for no row).
    ///@{

    /// Aged dataset members (type 2 records: each member with its dataset,
    /// storage service and array), then aged datasets (type 1: each with its
    /// storage service and array), from MM_SMGetAgedDataSetsAndMembersByMA.
    int getDatasetsAndMembersForPruning(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran);
    /// Storage services of deleted storage policies and copies (type 3: one
    /// service per relation node, with its policy, copy, node and array),
    /// from ArchGroupCopyCleanupByMA.
    int getOCUMStorageServicesForPruning(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran);
    ///@}

    /// \name Clean-up of deleted storage policies and copies
    ///@{

    /// Removes what each policy, then each copy (ascending), left behind
    /// (ArchGroupCopyDelete), each in a unit of its own (tran is not used: a
    /// transaction of its own, or a savepoint inside the one the thread holds
    /// open, never ended here). One the procedure refuses or fails is rolled
    /// back, traced and skipped. 0; -1 when a unit does not start (290, also
    /// on a dead caller's transaction) or commit (254), or when a unit's
    /// failure took the caller's transaction with it (259), which ends the call.
    int dbCleanupDeletedStoragePolicyCopies(const std::set<int>& policyIds, const std::set<int>& copyIds, DBtran* tran);
    ///@}

    /// \name Replica groups and offline replication
    ///@{

    /// The replica group of each snap of the set (SMSnapToReplicaGroupMap on
    /// tran, may be null; the greatest when a snap has several) as the text
    /// of its snap metadata of type 108, a transient entry added where the
    /// set has none.
    /// \return 0 (also without snaps or groups); -1 with the database code
    ///         and text in the facade (the set's metadata then unchanged).
    int fetchReplicaGroupForSnaps(SMVolSnapInfo& set, DBtran* tran);
    /// json becomes the array replica pairs of copy copyId (on tran, may be
    /// null) with the names of their arrays, and their storage VM UUIDs on a
    /// multi-tenant site; texts are JSON-escaped. "[]" without pairs.
    /// \return 0; -1 (json empty) with the database's code and text in the
    ///         facade when the pairs, their array names or the multi-site
    ///         setting cannot be read.
    int getReplicaPairInfoForOfflineRepl(int copyId, std::string& json, DBtran* tran);
    /// json becomes the replica groups reserved for copy copyId and
    /// application appId (on tran, may be null), by group id, each with its
    /// source and target entity ("{}" for a target not stored); texts are
    /// JSON-escaped. Empty without groups.
    /// \return 0; -1 (json empty) with the database code and text in the
    ///         facade when a read fails (the table's code when no database
    ///         code caused it, e.g. no memory), or 100 when a source entity
    ///         is not stored.
    int getRelationInfoForOfflineRepl(int copyId, int appId, std::string& json, DBtran* tran);
    ///@}

    /// \name Replica group reservations
    ///@{

    /// xml becomes the reservation request: copy, application, every group,
    /// then every entity, texts escaped. Always 0.
    int buildXMLStrForReservingReplicaGroups(SMArrayReplicaInfo& request, std::string& xml);
    /// Reserves the request's groups and entities (MM_SMReserveReplicaGroups)
    /// as one unit of its own (a savepoint inside tran, or a transaction of
    /// its own), and writes the database's ids back into the groups without
    /// an error and into the entities it answered for. The facade's error is
    /// cleared first, so after a reservation where nothing failed it is clean.
    /// \return Always 1; the outcome is the request's error code (and the
    ///         facade's): a group the procedure refuses takes its code and
    ///         text; a group it does not answer for takes 60354 and keeps its
    ///         ids; a refusal of the whole request, a database error, a unit
    ///         that does not start (290) or commit (254) leaves nothing
    ///         reserved and no id changed.
    int updateReplicaGroupInfo(SMArrayReplicaInfo& request, DBtran* tran);
    /// xml becomes the association request of the set: the first volume's
    /// copy and application (0 without volumes) and one Assoc per replica
    /// group entry of a snap (metadata type 108), its text escaped. Always 0.
    int buildXMLStrForUpdatingSnapToReplGroupAssoc(SMVolSnapInfo& set, std::string& xml);
    /// Associates the set's snaps with their replica groups
    /// (MM_SMSnapToReplGroupAssoc on tran, may be null), the facade's error
    /// cleared first. A set without such entries: 0 when no group is reserved
    /// for its first volume's copy and application (read without a
    /// transaction), else -1 with 60352 (60353: the check failed).
    /// \return 0; -1 with the procedure's code or the database's (text with
    ///         the request), 60352 or 60353, or 103 for a set without
    ///         volumes.
    int updateSnapToReplicaGroupAssoc(SMVolSnapInfo& set, DBtran* tran);
    ///@}

    /// \name Inline and data-store replication
    ///@{

    /// Whether replica copy replicaCopyId serves subclient appId
    /// (MM_SMSPAsscToApp, without a transaction).
    /// \return 0 with associated set; -1 when the procedure gives no row
    ///         (100 in the facade) or the database fails (259 and the
    ///         database's diagnostic); the procedure's error code otherwise,
    ///         with its text (associated then untouched).
    int isArchGroupCopyAssociatedToSubClient(int replicaCopyId, int appId, bool& associated);
    /// Whether the replica entries of an inline replication are to be
    /// created here for the set. They are when the set's first engine
    /// replicates inline (capability 0x10000), the first volume's copy has an
    /// active replica copy (replicaCopyId) associated with the set's
    /// application, and the set holds no replica volume of that copy. Reads
    /// without a transaction.
    /// \return 0 when they are to be created; 0 with failJob true when the
    ///         replica copy or the association could not be read (that
    ///         failure in the facade); 1 otherwise
    ///         (replicaCopyId -1 unless a replica copy was found). Critical
    ///         event 0x2000021c and 1 instead when the first snap's extended
    ///         flags have bit 34.
    int skipCreateCloneForInLineReplication(SMVolSnapInfo& set, int& replicaCopyId, bool& failJob);
    /// text becomes the replica child request: the copy, every volume id.
    /// Always 0.
    int buildXMLStrForMMSMAddReplicaChildForInlineSnap(SMVolSnapInfo& set, int replicaCopyId, std::string& text);
    /// Adds the replica children of the set's volumes for replica copy
    /// replicaCopyId (MM_SMAddReplicaChildForInlineSnap). Runs only for a set
    /// whose first volume is not its own master job and has bit 32 of its
    /// extended flags (else 0, no database work), on tran (neither started
    /// nor ended here) or, without one, outside any transaction.
    /// \return 0; -1 at the first row reporting an error (its code and text
    ///         then in the facade) or when the rows cannot be read (259 with
    ///         the database's diagnostic): a failed procedure is never taken
    ///         for one that ran.
    int AddReplicaChildForInlineSnap(SMVolSnapInfo& set, int replicaCopyId, DBtran* tran);
    /// replicaCopyId below 1: -1 (103), nothing run. Else
    /// AddReplicaChildForInlineSnap.
    int addInlineReplicaSMVolumeEntries(SMVolSnapInfo& set, int replicaCopyId, DBtran* tran);
    /// text becomes the missing-parents request: the first volume's copy,
    /// every snap id. 0; -1 for a set without volumes (text then only the
    /// opening tag; 103 in the facade).
    int buildXMLStrForMMSMAddMissingParentsForSnapReplica(SMVolSnapInfo& set, std::string& text);
    /// Adds the missing parents of the set's snaps for replication
    /// (MM_SMAddMissingParentForSnapReplica). Runs, and answers, as
    /// AddReplicaChildForInlineSnap.
    int AddMissingParentsForSnapReplica(SMVolSnapInfo& set, DBtran* tran);
    /// Records data-store replication for each volume's job and copy
    /// (MM_SMUpdateDSReplicationInfo on tran, may be null), one request per
    /// volume, unless the set is empty or its first volume is its own master
    /// job.
    /// \return 0; -1 at the first row reporting an error (its code and text
    ///         then in the facade; later volumes not sent) or when a request's
    ///         rows cannot be read (259 with the database's diagnostic).
    int updateDataStoreReplicationInfo(SMVolSnapInfo& set, DBtran* tran);
    ///@}

private:
    // The facade's own sources reach its loggers and lock flag through
    // ZQSnapInfoAccess (a header of the library's, not installed).
    friend class ZQSnapInfoAccess;

    std::string m_snapOpTypeStr;
    std::uint64_t m_snapLockRequestTime;
    std::uint64_t m_snapLockStatResetInterval;
    std::int64_t m_snapLockWarningTime;
    bool m_bSnapLock;
    // Whether the failure begun by the last setErrorCode has its text yet
    // (setErrorString adds to it then, rather than beginning it).
    bool m_failureTextBegun = false;
    MMDebug* m_pDebug;
    // The facade's own logger (the base's is ZQMMDBbase::m_debug).
    MMDebug m_debug;

    // Wait statistics of snapLock, shared by every facade of the process
    // (guarded by a lock of their own): calls and seconds waited since the
    // last reset, the time of that reset (microseconds) and the tag of the
    // operation that took the lock last ("N/A" before any).
    static std::int64_t s_totalSnapLockWaitInSec;
    static std::int64_t s_totalCallsToSnapLock;
    static std::string s_snapLockingFunction;
    static std::uint64_t s_lastSnapLockStatResetTimeStamp;
};

ZQMMDB_API_END
