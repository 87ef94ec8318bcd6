// Snapshot facade: active snaps of storage arrays, read, set and deleted
// through MM_SMActiveSnapOperation.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMActiveSnapOperation.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <cstdio>
#include <string>

namespace {

const char kOperationTag[] = "ZQMMDBSnapInfo::activeSnapOperation";
const char kGetTag[] = "ZQMMDBSnapInfo::getActiveSnaps";
// Error code set on the facade and the message for an unknown operation type or a database
// failure; refusals from the procedure carry their own code instead.
constexpr int kActiveSnapRequestFailed = 60327;
// Operation codes read from msg.getOpType() and sent as the procedure's first value;
// activeSnapOperation dispatches on them.
constexpr int kRead = 1;
constexpr int kSet = 3;
constexpr int kDelete = 5;

SMActiveSnapInfo activeSnapOf(const MM_SMActiveSnapOperation_t& row)
{
    // Copies the six fields of a result row into the entry handed back to the caller.
    SMActiveSnapInfo info;
    info.setSMSnapId(row.o_SMSnapId);
    info.setArrayName(row.o_ArrayName);
    info.setSourceDevice(row.o_SourceDevice);
    info.setTargetDevice(row.o_TargetDevice);
    info.setStatus(row.o_Status);
    info.setFlags(row.o_Flags);
    return info;
}

// The line of a unit that did not start or commit.
auto unitLine(ZQMMDBSnapInfo& facade, long long jobId, const char* tag, const char* text)
{
    // The lambda keeps the facade by reference and the tag and text as pointers, so all must
    // outlive its call; every caller here passes string literals or file-scope arrays, and the
    // line is written at level 1.
    return [&facade, jobId, tag, text] { ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, jobId, -1, "%s", text); };
}

} // namespace

int ZQMMDBSnapInfo::activeSnapOperation(SMActiveSnapInfoMsg& msg, int param, DBtran* tran)
{
    switch (msg.getOpType()) {
    case kRead: return getActiveSnaps(msg, param, tran);
    case kSet: return setActiveSnaps(msg, param, tran);
    case kDelete: return deleteActiveSnaps(msg, param, tran);
    default: break;
    }
    // An unknown type, such as 2, lands here: the message is formatted once into a 1024-byte
    // buffer, truncated if longer, and set on both the facade and msg before 0 is returned.
    char text[1024] = {};
    std::snprintf(text, sizeof text, "Failed to process Active Snap Request due to invalid operation type [%d]",
                  msg.getOpType());
    setErrorCode(kActiveSnapRequestFailed);
    setErrorString(text);
    msg.setErrCode(kActiveSnapRequestFailed);
    msg.setErrString(text);
    m_pDebug->DebugMM(-1, 0, kOperationTag, msg.getJobId(), -1, "%s", text);
    return 0;
}

int ZQMMDBSnapInfo::setActiveSnaps(SMActiveSnapInfoMsg& msg, int param, DBtran* tran)
{
    return activeSnapsOperation(msg, kSet, "setActiveSnaps", param, tran);
}

int ZQMMDBSnapInfo::deleteActiveSnaps(SMActiveSnapInfoMsg& msg, int param, DBtran* tran)
{
    return activeSnapsOperation(msg, kDelete, "deleteActiveSnaps", param, tran);
}

int ZQMMDBSnapInfo::getActiveSnaps(SMActiveSnapInfoMsg& msg, int, DBtran* tran)
{
    const long long jobId = msg.getJobId();
    if (msg.getActiveSnapInfoList().empty()) {
        // The array to read is the first entry's: without one there is
        // nothing to ask for.
        const char text[] = "Failed to Get Active Snaps: the request names no array";
        setErrorCode(MM_ERR_BAD_ARGUMENT);
        setErrorString(text);
        msg.setErrCode(MM_ERR_BAD_ARGUMENT);
        msg.setErrString(text);
        m_pDebug->DebugMM(-1, 0, kGetTag, jobId, -1, "%s", text);
        return 0;
    }
    // One unit: a transaction of its own, or a savepoint in the caller's.
    ZqUnit unit(tran);
    MM_SMActiveSnapOperation st(unit.get());
    // Only the first entry's array name is sent, and the xml is built before the list is cleared
    // below because it reads front().
    std::string xml = "<MM_SMActiveSnapOperation ArrayName = \"";
    xml += escapeXmlText(msg.getActiveSnapInfoList().front().getArrayName());
    xml += "\" />";
    m_pDebug->DebugMM(3, 0, kGetTag, jobId, -1, "Input to set MM_SMActiveSnapOperation [%s]", xml.c_str());
    // The request list is emptied and then refilled with the procedure's answer rows; the job id
    // read at the start is put back.
    msg.getActiveSnapInfoList().clear();
    msg.setJobId(jobId);
    if (unit.start(*this, unitLine(*this, jobId, kGetTag, "Failed to start database transaction.")) != 0)
        return 0;
    st.setValues(kRead, xml.c_str(), 0, "");
    int counter = 0;
    int rc = 0;
    // getNextRow returns 0 for each row and MM_DB_NO_ROW at the end; any other value ends the loop
    // as a failure.
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMActiveSnapOperation_t& row = *st.getDataPtr();
        // A row with a non-zero o_ErrCode stops the read: rows gathered so far are dropped, 0 is
        // returned without a commit, and an empty o_ErrString is replaced by fixed text on the
        // facade only.
        if (row.o_ErrCode != 0) {
            msg.getActiveSnapInfoList().clear();
            msg.setErrCode(row.o_ErrCode);
            msg.setErrString(row.o_ErrString);
            setErrorCode(row.o_ErrCode);
            setErrorString(row.o_ErrString[0] != '\0' ? row.o_ErrString : "the procedure refused the request");
            m_pDebug->DebugMM(-1, 0, kGetTag, jobId, -1,
                              "Failed to Get Active Snaps from Hubkeep database with error[%d:%s]", row.o_ErrCode,
                              row.o_ErrString);
            return 0;
        }
        msg.getActiveSnapInfoList().push_back(activeSnapOf(row));
    }
    if (rc != MM_DB_NO_ROW) {
        // The database's diagnostic after the text, its flag set.
        setErrorCode(kActiveSnapRequestFailed);
        m_bDBError = true;
        setErrorString("Failed to Get Active Snaps from Hubkeep database: ");
        setErrorString(st.getErrorStr(rc));
        msg.getActiveSnapInfoList().clear();
        msg.setErrCode(kActiveSnapRequestFailed);
        // msg receives the combined text from m_errorString, after both setErrorString calls.
        msg.setErrString(m_errorString);
        m_pDebug->DebugMM(-1, 0, kGetTag, jobId, -1,
                          "Failed to Get Active Snaps from Hubkeep database with error[%d:%s]", rc, st.getErrorStr(rc));
        return 0;
    }
    // Only a clean end of rows reaches the commit; every earlier return leaves the unit
    // uncommitted.
    if (unit.commit(*this, unitLine(*this, jobId, kGetTag, "Failed to commit database transaction.")) != 0)
        return 0;
    return 1;
}

int ZQMMDBSnapInfo::activeSnapsOperation(SMActiveSnapInfoMsg& msg, int opType, const char* tag, int, DBtran* tran)
{
    const long long jobId = msg.getJobId();
    ZqUnit unit(tran);
    MM_SMActiveSnapOperation st(unit.get());
    std::string xml = "<MM_SMActiveSnapOperation><ActiveSnapList>";
    // One ActiveSnap element per entry: SMSnapId 7, Status 2 and Flags 0 give SMSnapId = "7" and
    // Status = "2" Flags = "0" around the escaped text fields; an empty list still sends an empty
    // ActiveSnapList.
    for (const SMActiveSnapInfo& info : msg.getActiveSnapInfoList()) {
        // 64 bytes hold each fixed fragment with its widest ints, so snprintf does not truncate
        // here.
        char number[64] = {};
        std::snprintf(number, sizeof number, "<ActiveSnap SMSnapId = \"%d\" ArrayName = \"", info.getSMSnapId());
        xml += number;
        xml += escapeXmlText(info.getArrayName());
        xml += "\" SourceDevice = \"";
        xml += escapeXmlText(info.getSourceDevice());
        xml += "\" TargetDevice = \"";
        xml += escapeXmlText(info.getTargetDevice());
        std::snprintf(number, sizeof number, "\" Status = \"%d\" Flags = \"%d\" />", info.getStatus(), info.getFlags());
        xml += number;
    }
    xml += "</ActiveSnapList></MM_SMActiveSnapOperation>";
    // The request list is cleared only once the xml holds it; the rows the procedure returns for
    // opType then become the new list.
    msg.getActiveSnapInfoList().clear();
    msg.setJobId(jobId);
    m_pDebug->DebugMM(3, 0, tag, jobId, -1, "Input to set MM_SMActiveSnapOperation [%s]", xml.c_str());
    if (unit.start(*this, unitLine(*this, jobId, tag, "Failed to start database transaction.")) != 0)
        return 0;
    st.setValues(opType, xml.c_str(), 0, "");
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMActiveSnapOperation_t& row = *st.getDataPtr();
        if (row.o_ErrCode != 0) {
            // The procedure refused the request: an error, never a row of
            // the answer; nothing of the unit stays.
            msg.getActiveSnapInfoList().clear();
            msg.setErrCode(row.o_ErrCode);
            msg.setErrString(row.o_ErrString);
            setErrorCode(row.o_ErrCode);
            setErrorString(row.o_ErrString[0] != '\0' ? row.o_ErrString : "the procedure refused the request");
            m_pDebug->DebugMM(-1, 0, tag, jobId, -1, "Failed to %s active snaps in Hubkeep database with error[%d:%s]",
                              opType == kSet ? "set" : "delete", row.o_ErrCode, row.o_ErrString);
            st.closeCursor();
            return 0;
        }
        msg.getActiveSnapInfoList().push_back(activeSnapOf(row));
    }
    if (rc != MM_DB_NO_ROW) {
        // The verb follows opType: kSet gives "set" and anything else "delete".
        const std::string text =
            std::string("Failed to ") + (opType == kSet ? "set" : "delete") + " active snaps in Hubkeep database";
        // The database's diagnostic after the text.
        setErrorCode(kActiveSnapRequestFailed);
        setErrorString(text);
        setErrorString(": ");
        setErrorString(st.getErrorStr(rc));
        m_pDebug->DebugMM(-1, 0, tag, jobId, -1, "[%s] with error[%d:%s]", text.c_str(), rc, st.getErrorStr(rc));
        return 0;
    }
    if (unit.commit(*this, unitLine(*this, jobId, tag, "Failed to commit database transaction.")) != 0)
        return 0;
    return 1;
}
