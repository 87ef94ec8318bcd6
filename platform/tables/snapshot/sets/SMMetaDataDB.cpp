/*
 * Keeps metadata rows that attach a text to a reference (RefId with RefType) and a metadata type,
 * and moves deleted rows to a history table. Reads by id or by reference use readKeyedRow or
 * readOne, lists go through readListOrNone, and a bulk read streams rows to a callback through
 * readEach. Every query orders by MetaDataId, so single reads return the lowest matching id.
 * updateMetaData falls back to an insert when its update changes nothing, which is why it needs a
 * transaction to act as one step.
 */
#include "tables/snapshot/sets/SMMetaDataDB.h"

#include "snapmsg/SMRecords.h"

namespace {

const ZqRowLayout& metaDataLayout() { return zqRowLayout(static_cast<const SMMetaData_t*>(nullptr)); }
const char kKey[] = "MetaDataId";

} // namespace

int SMMetaDataDB::getInfo(int metaDataId, SMMetaData_t& row, DBtran* tran)
{
    return readKeyedRow(metaDataLayout(), &row, kKey, metaDataId, "SMMetaDataDB::getInfo", tran);
}

int SMMetaDataDB::getDeletedInfo(int metaDataId, SMMetaDataDeleted_t& row, DBtran* tran)
{
    // Reads the history table, chosen by the deleted row's layout, under the same key column name
    // as the live table.
    return readKeyedRow(zqRowLayout(&row), &row, kKey, metaDataId, "SMMetaDataDB::getDeletedInfo", tran);
}

int SMMetaDataDB::addMetaData(SMMetaData_t& row, int& newId, DBtran* tran)
{
    const int rc = insertKeyedRow(metaDataLayout(), &row, kKey, "SMMetaDataDB::addMetaData", tran);
    if (rc == 0)
        newId = row.MetaDataId;
    return rc;
}

int SMMetaDataDB::updateMetaData(SMMetaData_t& row, DBtran* tran)
{
    static const char kOp[] = "SMMetaDataDB::updateMetaData";
    MMRowStatement st(metaDataLayout(), nullptr, tran);
    int rc = st.setWhere("MetaDataId = %d", row.MetaDataId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // A null text stays NULL in the table.
    if (row.MetaData == nullptr)
        rc = st.rowUpdate("MetaDataType = %d, RefType = %d, RefId = %d, PruneFlags = %d, MetaData = NULL, "
                          "SpareInt1 = %d, SpareText1 = N'%s', ReserveField1 = %d, ReserveField2 = %d, "
                          "ReserveFieldStr = N'%s', SpareLong1 = %lld",
                          row.MetaDataType, row.RefType, row.RefId, row.PruneFlags, row.SpareInt1, row.SpareText1,
                          row.ReserveField1, row.ReserveField2, row.ReserveFieldStr,
                          static_cast<long long>(row.SpareLong1));
    else
        rc = st.rowUpdate("MetaDataType = %d, RefType = %d, RefId = %d, PruneFlags = %d, MetaData = N'%s', "
                          "SpareInt1 = %d, SpareText1 = N'%s', ReserveField1 = %d, ReserveField2 = %d, "
                          "ReserveFieldStr = N'%s', SpareLong1 = %lld",
                          row.MetaDataType, row.RefType, row.RefId, row.PruneFlags, row.MetaData, row.SpareInt1,
                          row.SpareText1, row.ReserveField1, row.ReserveField2, row.ReserveFieldStr,
                          static_cast<long long>(row.SpareLong1));
    // A failed update stops here; the count of changed rows is read only after a successful
    // update.
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // Zero rows changed means no row has this id, as for MetaDataId 0 or a deleted id. The row is
    // then inserted, and insertKeyedRow sets MetaDataId to the new id.
    if (st.getRowsChanged() > 0)
        return 0;
    return insertKeyedRow(metaDataLayout(), &row, kKey, kOp, tran);
}

int SMMetaDataDB::deleteByMetaDataId(int metaDataId, DBtran* tran)
{
    // Scratch rows of each layout for deleteToHistory; they are locals, so nothing in them reaches
    // the caller.
    SMMetaData_t live;
    SMMetaDataDeleted_t history;
    return deleteToHistory(metaDataLayout(), zqRowLayout(&history), kKey, metaDataId, &live, &history,
                           "SMMetaDataDB::deleteByMetaDataId", tran);
}

int SMMetaDataDB::getMetaDataByRefIdRefType(int refId, int refType, SMMetaData_t& row, DBtran* tran, int& dbError)
{
    static const char kOp[] = "SMMetaDataDB::getMetaDataByRefIdRefType";
    MMRowStatement st(metaDataLayout(), &row, tran);
    st.setOrderBy("MetaDataId");
    int rc = st.setWhere("RefId = %d AND RefType = %d", refId, refType);
    // whereFailed records the error first, so getDBError can fill dbError. -1 is returned whatever
    // whereFailed gives.
    if (rc != 0) {
        whereFailed(st, rc, kOp);
        dbError = getDBError();
        return -1;
    }
    rc = readOne(st, kOp);
    // dbError mirrors rc: 0 for a found row, otherwise the code kept by readOne's failure, such as
    // 100 when the reference has no row.
    dbError = rc == 0 ? 0 : getDBError();
    return rc;
}

int SMMetaDataDB::getArrayAliasInfo(int controlHostId, SMMetaData_t& row, DBtran* tran)
{
    static const char kOp[] = "SMMetaDataDB::getArrayAliasInfo";
    MMRowStatement st(metaDataLayout(), &row, tran);
    st.setOrderBy("MetaDataId");
    // The SMRecords.h constants fix the reference type to a control host and the metadata type to
    // array aliases, so only controlHostId varies.
    const int rc = st.setWhere("RefId = %d AND RefType = %d AND MetaDataType = %d", controlHostId, SM_REF_CONTROL_HOST,
                               SM_MDT_ARRAY_ALIASES);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int SMMetaDataDB::getMetaDataList(int refId, int refType, int metaDataType, SMMetaData_t*& list, int& count,
                                  DBtran* tran)
{
    static const char kOp[] = "SMMetaDataDB::getMetaDataList";
    MMRowStatement st(metaDataLayout(), nullptr, tran);
    st.setOrderBy("MetaDataId");
    const int rc = st.setWhere("RefId = %d AND RefType = %d AND MetaDataType = %d", refId, refType, metaDataType);
    return readListOrNone(st, rc, list, count, kOp);
}

int SMMetaDataDB::getMetaDataListByRefIdRefType(int refId, int refType, SMMetaData_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMMetaDataDB::getMetaDataListByRefIdRefType";
    MMRowStatement st(metaDataLayout(), nullptr, tran);
    st.setOrderBy("MetaDataId");
    const int rc = st.setWhere("RefId = %d AND RefType = %d", refId, refType);
    return readListOrNone(st, rc, list, count, kOp);
}

int SMMetaDataDB::getMetaDataListByRefTypeJobIdCopyId(int refType, int jobId, int copyId, SMMetaData_t*& list,
                                                      int& count, DBtran* tran)
{
    static const char kOp[] = "SMMetaDataDB::getMetaDataListByRefTypeJobIdCopyId";
    MMRowStatement st(metaDataLayout(), nullptr, tran);
    st.setOrderBy("MetaDataId");
    // refType is both a filter and a test inside each branch. With 1 only the volume branch can
    // match, with 2 only the snap branch through SMVolSnapMap, and any other value matches no row.
    const int rc = st.setWhere(
        "RefType = %d AND ((RefType = 1 AND RefId IN (SELECT SMVolumeId FROM SMVolume WHERE JobId = %d AND "
        "CopyId = %d)) OR (RefType = 2 AND RefId IN (SELECT m.SMSnapId FROM SMVolSnapMap m JOIN SMVolume v ON "
        "v.SMVolumeId = m.SMVolumeId WHERE v.JobId = %d AND v.CopyId = %d)))",
        refType, jobId, copyId, jobId, copyId);
    return readListOrNone(st, rc, list, count, kOp);
}

int SMMetaDataDB::getMetaDataListByRefTypeMDTypeMountJobId(int refType, int metaDataType, int mountJobId,
                                                           SMMetaData_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "SMMetaDataDB::getMetaDataListByRefTypeMDTypeMountJobId";
    MMRowStatement st(metaDataLayout(), nullptr, tran);
    st.setOrderBy("MetaDataId");
    // Each UNION ALL branch tests refType against its own constant, so only one branch yields ids.
    // refType 11 gives the SMMountMapId values of the job's maps, and the other two branches give
    // nothing.
    const int rc = st.setWhere(
        "RefType = %d AND MetaDataType = %d AND RefId IN (SELECT SMMountVolumeId FROM SMMountVolume WHERE JobId = %d "
        "AND %d = 10 UNION ALL SELECT SMMountMapId FROM SMMountMap WHERE JobId = %d AND %d = 11 UNION ALL SELECT "
        "SMMountSnapId FROM SMMountMap WHERE JobId = %d AND %d = 12)",
        refType, metaDataType, mountJobId, refType, mountJobId, refType, mountJobId, refType);
    return readListOrNone(st, rc, list, count, kOp);
}

int SMMetaDataDB::getListByMountVolumeId(int mountVolumeId, SMMetaData_t*& list, int& count, DBtran* tran)
{
    // Reference type 10 is a mount volume, per the class comment; the wrappers below differ only
    // in this constant.
    return getMetaDataListByRefIdRefType(mountVolumeId, 10, list, count, tran);
}

int SMMetaDataDB::getListBySMVolumeId(int volumeId, SMMetaData_t*& list, int& count, DBtran* tran)
{
    return getMetaDataListByRefIdRefType(volumeId, 1, list, count, tran);
}

int SMMetaDataDB::getListByMountSnapId(int mountSnapId, SMMetaData_t*& list, int& count, DBtran* tran)
{
    return getMetaDataListByRefIdRefType(mountSnapId, 12, list, count, tran);
}

int SMMetaDataDB::getListBySMSnapId(int snapId, SMMetaData_t*& list, int& count, DBtran* tran)
{
    return getMetaDataListByRefIdRefType(snapId, 2, list, count, tran);
}

int SMMetaDataDB::getEachByRefIds(int refType, std::vector<long long> refIds,
                                  const std::function<void(const SMMetaData_t&)>& each, DBtran* tran)
{
    static const char kOp[] = "SMMetaDataDB::getEachByRefIds";
    std::string text;
    // keysText builds the in-list text from the ids; if it fails, -1 is returned before any
    // statement is made.
    if (keysText(refIds, text, kOp) != 0)
        return -1;
    // When keysText leaves the text empty, 0 is returned without a query, so each is never called.
    if (text.empty())
        return 0;
    // The one buffer the statement reads into, also given to readEach; each receives it by const
    // reference.
    SMMetaData_t row;
    MMRowStatement st(metaDataLayout(), &row, tran);
    st.setOrderBy("MetaDataId");
    // The database function zq_inlist unpacks the id text into a value column, so one statement
    // covers every id.
    const int rc = st.setWhere("RefType = %d AND RefId IN (SELECT value FROM zq_inlist('%s'))", refType, text.c_str());
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readEach(st, row, each, kOp);
}
