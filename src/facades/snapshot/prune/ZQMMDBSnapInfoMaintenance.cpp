// Snapshot facade: maintenance of the snapshot tables in the database:
// dangling snapshot entries removed (MM_SMDBPruneVolSnaps) and the snapshot
// history tables pruned (MM_SMSnapHistoryCleanup).
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "Db/Proc/MM_SMDBPruneVolSnaps.h"
#include "Db/Proc/MM_SMSnapHistoryCleanup.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

namespace {

// What the two operations say and return differently.
struct Maintenance {
    const char* tag;
    const char* startFailed;
    const char* readFailed;
    bool readFailureIsMinusOne;
    const char* commitFailed;
};

const Maintenance kDangling {"ZQMMDBSnapInfo::cleanupDanglingSnapEntries",
                             "Failed to start database transaction during cleanup of dangling snap entries.",
                             "Failed to cleanup dangling snap entries. Err[%d]", true,
                             "Failed to commit database transaction after cleanup of dangling snap entries."};
const Maintenance kHistory {"ZQMMDBSnapInfo::pruneSnapHistoryTables",
                            "Failed to start database transaction for pruning of snap history tables.",
                            "Failed to prune snap history tables. Err[%d]", false,
                            "Failed to commit database transaction after pruning of snap history tables."};

// Runs the procedure (bind sets its inputs) in a unit of its own: a
// transaction of its own, or a savepoint in the caller's, kept after a zero
// result and undone after any failure. reportResult traces a non-zero
// result. A unit that does not start or commit sets 290 or 254 (a busy
// database marked busy) and gives the database's code.
template <class Statement, class Bind, class Report>
int runMaintenance(ZQMMDBSnapInfo& facade, DBtran* tran, const Maintenance& what, Bind bind, Report reportResult)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    const auto line = [&debug, &what](const char* text) {
        return [&debug, &what, text] { debug.DebugMM(1, 0, what.tag, ZQMMDBSnapInfo::kConsoleJobId, -1, "%s", text); };
    };
    ZqUnit unit(tran);
    int result = unit.start(facade, line(what.startFailed));
    if (result != 0)
        return result;
    {
        Statement statement(unit.get());
        bind(statement);
        const int rc = getOneRow(&statement, false, -1, 0);
        // A failure of the procedure is this call's: its code and text
        // replace whatever an earlier call left in the facade.
        if (rc != 0) {
            debug.DebugMM(-1, 0, what.tag, ZQMMDBSnapInfo::kConsoleJobId, -1, what.readFailed, rc);
            result = what.readFailureIsMinusOne ? -1 : rc;
            zqSetCode(facade, rc == 100 ? MM_ERR_NO_ROW : MM_ERR_DATABASE, rc != 100,
                      rc == 100 ? nullptr : statement.getErrorStr(rc));
        } else if (statement.getDataPtr()->retVal != 0) {
            result = statement.getDataPtr()->retVal;
            reportResult(result);
            zqSetCode(facade, result, false);
        }
    }
    return result != 0 ? result : unit.commit(facade, line(what.commitFailed));
}

} // namespace

int ZQMMDBSnapInfo::cleanupDanglingSnapEntries(DBtran* tran)
{
    return runMaintenance<MM_SMDBPruneVolSnaps>(
        *this, tran, kDangling, [](MM_SMDBPruneVolSnaps& st) { st.setValues(0, 0); },
        [this](int retVal) {
            char text[MMS2_ERROR_TEXT_SIZE] = {};
            MMS2BaseError::getErrorStringForCode(retVal, text, MMS2_ERROR_TEXT_SIZE - 1, 0);
            m_pDebug->DebugMM(-1, 0, kDangling.tag, kConsoleJobId, -1,
                              "Failed to cleanup dangling snap entries with error [%d:%s]", retVal, text);
        });
}

int ZQMMDBSnapInfo::pruneSnapHistoryTables(DBtran* tran)
{
    return runMaintenance<MM_SMSnapHistoryCleanup>(
        *this, tran, kHistory, [](MM_SMSnapHistoryCleanup& st) { st.setValues(""); },
        [this](int retVal) {
            m_pDebug->DebugMM(-1, 0, kHistory.tag, kConsoleJobId, -1,
                              "Failed to prune snap history tables with error [%d]", retVal);
        });
}
