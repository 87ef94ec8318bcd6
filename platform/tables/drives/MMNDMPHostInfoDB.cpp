/*
 * Reads, adds and removes NDMP host rows. Every read of one host builds a filtered MMRowStatement
 * and goes through readHost, which turns a missing row into this table's own MM_NDMP_ERR_NO_HOST
 * code and keeps the database error. The lookups by client name and by operating system reach into
 * APP_Client through subqueries. Lists and reads by id go straight to MMTableBase helpers, and
 * adding a host takes the new id from the row after the keyed insert.
 */
#include "tables/drives/MMNDMPHostInfoDB.h"

#include "tables/MMKeyedInsert.h"

#include <string.h>

// Shared by every read of one host so that all of them report a missing host the same way.
int MMNDMPHostInfoDB::readHost(MMRowStatement& statement, const char* operation)
{
    if (readOne(statement, operation) == 0)
        return 0;
    // On no row only the error code is replaced and the database error stays as readOne set it;
    // any other failure keeps readOne's code as well.
    if (getDBError() == MM_DB_NO_ROW)
        m_errorCode = MM_NDMP_ERR_NO_HOST;
    return -1;
}

int MMNDMPHostInfoDB::getInfo(int ndmpHostId, MMNDMPHostInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMNDMPHostInfoDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("NDMPHostId = %d", ndmpHostId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readHost(st, kOp);
}

int MMNDMPHostInfoDB::getInfo(const char* clientName, MMNDMPHostInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMNDMPHostInfoDB::getInfo(name)";
    if (clientName == nullptr)
        return badArgument(kOp, "no host name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordered by host id so that, when several hosts share the client name, the first row read is
    // the one with the lowest id.
    st.setOrderBy("NDMPHostId");
    // The name is placed into the filter text through %s; a null name is turned away above, so it
    // never reaches the format.
    int rc = st.setWhere("NasClientId IN (SELECT id FROM APP_Client WHERE name = '%s')", clientName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readHost(st, kOp);
}

int MMNDMPHostInfoDB::getInfoByClientId(int clientId, MMNDMPHostInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMNDMPHostInfoDB::getInfoByClientId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("NDMPHostId");
    int rc = st.setWhere("NasClientId = %d", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readHost(st, kOp);
}

int MMNDMPHostInfoDB::getInfoByClientIdAndOSType(int clientId, int osType, MMNDMPHostInfo_t& row, DBtran* tran)
{
    static const char kOp[] = "MMNDMPHostInfoDB::getInfoByClientIdAndOSType";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("NDMPHostId");
    // Both conditions must hold: the host belongs to clientId, and that same client's APP_Client
    // row has simOperatingSystemId equal to osType. A host whose client has another system reads
    // as no host.
    int rc = st.setWhere("NasClientId = %d AND NasClientId IN "
                         "(SELECT id FROM APP_Client WHERE simOperatingSystemId = %d)",
                         clientId, osType);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readHost(st, kOp);
}

int MMNDMPHostInfoDB::getList(MMNDMPHostInfo_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMNDMPHostInfoDB::getList";
    MMRowStatement st(zqRowLayout(static_cast<const MMNDMPHostInfo_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("NDMPHostId");
    // There is no filter, so 0 is passed as the filter's result and readListOrNone turns an empty
    // table into 0 with a null list.
    return readListOrNone(st, 0, list, count, kOp);
}

int MMNDMPHostInfoDB::addNDMPHostInfo(MMNDMPHostInfo_t& row, int& ndmpHostId, DBtran* tran)
{
    static const char kOp[] = "MMNDMPHostInfoDB::addNDMPHostInfo";
    // The insert is keyed on NDMPHostId, and the new id is then taken from row, so the insert
    // writes the id back into the caller's row.
    MMKeyedInsert st(zqRowLayout(&row), &row, "NDMPHostId", tran);
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // Set only after a successful insert; on failure ndmpHostId keeps the value it had.
    ndmpHostId = row.NDMPHostId;
    return 0;
}

int MMNDMPHostInfoDB::deleteNDMPHostInfo(int ndmpHostId, DBtran* tran)
{
    static const char kOp[] = "MMNDMPHostInfoDB::deleteNDMPHostInfo";
    MMRowStatement st(zqRowLayout(static_cast<const MMNDMPHostInfo_t*>(nullptr)), nullptr, tran);
    int rc = st.setWhere("NDMPHostId = %d", ndmpHostId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Removes whatever rows match the id filter; a failure of the delete itself goes through
    // dbFailed with its code.
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMNDMPHostInfoDB::getListByIds(const std::vector<long long>& ids, MMRowMap<MMNDMPHostInfo_t>& rows, DBtran* tran)
{
    return readRowsByKeys("NDMPHostId", ids, rows, "MMNDMPHostInfoDB::getListByIds", tran);
}

int MMNDMPHostInfoDB::getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                                   const std::function<void(const MMNDMPHostInfo_t&)>& each, DBtran* tran)
{
    return readEachByKeys<MMNDMPHostInfo_t>(columns, "NDMPHostId", ids, each, "MMNDMPHostInfoDB::getListByIds", tran);
}
