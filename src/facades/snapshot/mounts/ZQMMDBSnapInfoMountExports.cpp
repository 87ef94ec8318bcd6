// Snapshot facade, mount side: a mount volume's row written back from its
// record, the SCSI export details of mount snaps (MM_SMUpdateSCSIDetails;
// read back through zqsnap::readScsiDetails) and the entity map between the
// mount volumes of a child mount and of the SCSI server's mount
// (MM_SMAddEntityMap, MM_SMGetEntityMap). None of them starts or ends a
// transaction.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMAddEntityMap.h"
#include "Db/Proc/MM_SMGetEntityMap.h"
#include "Db/Proc/MM_SMUpdateSCSIDetails.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/mounts/ZQMMDBSnapInfoScsiDetails.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A mount row in this status may only be written again with this same status.
constexpr int kMountStatusUnmounted = 79;
// The code and text left in the facade when an unmounted volume would change status.
constexpr int kErrUpdateUnmountedVolume = 60358;
constexpr int kMappingMountVolume = 10;
constexpr int kSnapActionScsiServer = 0x40000000;
constexpr int kRetrieveScsiServerSet = 0x48020;

// Appends name="value" and a blank, the value escaped.
void attribute(std::string& xml, const char* name, const std::string& value)
{
    xml += name;
    xml += "=\"";
    xml += escapeXmlText(value);
    xml += "\" ";
}

// For example, 42 gives "42" with its quotes, ready to serve as an attribute value.
std::string quoted(long long value) { return "\"" + std::to_string(value) + "\""; }

} // namespace

// Reads the volume's mount row, applies the record to it and writes it in tran; on success the
// record takes the row's status update time.
int ZQMMDBSnapInfo::updateMVolXDRInfoToDB(SMVolumeInfo& volume, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::updateMVolXDRInfoToDB";
    const int mountVolumeId = volume.getMountVolumeId();
    SMVolumeDB table(*m_pDebug);
    auto row = std::make_unique<SMMountVolume_t>();
    if (table.getMountVolumeInfo(mountVolumeId, *row, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(kTag, "Failed to retrieve SMMountVolume info for mount volume with Id [%d]", mountVolumeId);
        return m_errorCode;
    }
    // An unmounted row can only be written again as unmounted; any other status is refused with
    // kErrUpdateUnmountedVolume and its standard text.
    if (row->MountStatus == kMountStatusUnmounted && volume.getMountStatus() != kMountStatusUnmounted) {
        std::string text;
        SMVolSnapInfo::getErrStringForErrCode(kErrUpdateUnmountedVolume, text);
        setErrorCode(kErrUpdateUnmountedVolume);
        setErrorString(text);
        m_pDebug->Error(kTag, "Cannot update status for unmounted volume with Id [%d]", mountVolumeId);
        return m_errorCode;
    }
    copyMountVolumeInfoFromXDRToDb(volume, *row);
    if (table.updateMountVolume(*row, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(kTag, ":%s:%d: Failed to update row in SMMountVolume table for Id[%d]", ZQ_FILE, __LINE__,
                        row->SMVolumeId);
        std::string dump;
        volume.dump(dump);
        m_pDebug->Error(kTag, "SMVolumeInfo Dump - <<[%s]>>", dump.c_str());
        return m_errorCode;
    }
    // Only the low 32 bits are kept: 0x100000005 gives 5.
    volume.setMountStatusUpdateTime(static_cast<std::int32_t>(row->MountStatusUpdateTime & 0xFFFFFFFFLL));
    return 0;
}

namespace {

// Evaluates the one row of a procedure that answers with a code and a text:
// the read's result or the row's code recorded in the facade (with the
// trace), else the success trace. The result of the operation.
template <class Statement>
int statusRowResult(ZQMMDBSnapInfo& facade, Statement& statement, int rc, const char* tag, long long jobId,
                    const char* failure, const char* success)
{
    // A non-zero rc is a failed read: that code and the statement's text for it go into the
    // facade. Otherwise the row's own code decides, and a non-zero one is left in the facade
    // through leaveRefusal.
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    if (rc != 0) {
        const char* text = statement.getErrorStr(rc);
        debug.DebugMM(-1, 0, tag, jobId, -1, failure, rc, text);
        facade.setErrorCode(rc);
        facade.setErrorString(text);
        return facade.m_errorCode;
    }
    const auto* row = statement.getDataPtr();
    if (row->o_ErrorCode != 0) {
        debug.DebugMM(-1, 0, tag, jobId, -1, failure, row->o_ErrorCode, row->o_ErrorStr);
        zqsnap::leaveRefusal(facade, row->o_ErrorCode, row->o_ErrorStr);
        return row->o_ErrorCode;
    }
    debug.DebugMM(3, 0, tag, jobId, -1, "%s", success);
    return 0;
}

} // namespace

int ZQMMDBSnapInfo::updateSCSIDetails(SMVolSnapInfo& set, std::map<int, int>& snapToMountSnap, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::updateSCSIDetails";
    std::map<int, std::string> targets;
    std::map<int, std::string> luns;
    // Only transient SCSI target and LUN entries count; their ref id is a source snap id.
    for (const SMMetaDataInfo& entry : set.metaData()) {
        if (entry.getDbOpMode() != MMSM_DBOP_TRANSIENT)
            continue;
        const int type = entry.getMetaDataType();
        if (type != zqsnap::kMdtScsiTarget && type != zqsnap::kMdtScsiLun)
            continue;
        // A snap with no mount snap maps to 0 and is added to the caller's map; when two entries
        // of one type land on the same mount snap, the last one wins.
        const int mountSnapId = snapToMountSnap.emplace(entry.getRefId(), 0).first->second;
        (type == zqsnap::kMdtScsiTarget ? targets : luns)[mountSnapId] = entry.getMetaData();
    }

    std::string xml = "<MM_SMUpdateSCSIDetails TgtClientd=" + quoted(set.getSCSIServerMountHostId()) +
        " InitiatorClientId=" + quoted(set.getMountHostId()) + ">";
    // There is one MountSnap element per target; a LUN whose mount snap has no target is never
    // sent.
    for (const auto& target : targets) {
        xml += "<MountSnap SMMountSnapId=" + quoted(target.first) + " ";
        attribute(xml, "Target", target.second);
        const auto lun = luns.find(target.first);
        if (lun != luns.end() && !lun->second.empty()) {
            std::vector<std::string> parts;
            // The LUN text is "number|serial|IQN": "3|AB" gives LunNum 3 and LunSerialNum AB with
            // no IQN, and four or more parts give only the number and the serial.
            splitByDelim(lun->second, "|", parts);
            // A LUN text without a serial number carries no LUN at all.
            if (parts.size() >= 2) {
                attribute(xml, "LunNum", parts[0]);
                attribute(xml, "LunSerialNum", parts[1]);
                if (parts.size() == 3)
                    attribute(xml, "InitiatorIQN", parts[2]);
            }
        }
        xml += "/>";
    }
    xml += "</MM_SMUpdateSCSIDetails>";

    MM_SMUpdateSCSIDetails statement(tran);
    statement.setValues(xml.c_str(), 0);
    // The procedure runs in the caller's transaction and answers with one status row.
    const int rc = getOneRow(&statement, false, -1, 0);
    return statusRowResult(*this, statement, rc, kTag, set.getJobId(),
                           "Failed to update SCSI details with error [%d:%s]", "Successfully updated SCSI tables.");
}

int ZQMMDBSnapInfo::getSCSIDetails(SMVolSnapInfo& set, DBtran* tran)
{
    return zqsnap::readScsiDetails(*this, set, tran);
}

// Pairs each parent mount volume with the child mount volume of the same source volume and stores
// the pairs as entity-map rows of kMappingMountVolume.
int ZQMMDBSnapInfo::addMountVolumeMap(const SMVolSnapInfo& parent, const SMVolSnapInfo& child, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::addMountVolumeMap";
    std::map<int, int> parentMounts;
    std::map<int, int> childMounts;
    for (const SMVolumeInfo& volume : parent.volumes())
        parentMounts[volume.getSMVolumeId()] = volume.getMountVolumeId();
    for (const SMVolumeInfo& volume : child.volumes())
        childMounts[volume.getSMVolumeId()] = volume.getMountVolumeId();

    std::string xml = "<MM_SMAddEntityMap MappingType=" + quoted(kMappingMountVolume) + ">";
    // A parent volume with no child counterpart is sent with child id 0; child volumes that are
    // not in the parent are not sent.
    for (const auto& mount : parentMounts) {
        const auto other = childMounts.find(mount.first);
        xml += "<Mapping ParentEntityId=" + quoted(mount.second) +
            " ChildEntityId=" + quoted(other != childMounts.end() ? other->second : 0) + "/>";
    }
    xml += "</MM_SMAddEntityMap>";

    MM_SMAddEntityMap statement(tran);
    statement.setValues(xml.c_str(), 0);
    const int rc = getOneRow(&statement, false, -1, 0);
    return statusRowResult(*this, statement, rc, kTag, parent.getJobId(),
                           "Failed to add MountVolume mapping with error [%d:%s]",
                           "Successfully added MountVolume mapping.");
}

namespace {

// The map read of getMountVolumeMap, answering for itself: 0, the error
// row's code or the read's failure (each also in the facade).
int readMountVolumeMap(ZQMMDBSnapInfo& facade, const SMVolSnapInfo& child, SMVolSnapInfo& parent, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getMountVolumeMap";
    static const char kFailure[] = "Failed to get MountVolume mapping with error [%d:%s]";
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    std::string xml = "<MM_SMGetEntityMap MappingType=" + quoted(kMappingMountVolume) + ">";
    for (const SMVolumeInfo& volume : child.volumes())
        xml += "<Mapping ChildEntityId=" + quoted(volume.getMountVolumeId()) + "/>";
    xml += "</MM_SMGetEntityMap>";

    // The statement runs in the transaction it is given; getSCSIServerMountInfo passes none.
    MM_SMGetEntityMap statement(tran);
    statement.setValues(xml.c_str(), 0);
    std::map<int, int> childToParent;
    int rows = 0;
    int rc;
    while ((rc = getNextRow(&statement, &rows, -1, 0)) == 0) {
        const MM_SMGetEntityMap_t& row = *statement.getDataPtr();
        // An error row stops the read before parent is changed, because the volumes are only added
        // after all rows are in.
        if (row.o_ErrorCode != 0) {
            debug.DebugMM(-1, 0, kTag, child.getJobId(), -1, kFailure, row.o_ErrorCode, row.o_ErrorStr);
            zqsnap::leaveRefusal(facade, row.o_ErrorCode, row.o_ErrorStr);
            return row.o_ErrorCode;
        }
        childToParent[row.o_ChildEntityId] = row.o_ParentEntityId;
    }
    if (rc != 100) {
        const char* text = statement.getErrorStr(rc);
        debug.DebugMM(-1, 0, kTag, child.getJobId(), -1, kFailure, rc, text);
        facade.setErrorCode(rc);
        facade.setErrorString(text);
        return rc;
    }
    // Each child volume adds one volume to parent carrying its source id, its KelVaneId and the
    // parent mount volume id in ReserveField2, which is 0 when the read found no mapping.
    for (const SMVolumeInfo& volume : child.volumes()) {
        const auto mapped = childToParent.find(volume.getMountVolumeId());
        SMVolumeInfo entry;
        entry.setSMVolumeId(volume.getSMVolumeId());
        entry.setKelVaneId(volume.getKelVaneId());
        entry.setReserveField2(mapped != childToParent.end() ? mapped->second : 0);
        parent.addVolume(entry, false);
    }
    return 0;
}

} // namespace

// Reads the parent mount volume of each of child's mount volumes in tran and adds them to parent.
int ZQMMDBSnapInfo::getMountVolumeMap(const SMVolSnapInfo& child, SMVolSnapInfo& parent, DBtran* tran)
{
    // The result is this read's: a code an earlier call left is cleared.
    resetError();
    const int rc = readMountVolumeMap(*this, child, parent, tran);
    // After a successful read the result is m_errorCode, which resetError cleared.
    return rc != 0 ? rc : m_errorCode;
}

// Finds the SCSI server's mount for child: maps child's mount volumes to the server's, then reads
// the server's set into parent in tran.
int ZQMMDBSnapInfo::getSCSIServerMountInfo(const SMVolSnapInfo& child, SMVolSnapInfo& parent, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getSCSIServerMountInfo";
    // The result is this call's: a code an earlier call left is cleared.
    resetError();
    const int mapped = readMountVolumeMap(*this, child, parent, nullptr);
    if (mapped != 0) {
        m_pDebug->DebugMM(-1, 0, kTag, child.getJobId(), -1, "Failed to get MountVolume mapping with error [%d]",
                          mapped);
        return m_errorCode;
    }
    // Turns parent into a request to read the SCSI server's set under child's job.
    parent.setSnapActionFlags(kSnapActionScsiServer);
    parent.setRetrieveValidFlags(kRetrieveScsiServerSet);
    parent.setJobId(child.getJobId());
    std::string dump;
    parent.dump(dump);
    m_pDebug->DebugMM(-1, 0, kTag, child.getJobId(), -1,
                      "ZQMMDBSnapInfo::getSCSIServerMountInfo ParentSnapInfo Dump - <<[%s]>>", dump.c_str());
    const int read = getVolSnapInfo(parent, tran);
    if (read != 0) {
        m_pDebug->DebugMM(-1, 0, kTag, child.getJobId(), -1,
                          "Failed to get parent SMVolSnapInfo mapping with error [%d]", read);
        // The result is the facade's code when one was set, and getVolSnapInfo's own result
        // otherwise.
        return m_errorCode != 0 ? m_errorCode : read;
    }
    // Parent is returned with no remote operation, no remote status and no VM host.
    parent.setRemoteOp(MMSM_REMOTE_OP_NONE);
    parent.setRemoteOpStatus(MMSM_REMOTE_OP_STATUS_NONE);
    parent.setVmHostId(0);
    return 0;
}
