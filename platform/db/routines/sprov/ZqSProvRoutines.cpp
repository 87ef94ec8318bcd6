// Storage provisioning routines: the procedures that take a provisioning
// message (StorageProvisioning::MMSProvInfo) as XML and answer with one.
//
// A request is read as a message (no DTD, no entity of its own, numbers only
// where numbers belong); what it names reaches SQL only as bound values, and
// lists of ids as in-list texts that zq_inlist takes apart. Every answer is a
// whole MMSProvInfo: the request as it came, with the routine's changes,
// error code 0 and an empty error text; or, when the request cannot be
// served, the request with the error code and text set. Nothing is written
// when the answer is an error.
//
//   zq_sprovGet          the stored LUNs of the request (all LUNs of the
//                        request's user when it names none) with their
//                        mounts, and one array family holding the arrays,
//                        pools and volumes they lie on
//   zq_sprovPreProcess   checks that every LUN names an array the tables or
//                        the request's families know
//   zq_sprovMap          records the new mounts of the request's LUNs (their
//                        ids go into the answer); each LUN is then mapped (59)
//   zq_sprovUpdate       stores each LUN's status, expiry time, enabled
//                        value and flags
//   zq_sprovCleanup      removes array volumes of the request's deleted LUNs
//                        that no LUN uses any more, unless the request's
//                        array family keeps its volumes (type 3)
//   zq_sprovResolveUsers gives each LUN without a user the user of the
//                        provisioning host of the request's client
//   zq_sprovExpiredLUNs, zq_sprovDisksToUnmap, zq_sprovDisksToDelete
//                        one row per LUN that has expired, whose unmap (70)
//                        or delete (90) is requested: its array number (and
//                        subclient) and a message with the LUN and its mounts
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "sys/ZqString.h"
#include "xml/SProvMessages.h"

namespace zqdb {
namespace {

using namespace StorageProvisioning;

// Error code set when the input cannot be read as a provisioning message, and also when an answer
// cannot be serialized.
constexpr long long kBadRequest = 103;      // the request is not a provisioning message
constexpr long long kUnknownRecord = 70021; // the request names a LUN, host or array that does not exist

// Values of SProvLUN.Status. zq_sprovMap writes 59; the unmap and delete work lists select rows
// holding 70 and 90.
constexpr long long kStatusMapped = 59;
constexpr long long kStatusUnmapRequested = 70;
constexpr long long kStatusDeleteRequested = 90;

// Operation types written into the MMSProvRequest of each work-list message. Expired LUNs and
// requested deletes both get 2.
constexpr long long kOperationDelete = 2;
// Family type whose array volumes outlive their LUNs.
constexpr long long kFamilyKeepsVolumes = 3;
constexpr long long kOperationUnmap = 4;

// Sets the error code and text on message, serializes it and appends a one-column row holding the
// XML. Success answers pass 0 and an empty text, so both fields are set on every answer. If the
// message cannot be serialized, a new message carrying only code 103 and a fixed text is
// serialized in its place, and a row is still appended, so a caller gets one row per call.
void answer(std::vector<TableRow>& rows, MMSProvInfo& message, long long code, const std::string& text)
{
    sprovSetInt(message, MMSProvInfo::kErrorCode, code);
    sprovSetText(message, MMSProvInfo::kErrorString, text);
    std::string xml;
    if (message.serialize(xml, false) != 0) {
        MMSProvInfo bare;
        sprovSetInt(bare, MMSProvInfo::kErrorCode, kBadRequest);
        sprovSetText(bare, MMSProvInfo::kErrorString, "The provisioning answer could not be written.");
        bare.serialize(xml, false);
    }
    rows.push_back(TableRow {Param::text(xml)});
    // The local serialized text is overwritten only after the row has been built from it.
    zqWipe(&xml[0], xml.size());
}

// The request of args[0]; false (with the refusal answered) when it is not
// a provisioning message.
bool readRequest(const std::vector<Param>& args, MMSProvInfo& request, std::vector<TableRow>& rows)
{
    // This default reason covers a missing first argument and a first argument that is not text.
    // unserialize is handed the same string to write its own reason into. For example, no
    // arguments gives "The request is not a storage provisioning message: it is not a text."
    std::string reason = "it is not a text";
    if (!args.empty() && args[0].kind == Param::Text && request.unserialize(args[0].s, &reason) == 0)
        return true;
    // The refusal is built from a new, empty message, because the input could not be read into
    // request.
    MMSProvInfo refused;
    answer(rows, refused, kBadRequest, "The request is not a storage provisioning message: " + reason + ".");
    return false;
}

// ---------------------------------------------------------------- LUN rows

const char kLUNColumns[] = "LUNId, ArrayVolumeId, StoragePoolId, ArrayNum, UserId, AppId, Enabled, Flags, Status, "
                           "ExpiryTime";

// Column indexes 0 to 9 follow the order of kLUNColumns, so a change to either must be made to
// both. The UserId column becomes the LUN's user entity id.
MMSProvLUNInfo lunFromRow(const BackendStmt& st)
{
    MMSProvLUNInfo lun;
    sprovSetInt(lun, MMSProvLUNInfo::kLUNId, st.columnInt64(0));
    sprovSetInt(lun, MMSProvLUNInfo::kArrayVolumeId, st.columnInt64(1));
    sprovSetInt(lun, MMSProvLUNInfo::kStoragePoolId, st.columnInt64(2));
    sprovSetInt(lun, MMSProvLUNInfo::kArrayNum, st.columnInt64(3));
    sprovSetEntityId<UserEntity>(lun, MMSProvLUNInfo::kUser, st.columnInt64(4));
    sprovSetInt(lun, MMSProvLUNInfo::kAppId, st.columnInt64(5));
    sprovSetInt(lun, MMSProvLUNInfo::kEnabled, st.columnInt64(6));
    sprovSetInt(lun, MMSProvLUNInfo::kFlags, st.columnInt64(7));
    sprovSetInt(lun, MMSProvLUNInfo::kStatus, st.columnInt64(8));
    sprovSetInt(lun, MMSProvLUNInfo::kExpiryTime, st.columnInt64(9));
    return lun;
}

// Sets the mounts of every LUN of luns from the mount table (one statement).
int addMounts(BackendConn& conn, std::list<MMSProvLUNInfo>& luns, std::string& error)
{
    // Returning early skips a query with an empty in-list. The LUNs are then left as they are,
    // with no mount list set.
    if (luns.empty())
        return 0;
    std::vector<long long> ids;
    for (const MMSProvLUNInfo& lun : luns)
        ids.push_back(sprovInt(lun, MMSProvLUNInfo::kLUNId));
    // Mounts are grouped by LUNId. The ORDER BY keeps each LUN's mounts in increasing MountLUNId.
    std::map<long long, std::list<MMSProvMountLUNInfo>> mounts;
    const int rc =
        forEachRoutineStatementRow(conn,
                                   "SELECT LUNId, MountLUNId, HostId FROM SProvMountLUN "
                                   "WHERE LUNId IN (SELECT value FROM zq_inlist(?1)) ORDER BY LUNId, MountLUNId",
                                   {Param::text(routineInList(ids))}, error, [&](const BackendStmt& st) {
                                       MMSProvMountLUNInfo mount;
                                       sprovSetInt(mount, MMSProvMountLUNInfo::kMountLUNId, st.columnInt64(1));
                                       sprovSetInt(mount, MMSProvMountLUNInfo::kHostId, st.columnInt64(2));
                                       mounts[st.columnInt64(0)].push_back(std::move(mount));
                                   });
    if (rc != 0)
        return rc;
    // operator[] yields an empty list for a LUN with no rows, so every LUN's mount list is
    // replaced, with an empty one if it has no mounts. Two entries with the same LUN id get the
    // same list.
    for (MMSProvLUNInfo& lun : luns)
        sprovSetList(lun, MMSProvLUNInfo::kMounts, mounts[sprovInt(lun, MMSProvLUNInfo::kLUNId)]);
    return 0;
}

// One family (of familyType) with the arrays, pools and volumes the LUNs lie
// on, read from the tables in one statement each.
int familyOf(BackendConn& conn, const std::list<MMSProvLUNInfo>& luns, long long familyType,
             MMSProvArrayFamilyInfo& family, std::string& error)
{
    // Sets drop repeats. LUNs on volumes 5, 5 and 7 produce a volume in-list of just 5 and 7.
    std::set<long long> arrayIds, poolIds, volumeIds;
    for (const MMSProvLUNInfo& lun : luns) {
        arrayIds.insert(sprovInt(lun, MMSProvLUNInfo::kArrayNum));
        poolIds.insert(sprovInt(lun, MMSProvLUNInfo::kStoragePoolId));
        volumeIds.insert(sprovInt(lun, MMSProvLUNInfo::kArrayVolumeId));
    }
    // The family is built bottom-up. Volumes are grouped by pool before pools are read, so each
    // pool row can take its volume list; pools are grouped by array before arrays are read. The
    // three statements must keep this order.
    std::map<long long, std::list<MMSProvArrayVolumeInfo>> volumesOfPool;
    int rc = forEachRoutineStatementRow(
        conn,
        "SELECT VolumeId, StoragePoolId, ArrayNum, Enabled, Flags, Name FROM SProvArrayVolume "
        "WHERE VolumeId IN (SELECT value FROM zq_inlist(?1)) ORDER BY VolumeId",
        {Param::text(routineInList({volumeIds.begin(), volumeIds.end()}))}, error, [&](const BackendStmt& st) {
            MMSProvArrayVolumeInfo v;
            sprovSetInt(v, MMSProvArrayVolumeInfo::kVolumeId, st.columnInt64(0));
            sprovSetInt(v, MMSProvArrayVolumeInfo::kStoragePoolId, st.columnInt64(1));
            sprovSetInt(v, MMSProvArrayVolumeInfo::kArrayNum, st.columnInt64(2));
            sprovSetInt(v, MMSProvArrayVolumeInfo::kEnabled, st.columnInt64(3));
            sprovSetInt(v, MMSProvArrayVolumeInfo::kFlags, st.columnInt64(4));
            std::size_t n = 0;
            const char* name = st.columnText(5, &n);
            sprovSetText(v, MMSProvArrayVolumeInfo::kName, name != nullptr ? std::string(name, n) : "");
            // Volumes are keyed by the StoragePoolId stored on the volume row. A volume whose pool
            // is not among the LUNs' pools is read but attached to no pool.
            volumesOfPool[st.columnInt64(1)].push_back(std::move(v));
        });
    std::map<long long, std::list<MMSProvStoragePoolInfo>> poolsOfArray;
    // Each later statement runs only while rc is still 0, so rc keeps the first failure and error
    // keeps its text.
    if (rc == 0)
        rc = forEachRoutineStatementRow(
            conn,
            "SELECT PoolId, ArrayNum, Enabled, Flags FROM SProvStoragePool "
            "WHERE PoolId IN (SELECT value FROM zq_inlist(?1)) ORDER BY PoolId",
            {Param::text(routineInList({poolIds.begin(), poolIds.end()}))}, error, [&](const BackendStmt& st) {
                MMSProvStoragePoolInfo p;
                sprovSetInt(p, MMSProvStoragePoolInfo::kStoragePoolId, st.columnInt64(0));
                sprovSetInt(p, MMSProvStoragePoolInfo::kArrayNum, st.columnInt64(1));
                sprovSetInt(p, MMSProvStoragePoolInfo::kEnabled, st.columnInt64(2));
                sprovSetInt(p, MMSProvStoragePoolInfo::kFlags, st.columnInt64(3));
                // A pool with no volume rows gets an empty volume list.
                sprovSetList(p, MMSProvStoragePoolInfo::kVolumes, volumesOfPool[st.columnInt64(0)]);
                poolsOfArray[st.columnInt64(1)].push_back(std::move(p));
            });
    std::list<MMSProvArrayInfo> arrays;
    if (rc == 0)
        rc = forEachRoutineStatementRow(
            conn,
            "SELECT ArrayNum, Enabled, Flags FROM SProvArray "
            "WHERE ArrayNum IN (SELECT value FROM zq_inlist(?1)) ORDER BY ArrayNum",
            {Param::text(routineInList({arrayIds.begin(), arrayIds.end()}))}, error, [&](const BackendStmt& st) {
                MMSProvArrayInfo a;
                sprovSetInt(a, MMSProvArrayInfo::kArrayNum, st.columnInt64(0));
                sprovSetInt(a, MMSProvArrayInfo::kEnabled, st.columnInt64(1));
                sprovSetInt(a, MMSProvArrayInfo::kFlags, st.columnInt64(2));
                sprovSetList(a, MMSProvArrayInfo::kStoragePools, poolsOfArray[st.columnInt64(0)]);
                arrays.push_back(std::move(a));
            });
    // On failure, family is left untouched and the caller receives the backend code.
    if (rc != 0)
        return rc;
    // Only arrays that SProvArray holds reach the family. A LUN whose array number has no row
    // there contributes nothing to it.
    sprovSetInt(family, MMSProvArrayFamilyInfo::kFamilyType, familyType);
    sprovSetList(family, MMSProvArrayFamilyInfo::kArrays, arrays);
    return 0;
}

// ---------------------------------------------------------------- routines

int sprovGet(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    // With no LUNs in the request, every stored LUN of the user named in the request's options is
    // answered, in LUNId order. Otherwise the named LUNs are looked up and answered in request
    // order. Either way, mounts and one array family are then added.
    MMSProvInfo request;
    if (!readRequest(args, request, rows))
        return 0;
    // Only each asked LUN's id is used; all its other fields are replaced by the stored row.
    const std::list<MMSProvLUNInfo> asked = sprovList<MMSProvLUNInfo>(request, MMSProvInfo::kLUNs);
    std::list<MMSProvLUNInfo> luns;
    const std::string columns = kLUNColumns;
    int rc = 0;
    if (asked.empty()) {
        const MMSProvRequestOptions options = sprovPart<MMSProvRequestOptions>(
            sprovPart<MMSProvRequest>(request, MMSProvInfo::kRequest), MMSProvRequest::kOptions);
        // The user id is read from the request's Request part, then its Options part, then its
        // User entity.
        const long long user = sprovEntityId<UserEntity>(options, MMSProvRequestOptions::kUser);
        rc = forEachRoutineStatementRow(
            conn, ("SELECT " + columns + " FROM SProvLUN WHERE UserId = ?1 ORDER BY LUNId").c_str(),
            {Param::integer(user)}, error, [&](const BackendStmt& st) { luns.push_back(lunFromRow(st)); });
    } else {
        std::vector<long long> ids;
        for (const MMSProvLUNInfo& lun : asked)
            ids.push_back(sprovInt(lun, MMSProvLUNInfo::kLUNId));
        // Results are keyed by id so the answer can follow request order rather than table order.
        // An id asked twice appears twice in the answer.
        std::map<long long, MMSProvLUNInfo> found;
        rc = forEachRoutineStatementRow(
            conn, ("SELECT " + columns + " FROM SProvLUN WHERE LUNId IN (SELECT value FROM zq_inlist(?1))").c_str(),
            {Param::text(routineInList(ids))}, error,
            [&](const BackendStmt& st) { found.emplace(st.columnInt64(0), lunFromRow(st)); });
        // If the lookup failed, the loop stops at once and rc is returned further down. An id
        // without a row is refused with 70021, and the request is answered with its LUN list as
        // received.
        for (long long id : ids) {
            if (rc != 0)
                break;
            const auto it = found.find(id);
            if (it == found.end()) {
                answer(rows, request, kUnknownRecord, "LUN " + std::to_string(id) + " does not exist.");
                return 0;
            }
            luns.push_back(it->second);
        }
    }
    if (rc == 0)
        rc = addMounts(conn, luns, error);
    const std::list<MMSProvArrayFamilyInfo> families =
        sprovList<MMSProvArrayFamilyInfo>(request, MMSProvInfo::kArrayFamilies);
    // The family type is copied from the first family of the request, or 0 when the request has
    // none. Any further families are not read.
    const long long familyType = families.empty() ? 0 : sprovInt(families.front(), MMSProvArrayFamilyInfo::kFamilyType);
    MMSProvArrayFamilyInfo family;
    if (rc == 0)
        rc = familyOf(conn, luns, familyType, family, error);
    if (rc != 0)
        return rc;
    // The LUN list becomes the stored LUNs, and the families become the single family built here.
    // For example, a request carrying two families is answered with one.
    sprovSetList(request, MMSProvInfo::kLUNs, luns);
    sprovSetList(request, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
    answer(rows, request, 0, "");
    return 0;
}

// Reads the tables without writing. An array counts as known when any family of the request lists
// it or SProvArray has a row for it. The request is answered unchanged, or refused for the first
// LUN in request order whose array is unknown.
int sprovPreProcess(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    MMSProvInfo request;
    if (!readRequest(args, request, rows))
        return 0;
    std::set<long long> known;
    for (const MMSProvArrayFamilyInfo& family : sprovList<MMSProvArrayFamilyInfo>(request, MMSProvInfo::kArrayFamilies))
        for (const MMSProvArrayInfo& array : sprovList<MMSProvArrayInfo>(family, MMSProvArrayFamilyInfo::kArrays))
            known.insert(sprovInt(array, MMSProvArrayInfo::kArrayNum));
    const std::list<MMSProvLUNInfo> luns = sprovList<MMSProvLUNInfo>(request, MMSProvInfo::kLUNs);
    std::vector<long long> named;
    for (const MMSProvLUNInfo& lun : luns)
        named.push_back(sprovInt(lun, MMSProvLUNInfo::kArrayNum));
    // Only the array numbers the LUNs name are looked up. A request with no LUNs sends an empty
    // in-list and passes.
    const int rc = forEachRoutineStatementRow(
        conn, "SELECT ArrayNum FROM SProvArray WHERE ArrayNum IN (SELECT value FROM zq_inlist(?1))",
        {Param::text(routineInList(named))}, error, [&](const BackendStmt& st) { known.insert(st.columnInt64(0)); });
    if (rc != 0)
        return rc;
    // For example, LUN 12 naming array 4, where neither the families nor SProvArray hold array 4,
    // is refused with "LUN 12 names array 4, which is not known."
    for (const MMSProvLUNInfo& lun : luns) {
        const long long array = sprovInt(lun, MMSProvLUNInfo::kArrayNum);
        if (known.count(array) == 0) {
            answer(rows, request, kUnknownRecord,
                   "LUN " + std::to_string(sprovInt(lun, MMSProvLUNInfo::kLUNId)) + " names array " +
                       std::to_string(array) + ", which is not known.");
            return 0;
        }
    }
    answer(rows, request, 0, "");
    return 0;
}

// The LUN ids of luns that the LUN table holds.
int existingLUNs(BackendConn& conn, const std::list<MMSProvLUNInfo>& luns, std::set<long long>& existing,
                 std::string& error)
{
    // Adds to existing without clearing it. Ids the table lacks are simply absent from the set.
    std::vector<long long> ids;
    for (const MMSProvLUNInfo& lun : luns)
        ids.push_back(sprovInt(lun, MMSProvLUNInfo::kLUNId));
    return forEachRoutineStatementRow(
        conn, "SELECT LUNId FROM SProvLUN WHERE LUNId IN (SELECT value FROM zq_inlist(?1))",
        {Param::text(routineInList(ids))}, error, [&](const BackendStmt& st) { existing.insert(st.columnInt64(0)); });
}

// Answers 70021 for the first LUN, in request order, whose id is not in existing, and returns
// true. The caller must then stop without writing. Returns false when every LUN exists, including
// when there are no LUNs.
bool refuseUnknownLUN(const std::list<MMSProvLUNInfo>& luns, const std::set<long long>& existing, MMSProvInfo& request,
                      std::vector<TableRow>& rows)
{
    for (const MMSProvLUNInfo& lun : luns) {
        const long long id = sprovInt(lun, MMSProvLUNInfo::kLUNId);
        if (existing.count(id) == 0) {
            answer(rows, request, kUnknownRecord, "LUN " + std::to_string(id) + " does not exist.");
            return true;
        }
    }
    return false;
}

// Every check runs before any write: the LUNs must exist, then every host named by a mount must
// exist. A refused request therefore inserts nothing. Afterwards, each LUN's new mounts are
// inserted and the LUN's status is set to 59.
int sprovMap(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    MMSProvInfo request;
    if (!readRequest(args, request, rows))
        return 0;
    std::list<MMSProvLUNInfo> luns = sprovList<MMSProvLUNInfo>(request, MMSProvInfo::kLUNs);
    std::set<long long> existing, hosts;
    // hostIds keeps repeats and request order, so the first missing host in request order is the
    // one reported.
    std::vector<long long> hostIds;
    for (const MMSProvLUNInfo& lun : luns)
        for (const MMSProvMountLUNInfo& m : sprovList<MMSProvMountLUNInfo>(lun, MMSProvLUNInfo::kMounts))
            hostIds.push_back(sprovInt(m, MMSProvMountLUNInfo::kHostId));
    int rc = existingLUNs(conn, luns, existing, error);
    if (rc == 0)
        rc = forEachRoutineStatementRow(
            conn, "SELECT HostId FROM SProvHost WHERE HostId IN (SELECT value FROM zq_inlist(?1))",
            {Param::text(routineInList(hostIds))}, error,
            [&](const BackendStmt& st) { hosts.insert(st.columnInt64(0)); });
    if (rc != 0)
        return rc;
    // The LUN check comes before the host check, so when both a LUN and a host are unknown, the
    // LUN is reported.
    if (refuseUnknownLUN(luns, existing, request, rows))
        return 0;
    for (long long host : hostIds) {
        if (hosts.count(host) == 0) {
            answer(rows, request, kUnknownRecord, "Host " + std::to_string(host) + " does not exist.");
            return 0;
        }
    }
    for (MMSProvLUNInfo& lun : luns) {
        const long long id = sprovInt(lun, MMSProvLUNInfo::kLUNId);
        std::list<MMSProvMountLUNInfo> mounts = sprovList<MMSProvMountLUNInfo>(lun, MMSProvLUNInfo::kMounts);
        for (MMSProvMountLUNInfo& m : mounts) {
            // A mount whose MountLUNId is positive is treated as already recorded and kept as it
            // is. A mount with zero or a negative id is inserted.
            if (sprovInt(m, MMSProvMountLUNInfo::kMountLUNId) > 0)
                continue;
            std::vector<Param> row;
            rc = runRoutineStatement(
                conn, "INSERT INTO SProvMountLUN (LUNId, HostId) VALUES (?1, ?2) RETURNING MountLUNId",
                {Param::integer(id), Param::integer(sprovInt(m, MMSProvMountLUNInfo::kHostId))}, error, &row);
            if (rc != 0)
                return rc;
            // The new id comes from the RETURNING row, and is 0 if no row came back.
            sprovSetInt(m, MMSProvMountLUNInfo::kMountLUNId, row.empty() ? 0 : row[0].i);
        }
        // The status becomes 59 for every LUN of the request, including a LUN that had no new
        // mount.
        rc = runRoutineStatement(conn, "UPDATE SProvLUN SET Status = ?2 WHERE LUNId = ?1",
                                 {Param::integer(id), Param::integer(kStatusMapped)}, error);
        if (rc != 0)
            return rc;
        // sprovList returns a std::list by value, so the changed mounts have to be written back
        // onto the LUN, and the LUNs back onto the request, for the new ids to reach the answer.
        sprovSetList(lun, MMSProvLUNInfo::kMounts, mounts);
        sprovSetInt(lun, MMSProvLUNInfo::kStatus, kStatusMapped);
    }
    sprovSetList(request, MMSProvInfo::kLUNs, luns);
    answer(rows, request, 0, "");
    return 0;
}

// All LUN ids are checked first, so an unknown LUN refuses the request before any row is updated.
// The answer is the request as received.
int sprovUpdate(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    MMSProvInfo request;
    if (!readRequest(args, request, rows))
        return 0;
    const std::list<MMSProvLUNInfo> luns = sprovList<MMSProvLUNInfo>(request, MMSProvInfo::kLUNs);
    std::set<long long> existing;
    int rc = existingLUNs(conn, luns, existing, error);
    if (rc != 0)
        return rc;
    if (refuseUnknownLUN(luns, existing, request, rows))
        return 0;
    for (const MMSProvLUNInfo& lun : luns) {
        // The row is chosen by LUNId. Status, ExpiryTime, Enabled and Flags are overwritten with
        // the request's values.
        rc = runRoutineStatement(
            conn, "UPDATE SProvLUN SET Status = ?2, ExpiryTime = ?3, Enabled = ?4, Flags = ?5 WHERE LUNId = ?1",
            {Param::integer(sprovInt(lun, MMSProvLUNInfo::kLUNId)),
             Param::integer(static_cast<int>(sprovInt(lun, MMSProvLUNInfo::kStatus))),
             Param::integer(static_cast<int>(sprovInt(lun, MMSProvLUNInfo::kExpiryTime))),
             Param::integer(static_cast<int>(sprovInt(lun, MMSProvLUNInfo::kEnabled))),
             Param::integer(static_cast<int>(sprovInt(lun, MMSProvLUNInfo::kFlags)))},
            error);
        if (rc != 0)
            return rc;
    }
    answer(rows, request, 0, "");
    return 0;
}

// When the first family of the request has type 3, the request is answered at once without reading
// the tables. Otherwise, a request LUN that SProvLUN no longer holds counts as deleted, and its
// array volume is removed if no remaining LUN refers to it. LUNs still stored are skipped.
int sprovCleanup(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    MMSProvInfo request;
    if (!readRequest(args, request, rows))
        return 0;
    const std::list<MMSProvArrayFamilyInfo> families =
        sprovList<MMSProvArrayFamilyInfo>(request, MMSProvInfo::kArrayFamilies);
    if (!families.empty() && sprovInt(families.front(), MMSProvArrayFamilyInfo::kFamilyType) == kFamilyKeepsVolumes) {
        answer(rows, request, 0, "");
        return 0;
    }
    const std::list<MMSProvLUNInfo> luns = sprovList<MMSProvLUNInfo>(request, MMSProvInfo::kLUNs);
    std::set<long long> existing;
    int rc = existingLUNs(conn, luns, existing, error);
    // Checking rc at the top of the loop stops before any delete if existingLUNs failed, and stops
    // after a failed delete. The check after the loop catches a failure of the last delete.
    for (const MMSProvLUNInfo& lun : luns) {
        if (rc != 0)
            return rc;
        if (existing.count(sprovInt(lun, MMSProvLUNInfo::kLUNId)) != 0)
            continue;
        // The NOT EXISTS guard keeps shared volumes. If deleted LUN 8 sat on volume 30 and stored
        // LUN 9 still has ArrayVolumeId 30, the volume stays. A volume named twice is deleted on
        // the first pass, and the second delete matches nothing.
        rc = runRoutineStatement(conn,
                                 "DELETE FROM SProvArrayVolume WHERE VolumeId = ?1 "
                                 "AND NOT EXISTS (SELECT 1 FROM SProvLUN WHERE ArrayVolumeId = ?1)",
                                 {Param::integer(sprovInt(lun, MMSProvLUNInfo::kArrayVolumeId))}, error);
    }
    if (rc != 0)
        return rc;
    answer(rows, request, 0, "");
    return 0;
}

// Reads the tables without writing. It takes the UserId of the client's host with the lowest
// HostId and gives it to each LUN whose user id is 0. LUNs that already have a user keep it.
int sprovResolveUsers(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    MMSProvInfo request;
    if (!readRequest(args, request, rows))
        return 0;
    const long long client =
        sprovEntityId<ClientEntity>(sprovPart<MMSProvRequest>(request, MMSProvInfo::kRequest), MMSProvRequest::kClient);
    std::vector<Param> host;
    const int rc = runRoutineStatement(conn, "SELECT UserId FROM SProvHost WHERE ClientId = ?1 ORDER BY HostId LIMIT 1",
                                       {Param::integer(client)}, error, &host);
    if (rc != 0)
        return rc;
    std::list<MMSProvLUNInfo> luns = sprovList<MMSProvLUNInfo>(request, MMSProvInfo::kLUNs);
    for (MMSProvLUNInfo& lun : luns) {
        if (sprovEntityId<UserEntity>(lun, MMSProvLUNInfo::kUser) != 0)
            continue;
        // A request is refused only if some LUN needs a user. When every LUN already has one, the
        // request succeeds even if the client has no host.
        if (host.empty()) {
            answer(rows, request, kUnknownRecord,
                   "No provisioning host of client " + std::to_string(client) + " gives the LUNs a user.");
            return 0;
        }
        // host[0] is the single selected column, UserId.
        sprovSetEntityId<UserEntity>(lun, MMSProvLUNInfo::kUser, host[0].i);
    }
    sprovSetList(request, MMSProvInfo::kLUNs, luns);
    answer(rows, request, 0, "");
    return 0;
}

// ---------------------------------------------------------------- work lists

// One row per LUN the condition selects: its array number, with the
// subclient when withApp, and a message of the operation holding the LUN
// and its mounts.
int workList(BackendConn& conn, const std::string& condition, const std::vector<Param>& params, long long operation,
             bool withApp, std::vector<TableRow>& rows, std::string& error)
{
    // condition is SQL text from the callers below, spliced into the statement, and params are
    // bound to its placeholders. LUNs are read in LUNId order and get their mounts in one further
    // statement.
    std::list<MMSProvLUNInfo> luns;
    int rc = forEachRoutineStatementRow(
        conn, (std::string("SELECT ") + kLUNColumns + " FROM SProvLUN WHERE " + condition + " ORDER BY LUNId").c_str(),
        params, error, [&](const BackendStmt& st) { luns.push_back(lunFromRow(st)); });
    if (rc == 0)
        rc = addMounts(conn, luns, error);
    if (rc != 0)
        return rc;
    // Each LUN gets a message of its own, holding only a request with the operation type and that
    // one LUN. answer() serializes it with code 0 and an empty text into a one-row, one-column
    // scratch list, and that cell is moved into the output row.
    for (const MMSProvLUNInfo& lun : luns) {
        MMSProvRequest request;
        sprovSetInt(request, MMSProvRequest::kOperationType, operation);
        MMSProvInfo message;
        sprovSetPart(message, MMSProvInfo::kRequest, request);
        sprovSetList(message, MMSProvInfo::kLUNs, std::list<MMSProvLUNInfo> {lun});
        std::vector<TableRow> one;
        answer(one, message, 0, "");
        // The column order, array number, then the app id when withApp, then the XML, matches the
        // output columns registered for each work-list routine.
        TableRow row {Param::integer(sprovInt(lun, MMSProvLUNInfo::kArrayNum))};
        if (withApp)
            row.push_back(Param::integer(sprovInt(lun, MMSProvLUNInfo::kAppId)));
        row.push_back(std::move(one[0][0]));
        rows.push_back(std::move(row));
    }
    return 0;
}

// Arguments are ignored. An ExpiryTime of 0 never matches, so it means no expiry. For example,
// ExpiryTime 1000 with now at 1500 is listed with operation 2.
int sprovExpiredLUNs(BackendConn& conn, const std::vector<Param>&, std::vector<TableRow>& rows, std::string& error)
{
    const long long now = static_cast<long long>(std::time(nullptr));
    return workList(conn, "ExpiryTime > 0 AND ExpiryTime <= ?1", {Param::integer(now)}, kOperationDelete, false, rows,
                    error);
}

// Lists LUNs with status 70 under operation 4, with each row's app id.
int sprovDisksToUnmap(BackendConn& conn, const std::vector<Param>&, std::vector<TableRow>& rows, std::string& error)
{
    return workList(conn, "Status = ?1", {Param::integer(kStatusUnmapRequested)}, kOperationUnmap, true, rows, error);
}

// Lists LUNs with status 90 under operation 2, with each row's app id.
int sprovDisksToDelete(BackendConn& conn, const std::vector<Param>&, std::vector<TableRow>& rows, std::string& error)
{
    return workList(conn, "Status = ?1", {Param::integer(kStatusDeleteRequested)}, kOperationDelete, true, rows, error);
}

// Argument names shared by the routines that exchange a message.
const std::vector<std::string> kExchangeArgs {"request", "number", "text"};

// Each registration gives the routine name, its output columns, its argument names and its
// handler. Only Map, Update and Cleanup are registered with RoutineAccess::Writes.
const TableFunctionRegistrar kGet({"zq_sprovGet", {"o_outXML"}, kExchangeArgs, &sprovGet});
const TableFunctionRegistrar kPreProcess({"zq_sprovPreProcess", {"o_outXML"}, kExchangeArgs, &sprovPreProcess});
const TableFunctionRegistrar kMap({"zq_sprovMap", {"o_outXML"}, kExchangeArgs, &sprovMap, RoutineAccess::Writes});
const TableFunctionRegistrar
    kUpdate({"zq_sprovUpdate", {"o_outXML"}, kExchangeArgs, &sprovUpdate, RoutineAccess::Writes});
const TableFunctionRegistrar
    kCleanup({"zq_sprovCleanup", {"o_outXML"}, kExchangeArgs, &sprovCleanup, RoutineAccess::Writes});
// Takes two named arguments rather than the three of kExchangeArgs.
const TableFunctionRegistrar kResolve({"zq_sprovResolveUsers", {"o_outXML"}, {"request", "text"}, &sprovResolveUsers});
const TableFunctionRegistrar
    kExpired({"zq_sprovExpiredLUNs", {"o_ArrayNum", "o_outXML"}, kExchangeArgs, &sprovExpiredLUNs});
// The one "reserved" argument is not read by the handler.
const TableFunctionRegistrar
    kUnmap({"zq_sprovDisksToUnmap", {"o_ArrayNum", "o_AppId", "o_outXML"}, {"reserved"}, &sprovDisksToUnmap});
const TableFunctionRegistrar
    kDelete({"zq_sprovDisksToDelete", {"o_ArrayNum", "o_AppId", "o_outXML"}, {"reserved"}, &sprovDisksToDelete});

} // namespace
} // namespace zqdb
