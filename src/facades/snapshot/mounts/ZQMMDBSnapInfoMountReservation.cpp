// Snapshot facade: the reservations of mounted volumes of a mount job
// extended through MM_SMExtendSnapMountRsrv, under the machine-wide
// extension lock when the facade has its lock flag.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMExtendSnapMountRsrv.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"
#include "sys/ZqSettings.h"

namespace {

constexpr int kErrLockObject = 124;

} // namespace

int ZQMMDBSnapInfo::buildExtendSnapVolumeMountListXMLString(const std::vector<ISVolMountRsrvInfo>& list,
                                                            std::string& xml, int)
{
    if (list.empty())
        return 0;
    zqSnapAppendf(xml, kZqSnapElementCut, "<ISVolMountRsrvList MountJobId=\"%lld\" ExpiryIntervalTime=\"%d\" >",
                  static_cast<long long>(list.front().getMountJobId()), list.front().getExpiryIntervalTime());
    for (const ISVolMountRsrvInfo& record : list)
        zqSnapAppendf(xml, kZqSnapElementCut, "<VolToExtend SMVolumeId=\"%d\" MountVolumeId=\"%d\" />",
                      record.getVolumeId(), record.getMountVolumeId());
    xml += "</ISVolMountRsrvList>";
    return 0;
}

int ZQMMDBSnapInfo::extendSnapVolumeMountList(const std::vector<ISVolMountRsrvInfo>& list, int, DBtran* tran)
{
    static const char kTag[] = "extendSnapVolumeMountList";
    if (list.empty()) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "no mounted volume to extend the reservation of");
        m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "No mounted volume to extend the reservation of.");
        return m_errorCode;
    }
    if (m_pDebug->getAppDebugLevel(zq::settings::key::SnapDebug) > 0) {
        for (const ISVolMountRsrvInfo& record : list) {
            std::string text;
            ISVolMountRsrvInfo(record).dump(text, false);
            m_pDebug->DebugMM(1, 0, kTag, kConsoleJobId, -1, "ISVolMountRsrvInfo : [%s]", text.c_str());
        }
    }
    std::string xml;
    buildExtendSnapVolumeMountListXMLString(list, xml, 0);

    // The database's write lock first, then the extension lock: the unit (a
    // transaction of its own, begun IMMEDIATE, or a savepoint inside the
    // caller's, which holds the write lock) starts before the lock is taken,
    // and ends before the lock is let go. So a holder of the extension lock
    // never waits for the write lock. A failure rolls the unit back (the
    // extension only; the caller's transaction stays as it was).
    ZqUnit unit(tran);
    auto notStarted = [&] {
        m_pDebug->DebugMM(0, 0, kTag, kConsoleJobId, -1,
                          "Failed to start database transaction to extend mount reservations.");
    };
    if (const int started = unit.start(*this, notStarted); started != 0)
        return started;
    ZQSnapLockScope lock(*this, ZQ_RM_SNAP_EXTEND_MNT_RSRV_LOCK, kTag, false);
    if (lock.failed()) {
        m_pDebug->DebugMM(0, 0, kTag, kConsoleJobId, -1, "Failed to create lock object");
        unit.rollback();
        setErrCodeAndErrStringForCode(kErrLockObject);
        setErrorString(": " + lock.error());
        return kErrLockObject;
    }
    {
        MM_SMExtendSnapMountRsrv statement(unit.get());
        statement.setValues(xml.c_str(), 0);
        const int rc = getOneRow(&statement, false, -1, 0);
        if (rc != 0) {
            const char* text = statement.getErrorStr(rc);
            m_pDebug->DebugMM(-1, 0, kTag, kConsoleJobId, -1, "Failed to extend mount reservation with error [%d:%s]",
                              rc, text);
            setErrorCode(rc);
            setErrorString(text);
            unit.rollback();
            return rc;
        }
        const MM_SMExtendSnapMountRsrv_t& row = *statement.getDataPtr();
        if (row.o_ErrorCode != 0) {
            m_pDebug->DebugMM(-1, 0, kTag, kConsoleJobId, -1, "Failed to extend mount reservation with error [%d:%s]",
                              row.o_ErrorCode, row.o_ErrorStr);
            zqsnap::leaveRefusal(*this, row.o_ErrorCode, row.o_ErrorStr);
            unit.rollback();
            return row.o_ErrorCode;
        }
    }
    m_pDebug->DebugMM(3, 0, kTag, kConsoleJobId, -1, "Successfully extended mount reservations.");
    return unit.commit(*this, [&] {
        m_pDebug->DebugMM(0, 0, kTag, kConsoleJobId, -1,
                          "Failed to commit database transaction after extending mount reservations.");
    });
}
