/*
 * Implements MMMiscDB lookups in tables outside the media tables: clients, storage policies and
 * their copies, cluster peers of mount paths, deployment domains, client operating systems and
 * ArchVSAAppAFLink rows. It also holds an update-or-insert of search server core figures.
 * Single-row reads follow the pattern of MMRowStatement, setWhere and readOne. Batch reads go
 * through readEachByKeys, optionally limited to the columns of an MMColumns.
 * getPeersInClusterForMountPathId instead loops over getNextRow itself. isUnixOS only inspects an
 * operating-system row the caller has already read.
 */
#include "tables/MMMiscDB.h"

#include "Db/Platform/MASearchServerCoreInfo.h"
#include "Db/Platform/MMMountPathClusterPeer.h"
#include <strings.h>

#include <cstring>

// ---- clients, storage policies, copies, cluster peers (media description) ----

int MMMiscDB::getClientInfo(int clientId, APP_Client_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getClientInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("id = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getClientInfo(const char* clientName, APP_Client_t& row, DBtran* tran, bool byName)
{
    static const char kOp[] = "MMMiscDB::getClientInfo(name)";
    (void)byName;
    // Refused before any statement, because the name goes into the condition.
    if (clientName == nullptr)
        return badArgument(kOp, "no client name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // When several clients share a name, readOne keeps the one with the lowest id.
    st.setOrderBy("id");
    int rc = st.setWhere("name = '%s'", clientName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getCopyInfoForStore(int storeId, ArchGroupCopy_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getCopyInfoForStore";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Several copies can point at one store; ordering by id makes readOne keep the lowest copy id.
    st.setOrderBy("id");
    int rc = st.setWhere("SIDBStoreId = %d", storeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getSPCopyInfo(int copyId, ArchGroupCopy_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getSPCopyInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("id = %d", copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getObjectLevelDedupStoragePolicyListForHost(int hostClientId, ArchGroup_t*& list, int& count,
                                                          DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getObjectLevelDedupStoragePolicyListForHost";
    MMRowStatement st(zqRowLayout(static_cast<const ArchGroup_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("id");
    // Selects the policies that have a copy on a store with a substore on this host client and
    // that have the object-level dedup bit set in flags. IN lists each policy once.
    int rc = st.setWhere("id IN (SELECT c.archGroupId FROM IdxSIDBSubStore u "
                         "JOIN archGroupCopy c ON c.SIDBStoreId = u.SIDBStoreId WHERE u.ClientId = %d) "
                         "AND (flags & %d) <> 0",
                         hostClientId, MM_SP_FLAG_OBJECT_LEVEL_DEDUP);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // readList is called directly, so a host with no such policy fails with error 100 instead of
    // returning an empty list.
    return readList(st, list, count, kOp);
}

int MMMiscDB::getSPInfo(int storagePolicyId, ArchGroup_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getSPInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("id = %d", storagePolicyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getPeersInClusterForMountPathId(int mountPathId, std::list<std::string>& peers, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getPeersInClusterForMountPathId";
    MMMountPathClusterPeer_t row;
    // Peers come in PeerOrder, with id breaking ties, and each getNextRow fills the bound row.
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("PeerOrder, id");
    int rc = st.setWhere("MountPathId = %d", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    std::list<std::string> found;
    for (;;) {
        rc = getNextRow(&st, nullptr);
        // MM_DB_NO_ROW ends the loop normally; any other code fails the call before peers is
        // touched.
        if (rc == MM_DB_NO_ROW)
            break;
        if (rc != 0)
            return dbFailed(st, rc, kOp);
        // The name is copied out before the next fetch overwrites row.
        found.emplace_back(row.PeerHostName);
    }
    // Names are gathered in a local list and spliced on only after the loop succeeds, so a failure
    // leaves peers unchanged; entries already in peers are kept, and the new names follow them.
    peers.splice(peers.end(), found);
    return 0;
}

// ---- client by host name ----

int MMMiscDB::getInfoByClientName(const char* clientName, APP_Client_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getInfoByClientName";
    if (clientName == nullptr)
        return badArgument(kOp, "no client name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // When several clients share the host name, readOne keeps the one with the lowest id.
    st.setOrderBy("id");
    int rc = st.setWhere("net_hostname = '%s'", clientName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// MMMiscDB: deployment domains and operating systems (mount path access).

int MMMiscDB::getKelVaneInfoByGUID(const char* guid, APP_KelVane_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getKelVaneInfoByGUID";
    // An empty GUID is refused as well as a null one, so no read runs with an empty condition
    // value.
    if (guid == nullptr || guid[0] == '\0')
        return badArgument(kOp, "no deployment domain GUID given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("id");
    int rc = st.setWhere("csGUID = '%s'", guid);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMiscDB::getSimInfo(int clientId, SimOperatingSystem_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getSimInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The client's simOperatingSystemId picks the row; a client without an APP_Client row matches
    // nothing, and readOne reports no row.
    int rc = st.setWhere("id IN (SELECT simOperatingSystemId FROM APP_Client WHERE id = %d)", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

namespace {

// Operating-system names of the Unix-like platforms clients run on.
const char* const kUnixLikeNames[] = {"Unix",    "Linux",    "Solaris", "AIX",    "HP-UX", "FreeBSD", "NetBSD",
                                      "OpenBSD", "Mac OS X", "macOS",   "Darwin", "IRIX",  "Tru64",   "UnixWare"};

} // namespace

bool MMMiscDB::isUnixOS(const SimOperatingSystem_t& row) const
{
    // The name alone or followed by a version or flavour ("Linux x86_64",
    // "Solaris 11"), in any case; spaces around it do not count.
    const char* name = row.osName;
    // strnlen stops at the field's size, so the scan stays within osName even without a
    // terminator.
    const char* end = name + strnlen(name, sizeof row.osName);
    while (name < end && (*name == ' ' || *name == '\t'))
        ++name;
    for (const char* known : kUnixLikeNames) {
        const std::size_t n = std::strlen(known);
        // Skips a name when less text remains than its length; otherwise the comparison ignores
        // case.
        if (static_cast<std::size_t>(end - name) < n || strncasecmp(name, known, n) != 0)
            continue;
        const char* rest = name + n;
        while (rest < end && (*rest == ' ' || *rest == '\t'))
            ++rest;
        // The name must be followed by the end or by whitespace. "Linux x86_64" matches because
        // rest moves past the space, while "UnixWare" fails for "Unix" (rest stops at 'W') and
        // then matches the "UnixWare" entry.
        if (rest == end || rest > name + n)
            return true;
    }
    return false;
}

// ---- search server core figures of a media agent ----

int MMMiscDB::updateMASearchServerCoreCollectionInfo(int key1, int key2, unsigned long long value1,
                                                     unsigned long long value2, unsigned long long value3,
                                                     unsigned long long value4, unsigned long long value5,
                                                     unsigned long long value6, unsigned long long value7, int value8,
                                                     unsigned long long value9, int value10, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::updateMASearchServerCoreCollectionInfo";
    // 64-bit values keep their bit pattern in the signed columns.
    MASearchServerCoreInfo_t row;
    // Fills the row with keys and values, so the insert statement below can write the same row if
    // the update finds none.
    row.key1 = key1;
    row.key2 = key2;
    // For example, a value1 of 18446744073709551615 is stored as -1. value8 and value10 stay int
    // and are written with %d.
    row.value1 = static_cast<long long>(value1);
    row.value2 = static_cast<long long>(value2);
    row.value3 = static_cast<long long>(value3);
    row.value4 = static_cast<long long>(value4);
    row.value5 = static_cast<long long>(value5);
    row.value6 = static_cast<long long>(value6);
    row.value7 = static_cast<long long>(value7);
    row.value8 = value8;
    row.value9 = static_cast<long long>(value9);
    row.value10 = value10;

    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("key1 = %d AND key2 = %d", key1, key2);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowUpdate("value1 = %lld, value2 = %lld, value3 = %lld, value4 = %lld, value5 = %lld, value6 = %lld, "
                      "value7 = %lld, value8 = %d, value9 = %lld, value10 = %d",
                      row.value1, row.value2, row.value3, row.value4, row.value5, row.value6, row.value7, row.value8,
                      row.value9, row.value10);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // A changed row means a row of these keys already existed and now holds the new values.
    if (st.getRowsChanged() > 0)
        return 0;
    // No row of these keys yet: the values go into a new one.
    MMRowStatement ins(zqRowLayout(&row), &row, tran);
    // The new statement is bound to the same filled row, which carries both keys and all ten
    // values.
    rc = ins.rowInsert(false);
    if (rc != 0)
        return dbFailed(ins, rc, kOp);
    return 0;
}

int MMMiscDB::getClientListByIds(const std::vector<long long>& ids,
                                 const std::function<void(const APP_Client_t&)>& each, DBtran* tran)
{
    // Reads the full client rows whose id is one of ids and hands each to each.
    return readEachByKeys<APP_Client_t>("id", ids, each, "MMMiscDB::getClientListByIds", tran);
}

int MMMiscDB::getClientListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                                 const std::function<void(const APP_Client_t&)>& each, DBtran* tran)
{
    // Same read as above, limited to the columns in columns.
    return readEachByKeys<APP_Client_t>(columns, "id", ids, each, "MMMiscDB::getClientListByIds", tran);
}

int MMMiscDB::getCopiesForStores(const std::vector<long long>& storeIds, const MMColumns& columns,
                                 const std::function<void(const ArchGroupCopy_t&)>& each, DBtran* tran)
{
    // The order "SIDBStoreId, id" groups copies by store, in id order within each store.
    return readEachByKeys<ArchGroupCopy_t>(columns, "SIDBStoreId", storeIds, each, "MMMiscDB::getCopiesForStores", tran,
                                           "SIDBStoreId, id");
}

int MMMiscDB::getSPListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                             const std::function<void(const ArchGroup_t&)>& each, DBtran* tran)
{
    return readEachByKeys<ArchGroup_t>(columns, "id", ids, each, "MMMiscDB::getSPListByIds", tran);
}

int MMMiscDB::getArchVSAAppAFLinkMountVMGUID(int archFileId, int& copyId, std::string& guid, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getArchVSAAppAFLinkMountVMGUID";
    // Cleared first, so every failing return leaves an empty guid.
    guid.clear();
    ArchVSAAppAFLink_t row;
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // copyId is only read here, so it must name the copy on entry.
    const int rc = st.setWhere("archFileId = %d AND copyId = %d", archFileId, copyId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readOne(st, kOp) != 0)
        return getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : -1;
    guid = row.mountVMGUID;
    return 0;
}

int MMMiscDB::getArchVSAAppAFLinkMountVMGUIDs(const std::vector<long long>& archFileIds,
                                              const std::function<void(int, int, const char*)>& each, DBtran* tran)
{
    return readEachByKeys<ArchVSAAppAFLink_t>(
        "archFileId", archFileIds,
        [&](const ArchVSAAppAFLink_t& row) { each(row.archFileId, row.copyId, row.mountVMGUID); },
        "MMMiscDB::getArchVSAAppAFLinkMountVMGUIDs", tran);
}
