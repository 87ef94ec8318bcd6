// Snapshot facade: checks a snapshot job asks of the database before it
// creates snaps (MM_SMManagedSnapCheck).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMManagedSnapCheck.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

#include <string>

namespace {

// Tag under which checkManagedSnap logs its failures.
const char kManagedTag[] = "ZQMMDBSnapInfo::checkManagedSnap";

} // namespace

// The elements are written in a fixed order. CopyId is taken from getCopyParam and Flags from
// ReserveField1 of the set. The built text is logged at level 3, and the function always returns
// 0.
int ZQMMDBSnapInfo::buildVolSnapsToManagedCheckXmlString(SMVolSnapInfo& set, std::string& text)
{
    std::string xml = "<MM_SMManagedSnapCheck>";
    zqSnapAppendf(xml, kZqSnapElementCut, "<JobId>%d</JobId>", set.getJobId());
    zqSnapAppendf(xml, kZqSnapElementCut, "<KelvaneId>%d</KelvaneId>", set.getKelVaneId());
    zqSnapAppendf(xml, kZqSnapElementCut, "<AppId>%d</AppId>", set.getAppTypeId());
    zqSnapAppendf(xml, kZqSnapElementCut, "<CopyId>%d</CopyId>", set.getCopyParam());
    zqSnapAppendf(xml, kZqSnapElementCut, "<Flags>%d</Flags>", set.getReserveField1());
    xml += "</MM_SMManagedSnapCheck>";
    text = xml;
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsToManagedCheckXmlString", set.getJobId(), -1,
                      "MM_SMManagedSnapCheck - XML String <<[%s]>>", text.c_str());
    return 0;
}

int ZQMMDBSnapInfo::checkManagedSnap(SMVolSnapInfo& set, int& snapCount, int& snapLimit)
{
    const long long jobId = set.getJobId();
    // A unit of the check's own, never started: it only carries the
    // statement, so the check never joins a transaction of its caller.
    ZqUnit own(nullptr);
    MM_SMManagedSnapCheck st(own.get());
    std::string xml;
    buildVolSnapsToManagedCheckXmlString(set, xml);
    st.setValues(xml.c_str(), 0, "");
    int counter = 0;
    // Only the first result row is read. counter is handed to getNextRow and not used afterwards.
    const int rc = getNextRow(&st, &counter);
    // A result of 100 counts as passing the check. snapCount and snapLimit are left as the caller
    // passed them.
    if (rc == 100)
        return 0;
    if (rc != 0) {
        // The statement's own text for rc becomes the facade's error string. The caller sees
        // SM_ERR_MANAGED_SNAP_CHECK, while the facade keeps the database code.
        const char* reason = st.getErrorStr(rc);
        setErrorCode(rc);
        setErrorString(reason);
        m_pDebug->DebugMM(1, 0, kManagedTag, jobId, -1,
                          "Failed to run MM_SMManagedSnapCheck with error[%d:%s] for XML[%s]", rc, reason, xml.c_str());
        return SM_ERR_MANAGED_SNAP_CHECK;
    }
    const MM_SMManagedSnapCheck_t& row = *st.getDataPtr();
    // Only a positive o_ErrorCode fails the check. Zero or a negative code goes on to the limit
    // test.
    if (row.o_ErrorCode > 0) {
        // The procedure's code and reason (the check's own text when it
        // gives none), as a failed read leaves the database's.
        setErrorCode(row.o_ErrorCode);
        if (row.o_ErrorStr[0] != '\0') {
            setErrorString(row.o_ErrorStr);
        } else {
            char text[MMS2_ERROR_TEXT_SIZE] = {};
            MMS2BaseError::getErrorStringForCode(SM_ERR_MANAGED_SNAP_CHECK, text, MMS2_ERROR_TEXT_SIZE - 1, 0);
            setErrorString(text);
        }
        m_pDebug->DebugMM(1, 0, kManagedTag, jobId, -1, "MM_SMManagedSnapCheck failed with error[%d:%s] for XML[%s]",
                          row.o_ErrorCode, row.o_ErrorStr, xml.c_str());
        return SM_ERR_MANAGED_SNAP_CHECK;
    }
    snapCount = row.o_SnapCount;
    snapLimit = row.o_SnapLimit;
    // The limit is reached at equality: a count of 5 with a limit of 5 fails, and its error string
    // is set to ": 5 managed snaps, 5 allowed".
    if (snapCount >= snapLimit) {
        setErrCodeAndErrStringForCode(SM_ERR_MANAGED_SNAP_LIMIT);
        setErrorString(": " + std::to_string(snapCount) + " managed snaps, " + std::to_string(snapLimit) + " allowed");
        m_pDebug->DebugMM(1, 0, kManagedTag, jobId, -1, "Managed snap threshold[%d] exceeded[%d]", snapLimit,
                          snapCount);
        return SM_ERR_MANAGED_SNAP_LIMIT;
    }
    return 0;
}
