// Snapshot facade: snap actions of an administrative snapshot job, added and
// deleted for the snaps of a set (MM_SMAddSnapAction, MM_SMDeleteSnapAction).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMAddSnapAction.h"
#include "Db/Proc/MM_SMDeleteSnapAction.h"
#include "db/DBtable.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <string>

namespace {

// The texts of one of the twins.
struct SnapActionTexts {
    // The root element of the request, which is also the name of the procedure.
    const char* root;
    // The trace tag of the DebugMM calls of this twin.
    const char* tag;
    // Format of the request trace; it takes the XML.
    const char* input;
    // Format of the failure trace; it takes job id, request id, error code and error text.
    const char* failed;
    // Format of the success trace; it takes job id and request id.
    const char* done;
};

const SnapActionTexts kAdd = {
    "MM_SMAddSnapAction",
    "ZQMMDBSnapInfo::addSnapAction",
    "Input XML to stored procedure MM_SMAddSnapAction[%s]",
    "Failed to add SMSnapAction rows for for Job[%d], RequestId[%d]. Err[%d:%s]",
    "Successfully added SMSnapAction rows for AdminJob[%d], RequestId[%d]",
};

const SnapActionTexts kDelete = {
    "MM_SMDeleteSnapAction",
    "ZQMMDBSnapInfo::deleteSnapAction",
    "Input XML to stored procedure MM_SMDeleteSnapAction[%s]",
    "Failed to delete SMSnapAction rows for for Job[%d], RequestId[%d]. Err[%d:%s]",
    "Successfully deleted SMSnapAction rows for AdminJob[%d], RequestId[%d]",
};

// The request of either twin: the add sends status 0 for every snap, the
// delete 1 for a snap whose status is 0 and 0 for any other.
void buildSnapActionXml(SMVolSnapInfo& set, const char* root, bool deleting, std::string& xml)
{
    // The header fields come from the set: job id, snap op type, source client id as HostId, and
    // request id.
    xml = std::string("<") + root + "><JobId>" + std::to_string(set.getJobId()) + "</JobId><SnapOpType>" +
        std::to_string(set.getSnapOpType()) + "</SnapOpType><HostId>" + std::to_string(set.getSourceClientId()) +
        "</HostId><RequestId>" + std::to_string(set.getRequestId()) + "</RequestId><SnapList>";
    for (const SMSnapInfo& snap : set.snaps()) {
        // Example: deleting a set whose snaps have status 0 and 2 sends Status 1 and 0, while
        // adding the same set sends 0 and 0.
        const int status = deleting && snap.getStatus() == 0 ? 1 : 0;
        xml += "<SMSnap SMSnapId=\"" + std::to_string(snap.getSMSnapId()) + "\" Status=\"" + std::to_string(status) +
            "\" />";
    }
    xml += std::string("</SnapList></") + root + ">";
}

// Runs one twin: the facade's error is reset first and then holds the
// call's failure, if any; its code is the result.
template <class Statement>
int runSnapActions(ZQMMDBSnapInfo& facade, MMDebug& debug, SMVolSnapInfo& set, const SnapActionTexts& texts,
                   bool deleting)
{
    Statement st(nullptr);
    // The request id as text is the trace context of every DebugMM call here.
    const std::string context = std::to_string(set.getRequestId());
    facade.resetError();
    std::string xml;
    buildSnapActionXml(set, texts.root, deleting, xml);
    debug.DebugMM(3, 0, texts.tag, context.c_str(), set.getJobId(), texts.input, xml.c_str());
    st.setValues(xml.c_str(), 0);
    const int rc = getOneRow(&st);
    if (rc != 0) {
        // A null text is read as empty, so the trace and the check below can use it.
        const char* reason = st.getErrorStr(rc) != nullptr ? st.getErrorStr(rc) : "";
        debug.DebugMM(-1, 0, texts.tag, context.c_str(), set.getJobId(), texts.failed, set.getJobId(),
                      set.getRequestId(), rc, reason);
        // With no database text, the facade gets its code and text from
        // setErrCodeAndErrStringForCode for rc; otherwise rc and the database text are kept as
        // they are.
        if (reason[0] == '\0') {
            facade.setErrCodeAndErrStringForCode(rc);
        } else {
            facade.setErrorCode(rc);
            facade.setErrorString(reason);
        }
    } else if (st.getDataPtr()->o_ErrorCode != 0) {
        const auto& row = *st.getDataPtr();
        debug.DebugMM(-1, 0, texts.tag, context.c_str(), set.getJobId(), texts.failed, set.getJobId(),
                      set.getRequestId(), row.o_ErrorCode, row.o_ErrorStr);
        zqsnap::leaveRefusal(facade, row.o_ErrorCode, row.o_ErrorStr);
    } else {
        debug.DebugMM(3, 0, texts.tag, context.c_str(), set.getJobId(), texts.done, set.getJobId(), set.getRequestId());
    }
    // Returns 0 on success, because resetError ran before the call and nothing since has set an
    // error.
    return facade.getErrorCode();
}

} // namespace

int ZQMMDBSnapInfo::buildXMLStrForAddSnapAction(SMVolSnapInfo& set, std::string& xml)
{
    buildSnapActionXml(set, kAdd.root, false, xml);
    return 0;
}

int ZQMMDBSnapInfo::buildXMLStrForDeleteSnapAction(SMVolSnapInfo& set, std::string& xml)
{
    buildSnapActionXml(set, kDelete.root, true, xml);
    return 0;
}

int ZQMMDBSnapInfo::addSnapAction(SMVolSnapInfo& set)
{
    return runSnapActions<MM_SMAddSnapAction>(*this, *m_pDebug, set, kAdd, false);
}

int ZQMMDBSnapInfo::deleteSnapAction(SMVolSnapInfo& set)
{
    return runSnapActions<MM_SMDeleteSnapAction>(*this, *m_pDebug, set, kDelete, true);
}
