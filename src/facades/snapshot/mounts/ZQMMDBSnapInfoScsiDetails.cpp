// Snapshot facade, mounts: the SCSI export details of a set's mount snaps
// read back through MM_SMGetSCSIDetails.
#include "facades/snapshot/mounts/ZQMMDBSnapInfoScsiDetails.h"

#include "Db/Proc/MM_SMGetSCSIDetails.h"
#include "db/DBtable.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zqsnap {

int readScsiDetails(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getSCSIDetails";
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    std::map<int, int> mountSnapToSnap;
    std::string xml = "<MM_SMGetSCSIDetails>";
    for (const SMSnapInfo& snap : set.snaps()) {
        xml += "<MountSnap SMMountSnapId = \"" + std::to_string(snap.getSMMountSnapId()) + "\"/>";
        mountSnapToSnap[snap.getSMMountSnapId()] = snap.getSMSnapId();
    }
    xml += "</MM_SMGetSCSIDetails>";

    MM_SMGetSCSIDetails statement(tran);
    statement.setValues(xml.c_str(), 0);
    // The entries go into the set only once every row is read: a read that
    // fails part-way leaves the set as it was handed in.
    std::vector<SMMetaDataInfo> entries;
    int rows = 0;
    int rc;
    while ((rc = getNextRow(&statement, &rows, -1, 0)) == 0) {
        const MM_SMGetSCSIDetails_t& row = *statement.getDataPtr();
        if (row.o_ErrorCode != 0) {
            debug.DebugMM(-1, 0, kTag, set.getJobId(), -1, "Failed to get SCSI details with error [%d:%s]",
                          row.o_ErrorCode, row.o_ErrorStr);
            facade.setErrorCode(row.o_ErrorCode);
            facade.setErrorString(row.o_ErrorStr[0] != '\0' ? row.o_ErrorStr : "Failed to get SCSI details");
            statement.closeCursor();
            return row.o_ErrorCode;
        }
        // A row can only be filed under a snap of this set; one for a mount
        // snap the request did not name has no snap to refer to.
        const auto snap = mountSnapToSnap.find(row.o_SMMountSnapId);
        if (snap == mountSnapToSnap.end()) {
            debug.DebugMM(1, 0, kTag, set.getJobId(), -1, "SCSI details of mount snap [%d] not asked for; skipped",
                          row.o_SMMountSnapId);
            continue;
        }
        SMMetaDataInfo entry;
        entry.setRefType(SM_REF_SNAP);
        entry.setRefId(snap->second);
        entry.setDbOpMode(MMSM_DBOP_TRANSIENT);
        entry.setMetaDataType(kMdtScsiTarget);
        entry.setMetaData(row.o_TgtIQN);
        entries.push_back(entry);
        entry.setMetaDataType(kMdtScsiLun);
        entry.setMetaData(std::to_string(row.o_LunNum) + "|" + row.o_LunSerialNum + "|" + row.o_InitiatorIQN);
        entries.push_back(std::move(entry));
    }
    if (rc != 100) {
        const char* text = statement.getErrorStr(rc);
        debug.DebugMM(-1, 0, kTag, set.getJobId(), -1, "Failed to get SCSI details with error [%d:%s]", rc, text);
        facade.setErrorCode(rc);
        facade.setErrorString(text);
        return rc;
    }
    for (SMMetaDataInfo& entry : entries)
        set.addMetaData(entry, true);
    return 0;
}

} // namespace zqsnap
