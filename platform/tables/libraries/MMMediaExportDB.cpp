/*
 * Sets the phase of media export requests chosen by source slot and library, by medium, or by
 * request id, each as one update statement that may change several rows; a statement that changes
 * none is reported through changedOrNoRow.
 */
#include "tables/libraries/MMMediaExportDB.h"

namespace {

// Layout by type only; the statements carry no row object, as the new values are written in the
// update text.
const ZqRowLayout& exportLayout() { return zqRowLayout(static_cast<const MMMediaExport_t*>(nullptr)); }

} // namespace

int MMMediaExportDB::updatePhaseBySrcElAddress(int srcElementAddress, int libraryId, int phase, int phaseError,
                                               DBtran* tran)
{
    static const char kOp[] = "MMMediaExportDB::updatePhaseBySrcElAddress";
    MMRowStatement st(exportLayout(), nullptr, tran);
    const int rc = st.setWhere("LibraryId = %d AND SrcElementAddress = %d", libraryId, srcElementAddress);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return changedOrNoRow(st, st.rowUpdate("Phase = %d, PhaseError = %d", phase, phaseError), kOp);
}

int MMMediaExportDB::updatePhaseByMediaId(int mediaId, int phase, int phaseError, DBtran* tran)
{
    static const char kOp[] = "MMMediaExportDB::updatePhaseByMediaId";
    MMRowStatement st(exportLayout(), nullptr, tran);
    const int rc = st.setWhere("MediaId = %d", mediaId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return changedOrNoRow(st, st.rowUpdate("Phase = %d, PhaseError = %d", phase, phaseError), kOp);
}

int MMMediaExportDB::updatePhaseByRequestId(int requestId, int phase, DBtran* tran)
{
    static const char kOp[] = "MMMediaExportDB::updatePhaseByRequestId";
    MMRowStatement st(exportLayout(), nullptr, tran);
    const int rc = st.setWhere("RequestId = %d", requestId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // Only Phase is written here, so PhaseError keeps its stored value.
    return changedOrNoRow(st, st.rowUpdate("Phase = %d", phase), kOp);
}
