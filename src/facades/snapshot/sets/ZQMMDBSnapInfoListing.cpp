// Snapshot facade: the request of the volume-snapshot listing
// (MM_SMGetVolSnaps) built from the criteria that a set holds.
#include "facades/ZQMMDBSnapInfo.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Retrieve flags that shape the request.
constexpr int kMountVolumeList = 0x40000;
constexpr int kArchFileList = 0x4000;
constexpr int kVolumeList = 0x8000;
constexpr int kMountJobId = 0x400000;
constexpr int kSnapOpTypeOne = 1;
constexpr int kSnapActionBySnapId = 0x100;

// Appends one element, formatted into a zeroed buffer of 1024 characters.
void element(std::string& xml, const char* format, ...) __attribute__((format(printf, 2, 3)));
void element(std::string& xml, const char* format, ...)
{
    char buffer[1024] = {};
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    xml += buffer;
}

} // namespace

int ZQMMDBSnapInfo::buildGetVolSnapsXmlString(SMVolSnapInfo& set, std::string& text)
{
    const int flags = set.getRetrieveValidFlags();
    std::string xml = "<MM_SMGetVolSnaps>";
    element(xml, "<ValidFlags>%d</ValidFlags>", flags);
    if (flags & kMountVolumeList) {
        xml += "<MountVolumeList>";
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            if (it->getSMVolumeId() > 0)
                element(xml, "<SMMountVolume SMVolumeId = \"%d\" SMMountVolumeId = \"%d\"/>", it->getSMVolumeId(),
                        it->getReserveField2());
        xml += "</MountVolumeList>";
    }
    if (flags & kArchFileList) {
        xml += "<ArchFileList>";
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            if (it->getArchFileId() > 0)
                element(xml, "<ArchFileCopy ArchFileId = \"%d\" KelVaneId = \"%d\" CopyId = \"%d\"/>",
                        it->getArchFileId(), it->getKelVaneId(), it->getCopyId());
        xml += "</ArchFileList>";
    } else if (flags & kVolumeList) {
        xml += "<VolumeList>";
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            if (it->getSMVolumeId() > 0)
                element(xml, "<SMVolume SMVolumeId = \"%d\"/>", it->getSMVolumeId());
        xml += "</VolumeList>";
    } else {
        if (set.getSnapJobId() > 0)
            element(xml, "<SnapJobId>%d</SnapJobId>", set.getSnapJobId());
        if (set.getArchFileId() > 0)
            element(xml, "<ArchFileId>%d</ArchFileId>", set.getArchFileId());
        if (set.getKelVaneId() > 0)
            element(xml, "<KelVaneId>%d</KelVaneId>", set.getKelVaneId());
    }
    if (set.getCopyParam() > 0)
        element(xml, "<CopyParam>%d</CopyParam>", set.getCopyParam());
    if (set.getCopyParamType() > 0)
        element(xml, "<CopyParamType>%d</CopyParamType>", set.getCopyParamType());
    if (set.getSnapActionFlagsEx() > 0)
        element(xml, "<CriteriaFlags>%lld</CriteriaFlags>", static_cast<long long>(set.getSnapActionFlagsEx()));
    if (set.getRecoveryPointId() > 0)
        element(xml, "<RecoveryPointId>%d</RecoveryPointId>", set.getRecoveryPointId());
    if (set.getBackupSetId() > 0)
        element(xml, "<BackupSetId>%d</BackupSetId>", set.getBackupSetId());
    if (set.getSMVolumeId() > 0)
        element(xml, "<VolumeId>%d</VolumeId>", set.getSMVolumeId());
    if (set.getSourceClientId() > 0)
        element(xml, "<SourceClientId>%d</SourceClientId>", set.getSourceClientId());
    if (set.getMountHostId() > 0)
        element(xml, "<MountHostId>%d</MountHostId>", set.getMountHostId());
    if (flags & kMountJobId)
        element(xml, "<MountJobId>%d</MountJobId>", set.getMountJobId());
    if (set.getSnapOpType() == kSnapOpTypeOne && (set.getSnapActionFlags() & kSnapActionBySnapId) != 0 &&
        set.getRecoveryPointId() > 0)
        element(xml, "<SnapId>%d</SnapId>", set.getRecoveryPointId());
    if (set.getControlHostId() > 0)
        element(xml, "<ControlHostId>%d</ControlHostId>", set.getControlHostId());
    if (set.getSnapShotEngineId() > 0)
        element(xml, "<SnapEngineId>%d</SnapEngineId>", set.getSnapShotEngineId());
    if (isDBOptimizationEnabled(MMSM_REGKEY_DB_OPTIMIZATION))
        element(xml, "<DbOptEnabled>%d</DbOptEnabled>", 1);
    xml += "</MM_SMGetVolSnaps>";
    text = xml;
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildGetVolSnapsXmlString", set.getJobId(), -1,
                      "MM_SMGetVolSnaps - XML String <<[%s]>>", text.c_str());
    return 0;
}
