/*
 * Reads dataset members, datasets, storage services and their nodes of an external data-management
 * product. Each is read either as one row by its key column through readKeyedRow or as many rows
 * by a list of keys through readRowsByKeys. Each function only names the key column and the
 * operation name used in error reports. The shared helpers build the statement, read the rows and
 * keep the errors.
 */
#include "tables/MMMiscDB.h"

// ---- datasets, members and storage services of an external data-management product ----

int MMMiscDB::getDataSetMemberDetails(int memberId, std::string& extId, std::string& extName, DBtran* tran)
{
    SMDataSetMember_t row;
    // Reads into a local row so that extId and extName are assigned only after a successful read;
    // on any failure both stay as given.
    if (readKeyedRow(zqRowLayout(&row), &row, "DataSetMemberId", memberId, "MMMiscDB::getDataSetMemberDetails", tran) !=
        0)
        return -1;
    extId = row.ExtDataSetMemberId;
    extName = row.ExtDataSetMemberName;
    return 0;
}

int MMMiscDB::getDataSetInfo(int dataSetId, SMDataSet_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "DataSetId", dataSetId, "MMMiscDB::getDataSetInfo", tran);
}

int MMMiscDB::getRelationInfo(int relationId, SMRelation_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "SMRelationId", relationId, "MMMiscDB::getRelationInfo", tran);
}

int MMMiscDB::getRelationNodeInfo(int nodeId, SMRelationNode_t& row, DBtran* tran)
{
    return readKeyedRow(zqRowLayout(&row), &row, "SMRelationNodeId", nodeId, "MMMiscDB::getRelationNodeInfo", tran);
}

int MMMiscDB::getDataSetMembersByIds(const std::vector<long long>& ids, MMRowMap<SMDataSetMember_t>& rows, DBtran* tran)
{
    return readRowsByKeys("DataSetMemberId", ids, rows, "MMMiscDB::getDataSetMembersByIds", tran);
}

int MMMiscDB::getDataSetsByIds(const std::vector<long long>& ids, MMRowMap<SMDataSet_t>& rows, DBtran* tran)
{
    return readRowsByKeys("DataSetId", ids, rows, "MMMiscDB::getDataSetsByIds", tran);
}

int MMMiscDB::getRelationsByIds(const std::vector<long long>& ids, MMRowMap<SMRelation_t>& rows, DBtran* tran)
{
    return readRowsByKeys("SMRelationId", ids, rows, "MMMiscDB::getRelationsByIds", tran);
}

int MMMiscDB::getRelationNodesByIds(const std::vector<long long>& ids, MMRowMap<SMRelationNode_t>& rows, DBtran* tran)
{
    return readRowsByKeys("SMRelationNodeId", ids, rows, "MMMiscDB::getRelationNodesByIds", tran);
}
