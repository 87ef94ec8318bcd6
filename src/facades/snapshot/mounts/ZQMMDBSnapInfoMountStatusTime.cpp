// Snapshot facade: the mount status time of a set's volumes stamped through
// MM_SMUpdateMountStatusTime (volumes linked in one volume group).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMUpdateMountStatusTime.h"

#include <string>

namespace {

constexpr int kStatusUpdateFailed = 60257;

} // namespace

int ZQMMDBSnapInfo::buildXMLStrForSMVolumeMountStatusTimeUpdate(SMVolSnapInfo& set, std::string& text)
{
    text = "<MM_SMUpdateSMVolumeTable>";
    for (const SMVolumeInfo& volume : set.volumes())
        text += "<Id>" + std::to_string(volume.getSMVolumeId()) + "</Id>";
    text += "</MM_SMUpdateSMVolumeTable>";
    return 0;
}

int ZQMMDBSnapInfo::updateVolumeMountStatusTimeForLinkedVolumes(SMVolSnapInfo& set, int, DBtran* tran)
{
    static const char kTag[] = "updateVolumeMountStatusTimeForLinkedVolumes";
    std::string request;
    buildXMLStrForSMVolumeMountStatusTimeUpdate(set, request);
    MM_SMUpdateMountStatusTime statement(tran);
    m_pDebug->DebugMM(3, 0, kTag, set.getJobId(), -1, "inXmlStr: %s", request.c_str());
    statement.setValues(request.c_str());
    int rc = getOneRow(&statement);
    const MM_SMUpdateMountStatusTime_t& row = *statement.getDataPtr();
    if (rc == 0 && row.o_ErrorCode == 0) {
        m_pDebug->DebugMM(3, 0, kTag, set.getJobId(), -1, "Successfully updated MountStatusTime.");
        return 0;
    }
    // A row with an error code is the procedure refusing the request, never
    // a stamped volume; no row (100) leaves the row's text empty.
    const bool refused = rc == 0;
    if (refused)
        rc = row.o_ErrorCode;
    const std::string reason = refused || rc == 100 ? row.o_ErrorStr : statement.getErrorStr(rc);
    // The request stands once in the text, inside the message.
    const std::string text = "Failed to update MountStatusTime for volumes. XmlStr[" + request + "] with error [" +
        std::to_string(rc) + ":" + reason + "].";
    setErrorCode(rc);
    setErrorString(text);
    m_pDebug->DebugMM(1, 0, kTag, set.getJobId(), -1, "%s", text.c_str());
    setStatusAndError(&set, kStatusUpdateFailed);
    return m_errorCode;
}
