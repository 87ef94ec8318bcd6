// Snapshot facade: adding, updating and deleting one metadata record,
// volume, snap or volume-snap map, and the metadata lists.
#include "facades/ZQMMDBSnapInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <cstdio>

namespace {

// Writes snapshot records to their tables one record at a time: it adds, updates or deletes a
// metadata item, volume, snap or volume-snap map, and it reads metadata lists by reference. Each
// method builds its table object on the facade's debug log and turns the record into a row with
// copyXDRInfoToDB. A failed conversion answers -1. It then calls the table with the caller's
// transaction. When the table refuses, its code and text pass into the facade, an error line and
// the record's dump are logged, and the facade's code is returned. Adds and updates copy ids or
// times back from the row into the record.
const char kAddTag[] = "ZQMMDBSnapInfo::addXDRInfoToDB";
const char kUpdateTag[] = "ZQMMDBSnapInfo::updateXDRInfoToDB";
const char kDeleteTag[] = "ZQMMDBSnapInfo::deleteXDRInfoFromDB";
const char kFlagTag[] = "ZQMMDBSI_FlagDebug";
// The MountStatus that marks a stored volume as deleted. updateXDRInfoToDB refuses to move a
// volume's status away from this value.
constexpr int kDeletedVolumeMountStatus = 99;

// Keeps the low 32 bits of value, read as signed. For example, 0x100000005 gives 5 and 0xFFFFFFFF
// gives -1. It narrows the database times that are handed to the record setters.
std::int32_t low32(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// Logs the record's dump text as one Error line, "<kind> Dump - <<[text]>>", under tag.
template <class Record> void dumpRecord(MMDebug& debug, const char* tag, const char* kind, const Record& record)
{
    std::string text;
    record.dump(text);
    debug.Error(tag, "%s Dump - <<[%s]>>", kind, text.c_str());
}

// An update or delete of one record's row that its table refused: the
// table's code and text in the facade, the line "Failed to <verb> row in
// <table> table for <id>[...]" with the caller's line, the record's dump;
// the code.
template <class Record>
int rowWriteFailed(ZQMMDBSnapInfo& facade, const MMS2BaseError& table, const char* tag, int line, const char* verb,
                   const char* tableName, const char* idName, int id, const char* kind, const Record& record)
{
    zqPassError(facade, table);
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    debug.Error(tag, ":%s:%d: Failed to %s row in %s table for %s[%d]", ZQ_FILE, line, verb, tableName, idName, id);
    dumpRecord(debug, tag, kind, record);
    // zqPassError has just copied the table's code into the facade, so the caller returns the
    // table's code.
    return facade.getErrorCode();
}

} // namespace

// ---------------------------------------------------------------- adds

int ZQMMDBSnapInfo::addXDRInfoToDB(SMMetaDataInfo& record, DBtran* tran)
{
    SMMetaDataDB table(*m_pDebug);
    SMMetaData_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kAddTag, "Failed to call copyXDRInfoToDB for SMMetaDataInfo");
        return -1;
    }
    // A zero id lets the table assign a new one. The table reports it through newId, and that
    // replaces whatever id the record carried.
    row.MetaDataId = 0;
    int newId = 0;
    if (table.addMetaData(row, newId, tran) != 0) {
        zqPassError(*this, table);
        // A null MetaData text is logged as empty rather than passed to %s.
        m_pDebug->Error(kAddTag,
                        "Failed to add MetaData [%s] MetaDataType [%d] RefType [%d] RefId [%d] with error [%d]: %s",
                        row.MetaData != nullptr ? row.MetaData : "", row.MetaDataType, row.RefType, row.RefId,
                        m_errorCode, m_errorString);
        dumpRecord(*m_pDebug, kAddTag, "SMMetaDataInfo", record);
        // m_errorCode holds the table's code, which zqPassError set just above.
        return m_errorCode;
    }
    record.setMetaDataId(newId);
    // The record is marked stored only after the insert succeeds. On failure it keeps its former
    // mode.
    record.setDbOpMode(MMSM_DBOP_STORED);
    return 0;
}

int ZQMMDBSnapInfo::addXDRInfoToDB(SMVolumeInfo& record, DBtran* tran)
{
    SMVolumeDB table(*m_pDebug);
    SMVolume_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kAddTag, "Failed to call copyXDRInfoToDB for SMVolumeInfo");
        return -1;
    }
    row.SMVolumeId = 0;
    // Flag trace at debug level 8, logged before and again after the add. It pairs the record's
    // extended flags with the row's flags so that the two can be compared.
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "Before db add : SMVolumeInfo {VolumeFlags[%lld]} > SMVolume_t {VolumeFlags[%lld]}",
                      static_cast<long long>(record.getVolumeFlagsEx()), static_cast<long long>(row.VolumeFlags));
    int newId = 0;
    if (table.addVolume(row, newId, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(
            kAddTag,
            "Failed to add SMVolume with JobId [%d] ArchFileId [%d] CopyId [%d] SourceClientId [%d] AppType "
            "[%d] with error [%d]: %s",
            row.JobId, row.ArchFileId, row.CopyId, row.SourceClientId, row.AppTypeId, m_errorCode, m_errorString);
        dumpRecord(*m_pDebug, kAddTag, "SMVolumeInfo", record);
        return m_errorCode;
    }
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "After db add : SMVolumeInfo {VolumeFlags[%lld]} > SMVolume_t {VolumeFlags[%lld]}",
                      static_cast<long long>(record.getVolumeFlagsEx()), static_cast<long long>(row.VolumeFlags));
    record.setSMVolumeId(newId);
    // The creation time is taken from the row as it stands after addVolume, narrowed by low32.
    record.setCreationTime(low32(row.CreationTime));
    record.setDbOpMode(MMSM_DBOP_STORED);
    return 0;
}

int ZQMMDBSnapInfo::addXDRInfoToDB(SMSnapInfo& record, std::string& pairs, DBtran* tran)
{
    SMSnapDB table(*m_pDebug);
    SMSnap_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kAddTag, "Failed to call copyXDRInfoToDB for SMSnapInfo");
        return -1;
    }
    // The record's id before the add is kept for the pair string, because the row's id is zeroed
    // next.
    const int oldId = record.getSMSnapId();
    row.SMSnapId = 0;
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "Before db add : SMSnapInfo {SnapFlags[%lld]} > SMSnap_t {SnapFlags[%lld]}",
                      static_cast<long long>(record.getSnapFlagsEx()), static_cast<long long>(row.SnapFlags));
    int newId = 0;
    if (table.addSnap(row, newId, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(kAddTag,
                        "Failed to add SMSnap with SnapShotEngineId [%d] ControlHostId [%d] SnapSourceDevice [%s] with "
                        "error [%d]: %s",
                        row.SnapShotEngineId, row.ControlHostId, row.SnapSourceDevice, m_errorCode, m_errorString);
        dumpRecord(*m_pDebug, kAddTag, "SMSnapInfo", record);
        return m_errorCode;
    }
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "After db update : SMSnapInfo {SnapFlags[%lld]} > SMSnap_t {SnapFlags[%lld]}",
                      static_cast<long long>(record.getSnapFlagsEx()), static_cast<long long>(row.SnapFlags));
    record.setSMSnapId(newId);
    record.setCreationTime(low32(row.CreationTime));
    record.setDbOpMode(MMSM_DBOP_STORED);
    // Appends "new:old||" to pairs. For example, a snap stored as 42 that the record had numbered
    // 7 adds "42:7||". The buffer has room for two full ints: 11 + 1 + 11 + 2 + 1 = 26 bytes of
    // 32.
    char pair[32];
    std::snprintf(pair, sizeof pair, "%d:%d||", newId, oldId);
    pairs += pair;
    return 0;
}

int ZQMMDBSnapInfo::addXDRInfoToDB(SMVolSnapMapInfo& record, DBtran* tran)
{
    SMVolSnapMapDB table(*m_pDebug);
    SMVolSnapMap_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kAddTag, "Failed to call copyXDRInfoToDB for SMVolSnapMapInfo");
        return -1;
    }
    row.SMVolSnapMapId = 0;
    int newId = 0;
    if (table.addVolSnapMap(row, newId, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(
            kAddTag,
            "Failed to add SMVolSnapMap with SMVolumeId [%d] SMSnapId [%d] MetaDataId [%d] with error [%d]: %s",
            row.SMVolumeId, row.SMSnapId, row.MetaDataId, m_errorCode, m_errorString);
        dumpRecord(*m_pDebug, kAddTag, "SMVolSnapMapInfo", record);
        return m_errorCode;
    }
    record.setSMVolSnapMapId(newId);
    record.setDbOpMode(MMSM_DBOP_STORED);
    return 0;
}

// ---------------------------------------------------------------- updates

int ZQMMDBSnapInfo::updateXDRInfoToDB(SMMetaDataInfo& record, DBtran* tran)
{
    // The update sends the whole row built from the record. Unlike the volume update, it does not
    // read the stored row first.
    SMMetaDataDB table(*m_pDebug);
    SMMetaData_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kUpdateTag, "Failed to call copyXDRInfoToDB for SMMetaDataInfo");
        return -1;
    }
    if (table.updateMetaData(row, tran) != 0)
        return rowWriteFailed(*this, table, kUpdateTag, __LINE__, "update", "SMMetaData", "MetadataId", row.MetaDataId,
                              "SMMetaDataInfo", record);
    // If the row's id no longer matches the record's after updateMetaData, the record is rebuilt
    // from the row. It then takes the row's id and every other field.
    if (record.getMetaDataId() != row.MetaDataId)
        copyDBToXDRInfo(record, row);
    return 0;
}

int ZQMMDBSnapInfo::updateXDRInfoToDB(SMVolumeInfo& record, DBtran* tran)
{
    SMVolumeDB table(*m_pDebug);
    SMVolume_t row;
    // The stored row is read first for two reasons. The deleted-status check needs the stored
    // MountStatus, and copyXDRInfoToDB below then overlays the record onto that stored row.
    if (table.getInfo(record.getSMVolumeId(), row, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(kUpdateTag, "Failed to retrieve SMVolume info for volume with SMVolumeId [%d]",
                        record.getSMVolumeId());
        return m_errorCode;
    }
    // For example, a stored status of 99 with a record status of 1 is refused. A record status of
    // 99 goes through, and so does any stored status other than 99.
    if (row.MountStatus == kDeletedVolumeMountStatus && record.getMountStatus() != kDeletedVolumeMountStatus) {
        // This error is set on the facade directly rather than taken from a table. The text is
        // looked up for the code.
        setErrorCode(SM_ERR_UPDATE_DELETED_VOLUME);
        std::string text;
        SMVolSnapInfo::getErrStringForErrCode(SM_ERR_UPDATE_DELETED_VOLUME, text);
        setErrorString(text);
        m_pDebug->Error(kUpdateTag, "Cannot update status for deleted volume with SMVolumeId [%d]",
                        record.getSMVolumeId());
        return SM_ERR_UPDATE_DELETED_VOLUME;
    }
    // This runs only after the guard, so the stored MountStatus is still intact when it is tested.
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kUpdateTag, "Failed to call copyXDRInfoToDB for SMVolumeInfo");
        return -1;
    }
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "Before db update : SMVolumeInfo {VolumeFlags[%lld]} > SMVolume_t {VolumeFlags[%lld]}",
                      static_cast<long long>(record.getVolumeFlagsEx()), static_cast<long long>(row.VolumeFlags));
    if (table.updateVolume(row, tran) != 0)
        return rowWriteFailed(*this, table, kUpdateTag, __LINE__, "update", "SMVolume", "SMVolumeId", row.SMVolumeId,
                              "SMVolumeInfo", record);
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "After db update : SMVolumeInfo {VolumeFlags[%lld]} > SMVolume_t {VolumeFlags[%lld]}",
                      static_cast<long long>(record.getVolumeFlagsEx()), static_cast<long long>(row.VolumeFlags));
    // The mount status update time is read back from the row after updateVolume, narrowed by
    // low32. No other field is copied back.
    record.setMountStatusUpdateTime(low32(row.MountStatusUpdateTime));
    return 0;
}

int ZQMMDBSnapInfo::updateXDRInfoToDB(SMSnapInfo& record, DBtran* tran)
{
    // The snap update writes the row built from the record. It copies nothing back except what the
    // flag trace reads.
    SMSnapDB table(*m_pDebug);
    SMSnap_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kUpdateTag, "Failed to call copyXDRInfoToDB for SMSnapInfo");
        return -1;
    }
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "Before db update : SMSnapInfo {SnapFlags[%lld]} > SMSnap_t {SnapFlags[%lld]}",
                      static_cast<long long>(record.getSnapFlagsEx()), static_cast<long long>(row.SnapFlags));
    if (table.updateSnap(row, tran) != 0)
        return rowWriteFailed(*this, table, kUpdateTag, __LINE__, "update", "SMSnap", "SMSnapId", row.SMSnapId,
                              "SMSnapInfo", record);
    m_pDebug->DebugMM(8, 0, kFlagTag, -1, -1,
                      "After db update : SMSnapInfo {SnapFlags[%lld]} > SMSnap_t {SnapFlags[%lld]}",
                      static_cast<long long>(record.getSnapFlagsEx()), static_cast<long long>(row.SnapFlags));
    return 0;
}

int ZQMMDBSnapInfo::updateXDRInfoToDB(SMVolSnapMapInfo& record, DBtran* tran)
{
    // The map update writes the row built from the record. Nothing is copied back into the record.
    SMVolSnapMapDB table(*m_pDebug);
    SMVolSnapMap_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kUpdateTag, "Failed to call copyXDRInfoToDB for SMVolSnapMapInfo");
        return -1;
    }
    if (table.updateVolSnapMap(row, tran) != 0)
        return rowWriteFailed(*this, table, kUpdateTag, __LINE__, "update", "SMVolSnapMap", "SMVolSnapMapId",
                              row.SMVolSnapMapId, "SMVolSnapMapInfo", record);
    return 0;
}

// ---------------------------------------------------------------- deletes

int ZQMMDBSnapInfo::deleteXDRInfoFromDB(SMMetaDataInfo& record, DBtran* tran)
{
    SMMetaDataDB table(*m_pDebug);
    SMMetaData_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kDeleteTag, "Failed to call copyXDRInfoToDB for SMMetaDataInfo");
        return -1;
    }
    // A record with id 0 has no stored row, so the delete answers 0 without calling the table.
    if (row.MetaDataId == 0)
        return 0;
    if (table.deleteByMetaDataId(row.MetaDataId, tran) != 0)
        return rowWriteFailed(*this, table, kDeleteTag, __LINE__, "delete", "SMMetaData", "MetadataId", row.MetaDataId,
                              "SMMetaDataInfo", record);
    return 0;
}

int ZQMMDBSnapInfo::deleteXDRInfoFromDB(SMVolumeInfo& record, DBtran* tran)
{
    SMVolumeDB table(*m_pDebug);
    SMVolume_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        // This line is logged when copyXDRInfoToDB fails. The same holds for the snap and map
        // deletes.
        m_pDebug->Error(kDeleteTag, ":%s:%d: Failed to allocate memory", ZQ_FILE, __LINE__);
        return -1;
    }
    // Unlike the metadata and snap deletes, this calls the table even when SMVolumeId is 0.
    if (table.deleteVolume(row.SMVolumeId, tran) != 0)
        return rowWriteFailed(*this, table, kDeleteTag, __LINE__, "delete", "SMVolume", "SMVolumeId", row.SMVolumeId,
                              "SMVolumeInfo", record);
    return 0;
}

int ZQMMDBSnapInfo::deleteXDRInfoFromDB(SMSnapInfo& record, DBtran* tran)
{
    SMSnapDB table(*m_pDebug);
    SMSnap_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kDeleteTag, ":%s:%d: Failed to allocate memory", ZQ_FILE, __LINE__);
        return -1;
    }
    // Same as the metadata delete: id 0 means nothing was stored, so it answers 0.
    if (row.SMSnapId == 0)
        return 0;
    if (table.deleteSnap(row.SMSnapId, tran) != 0)
        return rowWriteFailed(*this, table, kDeleteTag, __LINE__, "delete", "SMSnap", "SMSnapId", row.SMSnapId,
                              "SMSnapInfo", record);
    return 0;
}

int ZQMMDBSnapInfo::deleteXDRInfoFromDB(SMVolSnapMapInfo& record, DBtran* tran)
{
    SMVolSnapMapDB table(*m_pDebug);
    SMVolSnapMap_t row;
    if (copyXDRInfoToDB(row, record) != 0) {
        m_pDebug->Error(kDeleteTag, ":%s:%d: Failed to allocate memory", ZQ_FILE, __LINE__);
        return -1;
    }
    // The map delete calls the table for any id, 0 included.
    if (table.deleteBySMVolSnapMapId(row.SMVolSnapMapId, tran) != 0)
        return rowWriteFailed(*this, table, kDeleteTag, __LINE__, "delete", "SMVolSnapMap", "SMVolSnapMapId",
                              row.SMVolSnapMapId, "SMVolSnapMapInfo", record);
    return 0;
}

// ---------------------------------------------------------------- metadata lists

namespace {

// The rows as records (texts unwrapped), appended to list in the table's
// order.
void appendRecords(ZQMMDBSnapInfo& facade, const MMTableList<SMMetaData_t>& rows, std::list<SMMetaDataInfo>& list)
{
    // One record is reused for every row. reset clears the previous row's fields before each copy,
    // and push_back stores a copy in the list.
    SMMetaDataInfo record;
    for (const SMMetaData_t& row : rows) {
        record.reset();
        facade.copyDBToXDRInfo(record, row);
        list.push_back(record);
    }
}

} // namespace

// The list is cleared first, so on failure it comes back empty rather than holding earlier
// entries.
int ZQMMDBSnapInfo::getMetaDataInfoByRefId(std::list<SMMetaDataInfo>& list, int refId, int refType, int metaDataType,
                                           DBtran* tran)
{
    list.clear();
    SMMetaDataDB table(*m_pDebug);
    MMTableList<SMMetaData_t> rows;
    // All three list reads share one order of steps: clear the list, read the rows, and on success
    // append them through appendRecords in the table's order.
    if (table.getMetaDataList(refId, refType, metaDataType, rows.list, rows.count, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error("ZQMMDBSnapInfo::getMetaDataInfoByRefId",
                        ":%s:%d: Failed for getMetaDataInfoByRefId for RefId[%d], RefType[%d] and MetaDataType{%d].",
                        ZQ_FILE, __LINE__, refId, refType, metaDataType);
        // These reads answer -1 rather than the table's code. The table's code is still in the
        // facade through zqPassError.
        return -1;
    }
    appendRecords(*this, rows, list);
    return 0;
}

int ZQMMDBSnapInfo::getMetaDataInfoByRefIdRefType(std::list<SMMetaDataInfo>& list, int refId, int refType, DBtran* tran)
{
    list.clear();
    SMMetaDataDB table(*m_pDebug);
    MMTableList<SMMetaData_t> rows;
    if (table.getMetaDataListByRefIdRefType(refId, refType, rows.list, rows.count, tran) != 0) {
        zqPassError(*this, table);
        // Holds the text of the table's database error, which is logged beside the facade's code
        // and text. The length passed is one less than the buffer, and the buffer starts zeroed.
        char dbText[MMS2_ERROR_TEXT_SIZE] = {};
        MMS2BaseError::getErrorStringForCode(table.getDBError(), dbText, MMS2_ERROR_TEXT_SIZE - 1, 0);
        m_pDebug->Error("ZQMMDBSnapInfo::getMetaDataInfoByRefIdRefType",
                        ":%s:%d: Failed to get Metadata list by RefType for RefId[%d], RefType[%d] with Err[%d:%s] "
                        "and DBErr[%d:%s].",
                        ZQ_FILE, __LINE__, refId, refType, m_errorCode, m_errorString, table.getDBError(), dbText);
        return -1;
    }
    appendRecords(*this, rows, list);
    return 0;
}

// Filters on reference type, job and copy. It fails the same way as the other list reads,
// answering -1 with the table's error in the facade.
int ZQMMDBSnapInfo::getMetaDataListByRefTypeJobIdCopyId(std::list<SMMetaDataInfo>& list, int refType, int jobId,
                                                        int copyId, DBtran* tran)
{
    list.clear();
    SMMetaDataDB table(*m_pDebug);
    MMTableList<SMMetaData_t> rows;
    if (table.getMetaDataListByRefTypeJobIdCopyId(refType, jobId, copyId, rows.list, rows.count, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error("ZQMMDBSnapInfo::getMetaDataListByRefTypeJobIdCopyId",
                        ":%s:%d: Failed for getMetaDataListByRefTypeJobIdCopyId for RefType[%d], JobId[%d] and "
                        "CopyId[%d] with error [%d]: %s ",
                        ZQ_FILE, __LINE__, refType, jobId, copyId, m_errorCode, m_errorString);
        return -1;
    }
    // An empty result still answers 0 and leaves the list empty.
    appendRecords(*this, rows, list);
    return 0;
}
