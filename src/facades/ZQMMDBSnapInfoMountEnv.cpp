// Snapshot facade: recording the mount side of a volume-snapshot set (mount
// volumes, mount snaps, mount maps, mount-side metadata and the
// clone-environment entry) and the coordinator's target-device metadata of
// a multi-node mount.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Platform/SMMetaData.h"
#include "Db/Proc/MM_SMGetCordSnapMetadata.h"
#include "facades/ZqFacadeSupport.h"

#include <cstdio>

namespace {

// Metadata type named both in the request and in every entry added to the set.
constexpr int kMdtTargetDevice = 150;

} // namespace

// For each coordinator row, adds a target-device entry to every snap of the set whose SM snap id
// matches. Returns true at the end of rows and false on a row error or a fetch failure.
bool ZQMMDBSnapInfo::copyMNMCordinatorSnapMetadata(SMVolSnapInfo& set, DBtran*)
{
    static const char kTag[] = "copyMNMCordinatorSnapMetadata";
    const int jobId = set.getJobId();
    MM_SMGetCordSnapMetadata st(nullptr);
    char request[256] = {};
    std::snprintf(request, sizeof request,
                  "<MM_SMGetCordSnapMetadata><MountJobId> %d </MountJobId> <MetadataType> %d </MetadataType> "
                  "</MM_SMGetCordSnapMetadata>",
                  jobId, kMdtTargetDevice);
    st.setValues(request, 0, "");
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMGetCordSnapMetadata_t& row = *st.getDataPtr();
        // A row carrying its own error ends the read: its code and text go into the facade and no
        // further row is read.
        if (row.o_ErrorCode != 0) {
            setErrorCode(row.o_ErrorCode);
            setErrorString(row.o_ErrorStr);
            m_pDebug->DebugMM(-1, 0, kTag, jobId, -1,
                              "Failed to fetch target device metadata from coordinator mount with error[%d:%s]",
                              row.o_ErrorCode, row.o_ErrorStr);
            return false;
        }
        // A row without text gives its snaps an empty text.
        const std::string text = row.o_SMMetadata != nullptr ? row.o_SMMetadata : "";
        // A row matching no snap adds nothing. Several matching snaps each get their own entry.
        for (auto snap = set.snapListBegin(); snap != set.snapListEnd(); ++snap) {
            if (snap->getSMSnapId() != row.o_SMSnapId)
                continue;
            SMMetaDataInfo entry;
            entry.setMetaDataType(kMdtTargetDevice);
            entry.setRefType(SM_REF_SNAP);
            entry.setRefId(snap->getSMSnapId());
            entry.setMetaData(text);
            entry.setDbOpMode(MMSM_DBOP_ADD);
            set.addMetaData(entry, true);
        }
    }
    // 100 is the end of rows, so every row was taken.
    if (rc == 100)
        return true;
    // Only the error text is set here. The facade's code keeps whatever it held before, and the
    // database's text goes only to the trace.
    const std::string reason = st.getErrorStr(rc);
    setErrorString("Failed to execute sp MM_SMGetCordSnapMetadata");
    m_pDebug->DebugMM(-1, 0, kTag, jobId, -1,
                      "stored proc to fetch coordinator snap target device metadata failed with error[%d:%s]", rc,
                      reason.c_str());
    return false;
}
