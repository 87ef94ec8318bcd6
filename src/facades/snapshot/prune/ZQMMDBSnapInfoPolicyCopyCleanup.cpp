// Snapshot facade: what already deleted storage policies and copies left in
// the snapshot tables removed through ArchGroupCopyDelete, one unit of its
// own per policy or copy (policies first, each set in ascending order): a
// transaction of its own, or a savepoint inside a transaction the thread
// holds open (a caller's, which the call never ends). A policy or copy the
// procedure refuses or fails is rolled back and skipped, so it stays as it
// was and the next one runs; a unit that does not start (290: also when the
// caller's transaction is dead) or commit (254), or whose failure took the
// caller's transaction with it (259), ends the call with -1.
#include "facades/snapshot/prune/ZQMMDBSnapInfoPolicyCopyCleanup.h"

#include "Db/Proc/ArchGroupCopyDelete.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

namespace {

const char kTag[] = "ZQMMDBSnapInfo::dbCleanupDeletedStoragePolicyCopies";

// The texts of the lines of one kind of unit.
struct UnitTexts {
    const char* done;
    const char* commitFailed;
    const char* dbError;
    const char* amError;
};

const UnitTexts kPolicyTexts = {
    "Clean-up of left over entries is done for already deleted storage policy [%d]",
    "Failed to commit transaction to delete Storage policy[%d]. Err[%d:%s]",
    ":%s:%d: Stored procedure ArchGroupCopyDelete returns DB error [%s] for storage policy [%d]",
    ":%s:%d: Stored procedure ArchGroupCopyDelete returns AM error [%d] for storage policy [%d]",
};

const UnitTexts kCopyTexts = {
    "Clean-up of left over entries is done for already deleted storage policy copy[%d]",
    "Failed to commit transaction to delete Storage policy copy[%d]. Err[%d:%s]",
    ":%s:%d: Stored procedure ArchGroupCopyDelete returns DB error [%s] for storage policy copy[%d]",
    ":%s:%d: Stored procedure ArchGroupCopyDelete returns AM error [%d] for storage policy copy[%d]",
};

} // namespace

zqsnap::PolicyCopyCleanup::PolicyCopyCleanup(ZQMMDBSnapInfo& facade)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

int zqsnap::PolicyCopyCleanup::cleanupDeletedPolicyOrCopy(int policyId, int copyId)
{
    const UnitTexts& texts = copyId != 0 ? kCopyTexts : kPolicyTexts;
    const int id = copyId != 0 ? copyId : policyId;
    ZqUnit unit(nullptr);
    if (unit.start(m_facade, [&] {
            m_debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1, "Failed to start database transaction.");
        }) != 0)
        return -1;
    ArchGroupCopyDelete st(unit.get());
    st.setValues(policyId, copyId, 0, 0);
    const int rc = getOneRow(&st, false, -1, 0);
    const ArchGroupCopyDelete_t& row = *st.getDataPtr();
    if (rc == 0 && row.dbErrorCode == 0 && row.amErrorCode == 0) {
        m_debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1, texts.done, id);
        const int committed = unit.commit();
        if (committed == 0)
            return 0;
        const char* text = unit.errorText(committed);
        zqSetCode(m_facade, MM_ERR_COMMIT, true, text);
        m_debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1, texts.commitFailed, id, committed, text);
        return -1;
    }
    if (rc != 0 || row.dbErrorCode != 0)
        m_debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1, texts.dbError, "ZQMMDBSnapInfo", __LINE__,
                        st.getErrorStr(rc != 0 ? rc : row.dbErrorCode), id);
    else
        m_debug.DebugMM(1, 0, kTag, ZQMMDBSnapInfo::kConsoleJobId, -1, texts.amError, "ZQMMDBSnapInfo", __LINE__,
                        row.amErrorCode, id);
    // The unit's own work is undone and the next one runs, unless the
    // failure took the caller's transaction with it (a full disk, an I/O
    // error): then the call has failed, also at its last unit.
    const int lost = unit.rollback();
    if (lost != 0) {
        zqSetCode(m_facade, MM_ERR_DATABASE, true, unit.errorText(lost));
        return -1;
    }
    return 0;
}

int ZQMMDBSnapInfo::dbCleanupDeletedStoragePolicyCopies(const std::set<int>& policyIds, const std::set<int>& copyIds,
                                                        DBtran* /*tran: a unit of its own per policy and copy*/)
{
    return zqsnap::PolicyCopyCleanup(*this).run(policyIds, copyIds);
}

int zqsnap::PolicyCopyCleanup::run(const std::set<int>& policyIds, const std::set<int>& copyIds)
{
    for (int policyId : policyIds)
        if (cleanupDeletedPolicyOrCopy(policyId, 0) != 0)
            return -1;
    for (int copyId : copyIds)
        if (cleanupDeletedPolicyOrCopy(0, copyId) != 0)
            return -1;
    return 0;
}
