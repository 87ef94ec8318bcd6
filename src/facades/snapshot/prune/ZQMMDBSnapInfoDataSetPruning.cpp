// Snapshot facade: the prune work of an external data-management product,
// one record per media agent and kind of work: aged datasets (type 1) and
// aged dataset members (type 2) from MM_SMGetAgedDataSetsAndMembersByMA, and
// the storage services of deleted storage policies and copies (type 3, one
// per relation node) from ArchGroupCopyCleanupByMA.
//
// Each list drains its procedure first (on the caller's transaction), then
// reads the details of every dataset, member, storage service, node and
// array the rows name in one statement per kind (MMMiscDB, SMControlHostDB),
// then takes the rows in order as one-by-one lookups would: an id those
// statements did not return is looked up alone, so its failure is the
// table's at its row. A failure row, a failed lookup or a database error
// ends the call with its code in the facade and the caller's list as it
// was; the result is 0 on success (an earlier failure of the facade does
// not make it one), else the code of the failure.
#include "facades/snapshot/prune/ZQMMDBSnapInfoPruneWorkLists.h"

#include "Db/Proc/ArchGroupCopyCleanupByMA.h"
#include "Db/Proc/MM_SMGetAgedDataSetsAndMembersByMA.h"
#include "db/ZqReadScope.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMMiscDB.h"
#include "tables/snapshot/sets/SMControlHostDB.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Tags for the trace lines of the two lists; each is passed down to the lookups its list makes, so
// a failure line names its list.
const char kDataSetsTag[] = "ZQMMDBSnapInfo::getDatasetsAndMembersForPruning";
const char kServicesTag[] = "ZQMMDBSnapInfo::getOCUMStorageServicesForPruning";

// Ids above 0 of one kind of a list's rows, in one vector.
template <class Rows, class Id> std::vector<long long> idsOf(const Rows& rows, std::size_t count, Id id)
{
    // Ids of 0 or below are skipped, repeats are kept and the order follows the rows. Example:
    // member ids 0, 8, 8 give {8, 8}. Both callers pass rows.size() as count.
    std::vector<long long> ids;
    for (std::size_t i = 0; i < count; ++i)
        if (id(rows[i]) > 0)
            ids.push_back(id(rows[i]));
    return ids;
}

// Reads the rows of ids into map (read) and indexes them; a failed read
// leaves the map empty, so each row is then looked up alone.
template <class Row, class Read, class Key> void prefetch(MMRowMap<Row>& map, Read read, Key key)
{
    // index runs after a failed read too, on the cleared rows.
    if (read() != 0)
        map.rows.clear();
    map.index(key);
}

} // namespace

// A failure that ended a list's procedure: a failure row (its code and text)
// or a database error (its code), after `rows` rows.
struct zqsnap::PruneListEnd {
    // Set when the list's procedure ended with a failure row or a database error. The rows read
    // before that point are kept.
    bool failed = false;
    // True for a database error from getNextRow, false for a row whose o_ErrCode is above 0. It
    // only chooses which trace line pruneListEnded writes.
    bool databaseError = false;
    // The failure row's o_ErrCode or the getNextRow status; it becomes the facade's error code.
    int code = 0;
    // The failure row's message or the statement's error string. When it is empty, the facade's
    // text becomes the procedure name followed by "failed".
    std::string text;
};

// State of one getDatasetsAndMembersForPruning call: the procedure's rows, the prefetched table
// rows keyed by id, the details built per id, and, per media agent, the ids in row order.
struct zqsnap::DataSetPruneCall {
    struct Row {
        // One procedure row. agent is the media agent client id that groups the output records.
        int controlHostId, relationId, dataSetId, memberId, opType, agent;
    };
    std::vector<Row> rows;
    PruneListEnd end;
    MMRowMap<SMDataSetMember_t> memberRows;
    MMRowMap<SMDataSet_t> dataSetRows;
    MMRowMap<SMRelation_t> relationRows;
    MMRowMap<SMControlHost_t> hostRows;
    // Details built per id. A member is rebuilt on each row that names it; a dataset, service or
    // host keeps what the first row naming it built.
    std::map<int, SMDataSetMemberOpInfo> members;
    std::map<int, SMDataSetOpInfo> dataSets;
    std::map<int, SMRelationOpInfo> services;
    std::map<int, SMControlHostInfo> hosts;
    std::map<int, std::vector<int>> memberLists;  // media agent -> member ids (type 2)
    std::map<int, std::vector<int>> dataSetLists; // media agent -> dataset ids (type 1)
};

// State of one getOCUMStorageServicesForPruning call. It is laid out like DataSetPruneCall, with
// relation nodes in place of datasets and members.
struct zqsnap::StorageServicePruneCall {
    struct Row {
        int policyId, copyId, deletePolicy, relationId, nodeId, controlHostId, agent;
    };
    // The relation a node belongs to and the node's external id, as read from the node row.
    struct Node {
        int relationId;
        std::string extId;
    };
    std::vector<Row> rows;
    PruneListEnd end;
    MMRowMap<SMRelation_t> relationRows;
    MMRowMap<SMRelationNode_t> nodeRows;
    MMRowMap<SMControlHost_t> hostRows;
    std::map<int, SMRelationOpInfo> services;
    std::map<int, Node> nodes;
    std::map<int, SMControlHostInfo> hosts;
    std::map<int, std::vector<int>> nodeLists; // media agent -> relation node ids
};

zqsnap::PruneWorkLists::PruneWorkLists(ZQMMDBSnapInfo& facade)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

// Copies the table's error into the facade and writes a trace line with the database error and its
// text. It then sets the facade's code to that database error and always returns -1; the list
// methods then return the facade's code.
int zqsnap::PruneWorkLists::pruneLookupFailed(const MMS2BaseError& table, const char* tag, const char* what, int id)
{
    zqPassError(m_facade, table);
    const int dbError = table.getDBError();
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    // The buffer is zero-filled and one character less than its size is asked for, so the text
    // stays null-terminated.
    MMS2BaseError::getErrorStringForCode(dbError, text, MMS2_ERROR_TEXT_SIZE - 1, 0);
    m_debug.DebugMM(1, 0, tag, ZQMMDBSnapInfo::kConsoleJobId, -1, "Failed to get details for %s[%d]. DB Err[%d:%s]",
                    what, id, dbError, text);
    m_facade.setErrorCode(dbError);
    return -1;
}

// Returns 0 when the procedure ran to its end. Otherwise it writes one trace line, chosen by
// databaseError, replaces the facade's code and text with the failure's, and returns -1.
int zqsnap::PruneWorkLists::pruneListEnded(const PruneListEnd& end, const char* tag, const char* what,
                                           const char* procedure)
{
    if (!end.failed)
        return 0;
    if (end.databaseError)
        m_debug.DebugMM(1, 0, tag, ZQMMDBSnapInfo::kConsoleJobId, -1, "Failed to run stored procedure %s. Err[%d:%s]",
                        procedure, end.code, end.text.c_str());
    else
        m_debug.DebugMM(1, 0, tag, ZQMMDBSnapInfo::kConsoleJobId, -1, "Failed to get %s for pruning. Err[%d:%s].", what,
                        end.code, end.text.c_str());
    // The text of this failure replaces whatever an earlier one left.
    m_facade.resetError();
    m_facade.setErrorCode(end.code);
    // Example: a database error with no text on ArchGroupCopyCleanupByMA leaves the text
    // "ArchGroupCopyCleanupByMA failed".
    m_facade.setErrorString(end.text.empty() ? std::string(procedure) + " failed" : end.text);
    return -1;
}

// ---------------------------------------------------------------- aged datasets and members

int zqsnap::PruneWorkLists::readAgedDataSetRows(DataSetPruneCall& call, DBtran* tran)
{
    // Always returns 0. How the procedure ended is kept in call.end and is read only after every
    // row has been taken.
    MM_SMGetAgedDataSetsAndMembersByMA st(tran);
    st.setValues(0, "");
    int counter = 0;
    int rc = 0;
    // The cursor is drained into call.rows before any detail is read.
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMGetAgedDataSetsAndMembersByMA_t& r = *st.getDataPtr();
        // A failure row ends the list. The rows before it stay in call.rows, and closeCursor drops
        // the rest.
        if (r.o_ErrCode > 0) {
            call.end = {true, false, r.o_ErrCode, r.o_ErrMsg};
            st.closeCursor();
            return 0;
        }
        call.rows.push_back(
            {r.o_ControlHostId, r.o_SMRelationId, r.o_DataSetId, r.o_DataSetMemberId, r.o_OpType, r.o_MAClientId});
    }
    // MM_DB_NO_ROW is the normal end. Any other status is recorded as a database error, after the
    // rows read so far.
    if (rc != MM_DB_NO_ROW)
        call.end = {true, true, rc, st.getErrorStr(rc)};
    return 0;
}

// Four bulk reads, one per kind, each with the ids of every row. Members, datasets and relations
// come from MMMiscDB; control hosts come from SMControlHostDB by ControlHostId.
void zqsnap::PruneWorkLists::prefetchDataSetDetails(DataSetPruneCall& call)
{
    using Row = DataSetPruneCall::Row;
    const std::vector<Row>& rows = call.rows;
    MMMiscDB misc(m_debug);
    SMControlHostDB hosts(m_debug);
    prefetch(
        call.memberRows,
        [&] {
            return misc.getDataSetMembersByIds(idsOf(rows, rows.size(), [](const Row& r) { return r.memberId; }),
                                               call.memberRows);
        },
        [](const SMDataSetMember_t& r) { return r.DataSetMemberId; });
    prefetch(
        call.dataSetRows,
        [&] {
            return misc.getDataSetsByIds(idsOf(rows, rows.size(), [](const Row& r) { return r.dataSetId; }),
                                         call.dataSetRows);
        },
        [](const SMDataSet_t& r) { return r.DataSetId; });
    prefetch(
        call.relationRows,
        [&] {
            return misc.getRelationsByIds(idsOf(rows, rows.size(), [](const Row& r) { return r.relationId; }),
                                          call.relationRows);
        },
        [](const SMRelation_t& r) { return r.SMRelationId; });
    prefetch(
        call.hostRows,
        [&] {
            return hosts.readRowsByKeys("ControlHostId",
                                        idsOf(rows, rows.size(), [](const Row& r) { return r.controlHostId; }),
                                        call.hostRows, "PruneWorkLists::prefetch", nullptr);
        },
        [](const SMControlHost_t& r) { return r.ControlHostId; });
}

// Builds one row's details in the order member, dataset, storage service, control host. It stops
// with -1 at the first failed lookup. An id of 0 or below is skipped, as the prefetch skipped it.
int zqsnap::PruneWorkLists::takeAgedDataSetRow(DataSetPruneCall& call, std::size_t row)
{
    const DataSetPruneCall::Row& r = call.rows[row];
    MMMiscDB misc(m_debug);
    if (r.memberId > 0) {
        SMDataSetMemberOpInfo member;
        const SMDataSetMember_t* found = call.memberRows.find(r.memberId);
        // A prefetched member supplies both external fields; otherwise getDataSetMemberDetails
        // fills them, and a failure there ends the call.
        std::string extId = found != nullptr ? found->ExtDataSetMemberId : "";
        std::string extName = found != nullptr ? found->ExtDataSetMemberName : "";
        if (found == nullptr && misc.getDataSetMemberDetails(r.memberId, extId, extName) != 0)
            return pruneLookupFailed(misc, kDataSetsTag, "DataSetMemberId", r.memberId);
        member.setDataSetMemberId(r.memberId);
        member.setDataSetId(r.dataSetId);
        member.setExtDataSetMemberId(extId);
        member.setExtDataSetMemberName(extName);
        call.members[r.memberId] = member;
        // Each row of the member kind appends its member, so a member named on two such rows of
        // one agent appears twice in that agent's record.
        if (r.opType == SM_DATASET_PRUNE_MEMBERS)
            call.memberLists[r.agent].push_back(r.memberId);
    }
    // A dataset enters its agent's list only from the first row that names it, and only when that
    // row's op type is SM_DATASET_PRUNE_DATASETS. Its control host and relation also come from
    // that row.
    if (r.dataSetId > 0 && call.dataSets.count(r.dataSetId) == 0) {
        SMDataSet_t alone;
        const SMDataSet_t* found = call.dataSetRows.find(r.dataSetId);
        if (found == nullptr && misc.getDataSetInfo(r.dataSetId, alone) != 0)
            return pruneLookupFailed(misc, kDataSetsTag, "DataSetId", r.dataSetId);
        // alone is filled only when the prefetch had no row for the id.
        const SMDataSet_t& row = found != nullptr ? *found : alone;
        SMDataSetOpInfo dataSet;
        dataSet.setDataSetId(row.DataSetId);
        dataSet.setExtDataSetId(row.ExtDataSetId);
        dataSet.setExtDataSetName(row.ExtDataSetName);
        dataSet.setControlHostId(r.controlHostId);
        dataSet.setSMRelationId(r.relationId);
        call.dataSets[r.dataSetId] = dataSet;
        if (r.opType == SM_DATASET_PRUNE_DATASETS)
            call.dataSetLists[r.agent].push_back(r.dataSetId);
    }
    // call.services[...] creates the entry before takeRelation fills it. The count test keeps what
    // the first row built.
    if (r.relationId > 0 && call.services.count(r.relationId) == 0 &&
        takeRelation(call.relationRows, r.relationId, r.controlHostId, call.services[r.relationId], kDataSetsTag) != 0)
        return -1;
    if (r.controlHostId > 0 && call.hosts.count(r.controlHostId) == 0 &&
        takeControlHost(call.hostRows, r.controlHostId, call.hosts[r.controlHostId], kDataSetsTag) != 0)
        return -1;
    return 0;
}

// Member records come first, one per media agent in ascending agent id, then dataset records in
// the same way; within a record the entries are in row order. The result is swapped into list only
// at the end.
void zqsnap::PruneWorkLists::emitDataSetPruneList(DataSetPruneCall& call,
                                                  std::vector<SMDataSetAndMemberPruneInfo>& list)
{
    std::vector<SMDataSetAndMemberPruneInfo> out;
    for (const auto& agent : call.memberLists) {
        SMDataSetAndMemberPruneInfo record;
        record.setMediaAgentId(agent.first);
        record.setOpType(SM_DATASET_PRUNE_MEMBERS);
        // Each member also adds its dataset, storage service and control host, so in a member
        // record the four lists line up entry by entry. Example: members 8 and 9 of dataset 3 give
        // members 8 and 9, dataset 3 twice, and its service and host twice.
        for (int memberId : agent.second) {
            const SMDataSetMemberOpInfo& member = call.members[memberId];
            const SMDataSetOpInfo& dataSet = call.dataSets[member.getDataSetId()];
            record.addDataSetMember(member);
            record.addDataSet(dataSet);
            record.addStorageService(call.services[dataSet.getSMRelationId()]);
            record.addControlHost(call.hosts[dataSet.getControlHostId()]);
        }
        out.push_back(record);
    }
    for (const auto& agent : call.dataSetLists) {
        SMDataSetAndMemberPruneInfo record;
        record.setMediaAgentId(agent.first);
        record.setOpType(SM_DATASET_PRUNE_DATASETS);
        for (int dataSetId : agent.second) {
            // The service and host are chosen by the dataset's stored relation and control host,
            // which are the values of the first row that named the dataset.
            const SMDataSetOpInfo& dataSet = call.dataSets[dataSetId];
            record.addDataSet(dataSet);
            record.addStorageService(call.services[dataSet.getSMRelationId()]);
            record.addControlHost(call.hosts[dataSet.getControlHostId()]);
        }
        out.push_back(record);
    }
    list.swap(out);
}

int ZQMMDBSnapInfo::getDatasetsAndMembersForPruning(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran)
{
    return zqsnap::PruneWorkLists(*this).dataSets(list, tran);
}

// Reads the rows, prefetches, takes each row, and only then checks how the procedure ended. So a
// lookup failure at a kept row is reported ahead of the failure row that ended the list.
int zqsnap::PruneWorkLists::dataSets(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran)
{
    ZqReadScope reads(tran);
    DataSetPruneCall call;
    readAgedDataSetRows(call, tran);
    prefetchDataSetDetails(call);
    for (std::size_t row = 0; row < call.rows.size(); ++row)
        if (takeAgedDataSetRow(call, row) != 0)
            return m_facade.m_errorCode;
    // A list that ended in failure returns its code here, and the caller's list stays as it was
    // even though its rows were taken.
    if (pruneListEnded(call.end, kDataSetsTag, "aged datasets and members", "MM_SMGetAgedDataSetsAndMembersByMA") != 0)
        return m_facade.m_errorCode;
    emitDataSetPruneList(call, list);
    return 0;
}

// ---------------------------------------------------------------- lookups both lists share

int zqsnap::PruneWorkLists::takeRelation(const MMRowMap<SMRelation_t>& rows, int relationId, int controlHostId,
                                         SMRelationOpInfo& service, const char* tag)
{
    // Fills service from the prefetched relation row or, when there is none, from getRelationInfo.
    // The control host id comes from the caller's row, not from the relation row.
    SMRelation_t alone;
    const SMRelation_t* found = rows.find(relationId);
    MMMiscDB misc(m_debug);
    if (found == nullptr && misc.getRelationInfo(relationId, alone) != 0)
        return pruneLookupFailed(misc, tag, "SMRelationId", relationId);
    const SMRelation_t& row = found != nullptr ? *found : alone;
    service.setSMRelationId(row.SMRelationId);
    service.setExtRelationId(row.ExtRelationId);
    service.setExtRelationName(row.ExtRelationName);
    service.setControlHostId(controlHostId);
    return 0;
}

int zqsnap::PruneWorkLists::takeControlHost(const MMRowMap<SMControlHost_t>& rows, int controlHostId,
                                            SMControlHostInfo& host, const char* tag)
{
    // Works like takeRelation: the prefetched row first, otherwise SMControlHostDB::getInfo; then
    // copyDBToXDRInfo turns the table row into host.
    SMControlHost_t alone;
    const SMControlHost_t* found = rows.find(controlHostId);
    SMControlHostDB table(m_debug);
    if (found == nullptr && table.getInfo(controlHostId, alone) != 0)
        return pruneLookupFailed(table, tag, "ControlHostId", controlHostId);
    m_facade.copyDBToXDRInfo(host, found != nullptr ? *found : alone);
    return 0;
}

// ---------------------------------------------------------------- storage services of deleted policies and copies

int zqsnap::PruneWorkLists::readDeletedCopyServiceRows(StorageServicePruneCall& call, DBtran* tran)
{
    // Drains the procedure the same way as the dataset list: failure rows and database errors go
    // to call.end, and the method returns 0.
    ArchGroupCopyCleanupByMA st(tran);
    st.setValues(0);
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const ArchGroupCopyCleanupByMA_t& r = *st.getDataPtr();
        if (r.o_ErrCode > 0) {
            call.end = {true, false, r.o_ErrCode, r.o_ErrMsg};
            st.closeCursor();
            return 0;
        }
        call.rows.push_back({r.o_PolicyId, r.o_CopyId, r.o_DeletePolicy, r.o_SMRelationId, r.o_SMRelationNodeId,
                             r.o_ControlHostId, r.o_MAClientId});
    }
    if (rc != MM_DB_NO_ROW)
        call.end = {true, true, rc, st.getErrorStr(rc)};
    return 0;
}

void zqsnap::PruneWorkLists::prefetchServiceDetails(StorageServicePruneCall& call)
{
    using Row = StorageServicePruneCall::Row;
    const std::vector<Row>& rows = call.rows;
    MMMiscDB misc(m_debug);
    SMControlHostDB hosts(m_debug);
    // Relations, relation nodes and control hosts are read in bulk; this list has no members or
    // datasets.
    prefetch(
        call.relationRows,
        [&] {
            return misc.getRelationsByIds(idsOf(rows, rows.size(), [](const Row& r) { return r.relationId; }),
                                          call.relationRows);
        },
        [](const SMRelation_t& r) { return r.SMRelationId; });
    prefetch(
        call.nodeRows,
        [&] {
            return misc.getRelationNodesByIds(idsOf(rows, rows.size(), [](const Row& r) { return r.nodeId; }),
                                              call.nodeRows);
        },
        [](const SMRelationNode_t& r) { return r.SMRelationNodeId; });
    prefetch(
        call.hostRows,
        [&] {
            return hosts.readRowsByKeys("ControlHostId",
                                        idsOf(rows, rows.size(), [](const Row& r) { return r.controlHostId; }),
                                        call.hostRows, "PruneWorkLists::prefetch", nullptr);
        },
        [](const SMControlHost_t& r) { return r.ControlHostId; });
}

int zqsnap::PruneWorkLists::takeDeletedCopyServiceRow(StorageServicePruneCall& call, std::size_t row)
{
    // Unlike the dataset rows, no id is tested for being above 0 here: each row's relation, node
    // and control host are taken as given.
    const StorageServicePruneCall::Row& r = call.rows[row];
    if (call.services.count(r.relationId) == 0) {
        // The policy, copy and delete flag come from the first row that names the relation. Any
        // deletePolicy above 0 counts as a delete.
        SMRelationOpInfo& service = call.services[r.relationId];
        if (takeRelation(call.relationRows, r.relationId, r.controlHostId, service, kServicesTag) != 0)
            return -1;
        service.setArchGroupId(r.policyId);
        service.setArchGroupCopyId(r.copyId);
        service.setIsDeletePolicy(r.deletePolicy > 0);
    }
    if (call.nodes.count(r.nodeId) == 0) {
        SMRelationNode_t alone;
        const SMRelationNode_t* found = call.nodeRows.find(r.nodeId);
        MMMiscDB misc(m_debug);
        if (found == nullptr && misc.getRelationNodeInfo(r.nodeId, alone) != 0)
            return pruneLookupFailed(misc, kServicesTag, "SMRelationNodeId", r.nodeId);
        const SMRelationNode_t& row = found != nullptr ? *found : alone;
        call.nodes[r.nodeId] = {row.SMRelationId, row.ExtRelationNodeId};
    }
    // Every row appends its node, so a node named on two rows of one agent is listed twice.
    call.nodeLists[r.agent].push_back(r.nodeId);
    if (call.hosts.count(r.controlHostId) == 0 &&
        takeControlHost(call.hostRows, r.controlHostId, call.hosts[r.controlHostId], kServicesTag) != 0)
        return -1;
    return 0;
}

int ZQMMDBSnapInfo::getOCUMStorageServicesForPruning(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran)
{
    return zqsnap::PruneWorkLists(*this).storageServices(list, tran);
}

int zqsnap::PruneWorkLists::storageServices(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran)
{
    // Same order as dataSets: all rows are taken, then the procedure's end is checked, then the
    // output is built and swapped in.
    ZqReadScope reads(tran);
    StorageServicePruneCall call;
    readDeletedCopyServiceRows(call, tran);
    prefetchServiceDetails(call);
    for (std::size_t row = 0; row < call.rows.size(); ++row)
        if (takeDeletedCopyServiceRow(call, row) != 0)
            return m_facade.m_errorCode;
    if (pruneListEnded(call.end, kServicesTag, "storage services", "ArchGroupCopyCleanupByMA") != 0)
        return m_facade.m_errorCode;
    std::vector<SMDataSetAndMemberPruneInfo> out;
    // One record per media agent in ascending agent id, holding one storage service and its
    // control host per node, in row order.
    for (const auto& agent : call.nodeLists) {
        SMDataSetAndMemberPruneInfo record;
        record.setMediaAgentId(agent.first);
        record.setOpType(SM_DATASET_PRUNE_STORAGE_SERVICES);
        for (int nodeId : agent.second) {
            const StorageServicePruneCall::Node& node = call.nodes[nodeId];
            // A copy of the map entry: the node id and external node id are set on the copy alone.
            // So nodes that share a relation each carry their own node fields, while the map keeps
            // the relation's values.
            SMRelationOpInfo service = call.services[node.relationId];
            service.setSMRelationNodeId(nodeId);
            service.setExtRelationNodeId(node.extId);
            record.addStorageService(service);
            // The host is the one from the relation's first row, because takeRelation set the
            // service's control host from that row.
            record.addControlHost(call.hosts[service.getControlHostId()]);
        }
        out.push_back(record);
    }
    list.swap(out);
    return 0;
}
