/// \file
/// Named configuration values of media management (table MMConfigs).
#pragma once

#include "Db/Tbl/MMConfigs.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Name of the MMConfigs row that holds the administration thread's wake
/// period (seconds).
constexpr const char* MM_CONFIG_ADMIN_THREAD_WAKE_PERIOD = "MMS2_CONFIG_STRING_ADMIN_THREAD_WAKE_PERIOD_SEC";

/// Table class of the configuration values (MMConfigs): one row by name.
/// Results as MMTableBase says: 0, or -1 with the error kept here
/// (getDBError() 100 when no row has the name).
class MMConfigsDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMConfigsDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The row of one name (compared without regard to case, as the database
    /// compares texts); a null or empty name is refused (-1, code 103).
    int getValue(const char* name, MMConfigs_t& row, DBtran* tran = nullptr);
    /// The row of the administration thread's wake period (seconds):
    /// getValue of MM_CONFIG_ADMIN_THREAD_WAKE_PERIOD.
    int getAdminThreadWakePeriodSec(MMConfigs_t& row, DBtran* tran = nullptr);
    /// The value of one name (its value column) into value: 0, or -1 as
    /// getValue fails; on any failure value keeps what the caller put there
    /// (its default).
    int getConfigParamValue(const char* name, int& value, DBtran* tran = nullptr);
};

ZQMMDB_API_END
