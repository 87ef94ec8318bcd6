/*
 * Reads MMConfigs rows by name. Both other lookups go through getValue, so its name check and
 * error recording apply to them.
 */
#include "tables/MMConfigsDB.h"

int MMConfigsDB::getValue(const char* name, MMConfigs_t& row, DBtran* tran)
{
    static const char kOp[] = "MMConfigsDB::getValue";
    if (name == nullptr || *name == '\0')
        return badArgument(kOp, "no configuration name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("name = '%s'", name);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMConfigsDB::getAdminThreadWakePeriodSec(MMConfigs_t& row, DBtran* tran)
{
    return getValue(MM_CONFIG_ADMIN_THREAD_WAKE_PERIOD, row, tran);
}

int MMConfigsDB::getConfigParamValue(const char* name, int& value, DBtran* tran)
{
    MMConfigs_t row;
    // The row is a local, so only its value column reaches the caller; getValue's error stays
    // recorded on this object.
    if (getValue(name, row, tran) != 0)
        return -1;
    value = row.value;
    return 0;
}
