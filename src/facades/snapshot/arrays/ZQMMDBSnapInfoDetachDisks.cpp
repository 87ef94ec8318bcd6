// Snapshot facade: detaching the disks of application-aware virtual machine
// snapshots (MM_SMProcessDetachVMDisk).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMProcessDetachVMDisk.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <cstdio>
#include <string>

namespace {

const char kDetachTag[] = "ZQMMDBSnapInfo::processDetachVMDisk";
// The same facade code is set for a failed read and for a refusal by the procedure; the text tells
// them apart.
constexpr int kDetachFailed = 60329;

} // namespace

// Builds the request from info, runs it inside one unit, and copies the procedure's o_Flags back
// into info before committing. It returns 0 on success and -1 when the start, the read, the
// procedure or the commit fails.
int ZQMMDBSnapInfo::processDetachVMDisk(SMAppAwareSnapInfo& info, DBtran* tran)
{
    // One unit: a transaction of its own, or a savepoint in the caller's.
    ZqUnit unit(tran);
    if (unit.start(*this, [&] {
            m_pDebug->DebugMM(1, 0, kDetachTag, info.getJobId(), -1, "Failed to start database transaction.");
        }) != 0)
        return -1;
    MM_SMProcessDetachVMDisk st(unit.get());
    // 64 bytes hold any single element below with an int, for example
    // "<ChildAFId>-2147483648</ChildAFId>" at 34 characters.
    char element[64] = {};
    std::string xml = "<MM_SMProcessDetachVMDisk><MountVMGuid>";
    // The guid is free text inside an element, so it is escaped; the numeric elements need no
    // escaping.
    xml += escapeXmlText(info.getMountVMGuid());
    xml += "</MountVMGuid>";
    std::snprintf(element, sizeof element, "<ParetIndexAFId>%d</ParetIndexAFId>", info.getParetIndexAFId());
    xml += element;
    // One ChildAFId element per child id, in list order; an empty list adds none.
    for (auto child = info.childAFIdListBegin(); child != info.childAFIdListEnd(); ++child) {
        std::snprintf(element, sizeof element, "<ChildAFId>%d</ChildAFId>", *child);
        xml += element;
    }
    std::snprintf(element, sizeof element, "<Flags>%d</Flags>", info.getFlags());
    xml += element;
    xml += "</MM_SMProcessDetachVMDisk>";
    m_pDebug->Error(kDetachTag, "Input XML for MM_SMProcessDetachVMDisk : [%s]", xml.c_str());

    st.setValues(xml.c_str(), 0, "");
    const int rc = getOneRow(&st);
    if (rc != 0) {
        setErrorCode(kDetachFailed);
        setErrorString(st.getErrorStr(rc));
        m_pDebug->DebugMM(-1, 0, kDetachTag, info.getJobId(), -1, "Failed to processDetachVMDisk with error [%d:%s]",
                          rc, st.getErrorStr(rc));
        return -1;
    }
    const MM_SMProcessDetachVMDisk_t& row = *st.getDataPtr();
    if (row.o_ErrorCode > 0) {
        // The procedure's code and reason after the text.
        setErrorCode(kDetachFailed);
        setErrorString("VSA AppAware. Failed to processDetachVMDisk request with error [");
        setErrorString(std::to_string(row.o_ErrorCode));
        setErrorString("] ");
        setErrorString(row.o_ErrorStr);
        m_pDebug->DebugMM(-1, 0, kDetachTag, kConsoleJobId, -1,
                          "VSA AppAware. Failed to processDetachVMDisk request with error[%d:%s]", row.o_ErrorCode,
                          row.o_ErrorStr);
        return -1;
    }
    // info's flags are replaced before the commit, so a commit that then fails returns -1 with
    // info already changed.
    info.setFlags(row.o_Flags);
    if (unit.commit(*this, [&] {
            m_pDebug->DebugMM(1, 0, kDetachTag, kConsoleJobId, -1, "Failed to commit database transaction.");
        }) != 0)
        return -1;
    return 0;
}
