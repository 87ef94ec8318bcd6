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

constexpr long long kNoJob = -123456;

struct WorkList {
    const char* tag;
    int readCode;
    const char* answerFormat;
    const char* readFormat;
};

const WorkList kExpired {"ZQMMDBSProvInfo::getExpiredLUNs", SPROV_ERR_MAP,
                         "Failed to get expired LUNS for cleanup with error[%d:%s]",
                         "Failed to get SProv Info with error[%d:%s]"};
const WorkList kUnmap {"ZQMMDBSProvInfo::getDisksToUnmap", SPROV_ERR_UNMAP_LIST,
                       "Failed to get disks for unmap. Error[%d:%s]",
                       "Failed to get SProv Info to unmap. Error[%d:%s]"};
const WorkList kDelete {"ZQMMDBSProvInfo::getDisksToDelete", SPROV_ERR_DELETE_LIST,
                        "Failed to get disks for cleanup with error[%d:%s]",
                        "Failed to get SProv Info to cleanup with error[%d:%s]"};

// Reads every row of st; trace(row) writes its line and gives its XML.
template <class Statement, class Trace>
int readWorkList(ZQMMDBSProvInfo& facade, MMDebug& debug, Statement& st, const WorkList& w,
                 std::list<MMSProvInfo>& infos, Trace trace)
{
    MMSProvInfo message;
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&st, &counter, -1, 0)) == 0) {
        const char* xml = trace(*st.getDataPtr());
        if (message.unserialize(xml != nullptr ? xml : "") != 0) {
            zqSetCode(facade, SPROV_ERR_BAD_ANSWER, false, "a row of the work list is not a provisioning message");
            debug.DebugMM(-1, 0, w.tag, kNoJob, -1, w.answerFormat, SPROV_ERR_BAD_ANSWER, facade.m_errorString);
            return -1;
        }
        const int code = static_cast<int>(sprovInt(message, MMSProvInfo::kErrorCode));
        if (code >= 1) {
            const std::string text = sprovText(message, MMSProvInfo::kErrorString);
            zqSetCode(facade, code, false, text.c_str());
            debug.DebugMM(-1, 0, w.tag, kNoJob, -1, w.answerFormat, code, text.c_str());
            return -1;
        }
        infos.push_back(message);
    }
    if (rc == 100)
        return 0;
    const char* text = st.getErrorStr(rc);
    zqSetCode(facade, w.readCode, true, text);
    debug.DebugMM(-1, 0, w.tag, kNoJob, -1, w.readFormat, rc, text);
    return -1;
}

} // namespace

int ZQMMDBSProvInfo::getExpiredLUNs(std::list<MMSProvInfo>& infos, DBtran* tran)
{
    Sprov_GetExpiredLUNs st(tran);
    infos.clear();
    st.setValues("", 0, "");
    return readWorkList(*this, m_debug, st, kExpired, infos, [this](const Sprov_GetExpiredLUNs_t& row) {
        if (m_debug.isLevelOn(3))
            m_debug.DebugMM(3, 0, kExpired.tag, kNoJob, -1, "Output from SP SProv_GetExpiredLUNs:ArrayNum[%d], XML[%s]",
                            row.o_ArrayNum,
                            CNMessageBase::maskedText(row.o_outXML != nullptr ? row.o_outXML : "").c_str());
        return row.o_outXML;
    });
}

int ZQMMDBSProvInfo::getDisksToUnmap(std::list<MMSProvInfo>& infos, DBtran* tran)
{
    SProv_GetDisksToUnmap st(tran);
    infos.clear();
    st.setValues("");
    return readWorkList(*this, m_debug, st, kUnmap, infos, [this](const SProv_GetDisksToUnmap_t& row) {
        if (m_debug.isLevelOn(3))
            m_debug.DebugMM(3, 0, kUnmap.tag, kNoJob, -1,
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
            m_debug.DebugMM(3, 0, kDelete.tag, kNoJob, -1,
                            "Output from SP SProv_GetDisksToDelete : ArrayNum[%d], Subclient-[%d], XML[%s]",
                            row.o_ArrayNum, row.o_AppId,
                            CNMessageBase::maskedText(row.o_outXML != nullptr ? row.o_outXML : "").c_str());
        return row.o_outXML;
    });
}
