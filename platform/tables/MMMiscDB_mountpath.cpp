// MMMiscDB: deployment domains and operating systems (mount path access).
#include "tables/MMMiscDB.h"

#include <strings.h>

int MMMiscDB::getKelVaneInfoByGUID(const char* guid, APP_KelVane_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::getKelVaneInfoByGUID";
    // An empty GUID is refused along with a null one, so no lookup is made for either.
    if (guid == nullptr || guid[0] == '\0')
        return badArgument(kOp, "no deployment domain GUID given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by id makes readOne return the lowest id when several domains share the GUID.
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
    // The client's simOperatingSystemId is resolved in a subquery, so an unknown client and a
    // client whose system has no row both end as no row.
    int rc = st.setWhere("id IN (SELECT simOperatingSystemId FROM APP_Client WHERE id = %d)", clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

bool MMMiscDB::isUnixOS(const SimOperatingSystem_t& row) const
{
    return strcasecmp(row.osName, "Unix") == 0;
}
