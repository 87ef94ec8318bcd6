// Snapshot facade: controllers of a storage array
// (MM_SMGetArrayControllers) and the client id of an array
// (MM_SMUpdateArrayClientId).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMGetArrayControllers.h"
#include "Db/Proc/MM_SMUpdateArrayClientId.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "log/MMS2BaseError.h"

#include <cstdio>

namespace {

const char kControllersTag[] = "ZQMMDBSnapInfo::getArrayControllerList";
const char kClientIdTag[] = "ZQMMDBSnapInfo::updateArrayClientId";
// The code the facade keeps when the controller read fails in the database itself, as opposed to
// the procedure refusing the request; it is handed to zqFetchFailed.
constexpr int kControllerReadFailed = 60915;

// The catalogue text of code (at most 2047 characters).
std::string catalogueText(int code)
{
    // The buffer starts zeroed, so the text stays terminated even if the catalogue writes nothing
    // for an unknown code.
    char text[2048] = {};
    MMS2BaseError::getErrorStringForCode(code, text, sizeof text, 0);
    return text;
}

} // namespace

// Appends one controller for each row with a positive id to controllers; the vector is not cleared
// first, and the three unnamed ints are ignored. The result comes from the facade's code: 0 when
// it stays clean, -1 after a refusal row or a failed read.
int ZQMMDBSnapInfo::getArrayControllerList(int controlHostId, std::vector<SMArrayControllerInfo>& controllers,
                                           std::string& errorText, int, int, int param6, int param7)
{
    // The result is told by the facade's code: it starts clean.
    resetError();
    MM_SMGetArrayControllers st(nullptr);
    // Only controlHostId, param6 and param7 come from the caller; the procedure's other inputs are
    // fixed at zero or empty.
    st.setValues(controlHostId, 0, 0, param6, param7, 0, "");
    int counter = 0;
    int rc = 0;
    // getNextRow gives 0 for each row read and stops the loop on anything else; 100 marks the
    // normal end of rows.
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMGetArrayControllers_t& row = *st.getDataPtr();
        // A positive o_ErrorCode is a refusal by the procedure. Reading stops there, and
        // controllers already pushed stay in the vector even though the call returns -1.
        if (row.o_ErrorCode > 0) {
            setErrorCode(row.o_ErrorCode);
            const std::string text = catalogueText(row.o_ErrorCode) + row.o_ErrorMsg;
            setErrorString(text);
            m_pDebug->DebugMM(-1, 0, kControllersTag, kConsoleJobId, -1,
                              "Failed to get array controllers with error [%d:%s]", row.o_ErrorCode, row.o_ErrorMsg);
            errorText = text;
            break;
        }
        // Rows whose controller id is 0 or negative are skipped without counting as errors.
        if (row.o_ArrayControllerId < 1)
            continue;
        SMArrayControllerInfo controller;
        controller.setArrayControllerId(row.o_ArrayControllerId);
        controller.setControlHostId(row.o_ControlHostId);
        controller.setClientId(row.o_ClientId);
        controller.setAssocId(row.o_AssocId);
        controller.setAssocType(row.o_AssocType);
        controller.setOptions(row.o_Options);
        controller.setFlags(row.o_Flag);
        controller.setClientName(row.o_ClientName);
        controllers.push_back(controller);
    }
    // 100 only means the rows ran out; every other non-zero code is a failed read.
    if (rc != 0 && rc != 100) {
        // The database's diagnostic after the code's text, its flag set: the
        // lookups tell a failed read from a refusal by it.
        zqFetchFailed(*this, st, rc, kControllerReadFailed);
        errorText = m_errorString;
        m_pDebug->DebugMM(-1, 0, kControllersTag, kConsoleJobId, -1,
                          "Failed to get array controllers with error [%d:%s]", rc, st.getErrorStr(rc));
    }
    // A refusal and a read failure both leave m_errorCode non-zero, so both give -1.
    return m_errorCode != 0 ? -1 : 0;
}

// For arrayNum 5 and clientId 12 it yields <MM_SMUpdateArrayClientId><Array ArrayNum="5"
// ClientId="12" /></MM_SMUpdateArrayClientId>. The element fits easily in 256 bytes for any two
// ints, and the result is always 0.
int ZQMMDBSnapInfo::buildXMLStrForUpdateArrayClientId(int arrayNum, int clientId, std::string& xml)
{
    char element[256] = {};
    std::snprintf(element, sizeof element, "<Array ArrayNum=\"%d\" ClientId=\"%d\" />", arrayNum, clientId);
    xml = std::string("<MM_SMUpdateArrayClientId>") + element + "</MM_SMUpdateArrayClientId>";
    return 0;
}

// Unlike the facade's other calls, this returns 1 on success and 0 on failure. Its failure kinds
// are a refusal row and a failed read.
int ZQMMDBSnapInfo::updateArrayClientId(int arrayNum, const std::string& arrayName, int clientId, DBtran* tran)
{
    setErrorCode(0);
    resetError();
    // On the caller's transaction when one is given, so its rollback undoes it.
    MM_SMUpdateArrayClientId st(tran);
    std::string xml;
    buildXMLStrForUpdateArrayClientId(arrayNum, clientId, xml);
    m_pDebug->DebugMM(3, 0, kClientIdTag, -1, -1, "Input XML to stored procedure MM_SMUpdateArrayClientId[%s]",
                      xml.c_str());
    st.setValues(xml.c_str(), 0);
    // One row is expected back; rc 0 means it was read and its o_ErrorCode decides the outcome.
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc == 0) {
        const MM_SMUpdateArrayClientId_t& row = *st.getDataPtr();
        if (row.o_ErrorCode != 0) {
            m_pDebug->DebugMM(1, 0, kClientIdTag, -1, -1,
                              "Failed to update array [ %s ] num [ %d ] with client id [ %d ] due to DBErr[%d:%s] ",
                              arrayName.c_str(), arrayNum, clientId, row.o_ErrorCode, row.o_ErrorStr);
            zqsnap::leaveRefusal(*this, row.o_ErrorCode, row.o_ErrorStr);
        } else {
            m_pDebug->DebugMM(3, 0, kClientIdTag, -1, -1,
                              "Successfully updated array [ %s ] num [ %d ] with client id [ %d ] ", arrayName.c_str(),
                              arrayNum, clientId);
        }
    } else {
        // A failed read stores the database's own return code as the facade code, not a
        // facade-specific one.
        setErrorCode(rc);
        setErrorString(st.getErrorStr(rc));
        m_pDebug->Error(kClientIdTag,
                        "Failed to update array [ %s ] num [ %d ] with client id [ %d ] due to DBErr[%d:%s]",
                        arrayName.c_str(), arrayNum, clientId, rc, st.getErrorStr(rc));
    }
    // The result is 1 only when neither branch left an error code.
    return m_errorCode == 0 ? 1 : 0;
}
