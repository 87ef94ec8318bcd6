// Deduplication keys of archive files removed: the archive files collected
// for pruning one by one, then the pruning in a unit of its own.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMInsertAFileIdsForSIDBKeyPruning.h"
#include "Db/Proc/MMPruneArchFileSIDBKeys.h"
#include "facades/ZqFacadeSupport.h"

namespace {

const char kPruneTag[] = "ZQMMDBIdxSIDBStoreInfo::pruneArchFileSIDBKeys";

constexpr int kErrCollect = 288;   // an archive file could not be collected for pruning
constexpr int kErrPrune = 287;     // the pruning could not be run
constexpr int kErrPruneDB = 51007; // the pruning reported a database error
constexpr int kPruneCollected = 1; // the pruning takes every collected archive file

} // namespace

int ZQMMDBIdxSIDBStoreInfo::pruneArchFileSIDBKeys(const std::vector<MMArchFileIdCCIdCopyIdInfo>& files)
{
    MMInsertAFileIdsForSIDBKeyPruning collect(nullptr);
    // The pruning is a unit of its own (inside a transaction open on the
    // thread, a savepoint): a failure undoes the pruning only. A failure
    // rolls it back as it goes.
    ZqUnit unit(nullptr);
    MMPruneArchFileSIDBKeys prune(unit.get());

    for (const MMArchFileIdCCIdCopyIdInfo& f : files) {
        collect.setValues(f.archFileId, f.commCellId, f.copyId);
        const int rc = getOneRow(&collect, false, -1, 0);
        collect.closeCursor();
        if (rc != 0 && rc != MM_DB_NO_ROW) {
            m_debug.Error(
                kPruneTag,
                ":%s:%d: Failed to insert the archFileId [%d], CCId [%d], CopyId [%d] into the temp table for "
                "deletion, due to error %d, %s.",
                ZQ_FILE, __LINE__, f.archFileId, f.commCellId, f.copyId, rc, collect.getErrorStr(rc));
            zqSetCode(*this, kErrCollect, true, collect.getErrorStr(rc));
            return -1;
        }
    }

    if (unit.start(*this) != 0)
        return -1;
    prune.setValues(kPruneCollected);
    const int rc = getOneRow(&prune, false, -1, 0);
    if (rc != 0 && rc != MM_DB_NO_ROW) {
        m_debug.Error(kPruneTag, ":%s:%d: Failed to delete archFileSIDBKeys due to DB error [%s].", ZQ_FILE, __LINE__,
                      prune.getErrorStr(rc));
        zqSetCode(*this, kErrPrune, true, prune.getErrorStr(rc));
        prune.closeCursor();
        unit.rollback();
        return -1;
    }
    // A row that reports no failure (database code 0 or below, no code)
    // is success: the error holder stays as it was.
    if (rc == 0) {
        const MMPruneArchFileSIDBKeys_t& row = *prune.getDataPtr();
        if (row.dbErrorCode > 0 || row.mmErrorCode != 0) {
            m_dbErrorCode = row.dbErrorCode;
            m_errorCode = row.mmErrorCode != 0 ? row.mmErrorCode : kErrPruneDB;
            // The code's text, then the routine's own message when it gave
            // one (the routine's database code stays in getDBError()).
            zqCatalogueText(*this, m_errorCode);
            if (row.errorString[0] != '\0') {
                appendError(": ");
                appendError(row.errorString);
            }
            m_debug.Error(
                kPruneTag,
                ":%s:%d: Failed to delete archFileSIDBKeys entries, due to DBerror [%d], MMError [%d], [%s]. ", ZQ_FILE,
                __LINE__, row.dbErrorCode, m_errorCode, row.errorString);
            prune.closeCursor();
            unit.rollback();
            return -1;
        }
    }
    prune.closeCursor();
    if (unit.commit(*this) != 0)
        return -1; // nothing of the pruning is left half done
    return 0;
}
