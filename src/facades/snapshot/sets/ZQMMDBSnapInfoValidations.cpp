// Snapshot facade: validation of snapshot operations on a set before they
// run: mount, unmount, delete, revert and prepare (MM_SMVolSnapsToMount and
// its four sisters).
//
// Each operation builds its procedure's request (numbers only), reads the
// rows in order and writes the decisions they carry into the set. A row with
// an error code, a failed read of the rows, a mount path for a volume the
// set lacks, or a failed closing step (the virtual-machine validation of a
// VSA set, the linked-volume update of a mount) ends the operation; the
// failure is recorded in the set and in the facade through
// setStatusAndErrorForValidation and the result is the facade's error code,
// never 0. Decisions of rows before a failure stay in the set. None starts
// or ends a transaction or takes a lock.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMVolSnapsToDelete.h"
#include "Db/Proc/MM_SMVolSnapsToMount.h"
#include "Db/Proc/MM_SMVolSnapsToPrepare.h"
#include "Db/Proc/MM_SMVolSnapsToRevert.h"
#include "Db/Proc/MM_SMVolSnapsToUnmount.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"
#include "tables/MMConfigsDB.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// The first volume's extended flag of a VSA set.
constexpr std::int64_t kVsaVolume = 0x100000000LL;
// Extended snap action flag the unmount adds when the first volume's unmount
// mode is 128.
constexpr std::int64_t kUnmountMode128Flag = 0x800000000LL;
constexpr int kUnmountMode128 = 128;
// Extended snap action flags that go into the unmount request.
constexpr std::int64_t kUnmountRequestFlags = 0x10 | 0x40 | 0x80 | 0x800 | 0x10000000 | 0x40000000;
// Extended snap action flag that goes into the revert request.
constexpr std::int64_t kRevertRequestFlag = 0x100000;
// Metadata type of a snap reservation, and the reservation flags it asks for.
constexpr int kSnapReservationMetaData = 99;
constexpr int kSnapReservationFlags = 256;
// Operation source whose delete request names the set's own source client.
constexpr int kOpSourceOfSet = 3;

// Delete modes of MM_SMVolSnapsToDelete and the unmount mode of a logical
// delete.
constexpr int SM_DEL_MOD_LOGICAL = 1;
constexpr int SM_DEL_MOD_PHYSICAL = 2;
constexpr int SM_DEL_MOD_PHY_AND_DFM_BKP_INST = 4;
constexpr int SM_UMT_MOD_NO_OP = 32;
// Snap flag: delete the external backup instance of the snap too.
constexpr std::int64_t kDeleteBackupInstanceFlag = 0x80000;

const char kLinkedVolumesConfig[] = "MMCONFIG_UNIX_MOUNT_ALL_VOLUME_FOR_VG_ENABLED";

// Where a row loop ended: stopped by a row (its failure recorded), else the
// code of the read that ended it (100: no more rows).
struct RowsEnd {
    bool stopped = false;
    int rc = 0;
};

// One validation call: the set, the request, the validation's code and the
// failure recording every step shares.
class ValidationRun {
public:
    ValidationRun(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const char* operation, const char* procedure, int code)
        : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)), m_set(set), m_tag(operation),
          m_procedure(procedure), m_code(code)
    { }

    SMVolSnapInfo& set() { return m_set; }
    std::string xml;

    // Records the failure in the set and the facade: the facade's error code
    // (the validation's when the facade would be left without one).
    int record()
    {
        m_facade.setStatusAndErrorForValidation(&m_set, m_code);
        return m_facade.getErrorCode() != 0 ? m_facade.getErrorCode() : m_code;
    }

    // A set without volumes: 103, recorded.
    int refuseWithoutVolumes()
    {
        zqSetCode(m_facade, MM_ERR_BAD_ARGUMENT, false, "the volume-snapshot set holds no volume");
        m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1, "The volume-snapshot set holds no volume.");
        return record();
    }

    // Hands each row of st to rule, in order, until the rows end or rule
    // answers false (the validation ended, its failure recorded).
    template <class Statement, class Rule> RowsEnd readRows(Statement& st, Rule rule)
    {
        int counter = 0;
        int rc;
        while ((rc = getNextRow(&st, &counter)) == 0)
            if (!rule(*st.getDataPtr()))
                return RowsEnd {true, 0};
        return RowsEnd {false, rc};
    }

    // 0 after the last row; the recorded failure of a row or a failed read.
    int finish(DBtable& st, const RowsEnd& end)
    {
        if (end.stopped)
            return m_result;
        if (end.rc == 100)
            return 0;
        const char* text = st.getErrorStr(end.rc);
        m_facade.setErrorCode(m_code);
        m_facade.setErrorString(text);
        m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1, "Failed to run %s with error [%d:%s] for XML - [%s]",
                        m_procedure, end.rc, text, xml.c_str());
        return record();
    }

    // A row that refuses the operation: its code into the set and the
    // facade, with its text (withRowText) or the code's text in the facade;
    // false.
    bool reject(int errorCode, const char* errorText, bool withRowText)
    {
        m_set.setStatus(m_code);
        m_set.setErrorCode(errorCode);
        m_set.setErrorString(errorText);
        m_facade.setErrorCode(errorCode);
        if (withRowText) {
            m_facade.setErrorString(errorText);
        } else {
            std::string text;
            SMVolSnapInfo::getErrStringForErrCode(errorCode, text);
            m_facade.setErrorString(text);
        }
        m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1, "%s failed with error [%d:%s] for XML - [%s]", m_procedure,
                        errorCode, errorText, xml.c_str());
        m_result = record();
        return false;
    }

    // The virtual-machine validation of a VSA set (the first volume decides);
    // 0, or the failure recorded.
    template <class Check> int vsaStep(Check check)
    {
        if (m_set.volumes().empty() || (m_set.volumes().front().getVolumeFlagsEx() & kVsaVolume) == 0)
            return 0;
        return check() == 0 ? 0 : record();
    }

    bool mountRow(const MM_SMVolSnapsToMount_t& row);
    int linkedVolumes(DBtran* tran);
    bool unmountRow(const MM_SMVolSnapsToUnmount_t& row);
    void raiseUnmountFlag();
    bool deleteRow(const MM_SMVolSnapsToDelete_t& row);
    bool revertRow(const MM_SMVolSnapsToRevert_t& row);
    bool prepareRow(const MM_SMVolSnapsToPrepare_t& row);

private:
    SMVolSnapInfo::VolumeList::iterator volume(int volumeId)
    {
        return std::find_if(m_set.volumeListBegin(), m_set.volumeListEnd(), findVolumeId(volumeId));
    }

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
    SMVolSnapInfo& m_set;
    const char* m_tag;
    const char* m_procedure;
    int m_code;
    int m_result = 0;
};

bool ValidationRun::mountRow(const MM_SMVolSnapsToMount_t& row)
{
    if (row.o_ErrorCode > 0)
        return reject(row.o_ErrorCode, row.o_ErrorStr, false);
    if (row.o_MountPath[0] == '\0')
        return true;
    const auto found = volume(row.o_SMVolumeId);
    if (found == m_set.volumeListEnd()) {
        m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1,
                        "Failed to find the Volume [%d] in SMVolSnapInfo object for XML - [%s]", row.o_SMVolumeId,
                        xml.c_str());
        m_facade.setErrorCode(SM_ERR_MOUNT_VALIDATION);
        m_facade.setErrorString("Failed to find the Volume in SMVolSnapInfo object.");
        m_result = record();
        return false;
    }
    m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1, "MountPath [%s] is set for Volume [%d] for XML - [%s]",
                    row.o_MountPath, row.o_SMVolumeId, xml.c_str());
    if (m_set.getVmHostId() == 0) {
        found->setMountPath(row.o_MountPath);
        found->setMountPathFlag(true);
    }
    return true;
}

// With the configuration value on, the mount status time of the set's
// volumes is stamped on tran; a value that cannot be read counts as off.
int ValidationRun::linkedVolumes(DBtran* tran)
{
    MMConfigsDB configs(m_debug);
    int enabled = 0;
    if (configs.getConfigParamValue(kLinkedVolumesConfig, enabled, nullptr) != 0)
        enabled = 0;
    if (enabled == 0 || m_facade.updateVolumeMountStatusTimeForLinkedVolumes(m_set, 0, tran) == 0)
        return 0;
    m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1,
                    ":%s:%d: Failed to update volume MountStatusTime for linked volumes", ZQ_FILE, __LINE__);
    return record();
}

bool ValidationRun::unmountRow(const MM_SMVolSnapsToUnmount_t& row)
{
    if (row.o_ErrorCode > 0)
        return reject(row.o_ErrorCode, row.o_ErrorStr, false);
    if (row.o_SMVolumeId > 0) {
        const auto found = volume(row.o_SMVolumeId);
        if (found != m_set.volumeListEnd())
            found->setUnmountMode(row.o_UnmountMode);
    } else if (row.o_SMSnapId > 0) {
        const auto snap = std::find_if(m_set.snapListBegin(), m_set.snapListEnd(), findSnapId(row.o_SMSnapId));
        if (snap != m_set.snapListEnd())
            snap->setUnmapMode(row.o_UnmountMode);
    }
    return true;
}

void ValidationRun::raiseUnmountFlag()
{
    if (!m_set.volumes().empty() && m_set.volumes().front().getUnmountMode() == kUnmountMode128)
        m_set.setSnapActionFlagsEx(m_set.getSnapActionFlagsEx() | kUnmountMode128Flag);
}

bool ValidationRun::deleteRow(const MM_SMVolSnapsToDelete_t& row)
{
    if (row.o_ErrorCode > 0)
        return reject(row.o_ErrorCode, row.o_ErrorStr, false);
    const long long jobId = m_set.getJobId();
    switch (row.o_DeleteMode) {
    case SM_DEL_MOD_LOGICAL: m_debug.DebugMM(3, 0, m_tag, jobId, -1, "Delete mode [SM_DEL_MOD_LOGICAL]"); break;
    case SM_DEL_MOD_PHYSICAL: m_debug.DebugMM(3, 0, m_tag, jobId, -1, "Delete mode [SM_DEL_MOD_PHYSICAL]"); break;
    case SM_DEL_MOD_PHY_AND_DFM_BKP_INST:
        m_debug.DebugMM(3, 0, m_tag, jobId, -1, "Delete mode [SM_DEL_MOD_PHY_AND_DFM_BKP_INST]");
        break;
    default: break;
    }
    if (row.o_SMVolumeId <= 0)
        return true;
    if (row.o_DeleteMode == SM_DEL_MOD_LOGICAL) {
        const auto found = volume(row.o_SMVolumeId);
        if (found != m_set.volumeListEnd()) {
            found->setUnmountMode(SM_UMT_MOD_NO_OP);
            m_debug.DebugMM(3, 0, m_tag, jobId, -1, "Unmount mode [SM_UMT_MOD_NO_OP]");
        }
    } else if (row.o_DeleteMode == SM_DEL_MOD_PHY_AND_DFM_BKP_INST) {
        for (auto map = m_set.volSnapMapListBegin(); map != m_set.volSnapMapListEnd(); ++map) {
            if (map->getSMVolumeId() != row.o_SMVolumeId)
                continue;
            for (auto snap = m_set.snapListBegin(); snap != m_set.snapListEnd(); ++snap) {
                if (snap->getSMSnapId() != map->getSMSnapId())
                    continue;
                // The whole flag word: the upper half stays as it is.
                snap->setSnapFlagsEx(snap->getSnapFlagsEx() | kDeleteBackupInstanceFlag);
                m_debug.DebugMM(3, 0, m_tag, jobId, -1,
                                "Adding flag to delete DFM Backup Instance for SMVolumeId[%d] SMSnapId[%d] New "
                                "SnapFlags[%d]",
                                map->getSMVolumeId(), snap->getSMSnapId(), snap->getSnapFlags());
            }
        }
    }
    return true;
}

bool ValidationRun::revertRow(const MM_SMVolSnapsToRevert_t& row)
{
    return row.o_ErrorCode < 1 || reject(row.o_ErrorCode, row.o_ErrorStr, true);
}

bool ValidationRun::prepareRow(const MM_SMVolSnapsToPrepare_t& row)
{
    if (row.o_ErrorCode > 0)
        return reject(row.o_ErrorCode, row.o_ErrorStr, false);
    if (row.o_ErrorCode == 0 && row.o_LogMesg[0] != '\0') {
        m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1, "MM_SMVolSnapsToPrepare for XML - [%s]", xml.c_str());
        m_debug.DebugMM(1, 0, m_tag, m_set.getJobId(), -1, "Pre-Snap Pruning - [%s]", row.o_LogMesg);
    }
    return true;
}

// The first volume of a set (a set without volumes: an empty record).
const SMVolumeInfo& firstVolume(const SMVolSnapInfo& set)
{
    static const SMVolumeInfo kNone;
    return set.volumes().empty() ? kNone : set.volumes().front();
}

} // namespace

// ---------------------------------------------------------------- requests

int ZQMMDBSnapInfo::buildVolSnapsToMountXmlString(SMVolSnapInfo& set, std::string& text)
{
    text = "<MM_SMVolSnapsToMount>";
    zqSnapAppendf(text, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    zqSnapAppendf(text, kZqSnapElementCut, "<HostId>%d</HostId>", firstVolume(set).getMountHostId());
    zqSnapAppendf(text, kZqSnapElementCut, "<MountFlags>%lld</MountFlags>",
                  static_cast<long long>(set.getSnapActionFlagsEx()));
    for (const SMVolumeInfo& volume : set.volumes())
        zqSnapAppendf(text, kZqSnapElementCut, "<VolumeId>%d</VolumeId>", volume.getSMVolumeId());
    const auto& metaData = set.metaData();
    if (std::any_of(metaData.begin(), metaData.end(),
                    [](const SMMetaDataInfo& item) { return item.getMetaDataType() == kSnapReservationMetaData; }))
        zqSnapAppendf(text, kZqSnapElementCut, "<SnapReservationFlags>%d</SnapReservationFlags>",
                      kSnapReservationFlags);
    if (set.getVSAMountMode() > 0)
        zqSnapAppendf(text, kZqSnapElementCut, "<MountMode>%lld</MountMode>",
                      static_cast<long long>(set.getVSAMountMode()));
    text += "</MM_SMVolSnapsToMount>";
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToMountXmlString", set.getJobId(), -1,
                      "MM_SMVolSnapsToMount - XML String <<[%s]>>", text.c_str());
    return 0;
}

int ZQMMDBSnapInfo::buildVolSnapsToUnmountXmlString(SMVolSnapInfo& set, std::string& text)
{
    text = "<MM_SMVolSnapsToUnmount>";
    zqSnapAppendf(text, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    zqSnapAppendf(text, kZqSnapElementCut, "<HostId>%d</HostId>", firstVolume(set).getMountHostId());
    zqSnapAppendf(text, kZqSnapElementCut, "<OpSource>%d</OpSource>", set.getOpSource());
    if ((set.getSnapActionFlagsEx() & kUnmountRequestFlags) != 0)
        zqSnapAppendf(text, kZqSnapElementCut, "<MountFlags>%lld</MountFlags>",
                      static_cast<long long>(set.getSnapActionFlagsEx()));
    if (set.getVSAMountMode() > 0)
        zqSnapAppendf(text, kZqSnapElementCut, "<MountMode>%lld</MountMode>",
                      static_cast<long long>(set.getVSAMountMode()));
    for (const SMVolumeInfo& volume : set.volumes()) {
        zqSnapAppendf(text, kZqSnapElementCut, "<VolumeId>%d</VolumeId>", volume.getSMVolumeId());
        if (volume.getMountVolumeId() > 0)
            zqSnapAppendf(text, kZqSnapElementCut, "<MountVolumeId>%d</MountVolumeId>", volume.getMountVolumeId());
    }
    text += "</MM_SMVolSnapsToUnmount>";
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToUnmountXmlString", set.getJobId(), -1,
                      "MM_SMVolSnapsToUnmount - XML String <<[%s]>>", text.c_str());
    return 0;
}

int ZQMMDBSnapInfo::buildVolSnapsToDeleteXmlString(SMVolSnapInfo& set, std::string& text)
{
    text = "<MM_SMVolSnapsToDelete>";
    zqSnapAppendf(text, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    zqSnapAppendf(text, kZqSnapElementCut, "<OpSource>%d</OpSource>", set.getOpSource());
    zqSnapAppendf(text, kZqSnapElementCut, "<Flags>%lld</Flags>", static_cast<long long>(set.getSnapActionFlagsEx()));
    zqSnapAppendf(text, kZqSnapElementCut, "<HostId>%d</HostId>",
                  set.getOpSource() == kOpSourceOfSet ? set.getSourceClientId() : firstVolume(set).getSourceClientId());
    zqSnapAppendf(text, kZqSnapElementCut, "<ArrayCount>%d</ArrayCount>", set.numOfControlHost());
    zqSnapAppendf(text, kZqSnapElementCut, "<EngineCount>%d</EngineCount>", set.numOfSnapShotEngine());
    for (const SMVolumeInfo& volume : set.volumes())
        zqSnapAppendf(text, kZqSnapElementCut, "<VolumeId>%d</VolumeId>", volume.getSMVolumeId());
    text += "</MM_SMVolSnapsToDelete>";
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToDeleteXmlString", set.getJobId(), -1,
                      "MM_SMVolSnapsToDelete - XML String <<[%s]>>", text.c_str());
    return 0;
}

int ZQMMDBSnapInfo::buildVolSnapsToRevertXmlString(SMVolSnapInfo& set, std::string& text)
{
    text = "<MM_SMVolSnapsToRevert>";
    zqSnapAppendf(text, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    zqSnapAppendf(text, kZqSnapElementCut, "<HostId>%d</HostId>", firstVolume(set).getSourceClientId());
    if ((set.getSnapActionFlagsEx() & kRevertRequestFlag) != 0)
        zqSnapAppendf(text, kZqSnapElementCut, "<ActionFlags>%lld</ActionFlags>",
                      static_cast<long long>(set.getSnapActionFlagsEx()));
    for (const SMVolumeInfo& volume : set.volumes())
        zqSnapAppendf(text, kZqSnapElementCut, "<VolumeId>%d</VolumeId>", volume.getSMVolumeId());
    text += "</MM_SMVolSnapsToRevert>";
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToRevertXmlString", set.getJobId(), -1,
                      "MM_SMVolSnapsToRevert - XML String <<[%s]>>", text.c_str());
    return 0;
}

int ZQMMDBSnapInfo::buildVolSnapsToPrepareXmlString(SMVolSnapInfo& set, std::string& text)
{
    text = "<MM_SMVolSnapsToPrepare>";
    zqSnapAppendf(text, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    text += "</MM_SMVolSnapsToPrepare>";
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToPrepareXmlString", set.getJobId(), -1,
                      "MM_SMVolSnapsToPrepare - XML String <<[%s]>>", text.c_str());
    return 0;
}

// ---------------------------------------------------------------- validations

int ZQMMDBSnapInfo::mountValidation(SMVolSnapInfo& set, DBtran* tran)
{
    ValidationRun run(*this, set, "ZQMMDBSnapInfo::mountValidation", "MM_SMVolSnapsToMount", SM_ERR_MOUNT_VALIDATION);
    if (set.volumes().empty())
        return run.refuseWithoutVolumes();
    buildVolSnapsToMountXmlString(set, run.xml);
    MM_SMVolSnapsToMount st(tran);
    st.setValues(run.xml.c_str(), 0, "");
    int rc = run.finish(st, run.readRows(st, [&run](const MM_SMVolSnapsToMount_t& row) { return run.mountRow(row); }));
    if (rc == 0)
        rc = run.vsaStep([this, &set] { return mountValidationForVSAv2(set, nullptr); });
    if (rc == 0)
        rc = run.linkedVolumes(tran);
    return rc;
}

int ZQMMDBSnapInfo::unmountValidation(SMVolSnapInfo& set, DBtran* tran)
{
    ValidationRun run(*this, set, "ZQMMDBSnapInfo::unmountValidation", "MM_SMVolSnapsToUnmount",
                      SM_ERR_UNMOUNT_VALIDATION);
    if (set.volumes().empty())
        return run.refuseWithoutVolumes();
    buildVolSnapsToUnmountXmlString(set, run.xml);
    MM_SMVolSnapsToUnmount st(tran);
    st.setValues(run.xml.c_str(), 0, "");
    const RowsEnd end = run.readRows(st, [&run](const MM_SMVolSnapsToUnmount_t& row) { return run.unmountRow(row); });
    if (!end.stopped)
        run.raiseUnmountFlag();
    int rc = run.finish(st, end);
    if (rc == 0)
        rc = run.vsaStep([this, &set] { return unmountValidationForVSAv2(set, nullptr); });
    return rc;
}

int ZQMMDBSnapInfo::deleteValidation(SMVolSnapInfo& set, DBtran* tran)
{
    ValidationRun run(*this, set, "ZQMMDBSnapInfo::deleteValidation", "MM_SMVolSnapsToDelete",
                      SM_ERR_DELETE_VALIDATION);
    if (set.volumes().empty())
        return run.refuseWithoutVolumes();
    buildVolSnapsToDeleteXmlString(set, run.xml);
    MM_SMVolSnapsToDelete st(tran);
    st.setValues(run.xml.c_str(), 0, "");
    return run.finish(st, run.readRows(st, [&run](const MM_SMVolSnapsToDelete_t& row) { return run.deleteRow(row); }));
}

int ZQMMDBSnapInfo::revertValidation(SMVolSnapInfo& set, DBtran* tran)
{
    ValidationRun run(*this, set, "ZQMMDBSnapInfo::revertValidation", "MM_SMVolSnapsToRevert",
                      SM_ERR_REVERT_VALIDATION);
    if (set.volumes().empty())
        return run.refuseWithoutVolumes();
    buildVolSnapsToRevertXmlString(set, run.xml);
    MM_SMVolSnapsToRevert st(tran);
    st.setValues(run.xml.c_str(), 0, "");
    return run.finish(st, run.readRows(st, [&run](const MM_SMVolSnapsToRevert_t& row) { return run.revertRow(row); }));
}

int ZQMMDBSnapInfo::prepareValidation(SMVolSnapInfo& set, DBtran* tran)
{
    ValidationRun run(*this, set, "ZQMMDBSnapInfo::prepareValidation", "MM_SMVolSnapsToPrepare",
                      SM_ERR_PREPARE_VALIDATION);
    buildVolSnapsToPrepareXmlString(set, run.xml);
    MM_SMVolSnapsToPrepare st(tran);
    st.setValues(run.xml.c_str(), 0, "");
    return run.finish(st,
                      run.readRows(st, [&run](const MM_SMVolSnapsToPrepare_t& row) { return run.prepareRow(row); }));
}
