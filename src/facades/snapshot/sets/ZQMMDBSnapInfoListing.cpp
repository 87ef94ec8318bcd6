// Snapshot facade: the request of the volume-snapshot listing
// (MM_SMGetVolSnaps) built from the criteria that a set holds.
#include "facades/ZQMMDBSnapInfo.h"

#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

namespace {

// Retrieve flags that shape the request.
constexpr int kMountVolumeList = 0x40000;
constexpr int kArchFileList = 0x4000;
constexpr int kVolumeList = 0x8000;
constexpr int kMountJobId = 0x400000;
constexpr int kSnapOpTypeOne = 1;
constexpr int kSnapActionBySnapId = 0x100;

} // namespace

// Builds the whole request in a local string and hands it to text only at the end. The retrieve
// flags pick which lists go in, and each scalar criterion is written only when it is positive, so
// zero or a negative value means "not asked". The method has no failure path and returns 0.
int ZQMMDBSnapInfo::buildGetVolSnapsXmlString(SMVolSnapInfo& set, std::string& text)
{
    const int flags = set.getRetrieveValidFlags();
    std::string xml = "<MM_SMGetVolSnaps>";
    zqSnapAppendf(xml, kZqSnapElementCut, "<ValidFlags>%d</ValidFlags>", flags);
    // Only volumes with a positive SMVolumeId go in, and each one's ReserveField2 is sent as its
    // mount volume id. For example, volumes 7 (ReserveField2 3) and 0 give one SMMountVolume with
    // 7 and 3. This list is independent of the branches below, so it can come together with an
    // archive file list or a volume list.
    if (flags & kMountVolumeList) {
        xml += "<MountVolumeList>";
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            if (it->getSMVolumeId() > 0)
                zqSnapAppendf(xml, kZqSnapElementCut, "<SMMountVolume SMVolumeId = \"%d\" SMMountVolumeId = \"%d\"/>",
                              it->getSMVolumeId(), it->getReserveField2());
        xml += "</MountVolumeList>";
    }
    // The archive file list wins over the volume list: with both kArchFileList and kVolumeList
    // set, only ArchFileList is written. Entries with a non-positive ArchFileId are skipped.
    if (flags & kArchFileList) {
        xml += "<ArchFileList>";
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            if (it->getArchFileId() > 0)
                zqSnapAppendf(xml, kZqSnapElementCut,
                              "<ArchFileCopy ArchFileId = \"%d\" KelVaneId = \"%d\" CopyId = \"%d\"/>",
                              it->getArchFileId(), it->getKelVaneId(), it->getCopyId());
        xml += "</ArchFileList>";
    } else if (flags & kVolumeList) {
        xml += "<VolumeList>";
        for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it)
            if (it->getSMVolumeId() > 0)
                zqSnapAppendf(xml, kZqSnapElementCut, "<SMVolume SMVolumeId = \"%d\"/>", it->getSMVolumeId());
        xml += "</VolumeList>";
    } else {
        if (set.getSnapJobId() > 0)
            zqSnapAppendf(xml, kZqSnapElementCut, "<SnapJobId>%d</SnapJobId>", set.getSnapJobId());
        if (set.getArchFileId() > 0)
            zqSnapAppendf(xml, kZqSnapElementCut, "<ArchFileId>%d</ArchFileId>", set.getArchFileId());
        if (set.getKelVaneId() > 0)
            zqSnapAppendf(xml, kZqSnapElementCut, "<KelVaneId>%d</KelVaneId>", set.getKelVaneId());
    }
    if (set.getCopyParam() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<CopyParam>%d</CopyParam>", set.getCopyParam());
    if (set.getCopyParamType() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<CopyParamType>%d</CopyParamType>", set.getCopyParamType());
    if (set.getSnapActionFlagsEx() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<CriteriaFlags>%lld</CriteriaFlags>",
                      static_cast<long long>(set.getSnapActionFlagsEx()));
    if (set.getRecoveryPointId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<RecoveryPointId>%d</RecoveryPointId>", set.getRecoveryPointId());
    if (set.getBackupSetId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<BackupSetId>%d</BackupSetId>", set.getBackupSetId());
    if (set.getSMVolumeId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<VolumeId>%d</VolumeId>", set.getSMVolumeId());
    if (set.getSourceClientId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<SourceClientId>%d</SourceClientId>", set.getSourceClientId());
    if (set.getMountHostId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<MountHostId>%d</MountHostId>", set.getMountHostId());
    // Unlike the other criteria, MountJobId is controlled by the flag and not by its value, so it
    // is sent even when it is 0.
    if (flags & kMountJobId)
        zqSnapAppendf(xml, kZqSnapElementCut, "<MountJobId>%d</MountJobId>", set.getMountJobId());
    // RecoveryPointId is sent a second time as SnapId, but only for op type 1 with the by-snap-id
    // action bit set. With RecoveryPointId 42 the request then holds both RecoveryPointId 42 and
    // SnapId 42.
    if (set.getSnapOpType() == kSnapOpTypeOne && (set.getSnapActionFlags() & kSnapActionBySnapId) != 0 &&
        set.getRecoveryPointId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<SnapId>%d</SnapId>", set.getRecoveryPointId());
    if (set.getControlHostId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<ControlHostId>%d</ControlHostId>", set.getControlHostId());
    if (set.getSnapShotEngineId() > 0)
        zqSnapAppendf(xml, kZqSnapElementCut, "<SnapEngineId>%d</SnapEngineId>", set.getSnapShotEngineId());
    // The optimization setting is read on every build, so a change to it shows in the next
    // request.
    if (isDBOptimizationEnabled(MMSM_REGKEY_DB_OPTIMIZATION))
        zqSnapAppendf(xml, kZqSnapElementCut, "<DbOptEnabled>%d</DbOptEnabled>", 1);
    xml += "</MM_SMGetVolSnaps>";
    text = xml;
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildGetVolSnapsXmlString", set.getJobId(), -1,
                      "MM_SMGetVolSnaps - XML String <<[%s]>>", text.c_str());
    return 0;
}
