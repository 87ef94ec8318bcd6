// Provisioning work lists: each result row of the procedure carries one
// whole provisioning message, which is parsed and appended in order.
#include "facades/ZQMMDBSProvInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "Db/Proc/SProv_GetDisksToDelete.h"
#include "Db/Proc/SProv_GetDisksToUnmap.h"
#include "Db/Proc/Sprov_GetExpiredLUNs.h"

#include <string>

using namespace StorageProvisioning;

namespace {

// Settings readWorkList takes per procedure: the log tag, the code the facade takes when reading a
// row fails, and two formats that each take a code and a text. answerFormat is for a refused row
// and readFormat is for a failed read.
struct WorkList {
    const char* tag;
    int readCode;
    const char* answerFormat;
    const char* readFormat;
};

// The expired-LUN list reports a failed read as SPROV_ERR_MAP, while the unmap and delete lists
// below use their own list codes.
const WorkList kExpired {"ZQMMDBSProvInfo::getExpiredLUNs", SPROV_ERR_MAP,
                         "Failed to get expired LUNS for cleanup with error[%d:%s]",
                         "Failed to get SProv Info with error[%d:%s]"};
const WorkList kUnmap {"ZQMMDBSProvInfo::getDisksToUnmap", SPROV_ERR_UNMAP_LIST,
                       "Failed to get disks for unmap. Error[%d:%s]",
                       "Failed to get SProv Info to unmap. Error[%d:%s]"};
const WorkList kDelete {"ZQMMDBSProvInfo::getDisksToDelete", SPROV_ERR_DELETE_LIST,
                        "Failed to get disks for cleanup with error[%d:%s]",
                        "Failed to get SProv Info to cleanup with error[%d:%s]"};

// Reads every row of st; trace(row) writes its line and gives its XML. The
// first failure (a row that is no readable message, an error row, a failed
// read) ends the list there with -1; the messages before it stay.
template <class Statement, class Trace>
int readWorkList(ZQMMDBSProvInfo& facade, MMDebug& debug, Statement& st, const WorkList& w,
                 std::list<MMSProvInfo>& infos, Trace trace)
{
    // The first callback handles each row and the second handles a failed read; each sets the
    // facade's error and returns -1 to end the list.
    const int rc = zqReadRows(
        st,
        [&](const auto& row) {
            const char* xml = trace(row);
            MMSProvInfo message;
            std::string unreadable;
            // Because of the ||, sprovReadable runs only when unserialize succeeded, so a row that
            // does not parse leaves unreadable empty and gets the generic text.
            if (message.unserialize(xml != nullptr ? xml : "") != 0 || sprovReadable(message, unreadable) != 0) {
                const std::string text = unreadable.empty()
                    ? std::string("a row of the work list is not a provisioning message")
                    : "a row of the work list: " + unreadable;
                // The false marks the refusal as no database error; the answerFormat line then
                // reports SPROV_ERR_BAD_ANSWER with that text.
                zqSetCode(facade, SPROV_ERR_BAD_ANSWER, false, text.c_str());
                debug.DebugMM(-1, 0, w.tag, ZQMMDBbase::kConsoleJobId, -1, w.answerFormat, SPROV_ERR_BAD_ANSWER,
                              facade.m_errorString);
                return -1;
            }
            // A parsed row can still carry the procedure's own failure. Any kErrorCode of 1 or
            // more becomes the facade's code with the row's kErrorString, so 5 ends the list with
            // 5 in the facade, and 0 or less counts as a good row.
            const int code = static_cast<int>(sprovInt(message, MMSProvInfo::kErrorCode));
            if (code >= 1) {
                const std::string text = sprovText(message, MMSProvInfo::kErrorString);
                zqSetCode(facade, code, false, text.c_str());
                debug.DebugMM(-1, 0, w.tag, ZQMMDBbase::kConsoleJobId, -1, w.answerFormat, code, text.c_str());
                return -1;
            }
            infos.push_back(message);
            return 0;
        },
        [&](int code) {
            const char* text = st.getErrorStr(code);
            // The true marks this as a database error, unlike the two refusals above, and the
            // statement's own code goes only into the log line.
            zqSetCode(facade, w.readCode, true, text);
            debug.DebugMM(-1, 0, w.tag, ZQMMDBbase::kConsoleJobId, -1, w.readFormat, code, text);
            return -1;
        });
    // Any nonzero result of zqReadRows is reported as -1, and the cause stays in the facade's
    // error fields.
    return rc != 0 ? -1 : 0;
}

} // namespace

int ZQMMDBSProvInfo::getExpiredLUNs(std::list<MMSProvInfo>& infos, DBtran* tran)
{
    Sprov_GetExpiredLUNs st(tran);
    // The list is emptied first so that it holds only this call's messages, including those read
    // before a failure.
    infos.clear();
    st.setValues("", 0, "");
    return readWorkList(*this, m_debug, st, kExpired, infos, [this](const Sprov_GetExpiredLUNs_t& row) {
        // The level check keeps the masked copy of the XML from being built when level 3 lines are
        // off.
        if (m_debug.isLevelOn(3))
            m_debug.DebugMM(3, 0, kExpired.tag, ZQMMDBbase::kConsoleJobId, -1,
                            "Output from SP SProv_GetExpiredLUNs:ArrayNum[%d], XML[%s]", row.o_ArrayNum,
                            CNMessageBase::maskedText(row.o_outXML != nullptr ? row.o_outXML : "").c_str());
        // This may be null, and readWorkList reads a null XML as an empty string.
        return row.o_outXML;
    });
}

int ZQMMDBSProvInfo::getDisksToUnmap(std::list<MMSProvInfo>& infos, DBtran* tran)
{
    SProv_GetDisksToUnmap st(tran);
    infos.clear();
    st.setValues("");
    // These are the same steps as getExpiredLUNs, with the unmap settings and the procedure's one
    // string argument.
    return readWorkList(*this, m_debug, st, kUnmap, infos, [this](const SProv_GetDisksToUnmap_t& row) {
        if (m_debug.isLevelOn(3))
            m_debug.DebugMM(3, 0, kUnmap.tag, ZQMMDBbase::kConsoleJobId, -1,
                            "Output from SP SProv_GetDisksToUnmap : ArrayNum[%d], Subclient-[%d], XML[%s]",
                            row.o_ArrayNum, row.o_AppId,
                            CNMessageBase::maskedText(row.o_outXML != nullptr ? row.o_outXML : "").c_str());
        return row.o_outXML;
    });
}

int ZQMMDBSProvInfo::getDisksToDelete(std::list<MMSProvInfo>& infos, DBtran* tran)
{
    SProv_GetDisksToDelete st(tran);
    infos.clear();
    st.setValues("");
    return readWorkList(*this, m_debug, st, kDelete, infos, [this](const SProv_GetDisksToDelete_t& row) {
        if (m_debug.isLevelOn(3))
            m_debug.DebugMM(3, 0, kDelete.tag, ZQMMDBbase::kConsoleJobId, -1,
                            "Output from SP SProv_GetDisksToDelete : ArrayNum[%d], Subclient-[%d], XML[%s]",
                            row.o_ArrayNum, row.o_AppId,
                            CNMessageBase::maskedText(row.o_outXML != nullptr ? row.o_outXML : "").c_str());
        return row.o_outXML;
    });
}
