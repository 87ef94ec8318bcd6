// Provisioning table writes: single records on the caller's transaction, and
// whole messages as one unit of their own (inside the caller's transaction
// when one is given).
#include "facades/ZQMMDBSProvInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "ZQMMDBSProvInfoReadable.h"
#include "tables/sprov/SProvTables.h"

#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>

using namespace StorageProvisioning;

namespace {

// Log tags, with each whole-message and single-record write using its own.
const char kAddHostTag[] = "ZQMMDBSProvInfo::addXDRInfoToDB - SProvHostInfo";
const char kAddLUNTag[] = "ZQMMDBSProvInfo::addXDRInfoToDB - SProvLUNInfo";
const char kAddVolumeTag[] = "ZQMMDBSProvInfo::addXDRInfoToDB - SProvArrayVolumeInfo";
const char kAddPoolTag[] = "ZQMMDBSProvInfo::addXDRInfoToDB - SProvStoragePoolInfo";
const char kAddArrayTag[] = "ZQMMDBSProvInfo::addXDRInfoToDB - SProvArrayInfo";
const char kUpdateLUNTag[] = "ZQMMDBSProvInfo::updateXDRInfoToDB";
const char kAddTag[] = "ZQMMDBSProvInfo::addXDRInfoToDB - SProvInfo";
const char kUpdateTag[] = "ZQMMDBSProvInfo::updateXDRInfoToDB - SProvInfo";
const char kDeleteTag[] = "ZQMMDBSProvInfo::deleteXDRInfoFromDB";

// Operation types of a request and LUN states the whole delete tells apart.
constexpr int kOpCreate = 1;
constexpr int kOpDelete = 2;
constexpr int kOpMap = 3;
constexpr int kOpUnmap = 4;
// These LUN statuses are matched against the request's operation in the whole delete. Operation
// kOpCreate with status 39 removes nothing, and any other status removes the LUN.
constexpr int kStatusCreated = 39;
constexpr int kStatusMapped = 59;
constexpr int kStatusUnmapped = 79;
constexpr int kStatusDeleted = 99;
// Family type whose volumes the whole delete removes only when marked.
constexpr int kFamilyKeepsVolumes = 3;

// Gives the request options' job id, which is passed only as the job argument of the DebugMM lines
// of the whole-message writes.
long long jobOf(const MMSProvInfo& info)
{
    return sprovInt(sprovPart<MMSProvRequestOptions>(sprovPart<MMSProvRequest>(info, MMSProvInfo::kRequest),
                                                     MMSProvRequest::kOptions),
                    MMSProvRequestOptions::kJobId);
}

// A number of the message that is no id (an operation type, a status):
// its low 32 bits, as the columns keep it.
int int32(long long value) { return static_cast<int>(value); }

// An id of the message for a 32-bit column: true with id set when it fits;
// false with 103 in the facade (zqRefuseWideId) and the line under tag, so
// that nothing is read or written for another record's id.
bool fitId(ZQMMDBSProvInfo& facade, MMDebug& debug, const char* tag, long long value, const char* what, int& id)
{
    // zqRefuseWideId has already put 103 and its text in the facade; this adds the log line and
    // leaves id as it was.
    if (zqRefuseWideId(facade, value, what)) {
        debug.Error(tag, "%s", facade.m_errorString);
        return false;
    }
    // This is reached only for values that fit, so the cast keeps the value.
    id = static_cast<int>(value);
    return true;
}

// A lookup before an add that failed for another reason than no row: the
// add fails rather than insert a record that may exist.
int lookupFailed(ZQMMDBSProvInfo& facade, MMDebug& debug, const MMS2BaseError& table, const char* tag)
{
    // Only errors other than MM_DB_NO_ROW reach here; the table's code and text become the
    // facade's, and that code is returned.
    zqPassError(facade, table);
    debug.Error(tag, "Failed to look the record up with error [%d]: %s", facade.m_errorCode, facade.m_errorString);
    return facade.m_errorCode;
}

// An add of a single record that failed: the table's code and text into the
// facade, the facade's line (format's last two conversions take the code and
// the text, after args) and the empty dump line under tag; the code.
template <class... Args>
int addFailed(ZQMMDBSProvInfo& facade, MMDebug& debug, const MMS2BaseError& table, const char* tag, const char* format,
              Args... args)
{
    zqPassError(facade, table);
    debug.Error(tag, format, args..., facade.m_errorCode, facade.m_errorString);
    debug.Error(tag, "Dump - <<[%s]>>", "");
    return facade.m_errorCode;
}

} // namespace

// ---------------------------------------------------------------- single records

int ZQMMDBSProvInfo::addXDRInfoToDB(MMSProvHostInfo& info, DBtran* tran)
{
    // Unlike the other single adds, no lookup comes first, so every successful call inserts a new
    // host row with an id the table picks.
    SProvHostDB table(m_debug);
    SProvHost_t row;
    if (copyXDRInfoToDB(row, info) != 0) {
        m_debug.Error(kAddHostTag, "%s", m_errorString);
        return m_errorCode;
    }
    // The message's host id is ignored: addHost returns the new id in newId, which goes back into
    // the message below.
    row.HostId = 0;
    int newId = 0;
    if (table.addHost(row, newId, tran) != 0)
        return addFailed(
            *this, m_debug, table, kAddHostTag,
            "Failed to add clientId [%d] UserId [%d] GroupId [%d] Enable [%d] Flags [%d] with error [%d]: %s",
            row.ClientId, row.UserId, row.UserGroupId, row.Enabled, row.Flags);
    sprovSetInt(info, MMSProvHostInfo::kHostId, newId);
    return 0;
}

int ZQMMDBSProvInfo::addXDRInfoToDB(MMSProvLUNInfo& info, DBtran* tran)
{
    // Only the LUN's user is checked here (zqsprov::readable for a LUN), not its mounts.
    if (zqsprov::refuseUnreadable(*this, m_debug, kAddLUNTag, info))
        return m_errorCode;
    SProvLUNDB table(m_debug);
    SProvLUN_t row;
    int id = 0;
    if (!fitId(*this, m_debug, kAddLUNTag, sprovInt(info, MMSProvLUNInfo::kLUNId), "LUN id", id))
        return m_errorCode;
    // A LUN already stored under this id counts as added: nothing is written and the message keeps
    // its id, so adding the same message again writes nothing.
    if (table.getInfo(id, row, tran) == 0)
        return 0;
    // Only a missing row leads on to the insert, and any other lookup failure ends the add.
    if (table.getDBError() != MM_DB_NO_ROW)
        return lookupFailed(*this, m_debug, table, kAddLUNTag);
    if (copyXDRInfoToDB(row, info) != 0) {
        m_debug.Error(kAddLUNTag, "%s", m_errorString);
        return m_errorCode;
    }
    // As for hosts, the stored id comes from addLUN, not from the message.
    row.LUNId = 0;
    int newId = 0;
    if (table.addLUN(row, newId, tran) != 0)
        return addFailed(*this, m_debug, table, kAddLUNTag,
                         "Failed to add ArrayNum [%d] StoragePoolId [%d] ArrayVolume [%d] Enable [%d] Flags [%d] with "
                         "error [%d]: %s",
                         row.ArrayNum, row.StoragePoolId, row.ArrayVolumeId, row.Enabled, row.Flags);
    sprovSetInt(info, MMSProvLUNInfo::kLUNId, newId);
    return 0;
}

int ZQMMDBSProvInfo::addXDRInfoToDB(MMSProvArrayVolumeInfo& info, DBtran* tran)
{
    SProvArrayVolumeDB table(m_debug);
    SProvArrayVolume_t row;
    int id = 0;
    // Volumes, pools and arrays keep the message's own id as their key, and no new id comes back.
    // A row already stored under that key is left as it is, so a LUN on an array 7 that is already
    // stored adds no array row.
    if (!fitId(*this, m_debug, kAddVolumeTag, sprovInt(info, MMSProvArrayVolumeInfo::kVolumeId), "array volume id", id))
        return m_errorCode;
    if (table.getInfo(id, row, tran) == 0)
        return 0;
    if (table.getDBError() != MM_DB_NO_ROW)
        return lookupFailed(*this, m_debug, table, kAddVolumeTag);
    if (copyXDRInfoToDB(row, info) != 0) {
        m_debug.Error(kAddVolumeTag, "%s", m_errorString);
        return m_errorCode;
    }
    if (table.addVolume(row, tran) != 0)
        return addFailed(
            *this, m_debug, table, kAddVolumeTag,
            "Failed to add ArrayNum [%d] StoragePoolId [%d] VolumeId [%d] Enable [%d] Flags [%d] with error "
            "[%d]: %s",
            row.ArrayNum, row.StoragePoolId, row.VolumeId, row.Enabled, row.Flags);
    return 0;
}

int ZQMMDBSProvInfo::addXDRInfoToDB(MMSProvStoragePoolInfo& info, DBtran* tran)
{
    SProvStoragePoolDB table(m_debug);
    SProvStoragePool_t row;
    int id = 0;
    if (!fitId(*this, m_debug, kAddPoolTag, sprovInt(info, MMSProvStoragePoolInfo::kStoragePoolId), "storage pool id",
               id))
        return m_errorCode;
    if (table.getInfo(id, row, tran) == 0)
        return 0;
    if (table.getDBError() != MM_DB_NO_ROW)
        return lookupFailed(*this, m_debug, table, kAddPoolTag);
    if (copyXDRInfoToDB(row, info) != 0) {
        m_debug.Error(kAddPoolTag, "%s", m_errorString);
        return m_errorCode;
    }
    if (table.addStoragePool(row, tran) != 0)
        return addFailed(*this, m_debug, table, kAddPoolTag,
                         "Failed to add ArrayNum [%d] StoragePoolId [%d] Enable [%d] Flags [%d] with error [%d]: %s",
                         row.ArrayNum, row.PoolId, row.Enabled, row.Flags);
    return 0;
}

int ZQMMDBSProvInfo::addXDRInfoToDB(MMSProvArrayInfo& info, DBtran* tran)
{
    SProvArrayDB table(m_debug);
    SProvArray_t row;
    int id = 0;
    if (!fitId(*this, m_debug, kAddArrayTag, sprovInt(info, MMSProvArrayInfo::kArrayNum), "array number", id))
        return m_errorCode;
    if (table.getInfo(id, row, tran) == 0)
        return 0;
    if (table.getDBError() != MM_DB_NO_ROW)
        return lookupFailed(*this, m_debug, table, kAddArrayTag);
    if (copyXDRInfoToDB(row, info) != 0) {
        m_debug.Error(kAddArrayTag, "%s", m_errorString);
        return m_errorCode;
    }
    if (table.addArray(row, tran) != 0)
        return addFailed(*this, m_debug, table, kAddArrayTag,
                         "Failed to add ArrayNum [%d] Enable [%d] Flags [%d] with error [%d]: %s", row.ArrayNum,
                         row.Enabled, row.Flags);
    return 0;
}

// The stored row with the message's fields laid over it, so that what the
// message does not carry (creation time, name, status, ...) stays.
int ZQMMDBSProvInfo::updateXDRInfoToDB(MMSProvLUNInfo& info, DBtran* tran)
{
    if (zqsprov::refuseUnreadable(*this, m_debug, kUpdateLUNTag, info))
        return m_errorCode;
    SProvLUNDB table(m_debug);
    SProvLUN_t row;
    int id = 0;
    if (!fitId(*this, m_debug, kUpdateLUNTag, sprovInt(info, MMSProvLUNInfo::kLUNId), "LUN id", id))
        return m_errorCode;
    // An update needs the stored row, so a missing LUN makes rc nonzero here rather than leading
    // to an insert.
    int rc = table.getInfo(id, row, tran);
    if (rc == 0) {
        if (copyXDRInfoToDB(row, info) != 0) {
            m_debug.Error(kUpdateLUNTag, "%s", m_errorString);
            return m_errorCode;
        }
        // The whole overlaid row is written back, including the fields the message left alone.
        rc = table.updateLUN(row, tran);
    }
    if (rc != 0) {
        // The table's code and text become the facade's for both a failed lookup and a failed
        // write.
        zqPassError(*this, table);
        m_debug.Error(kUpdateLUNTag, ":%s:%d: Failed to update row in SProvLUN table for LUNId[%d]", ZQ_FILE, __LINE__,
                      id);
        m_debug.Error(kUpdateLUNTag, "SProvLUNInfo Dump - <<[%s]>>", "");
        return m_errorCode;
    }
    // When the written row's LUNId differs from the id looked up, the message is refreshed from
    // the row so that it names the stored LUN.
    if (row.LUNId != id)
        copyDBToXDRInfo(info, row);
    return 0;
}

namespace {

// A single-record delete: nothing for id 0; an id wider than its column is
// refused (103), nothing deleted.
template <class Table>
int deleteById(ZQMMDBSProvInfo& facade, MMDebug& debug, Table& table, long long wideId, const char* what,
               int (Table::*remove)(int, DBtran*), DBtran* tran, const char* tag, const char* format)
{
    int id = 0;
    if (!fitId(facade, debug, tag, wideId, what, id))
        return facade.m_errorCode;
    // Id 0 names no record: it returns 0 without calling remove, so a LUN message with id 0
    // deletes nothing and reports success.
    if (id == 0 || (table.*remove)(id, tran) == 0)
        return 0;
    // On failure the format gets the file, line and id, and the table's code becomes the result.
    zqPassError(facade, table);
    debug.Error(tag, format, ZQ_FILE, __LINE__, id);
    debug.Error(tag, "Dump - <<[%s]>>", "");
    return facade.m_errorCode;
}

} // namespace

int ZQMMDBSProvInfo::deleteXDRInfoFromDB(MMSProvHostInfo& info, DBtran* tran)
{
    SProvHostDB table(m_debug);
    // The host delete passes SProvHostDB::deleteHost as the remove step; the other single deletes
    // differ only in table, id field and texts.
    return deleteById(*this, m_debug, table, sprovInt(info, MMSProvHostInfo::kHostId), "host id",
                      &SProvHostDB::deleteHost, tran, "ZQMMDBSProvInfo::deleteXDRInfoFromDB - MMSProvHostInfo",
                      ":%s:%d: Failed for SProvHostId[%d]");
}

int ZQMMDBSProvInfo::deleteXDRInfoFromDB(MMSProvLUNInfo& info, DBtran* tran)
{
    SProvLUNDB table(m_debug);
    return deleteById(*this, m_debug, table, sprovInt(info, MMSProvLUNInfo::kLUNId), "LUN id", &SProvLUNDB::deleteLUN,
                      tran, "ZQMMDBSProvInfo::deleteXDRInfoFromDB - MMSProvLUNInfo", ":%s:%d: Failed for LUNId[%d]");
}

int ZQMMDBSProvInfo::deleteXDRInfoFromDB(MMSProvArrayVolumeInfo& info, DBtran* tran)
{
    SProvArrayVolumeDB table(m_debug);
    return deleteById(*this, m_debug, table, sprovInt(info, MMSProvArrayVolumeInfo::kVolumeId), "array volume id",
                      &SProvArrayVolumeDB::deleteVolume, tran,
                      "ZQMMDBSProvInfo::deleteXDRInfoFromDB - MMSProvArrayVolumeInfo",
                      ":%s:%d: Failed for VolumeId[%d]");
}

int ZQMMDBSProvInfo::deleteXDRInfoFromDB(MMSProvStoragePoolInfo& info, DBtran* tran)
{
    SProvStoragePoolDB table(m_debug);
    return deleteById(*this, m_debug, table, sprovInt(info, MMSProvStoragePoolInfo::kStoragePoolId), "storage pool id",
                      &SProvStoragePoolDB::deleteStoragePool, tran,
                      "ZQMMDBSProvInfo::deleteXDRInfoFromDB - MMSProvStoragePoolInfo",
                      ":%s:%d: Failed for StoragePoolId[%d]");
}

int ZQMMDBSProvInfo::deleteXDRInfoFromDB(MMSProvArrayInfo& info, DBtran* tran)
{
    SProvArrayDB table(m_debug);
    return deleteById(*this, m_debug, table, sprovInt(info, MMSProvArrayInfo::kArrayNum), "array number",
                      &SProvArrayDB::deleteArray, tran, "ZQMMDBSProvInfo::deleteXDRInfoFromDB - MMSProvArrayInfo",
                      ":%s:%d: Failed for ArrayNum[%d]");
}

// ---------------------------------------------------------------- whole messages

int ZQMMDBSProvInfo::addXDRInfoToDB(MMSProvInfo& info, DBtran* tran)
{
    // The whole message is checked before any unit starts, so an unreadable one writes nothing.
    if (zqsprov::refuseUnreadable(*this, m_debug, kAddTag, info))
        return m_errorCode;
    std::list<MMSProvLUNInfo> luns = sprovList<MMSProvLUNInfo>(info, MMSProvInfo::kLUNs);
    // An empty LUN list returns 0 with only an error line, since having nothing to write is no
    // failure.
    if (luns.empty()) {
        m_debug.Error(kAddTag, "Empty LUN list. Nothing to be added to DB!");
        return 0;
    }
    const long long job = jobOf(info);
    // One unit of its own: inside the caller's transaction when one is given
    // (a failure undoes this message's writes only), else a transaction of
    // its own.
    ZqUnit unit(tran);
    const auto trace = [&](const char* line) { m_debug.DebugMM(1, 0, kAddTag, job, -1, "%s", line); };
    int rc = 0;
    // A unit that cannot start sets rc, which skips the loop and leads to the rollback and the
    // message's error status below.
    if (unit.start(*this, [&] { trace("Failed to start database transaction."); }) != 0)
        rc = -1;
    // For each LUN in order, its array, its storage pool and its volume are written before the LUN
    // itself, so each row follows what it lies on. Each of the first three is skipped when already
    // stored.
    for (auto lun = luns.begin(); rc == 0 && lun != luns.end(); ++lun) {
        const long long arrayNum = sprovInt(*lun, MMSProvLUNInfo::kArrayNum);
        const long long poolId = sprovInt(*lun, MMSProvLUNInfo::kStoragePoolId);
        MMSProvArrayInfo array;
        // Only the keys are set on these records; their other fields are whatever a new record of
        // the type holds.
        sprovSetInt(array, MMSProvArrayInfo::kArrayNum, arrayNum);
        if (addXDRInfoToDB(array, unit.get()) != 0) {
            m_debug.DebugMM(1, 0, kAddTag, job, -1, ":%s:%d: Failed to insert data into SProvArray table.", ZQ_FILE,
                            __LINE__);
            rc = -1;
            break;
        }
        MMSProvStoragePoolInfo pool;
        sprovSetInt(pool, MMSProvStoragePoolInfo::kArrayNum, arrayNum);
        sprovSetInt(pool, MMSProvStoragePoolInfo::kStoragePoolId, poolId);
        if (addXDRInfoToDB(pool, unit.get()) != 0) {
            m_debug.DebugMM(1, 0, kAddTag, job, -1, ":%s:%d: Failed to insert data into SProvStoragePool table.",
                            ZQ_FILE, __LINE__);
            rc = -1;
            break;
        }
        // The LUN's own volume: the one the whole delete removes with it.
        MMSProvArrayVolumeInfo volume;
        sprovSetInt(volume, MMSProvArrayVolumeInfo::kArrayNum, arrayNum);
        sprovSetInt(volume, MMSProvArrayVolumeInfo::kStoragePoolId, poolId);
        sprovSetInt(volume, MMSProvArrayVolumeInfo::kVolumeId, sprovInt(*lun, MMSProvLUNInfo::kArrayVolumeId));
        if (addXDRInfoToDB(volume, unit.get()) != 0) {
            m_debug.DebugMM(1, 0, kAddTag, job, -1, ":%s:%d: Failed to insert data into SProvArrayVolume table.",
                            ZQ_FILE, __LINE__);
            rc = -1;
            break;
        }
        // The LUN is added through the reference into luns, so its new id lands in that list
        // element.
        const int added = addXDRInfoToDB(*lun, unit.get());
        // The new id goes into the caller's message at once.
        sprovSetList(info, MMSProvInfo::kLUNs, luns);
        // There is no break here because rc ends the loop at its next test.
        if (added != 0) {
            m_debug.DebugMM(1, 0, kAddTag, job, -1, ":%s:%d: Failed to insert data into SProvLUN table.", ZQ_FILE,
                            __LINE__);
            rc = -1;
        }
    }
    // The commit runs only when every record went in, and a failed commit leads to the same
    // rollback.
    if (rc == 0 &&
        unit.commit(*this, [&] { trace("Failed to commit database transaction after records are added."); }) != 0)
        rc = -1;
    if (rc != 0) {
        unit.rollback();
        // On any failure the message itself gets SPROV_ERR_MESSAGE_WRITE through
        // setStatusAndError, and the facade's code is returned.
        setStatusAndError(&info, SPROV_ERR_MESSAGE_WRITE);
        return m_errorCode;
    }
    return 0;
}

int ZQMMDBSProvInfo::updateXDRInfoToDB(MMSProvInfo& info, DBtran* tran)
{
    if (zqsprov::refuseUnreadable(*this, m_debug, kUpdateTag, info))
        return m_errorCode;
    // The list is read again after the unit starts; this first read only settles the empty case.
    if (sprovList<MMSProvLUNInfo>(info, MMSProvInfo::kLUNs).empty()) {
        m_debug.Error(kUpdateTag, "Empty LUN list. Nothing to be added to DB!");
        return 0;
    }
    const long long job = jobOf(info);
    ZqUnit unit(tran); // as for the add
    const auto trace = [&](const char* line) { m_debug.DebugMM(1, 0, kUpdateTag, job, -1, "%s", line); };
    int rc = 0;
    if (unit.start(*this, [&] { trace("Failed to start database transaction."); }) != 0)
        rc = -1;
    // added turns true once the whole message has been added, after which no LUN is looked up
    // again.
    bool added = false;
    std::list<MMSProvLUNInfo> luns;
    if (rc == 0)
        luns = sprovList<MMSProvLUNInfo>(info, MMSProvInfo::kLUNs);
    for (auto lun = luns.begin(); rc == 0 && lun != luns.end(); ++lun) {
        if (!added) {
            SProvLUNDB table(m_debug);
            SProvLUN_t row;
            int lunId = 0;
            // A LUN id too wide for its column ends the whole update, with 103 set by fitId.
            if (!fitId(*this, m_debug, kUpdateTag, sprovInt(*lun, MMSProvLUNInfo::kLUNId), "LUN id", lunId)) {
                rc = -1;
                break;
            }
            // The first LUN missing from the table triggers the add, and the LUNs found before it
            // were already updated in earlier passes.
            if (table.getInfo(lunId, row, unit.get()) != 0) {
                if (table.getDBError() != MM_DB_NO_ROW) {
                    lookupFailed(*this, m_debug, table, kUpdateTag);
                    rc = -1;
                    break;
                }
                // The missing LUNs, and what they lie on, are added all at
                // once; the new ids come back in the message.
                if (addXDRInfoToDB(info, unit.get()) != 0) {
                    m_debug.DebugMM(1, 0, kUpdateTag, job, -1, ":%s:%d: Failed to add new LUNs.", ZQ_FILE, __LINE__);
                    rc = -1;
                    break;
                }
                added = true;
                // The add wrote new ids into info, and they are copied over luns position by
                // position, so the current LUN and those after it carry their stored ids before
                // their update.
                std::list<MMSProvLUNInfo> now = sprovList<MMSProvLUNInfo>(info, MMSProvInfo::kLUNs);
                auto from = now.begin();
                for (auto to = luns.begin(); to != luns.end() && from != now.end(); ++to, ++from)
                    *to = *from;
            }
        }
        // Each LUN, whether found or just added, is then overlaid on its stored row; a failure
        // sets rc and ends the loop at its next test.
        if (updateXDRInfoToDB(*lun, unit.get()) != 0) {
            m_debug.DebugMM(1, 0, kUpdateTag, job, -1, ":%s:%d: Failed to update LUN [%lld]", ZQ_FILE, __LINE__,
                            sprovInt(*lun, MMSProvLUNInfo::kLUNId));
            rc = -1;
        }
    }
    if (rc == 0 && unit.commit(*this, [&] {
            trace("Failed to commit database transaction after records are added/updated.");
        }) != 0)
        rc = -1;
    if (rc != 0) {
        unit.rollback();
        setStatusAndError(&info, SPROV_ERR_MESSAGE_WRITE);
        return m_errorCode;
    }
    // Only after a commit do the updated LUNs, with new ids and any refreshed fields, go back into
    // the caller's message.
    sprovSetList(info, MMSProvInfo::kLUNs, luns);
    return 0;
}

int ZQMMDBSProvInfo::deleteXDRInfoFromDB(MMSProvInfo& info, DBtran* tran)
{
    // The whole message is checked first, so nothing is deleted from an unreadable one.
    if (zqsprov::refuseUnreadable(*this, m_debug, kDeleteTag, info))
        return m_errorCode;
    const std::list<MMSProvArrayFamilyInfo> families =
        sprovList<MMSProvArrayFamilyInfo>(info, MMSProvInfo::kArrayFamilies);
    // Without an array family there is no family type to decide on volumes, so the delete is
    // refused with 103.
    if (families.empty()) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the provisioning message has no array family");
        m_debug.Error(kDeleteTag, "The message has no array family. Nothing deleted.");
        return m_errorCode;
    }
    const int operation =
        int32(sprovInt(sprovPart<MMSProvRequest>(info, MMSProvInfo::kRequest), MMSProvRequest::kOperationType));
    // Only the first family's type counts, and it applies to every LUN of the message.
    const int familyType = int32(sprovInt(families.front(), MMSProvArrayFamilyInfo::kFamilyType));
    const long long job = jobOf(info);
    SProvLUNDB luns(m_debug);
    SProvArrayVolumeDB volumes(m_debug);
    ZqUnit unit(tran); // as for the add
    const auto trace = [&](const char* line) { m_debug.DebugMM(1, 0, kDeleteTag, job, -1, "%s", line); };
    int rc = 0;
    if (unit.start(*this, [&] { trace("Failed to start database transaction to delete LUN details."); }) != 0)
        rc = -1;
    // A unit that did not start leaves the list empty, so nothing is deleted and the rollback
    // follows.
    const std::list<MMSProvLUNInfo> list =
        rc == 0 ? sprovList<MMSProvLUNInfo>(info, MMSProvInfo::kLUNs) : std::list<MMSProvLUNInfo>();
    DBtran* working = unit.get();
    // Each delete failure takes the LUN table's code and text and logs the file, line, LUN id and
    // mount id (0 when the format names none). It then stops the loop through rc.
    const auto failed = [&](const char* format, int lunId, int mountId) {
        zqPassError(*this, luns);
        m_debug.Error(kDeleteTag, format, ZQ_FILE, __LINE__, lunId, mountId);
        rc = -1;
    };
    for (auto lun = list.begin(); rc == 0 && lun != list.end(); ++lun) {
        int id = 0;
        if (!fitId(*this, m_debug, kDeleteTag, sprovInt(*lun, MMSProvLUNInfo::kLUNId), "LUN id", id)) {
            rc = -1;
            break;
        }
        const int status = int32(sprovInt(*lun, MMSProvLUNInfo::kStatus));
        // Operation 2 with status 99 removes the LUN, while operation 3 with status 59, or
        // operation 4 with any status but 79, touches nothing. The two flags never hold together
        // because each needs a different operation.
        const bool removeLUN = (operation == kOpCreate && status != kStatusCreated) ||
            (operation == kOpDelete && status == kStatusDeleted);
        const bool removeMounts =
            (operation == kOpMap && status != kStatusMapped) || (operation == kOpUnmap && status == kStatusUnmapped);
        if (removeLUN) {
            // Rows that refer to the LUN go first: the mount rows, then the LUN, then its SMLUN
            // row, and the else-if chain stops at the first failure.
            if (luns.deleteMountLUNByLUNId(id, working) != 0)
                failed(":%s:%d: Failed to delete row in SProvMountLUN table for LUNId[%d]", id, 0);
            else if (luns.deleteLUN(id, working) != 0)
                failed(":%s:%d: Failed to delete row in SProvLUN table for LUNId[%d]", id, 0);
            else if (luns.deleteSMLUN(id, working) != 0)
                failed(":%s:%d: Failed to delete row in SMLUN table for LUNId[%d]", id, 0);
            else if (familyType != kFamilyKeepsVolumes) {
                // Volume rows go with the LUN unless the family type is kFamilyKeepsVolumes, whose
                // volumes the marked pass below handles.
                int volumeId = 0;
                if (!fitId(*this, m_debug, kDeleteTag, sprovInt(*lun, MMSProvLUNInfo::kArrayVolumeId),
                           "array volume id", volumeId)) {
                    rc = -1;
                    break;
                }
                volumes.deleteVolume(volumeId, working); // a volume that stays is the cleanup's
                volumes.deleteSMArrayVolume(volumeId, working);
            }
        } else if (removeMounts) {
            // Only the mount rows named in the message are deleted. A wide mount id or a failed
            // delete ends this loop, and through rc the LUN loop too.
            for (const MMSProvMountLUNInfo& mount : sprovList<MMSProvMountLUNInfo>(*lun, MMSProvLUNInfo::kMounts)) {
                int mountId = 0;
                if (!fitId(*this, m_debug, kDeleteTag, sprovInt(mount, MMSProvMountLUNInfo::kMountLUNId),
                           "mount LUN id", mountId)) {
                    rc = -1;
                    break;
                }
                if (luns.deleteMountLUNByMountLUNId(mountId, working) != 0) {
                    failed(":%s:%d: Failed to delete row in SProvMountLUN table for LUNId[%d] and MountLUNId[%d]", id,
                           mountId);
                    break;
                }
            }
        }
    }
    // The cleanup runs in the same unit, so it sees the deletes above and
    // goes with them.
    if (rc == 0 && (operation == kOpCreate || operation == kOpDelete) && doSProvCleanUp(info, working) != 0)
        m_debug.Error(kDeleteTag, "Unable to do the clean up operation for [CREATE] operation");
    // This is a second pass for a delete in a family that keeps volumes. It removes only the
    // volumes that the message flags kMarkedForDeletion and that a LUN of the message lies on.
    if (rc == 0 && familyType == kFamilyKeepsVolumes && operation == kOpDelete) {
        // The family is read once: for each (array, pool, volume id), the name
        // of the first such volume of a pool when it is marked for deletion.
        std::map<std::tuple<long long, long long, long long>, std::string> marked;
        for (const MMSProvArrayInfo& array :
             sprovList<MMSProvArrayInfo>(families.front(), MMSProvArrayFamilyInfo::kArrays)) {
            const long long arrayNum = sprovInt(array, MMSProvArrayInfo::kArrayNum);
            for (const MMSProvStoragePoolInfo& pool :
                 sprovList<MMSProvStoragePoolInfo>(array, MMSProvArrayInfo::kStoragePools)) {
                const long long poolId = sprovInt(pool, MMSProvStoragePoolInfo::kStoragePoolId);
                // seen is per pool: only the first entry of a volume id in a pool is judged, so a
                // later duplicate can neither mark nor unmark it.
                std::set<long long> seen;
                for (const MMSProvArrayVolumeInfo& volume :
                     sprovList<MMSProvArrayVolumeInfo>(pool, MMSProvStoragePoolInfo::kVolumes)) {
                    const long long volumeId = sprovInt(volume, MMSProvArrayVolumeInfo::kVolumeId);
                    if (!seen.insert(volumeId).second)
                        continue;
                    // emplace keeps the first name for a key already present.
                    if (sprovInt(volume, MMSProvArrayVolumeInfo::kFlags) == MMSProvArrayVolumeInfo::kMarkedForDeletion)
                        marked.emplace(std::make_tuple(arrayNum, poolId, volumeId),
                                       sprovText(volume, MMSProvArrayVolumeInfo::kName));
                }
            }
        }
        // Every LUN of the message counts here whatever its status, and a LUN whose array, pool
        // and volume are not marked is skipped.
        for (const MMSProvLUNInfo& lun : list) {
            const long long volumeId = sprovInt(lun, MMSProvLUNInfo::kArrayVolumeId);
            const auto it = marked.find(std::make_tuple(sprovInt(lun, MMSProvLUNInfo::kArrayNum),
                                                        sprovInt(lun, MMSProvLUNInfo::kStoragePoolId), volumeId));
            if (it == marked.end())
                continue;
            m_debug.DebugMM(1, 0, kDeleteTag, job, -1,
                            "Volume[%s] is marked for deletion. Deleting this Volume from the DB "
                            "(This Volume may have been physically deleted on the array).",
                            it->second.c_str());
            int id = 0;
            // The key was read as a 64-bit number, so a volume id too wide for its column ends the
            // delete with 103.
            if (!fitId(*this, m_debug, kDeleteTag, volumeId, "array volume id", id)) {
                rc = -1;
                break;
            }
            volumes.deleteVolume(id, working);
            volumes.deleteSMArrayVolume(id, working);
        }
    }
    // As in the add, a failed commit goes to the rollback, but unlike the add the message's status
    // is not set here.
    if (rc == 0 &&
        unit.commit(*this, [&] { trace("Failed to commit database transaction after deleting LUN details.."); }) != 0)
        rc = -1;
    if (rc != 0) {
        unit.rollback();
        return m_errorCode;
    }
    return 0;
}
