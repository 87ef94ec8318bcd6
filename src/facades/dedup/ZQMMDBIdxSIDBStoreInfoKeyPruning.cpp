// Deduplication keys of archive files removed: the archive files collected
// for pruning one by one, then the pruning in a transaction of its own.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMInsertAFileIdsForSIDBKeyPruning.h"
#include "Db/Proc/MMPruneArchFileSIDBKeys.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/MMBaseDB.h"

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
    DBtran tran(false);
    MMBaseDB base(m_debug);
    MMPruneArchFileSIDBKeys prune(&tran);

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
            zqSetCode(*this, kErrCollect, true);
            return -1;
        }
    }

    int error = 0;
    if (base.startTransaction(&tran, error) != 0) {
        zqSetCode(*this, MM_ERR_TRAN_NOT_STARTED, true);
        return -1;
    }
    prune.setValues(kPruneCollected);
    const int rc = getOneRow(&prune, false, -1, 0);
    if (rc != 0 && rc != MM_DB_NO_ROW) {
        m_debug.Error(kPruneTag, ":%s:%d: Failed to delete archFileSIDBKeys due to DB error [%s].", ZQ_FILE, __LINE__,
                      prune.getErrorStr(rc));
        prune.closeCursor();
        base.rollbackTransaction(&tran);
        zqSetCode(*this, kErrPrune, true);
        return -1;
    }
    if (rc == 0) {
        const MMPruneArchFileSIDBKeys_t& row = *prune.getDataPtr();
        m_dbErrorCode = row.dbErrorCode;
        m_errorCode = row.mmErrorCode;
        if (row.dbErrorCode > 0 || row.mmErrorCode != 0) {
            if (row.mmErrorCode == 0)
                m_errorCode = kErrPruneDB;
            MMS2BaseError::getErrorStringForCode(m_errorCode, m_errorString, static_cast<int>(sizeof m_errorString), 0);
            m_debug.Error(
                kPruneTag,
                ":%s:%d: Failed to delete archFileSIDBKeys entries, due to DBerror [%d], MMError [%d], [%s]. ", ZQ_FILE,
                __LINE__, row.dbErrorCode, m_errorCode, row.errorString);
            prune.closeCursor();
            base.rollbackTransaction(&tran);
            return -1;
        }
    }
    prune.closeCursor();
    if (base.commitTransaction(&tran, error) != 0) {
        base.rollbackTransaction(&tran); // nothing of the pruning is left half done
        zqSetCode(*this, MM_ERR_COMMIT, true);
        return -1;
    }
    return 0;
}
