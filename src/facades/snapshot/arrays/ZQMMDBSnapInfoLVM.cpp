// Snapshot facade: the snaps and volumes of an LVM snapshot set marked
// before the set writer stores it (MM_SMUpdateStatusForLVM).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMUpdateStatusForLVM.h"
#include "db/DBtable.h"

#include <set>
#include <string>

namespace {

const char kTag[] = "ZQMMDBSnapInfo::updateMountStatusForLVMSnaps";
constexpr int kSnapStatusLVM = 21;
constexpr int kSnapStatusKept = 20;
constexpr int kMountStatusLVM = 98;

} // namespace

// Writes every volume, then every snap, each as an element with its id and current status. A set
// with volume 7 at status 0 and snap 9 at status 21 gives <MM_SMUpdateStatusForLVM><Volume Id="7"
// Status="0" /><Snap Id="9" Status="21" /></MM_SMUpdateStatusForLVM>. The result is always 0.
int ZQMMDBSnapInfo::buildUpdateStatusForLVMXMLString(SMVolSnapInfo& set, std::string& text)
{
    text = "<MM_SMUpdateStatusForLVM>";
    for (const SMVolumeInfo& volume : set.volumes())
        text += "<Volume Id=\"" + std::to_string(volume.getSMVolumeId()) + "\" Status=\"" +
            std::to_string(volume.getMountStatus()) + "\" />";
    for (const SMSnapInfo& snap : set.snaps())
        text += "<Snap Id=\"" + std::to_string(snap.getSMSnapId()) + "\" Status=\"" +
            std::to_string(snap.getSnapStatus()) + "\" />";
    text += "</MM_SMUpdateStatusForLVM>";
    return 0;
}

int ZQMMDBSnapInfo::updateMountStatusForLVMSnaps(SMVolSnapInfo& set, DBtran* tran)
{
    // Each snap not already at status 21 or 20 is set to 21 before the request is built, so the
    // request carries the new status. The set stays changed even if the procedure then fails.
    for (auto snap = set.snapListBegin(); snap != set.snapListEnd(); ++snap) {
        if (snap->getSnapStatus() != kSnapStatusLVM && snap->getSnapStatus() != kSnapStatusKept)
            snap->setSnapStatus(kSnapStatusLVM);
    }
    std::string request;
    buildUpdateStatusForLVMXMLString(set, request);
    m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "Input XML for MM_SMUpdateStatusForLVM: %s", request.c_str());
    MM_SMUpdateStatusForLVM st(tran);
    st.setValues(request.c_str());
    std::set<int> marked;
    int rc = 0;
    // Collects the id of each row whose status is 98; a set keeps one entry per volume id however
    // often it repeats.
    while ((rc = getNextRow(&st, nullptr)) == 0) {
        if (st.getDataPtr()->o_Status == kMountStatusLVM)
            marked.insert(st.getDataPtr()->o_SMVolumeId);
    }
    // Anything but 100 (the end of rows) is a failure; the cursor is closed and no volume is
    // marked.
    if (rc != 100) {
        const std::string reason = st.getErrorStr(rc);
        setErrorCode(rc);
        setErrorString(reason.c_str());
        m_pDebug->Error(kTag, "Failed to run SP MM_SMUpdateStatusForLVM with error [%d]: %s", rc, reason.c_str());
        st.closeCursor();
        return -1;
    }
    st.closeCursor();
    // Volumes are marked only after all rows were read, and only those the procedure returned with
    // status 98.
    for (auto volume = set.volumeListBegin(); volume != set.volumeListEnd(); ++volume) {
        if (marked.count(volume->getSMVolumeId()) != 0)
            volume->setMountStatus(kMountStatusLVM);
    }
    return 0;
}
