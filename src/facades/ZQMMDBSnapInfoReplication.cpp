// Snapshot facade: whether a storage policy is replicated by its array
// (table ArchGroupControlHost).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Tbl/ArchGroupControlHost.h"

#include <cstdio>

namespace {

// Code set when the ArchGroupControlHost lookup fails with anything but no row.
constexpr int kErrReplicationLookup = 60902;
// Bits of kind. kByPolicy is tested first, so it wins when both are set.
constexpr int kByPolicy = 0x1;
constexpr int kByCopy = 0x2;

} // namespace

// kind says what id names. With kByPolicy the id is the storage policy itself; with kByCopy it is
// a policy copy; with 0 it is an application whose data policy is used. Returns m_errorCode: 0
// also when no row exists, with enabled false.
int ZQMMDBSnapInfo::isReplicationEnabled(int id, int kind, bool& enabled, int& protocolType, std::string& errorText,
                                         DBtran*)
{
    enabled = false;
    protocolType = 0;
    setErrorCode(0);
    // Read outside any transaction of the caller, as the lookup always was.
    ArchGroupControlHost binding(nullptr);
    int rc = 0;
    if (kind & kByPolicy)
        rc = binding.setWhere("ArchGroupId = %d", id);
    else if (kind & kByCopy)
        rc = binding.setWhere("ArchGroupId = (SELECT archGroupId FROM archGroupCopy WHERE id = %d)", id);
    else if (kind == 0)
        rc = binding.setWhere("ArchGroupId = (SELECT dataArchGrpID FROM APP_Application WHERE id = %d)", id);
    if (kind == 0 || (kind & (kByPolicy | kByCopy)) != 0)
        binding.setIsolationType(4);
    if (rc == 0)
        rc = getOneRow(&binding);
    if (rc == 0) {
        protocolType = binding.getDataPtr()->SMReplicationProtocolType;
        // Example: protocol type 0 gives enabled false; 2 gives true with protocolType 2.
        enabled = protocolType > 0;
    } else if (rc != 100) {
        // Only a real failure sets the code. A missing row (100) keeps the 0 set at the start.
        setErrorCode(kErrReplicationLookup);
        char text[MMS2_ERROR_TEXT_SIZE] = {};
        std::snprintf(text, sizeof text,
                      "Failed to get ArchGroupControlHost info for Id[%d] with Err[%d] DBErr[%d:%s].", id,
                      kErrReplicationLookup, rc, binding.getErrorStr(rc));
        m_errorString[0] = '\0';
        setErrorString(text);
        errorText = text;
        m_pDebug->DebugMM(1, 0, "ZQMMDBSnapInfo::isReplicationEnabled", -123456, -1, "%s", text);
    }
    return m_errorCode;
}
