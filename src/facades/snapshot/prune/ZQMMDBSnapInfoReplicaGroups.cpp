// Snapshot facade: replica groups of a set's snaps read back into its
// metadata, and the array replica pairs of a copy described for offline
// replication.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMFetchSVMNameUsingArrayNum.h"
#include "Db/Tbl/SMArrayReplicaPairs.h"
#include "Db/Tbl/SMSnapToReplicaGroupMap.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {

const char kFetchTag[] = "ZQMMDBSnapInfo::fetchReplicaGroupForSnaps";
const char kPairsTag[] = "ZQMMDBSnapInfo::getReplicaPairInfoForOfflineRepl";

constexpr long long kNoJob = -123456;
constexpr int kReplicaGroupMetaData = 108;

// One row of SMArrayReplicaPairs.
struct SMArrayReplicaPair {
    int replicaPairId;
    int copyId;
    int srcArrayNum;
    int tgtArrayNum;
    long long flags;
};

struct ArrayName {
    std::string name;
    std::string uuid;
};

} // namespace

int ZQMMDBSnapInfo::fetchReplicaGroupForSnaps(SMVolSnapInfo& set, DBtran* tran)
{
    const long long jobId = set.getJobId();
    if (set.numOfSnap() == 0) {
        m_pDebug->DebugMM(1, 0, kFetchTag, jobId, -1, "snap count is 0");
        return 0;
    }
    std::string ids = "(";
    for (const SMSnapInfo& snap : set.snaps()) {
        if (ids.size() > 1)
            ids += ',';
        ids += std::to_string(snap.getSMSnapId());
    }
    ids += ')';

    std::map<int, int> groupOfSnap;
    SMSnapToReplicaGroupMap st(tran);
    int rc = st.setWhere(" SMSnapId IN %s ", ids.c_str());
    int counter = 0;
    if (rc == 0) {
        while ((rc = getNextRow(&st, &counter)) == 0)
            groupOfSnap[st.getDataPtr()->SMSnapId] = st.getDataPtr()->ReplicaGroupId;
    }
    if (rc != 100) {
        const char* text = st.getErrorStr(rc);
        setErrorCode(rc);
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kFetchTag, jobId, -1, "Failed to get replica group  info with error [%d:%s]", rc, text);
        return -1;
    }
    if (groupOfSnap.empty()) {
        m_pDebug->DebugMM(3, 0, kFetchTag, jobId, -1, "No Replica groups associated to snaps.");
        return 0;
    }
    for (const SMSnapInfo& snap : set.snaps()) {
        const auto found = groupOfSnap.find(snap.getSMSnapId());
        if (found == groupOfSnap.end()) {
            m_pDebug->DebugMM(3, 0, kFetchTag, jobId, -1, "Replica group is not present in DB for snapId[%d]",
                              snap.getSMSnapId());
            continue;
        }
        const std::string group = std::to_string(found->second);
        bool present = false;
        for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
            if (it->getMetaDataType() == kReplicaGroupMetaData && it->getRefType() == SM_REF_SNAP &&
                it->getRefId() == snap.getSMSnapId()) {
                it->setMetaData(group);
                present = true;
            }
        }
        if (!present) {
            SMMetaDataInfo entry;
            entry.setDbOpMode(MMSM_DBOP_TRANSIENT);
            entry.setMetaDataId(0);
            entry.setMetaDataType(kReplicaGroupMetaData);
            entry.setRefType(SM_REF_SNAP);
            entry.setRefId(snap.getSMSnapId());
            entry.setMetaData(group);
            set.addMetaData(entry, true);
        }
    }
    return 0;
}

int ZQMMDBSnapInfo::getReplicaPairInfoForOfflineRepl(int copyId, std::string& json, DBtran* tran)
{
    json.clear();
    std::vector<SMArrayReplicaPair> pairs;
    std::map<int, ArrayName> names;
    {
        SMArrayReplicaPairs st(tran);
        int rc = st.setWhere("ArchGroupCopyId = %d", copyId);
        int counter = 0;
        if (rc == 0) {
            while ((rc = getNextRow(&st, &counter)) == 0) {
                const SMArrayReplicaPairs_t& row = *st.getDataPtr();
                pairs.push_back({row.ReplicaPairId, row.ArchGroupCopyId, row.SrcArrayNum, row.TgtArrayNum, row.Flags});
                names[row.SrcArrayNum];
                names[row.TgtArrayNum];
            }
        }
        if (rc != 100) {
            const char* text = st.getErrorStr(rc);
            setErrorCode(rc);
            setErrorString(text);
            m_pDebug->DebugMM(1, 0, kPairsTag, kNoJob, -1, "Failed to get replica pair info with error [%d:%s]", rc,
                              text);
            return -1;
        }
    }

    std::string xml = "<MM_SMFetchSVMNameUsingArrayNum>";
    for (const auto& entry : names)
        xml += "<ArrayNum>" + std::to_string(entry.first) + "</ArrayNum>";
    xml += "</MM_SMFetchSVMNameUsingArrayNum>";
    {
        // A failure here leaves the names not read empty.
        MM_SMFetchSVMNameUsingArrayNum st(tran);
        st.setValues(xml.c_str());
        int counter = 0;
        while (getNextRow(&st, &counter) == 0) {
            const MM_SMFetchSVMNameUsingArrayNum_t& row = *st.getDataPtr();
            names[row.o_ArrayNum] = {row.o_SVMName, row.o_SVMUUID};
        }
    }

    std::string out = "[";
    for (const SMArrayReplicaPair& pair : pairs) {
        const ArrayName& src = names[pair.srcArrayNum];
        const ArrayName& tgt = names[pair.tgtArrayNum];
        char numbers[256] = {};
        std::snprintf(numbers, sizeof numbers,
                      "{ \"ReplicaPairId\":%d, \"ArchGroupCopyId\": %d, \"SrcArrayNum\": %d, \"TgtArrayNum\": %d, "
                      "\"Flags\":%lld",
                      pair.replicaPairId, pair.copyId, pair.srcArrayNum, pair.tgtArrayNum, pair.flags);
        out += numbers;
        out +=
            ", \"SrcArrayName\":\"" + escapeJsonText(src.name) + "\", \"TgtArrayName\":\"" + escapeJsonText(tgt.name);
        if (IsMultiSiteEnabled())
            out += "\", \"SrcArrayUUID\":\"" + escapeJsonText(src.uuid) + "\", \"TgtArrayUUID\":\"" +
                escapeJsonText(tgt.uuid);
        out += "\"},";
    }
    if (!pairs.empty())
        out.pop_back();
    out += "]";
    json = out;
    return getErrorCode();
}
