// Named configuration values of media management (table MMConfigs).
#pragma once

#include "Db/Tbl/MMConfigs.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// Name of the row that holds the administration thread's wake period.
constexpr const char* MM_CONFIG_ADMIN_THREAD_WAKE_PERIOD = "MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC";

class MMConfigsDB : public MMTableBase {
public:
    explicit MMConfigsDB(MMDebug& debug) : MMTableBase(debug) { }

    // The row of one name (compared without regard to case, as the database
    // compares texts); a null or empty name is refused.
    int getValue(const char* name, MMConfigs_t& row, DBtran* tran = nullptr);
    // The row of the administration thread's wake period (seconds).
    int getAdminThreadWakePeriodSec(MMConfigs_t& row, DBtran* tran = nullptr);
    // The value of one name into value; on any failure value keeps what the
    // caller put there (its default).
    int getConfigParamValue(const char* name, int& value, DBtran* tran = nullptr);
};

ZQMMDB_API_END
