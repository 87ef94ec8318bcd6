// Snapshot facade: mounts to virtual machines: the raw device mapping
// settings of a mount host (APP_AdvanceSettings), the vCenter details of such
// a mount (MM_SMGetPRDMMountDetails), and the validation of mounts and
// unmounts of a set (MM_SMVolSnapsToMountVM, MM_SMVolSnapsToUnmountVM).
// None starts or ends a transaction.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMGetPRDMMountDetails.h"
#include "Db/Proc/MM_SMVolSnapsToMountVM.h"
#include "Db/Proc/MM_SMVolSnapsToUnmountVM.h"
#include "Db/Tbl/APP_AdvanceSettings.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"
#include "sys/CZyString.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace {

bool equalsIgnoringCase(const char* text, const char* expected)
{
    // The length check comes first, so a text that only begins with expected, such as "trueX"
    // against "true", fails before the loop runs.
    const std::size_t length = std::strlen(expected);
    if (std::strlen(text) != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(expected[i])))
            return false;
    return true;
}

// The first of the set's volumes' mount host, 0 for a set without volumes.
int firstMountHost(const SMVolSnapInfo& set)
{
    // Only the first volume's host is used, so a set whose volumes name different mount hosts is
    // sent under the first one's.
    return set.volumes().empty() ? 0 : set.volumes().front().getMountHostId();
}

// Appends one VolumeId element per volume, and a MountVolumeId element only when that id is
// positive; a set without volumes still yields an empty SMVolumes element.
void volumeElements(std::string& xml, const SMVolSnapInfo& set)
{
    xml += "<SMVolumes>";
    for (const SMVolumeInfo& volume : set.volumes()) {
        zqSnapAppendf(xml, kZqSnapElementCut, "<VolumeId>%d</VolumeId>", volume.getSMVolumeId());
        if (volume.getMountVolumeId() > 0)
            zqSnapAppendf(xml, kZqSnapElementCut, "<MountVolumeId>%d</MountVolumeId>", volume.getMountVolumeId());
    }
    xml += "</SMVolumes>";
}

// One advanced setting of the mount host, read into row: the read's result
// (0, 100 or the database's code).
int readAdvanceSetting(APP_AdvanceSettings& statement, int hostId, const CZyString& key, const CZyString& type,
                       const CZyString& path)
{
    // Only enabled rows (1) whose entity type is 3 or 28 match; a nonzero setWhere code is
    // returned at once and nothing is read.
    const int rc = statement.setWhere(
        "entityId\t\t\t= %d AND keyName\t\t= '%s' AND type\t\t\t= '%s' AND relativePath\t= '%s' AND enabled\t\t= %d "
        "AND (entityType\t= %d OR entityType = %d)",
        hostId, key.c_str(), type.c_str(), path.c_str(), 1, 3, 28);
    if (rc != 0)
        return rc;
    // When a row is found it stays in statement's data, where the caller reads it through
    // getDataPtr.
    return getOneRow(&statement, false, -1, 0);
}

} // namespace

// Returns 1 for an answer and 0 for a failure. A missing or empty switch returns 1 and leaves
// performRDM and vCenterName as the caller passed them, so the caller should set them beforehand.
int ZQMMDBSnapInfo::getPRDMFlagAndvCenterName(const int& mountHostId, bool& performRDM, std::string& vCenterName)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getPRDMFlagAndvCenterName";
    const CZyString path("MediaAgent");
    APP_AdvanceSettings flag(nullptr);
    // The state after the call is this call's: reset first, then the
    // read's code (0, 100 or the database's).
    resetError();
    int rc = readAdvanceSetting(flag, mountHostId, CZyString("bPerformRDMMount"), CZyString("BOOLEAN"), path);
    // An empty-valued switch returns 1 with this 0 still in place and no text.
    setErrorCode(rc);
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    if (rc == 100) {
        // No switch is an answer: 1, with 100 and a text saying so (never
        // a code without its text).
        std::snprintf(text, sizeof text, "No pRDM related settings present for MountHost-[%d].", mountHostId);
        setErrorString(text);
        m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "%s", text);
        return 1;
    }
    // A failure leaves its code (the read's) and a text saying what failed.
    if (rc != 0) {
        std::snprintf(text, sizeof text, "Failed to get pRDM details from APP_AdvanceSettings. DB Err[%d:%s]", rc,
                      flag.getErrorStr(rc));
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "%s", text);
        return 0;
    }
    // The value comes from the row readAdvanceSetting left in flag.
    const char* value = flag.getDataPtr()->value;
    if (value == nullptr || value[0] == '\0') {
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "pRDM option may not have been enabled on the mounthost-[%d]",
                          mountHostId);
        return 1;
    }
    // Any value other than "true" in some case, such as "yes" or "1", counts as false.
    performRDM = equalsIgnoringCase(value, "true");
    // With the switch off, no name is read and any name the caller passed is cleared.
    if (!performRDM) {
        vCenterName.clear();
        return 1;
    }

    APP_AdvanceSettings name(nullptr);
    // This is a second statement, so the first row's data stays untouched; a missing name row
    // (100) is a failure here, unlike a missing switch.
    rc = readAdvanceSetting(name, mountHostId, CZyString("sVCenterNameForVM"), CZyString("STRING"), path);
    setErrorCode(rc);
    if (rc != 0) {
        std::snprintf(text, sizeof text, "Failed to get pRDM vCenter details from APP_AdvanceSettings. DB Err[%d:%s]",
                      rc, name.getErrorStr(rc));
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "%s", text);
        return 0;
    }
    value = name.getDataPtr()->value;
    if (value == nullptr || value[0] == '\0') {
        // No name to use, as when its setting is missing: 100.
        std::snprintf(text, sizeof text, "pRDM vCenter name is not provided for the mounthost-[%d]", mountHostId);
        // The empty name is reported under the same no-row code as a missing row, even though the
        // read itself returned 0.
        setErrorCode(MM_DB_NO_ROW);
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "%s", text);
        return 0;
    }
    vCenterName = value;
    m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "vCenterName = %s", vCenterName.c_str());
    return 1;
}

// Every field that is already set in details is kept. Each empty field takes the first non-empty
// value the rows give, because a row with an empty value leaves it empty for a later row to fill.
int ZQMMDBSnapInfo::getVCenterDetailsforRDM(SMPRDMDetails& details, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::getVCenterDetailsforRDM";
    // The name is a value of the request: escaped, and whole however long.
    std::string xml = "<MM_SMGetPRDMMountDetails><vCenterName>" + escapeXmlText(details.vCenterName) + "</vCenterName>";
    zqSnapAppendf(xml, kZqSnapElementCut, "<MountHostId>%d</MountHostId>", details.MountHostId);
    xml += "</MM_SMGetPRDMMountDetails>";
    m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "InXML-[%s]", xml.c_str());

    MM_SMGetPRDMMountDetails statement(tran);
    statement.setValues(xml.c_str(), 0);
    int rows = 0;
    int rc;
    // Rows are read until getNextRow returns something other than 0; 100 is the normal end of the
    // rows.
    while ((rc = getNextRow(&statement, &rows, -1, 0)) == 0) {
        const MM_SMGetPRDMMountDetails_t& row = *statement.getDataPtr();
        if (row.o_ErrorCode != 0) {
            m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1,
                              "Error while running the MM_SMGetPRDMMountDetails procedure. DB Err[%d:%s]",
                              row.o_ErrorCode, row.o_ErrorStr);
            // A row carrying an error ends the read at once. The cursor is closed here, and
            // details keeps whatever earlier rows filled in.
            zqsnap::leaveRefusal(*this, row.o_ErrorCode, row.o_ErrorStr);
            statement.closeCursor();
            return 0;
        }
        if (details.vCenterHost.empty())
            details.vCenterHost = row.o_vCenterHost;
        if (details.vCenterUser.empty())
            details.vCenterUser = row.o_vCenterUser;
        if (details.vCenterPass.empty())
            details.vCenterPass.assign(row.o_vCenterPass);
        if (details.vVMUUID.empty())
            details.vVMUUID = row.o_vVMUUID;
        // Every row with a proxy name adds it, so the same name given by two rows appears twice.
        if (row.o_ProxyName[0] != '\0')
            details.ProxyNames.push_back(row.o_ProxyName);
    }
    // rc here is the value that ended the loop, so any code other than 100 means the fetch itself
    // failed.
    if (rc != 100) {
        // A read that failed is no detail that is missing: its failure in
        // the facade (259, the database's diagnostic and flag).
        zqFetchFailed(*this, statement, rc);
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1,
                          "Failed to run MM_SMGetPRDMMountDetails procedure. DB Err[%d:%s]", rc,
                          statement.getErrorStr(rc));
        return 0;
    }
    // Success needs all four strings and at least one proxy. For example, a host, user, password
    // and UUID with no proxy rows fails, and missing reads "proxy".
    if (details.vCenterHost.empty() || details.vCenterUser.empty() || details.vCenterPass.empty() ||
        details.vVMUUID.empty() || details.ProxyNames.empty()) {
        // The password is never logged: only whether there is one.
        m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1,
                          "Insufficient parameters for pRDM operation. VCHost-[%s], VCUser-[%s], VCPass-[%s], "
                          "VCProxyList-[%zu] and VMUUID-[%s].",
                          details.vCenterHost.c_str(), details.vCenterUser.c_str(),
                          details.vCenterPass.empty() ? "" : "****", details.ProxyNames.size(),
                          details.vVMUUID.c_str());
        // The details a mount needs are not all known: 261, the text naming
        // what is missing (never the password itself).
        std::string missing;
        // Joins the names of the absent parts with ", ", so a missing user and password gives
        // "user, password".
        const auto lacks = [&missing](bool absent, const char* what) {
            if (absent)
                missing += missing.empty() ? what : std::string(", ") + what;
        };
        lacks(details.vCenterHost.empty(), "host");
        lacks(details.vCenterUser.empty(), "user");
        lacks(details.vCenterPass.empty(), "password");
        lacks(details.vVMUUID.empty(), "VM UUID");
        lacks(details.ProxyNames.empty(), "proxy");
        setErrCodeAndErrStringForCode(MM_ERR_RECORD_NOT_FOUND);
        // The text starts with ": ", which suggests it is meant to follow the code's own text set
        // on the line above.
        setErrorString(": the vCenter details of mount host [" + std::to_string(details.MountHostId) +
                       "] lack: " + missing);
        return 0;
    }
    return 1;
}

// Always returns 0. The request carries, in order, JobId, HostId (the first volume's host, or 0
// when the set has no volumes), MountFlags, MountMode and the volumes.
int ZQMMDBSnapInfo::buildVolSnapsToMountVMXmlString(SMVolSnapInfo& set, std::string& xml)
{
    xml = "<MM_SMVolSnapsToMountVM>";
    zqSnapAppendf(xml, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    zqSnapAppendf(xml, kZqSnapElementCut, "<HostId>%d</HostId>", firstMountHost(set));
    zqSnapAppendf(xml, kZqSnapElementCut, "<MountFlags>%lld</MountFlags>",
                  static_cast<long long>(set.getSnapActionFlagsEx()));
    // The mount mode is always sent, even when it is 0; the unmount request sends it only when it
    // is positive.
    zqSnapAppendf(xml, kZqSnapElementCut, "<MountMode>%lld</MountMode>", static_cast<long long>(set.getVSAMountMode()));
    volumeElements(xml, set);
    xml += "</MM_SMVolSnapsToMountVM>";
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToMountVMXmlString", set.getJobId(), -1,
                      "MM_SMVolSnapsToMountVM - XML String <<[%s]>>", xml.c_str());
    return 0;
}

int ZQMMDBSnapInfo::buildVolSnapsToUnmountVMXmlString(SMVolSnapInfo& set, std::string& xml)
{
    xml = "<MM_SMVolSnapsToUnmountVM>";
    zqSnapAppendf(xml, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    zqSnapAppendf(xml, kZqSnapElementCut, "<HostId>%d</HostId>", firstMountHost(set));
    // Unlike the mount request, this one carries the operation source.
    zqSnapAppendf(xml, kZqSnapElementCut, "<OpSource>%d</OpSource>", set.getOpSource());
    zqSnapAppendf(xml, kZqSnapElementCut, "<MountFlags>%lld</MountFlags>",
                  static_cast<long long>(set.getSnapActionFlagsEx()));
    if (set.getVSAMountMode() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<MountMode>%lld</MountMode>",
                      static_cast<long long>(set.getVSAMountMode()));
    volumeElements(xml, set);
    xml += "</MM_SMVolSnapsToUnmountVM>";
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToUnmountVMXmlString", set.getJobId(), -1,
                      "MM_SMVolSnapsToUnmountVM - XML String <<[%s]>>", xml.c_str());
    return 0;
}

// Returns 0 when all rows are read. A row error sets the row's code in the facade and on the set
// through setStatusAndError. A failed table read sets the table's code, and a failed fetch sets
// the mount-validation code and returns the fetch's rc.
int ZQMMDBSnapInfo::mountValidationForVSAv2(SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::mountValidationForVSAv2";
    MM_SMVolSnapsToMountVM statement(tran);
    SMVolumeDB volumes(*m_pDebug);
    SMSnapDB snaps(*m_pDebug);
    std::string xml;
    buildVolSnapsToMountVMXmlString(set, xml);
    statement.setValues(xml.c_str(), 0, "");

    // Used when a table read fails: it passes the table's error into the facade, looks up the text
    // for the database code, and returns the facade's code. The set's status is left unchanged
    // here.
    auto tableFailed = [&](MMS2BaseError& table, const char* format, int id) {
        zqPassError(*this, table);
        const int dbError = table.getDBError();
        char text[2048] = {};
        MMS2BaseError::getErrorStringForCode(dbError, text, 2047, 0);
        m_pDebug->DebugMM(1, 0, kTag, set.getJobId(), -1, format, id, m_errorCode, m_errorString, dbError, text);
        return m_errorCode;
    };
    int rows = 0;
    int rc;
    while ((rc = getNextRow(&statement, &rows, -1, 0)) == 0) {
        const MM_SMVolSnapsToMountVM_t& row = *statement.getDataPtr();
        // Only positive codes count as errors; a zero or negative o_ErrorCode row is handled as
        // data.
        if (row.o_ErrorCode > 0) {
            setErrorCode(row.o_ErrorCode);
            setErrorString(row.o_ErrorStr);
            setStatusAndError(&set, row.o_ErrorCode);
            m_pDebug->DebugMM(1, 0, kTag, set.getJobId(), -1,
                              "MM_SMVolSnapsToMountVM failed with error [%d:%s] for XML - [%s]", row.o_ErrorCode,
                              row.o_ErrorStr, xml.c_str());
            return m_errorCode;
        }
        // Only rows flagged 1 carry a sibling volume whose mount details are copied; all other
        // rows are skipped.
        if (row.o_Flag != 1)
            continue;
        // The sibling row is read before the set is searched, so a failed read stops the call even
        // for a volume the set does not hold.
        auto sibling = std::make_unique<SMVolume_t>();
        if (volumes.getInfo(row.o_SiblingVMVolId, *sibling, tran) != 0)
            return tableFailed(volumes,
                               "Failed to get SMVolume info for Volume Id [%d] with Err[%d:%s] and DBErr[%d:%s]",
                               row.o_SiblingVMVolId);
        const auto volume = std::find_if(set.volumeListBegin(), set.volumeListEnd(), findVolumeId(row.o_MountVMVolId));
        if (volume == set.volumeListEnd())
            continue; // a volume the set does not hold
        volume->setMountPath(sibling->MountPath);
        volume->setMountGUID(sibling->MountGUID);
        volume->setMountDevice(sibling->MountDevice);
        // Each map entry that ties a snap to this volume has its snap row re-read, and its device
        // and status are copied into the matching snap of the set.
        for (auto map = set.volSnapMapListBegin(); map != set.volSnapMapListEnd(); ++map) {
            if (map->getSMVolumeId() != row.o_MountVMVolId)
                continue;
            auto snapRow = std::make_unique<SMSnap_t>();
            if (snaps.getInfo(map->getSMSnapId(), *snapRow, tran) != 0)
                return tableFailed(snaps,
                                   "Failed to get SMSnap info for SMSnapId [%d] with Err[%d:%s] and DBErr[%d:%s]",
                                   map->getSMSnapId());
            const auto snap = std::find_if(set.snapListBegin(), set.snapListEnd(), findSnapId(map->getSMSnapId()));
            if (snap == set.snapListEnd())
                continue;
            snap->setSnapDevice(snapRow->SnapDevice);
            snap->setSnapStatus(snapRow->SnapStatus);
        }
    }
    if (rc == 100)
        return 0;
    const char* text = statement.getErrorStr(rc);
    // The facade gets the mount-validation code, but the caller receives the fetch's own rc.
    setErrorCode(SM_ERR_MOUNT_VALIDATION);
    setErrorString(text);
    m_pDebug->DebugMM(1, 0, kTag, set.getJobId(), -1,
                      "Failed to run MM_SMVolSnapsToMountVM with error [%d:%s] for XML - [%s]", rc, text, xml.c_str());
    return rc;
}

// Any row error is reported under the unmount-validation code, whatever code the row carried; the
// row's own code only reaches the log. Returns 0 when the rows run out.
int ZQMMDBSnapInfo::unmountValidationForVSAv2(SMVolSnapInfo& set, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBSnapInfo::unmountValidationForVSAv2";
    MM_SMVolSnapsToUnmountVM statement(tran);
    std::string xml;
    buildVolSnapsToUnmountVMXmlString(set, xml);
    statement.setValues(xml.c_str(), 0, "");
    int rows = 0;
    int rc;
    while ((rc = getNextRow(&statement, &rows, -1, 0)) == 0) {
        const MM_SMVolSnapsToUnmountVM_t& row = *statement.getDataPtr();
        if (row.o_ErrorCode > 0) {
            zqsnap::leaveRefusal(*this, SM_ERR_UNMOUNT_VALIDATION, row.o_ErrorStr);
            m_pDebug->DebugMM(1, 0, kTag, set.getJobId(), -1,
                              "MM_SMVolSnapsToUnmountVM failed with error [%d:%s] for XML - [%s]", row.o_ErrorCode,
                              row.o_ErrorStr, xml.c_str());
            return m_errorCode;
        }
        // The volume id and snap id of a row are looked up independently, and both receive the
        // same UnmountMode from that row.
        if (row.o_MountVMVolId > 0) {
            const auto volume =
                std::find_if(set.volumeListBegin(), set.volumeListEnd(), findVolumeId(row.o_MountVMVolId));
            if (volume != set.volumeListEnd())
                volume->setUnmountMode(row.o_UnmountMode);
        }
        // A zero or negative id, or an id the set does not hold, leaves the set unchanged for that
        // part of the row.
        if (row.o_MountVMSnapId > 0) {
            const auto snap = std::find_if(set.snapListBegin(), set.snapListEnd(), findSnapId(row.o_MountVMSnapId));
            if (snap != set.snapListEnd())
                snap->setUnmapMode(row.o_UnmountMode);
        }
    }
    if (rc == 100)
        return 0;
    const char* text = statement.getErrorStr(rc);
    // The facade gets the unmount-validation code, while the caller receives the fetch's rc.
    setErrorCode(SM_ERR_UNMOUNT_VALIDATION);
    setErrorString(text);
    m_pDebug->DebugMM(1, 0, kTag, set.getJobId(), -1,
                      "Failed to run MM_SMVolSnapsToUnmountVM with error [%d:%s] for XML - [%s]", rc, text,
                      xml.c_str());
    return rc;
}
