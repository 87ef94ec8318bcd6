// Snapshot facade: replica groups of a set's snaps read back into its
// metadata, and described for offline replication: the replica groups of a
// copy and application with their source and target entities, and the
// array replica pairs of a copy with the names of their arrays (JSON, texts
// escaped).
#include "facades/snapshot/prune/ZQMMDBSnapInfoReplicaRelations.h"

#include "Db/Proc/MM_SMFetchSVMNameUsingArrayNum.h"
#include "Db/Tbl/SMArrayReplicaPairs.h"
#include "Db/Tbl/SMReplicaEntities.h"
#include "Db/Tbl/SMSnapToReplicaGroupMap.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <map>
#include <vector>

// One replica entity of SMReplicaEntities, as the description takes it.
struct zqsnap::ReplicaEntityRow {
    // Number of the array the entity lives on and its entity type; both go into the JSON as bare
    // numbers.
    int arrayNum, entityType;
    std::string entityId, entityName;
    // Widened from the row's Flags and printed with std::to_string as an unsigned decimal.
    unsigned long long flags;
};

namespace {

// Each tag is the name of the function whose debug lines it prefixes, so log lines from the
// helpers still point at the public entry point.
const char kFetchTag[] = "ZQMMDBSnapInfo::fetchReplicaGroupForSnaps";
const char kPairsTag[] = "ZQMMDBSnapInfo::getReplicaPairInfoForOfflineRepl";
const char kGroupsTag[] = "ZQMMDBSnapInfo::getRelationInfoForOfflineRepl";

// Metadata type under which a snap's replica group id is kept as text, with reference type
// SM_REF_SNAP and the snap id as reference.
constexpr int kReplicaGroupMetaData = 108;

// One row of SMArrayReplicaPairs.
struct SMArrayReplicaPair {
    int replicaPairId;
    int copyId;
    int srcArrayNum;
    int tgtArrayNum;
    // Printed with %lld in the pair JSON.
    long long flags;
};

// Name and UUID of one array number; both stay empty when the name procedure returns no row for
// that number.
struct ArrayName {
    std::string name;
    std::string uuid;
};

// One replica group of SMReplicaGroup, as the description takes it.
struct ReplicaGroup {
    int replicaGroupId;
    std::string groupId, groupName;
    int groupType;
    unsigned long long flags;
    // Ids of the source and target entity, looked up in SMReplicaEntities.
    int srcEntityId, tgtEntityId;
};

// The JSON object of an entity; "{}" for one that is not stored.
template <class Entities> std::string entityJson(const Entities& entities, int id)
{
    // An id with no stored entity gives "{}", so the group's JSON stays well formed.
    const auto found = entities.find(id);
    if (found == entities.end())
        return "{}";
    const auto& e = found->second;
    // Numbers go out unquoted and the two texts escaped, e.g. { "ArrayNum":3, "EntityType": 1,
    // "EntityId":"x", "EntityName": "y", "Flags":0 }.
    return "{ \"ArrayNum\":" + std::to_string(e.arrayNum) + ", \"EntityType\": " + std::to_string(e.entityType) +
        ", \"EntityId\":\"" + escapeJsonText(e.entityId) + "\", \"EntityName\": \"" + escapeJsonText(e.entityName) +
        "\", \"Flags\":" + std::to_string(e.flags) + " }";
}

template <class Entities> std::string groupsJson(const std::vector<ReplicaGroup>& groups, const Entities& entities)
{
    std::string out = "[";
    for (const ReplicaGroup& g : groups) {
        // Anything longer than the opening "[" means an object is already written, so every group
        // after the first is preceded by a comma; no groups gives "[]".
        if (out.size() > 1)
            out += ',';
        out += "{ \"ReplicaGroupId\": " + std::to_string(g.replicaGroupId) + ", \"GroupId\": \"" +
            escapeJsonText(g.groupId) + "\", \"GroupName\": \"" + escapeJsonText(g.groupName) +
            "\", \"GroupType\": " + std::to_string(g.groupType) + ", \"Flags\": " + std::to_string(g.flags) +
            ", \"SrcEnitty\" : " + entityJson(entities, g.srcEntityId) +
            ", \"TgtEntity\" : " + entityJson(entities, g.tgtEntityId) + "}";
    }
    return out + "]";
}

} // namespace

int ZQMMDBSnapInfo::fetchReplicaGroupForSnaps(SMVolSnapInfo& set, DBtran* tran)
{
    // The job id only tags the debug lines.
    const long long jobId = set.getJobId();
    // A set with no snaps is a success and leaves the metadata untouched.
    if (set.numOfSnap() == 0) {
        m_pDebug->DebugMM(3, 0, kFetchTag, jobId, -1, "snap count is 0");
        return 0;
    }
    // Builds an SQL IN list from the snap ids, e.g. ids 5 and 9 give "(5,9)".
    std::string ids = "(";
    for (const SMSnapInfo& snap : set.snaps()) {
        if (ids.size() > 1)
            ids += ',';
        ids += std::to_string(snap.getSMSnapId());
    }
    ids += ')';

    // Snap id to replica group id; if a snap has several rows, the last one read wins.
    std::map<int, int> groupOfSnap;
    SMSnapToReplicaGroupMap st(tran);
    int rc = st.setWhere(" SMSnapId IN %s ", ids.c_str());
    int counter = 0;
    // When setWhere fails, its code skips the read and is reported below as the failure.
    if (rc == 0) {
        while ((rc = getNextRow(&st, &counter)) == 0)
            groupOfSnap[st.getDataPtr()->SMSnapId] = st.getDataPtr()->ReplicaGroupId;
    }
    // 100 is the normal end of rows; any other code fails the whole call with the facade's error
    // set.
    if (rc != 100) {
        const char* text = st.getErrorStr(rc);
        setErrorCode(rc);
        setErrorString(text);
        m_pDebug->DebugMM(1, 0, kFetchTag, jobId, -1, "Failed to get replica group  info with error [%d:%s]", rc, text);
        return -1;
    }
    // No mapped snap is a success with nothing written.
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
        // Every matching entry is overwritten, not only the first, so duplicates all carry the
        // same group id.
        for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
            if (it->getMetaDataType() == kReplicaGroupMetaData && it->getRefType() == SM_REF_SNAP &&
                it->getRefId() == snap.getSMSnapId()) {
                it->setMetaData(group);
                present = true;
            }
        }
        // A snap with no entry yet gets a transient one with id 0 that holds the group id, e.g.
        // "42".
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
    // Cleared first, so every failure hands back an empty string.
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
                // operator[] inserts an empty name, so the map ends up holding each distinct array
                // number once, in ascending order, ready for the name lookup.
                names[row.SrcArrayNum];
                names[row.TgtArrayNum];
            }
        }
        if (rc != 100) {
            const char* text = st.getErrorStr(rc);
            setErrorCode(rc);
            setErrorString(text);
            m_pDebug->DebugMM(1, 0, kPairsTag, kConsoleJobId, -1, "Failed to get replica pair info with error [%d:%s]",
                              rc, text);
            return -1;
        }
    }

    // Arrays 3 and 7 give
    // <MM_SMFetchSVMNameUsingArrayNum><ArrayNum>3</ArrayNum><ArrayNum>7</ArrayNum></MM_SMFetchSVMNameUsingArrayNum>;
    // with no pairs the procedure still runs with an empty list.
    std::string xml = "<MM_SMFetchSVMNameUsingArrayNum>";
    for (const auto& entry : names)
        xml += "<ArrayNum>" + std::to_string(entry.first) + "</ArrayNum>";
    xml += "</MM_SMFetchSVMNameUsingArrayNum>";
    {
        // A failed read of the names fails the description: a pair without
        // its array names is no description to replicate by.
        MM_SMFetchSVMNameUsingArrayNum st(tran);
        st.setValues(xml.c_str());
        int counter = 0;
        int rc;
        while ((rc = getNextRow(&st, &counter)) == 0) {
            const MM_SMFetchSVMNameUsingArrayNum_t& row = *st.getDataPtr();
            // Fills in the name and UUID of each number the procedure returns; a number it skips
            // keeps empty texts.
            names[row.o_ArrayNum] = {row.o_SVMName, row.o_SVMUUID};
        }
        if (rc != MM_DB_NO_ROW) {
            const char* text = st.getErrorStr(rc);
            setErrorCode(rc);
            setErrorString(text);
            m_pDebug->DebugMM(1, 0, kPairsTag, kConsoleJobId, -1, "Failed to get array names with error [%d:%s]", rc,
                              text);
            return -1;
        }
    }

    bool multiSite = false;
    // The setting decides whether array UUIDs join the JSON; a failed read is logged with the
    // facade's current code and text.
    if (zqsnap::readMultiSite(*this, multiSite) != 0) {
        m_pDebug->DebugMM(1, 0, kPairsTag, kConsoleJobId, -1, "Failed to read the multi-site setting [%d:%s]",
                          m_errorCode, m_errorString);
        return -1;
    }
    std::string out = "[";
    for (const SMArrayReplicaPair& pair : pairs) {
        // Both numbers were inserted while the pairs were read, so these lookups add nothing.
        const ArrayName& src = names[pair.srcArrayNum];
        const ArrayName& tgt = names[pair.tgtArrayNum];
        // The five numbers take at most about 100 characters, well inside the 256-byte buffer.
        char numbers[256] = {};
        std::snprintf(numbers, sizeof numbers,
                      "{ \"ReplicaPairId\":%d, \"ArchGroupCopyId\": %d, \"SrcArrayNum\": %d, \"TgtArrayNum\": %d, "
                      "\"Flags\":%lld",
                      pair.replicaPairId, pair.copyId, pair.srcArrayNum, pair.tgtArrayNum, pair.flags);
        out += numbers;
        // The target name's closing quote is left open; the UUID block or the "\"}," below closes
        // whichever text came last, e.g. ..., "TgtArrayName":"b"},
        out +=
            ", \"SrcArrayName\":\"" + escapeJsonText(src.name) + "\", \"TgtArrayName\":\"" + escapeJsonText(tgt.name);
        if (multiSite)
            out += "\", \"SrcArrayUUID\":\"" + escapeJsonText(src.uuid) + "\", \"TgtArrayUUID\":\"" +
                escapeJsonText(tgt.uuid);
        out += "\"},";
    }
    // Drops the trailing comma of the last pair; no pairs gives "[]".
    if (!pairs.empty())
        out.pop_back();
    out += "]";
    // Written only once the whole array is built.
    json = out;
    return 0;
}

// ---------------------------------------------------------------- replica groups of a copy

zqsnap::ReplicaRelations::ReplicaRelations(ZQMMDBSnapInfo& facade)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

// Reads the listed entities with one IN query; an id listed twice is read once, keyed by
// ReplicaEntityId.
int zqsnap::ReplicaRelations::readReplicaEntities(const std::vector<int>& ids,
                                                  std::map<int, ReplicaEntityRow>& entities, DBtran* tran)
{
    std::string list = "(";
    for (int id : ids)
        list += (list.size() > 1 ? "," : "") + std::to_string(id);
    list += ')';
    SMReplicaEntities st(tran);
    int rc = st.setWhere("ReplicaEntityId IN %s", list.c_str());
    int counter = 0;
    if (rc == 0) {
        while ((rc = getNextRow(&st, &counter)) == 0) {
            const SMReplicaEntities_t& row = *st.getDataPtr();
            entities[row.ReplicaEntityId] = {row.ArrayNum, row.EntityType, row.EntityId, row.EntityName,
                                             static_cast<unsigned long long>(row.Flags)};
        }
    }
    // End of rows is success even when some ids matched nothing; the caller checks for those.
    if (rc == MM_DB_NO_ROW)
        return 0;
    // Rows read before the failure stay in entities, but the caller drops the map on -1.
    const char* text = st.getErrorStr(rc);
    m_facade.setErrorCode(rc);
    m_facade.setErrorString(text);
    m_debug.DebugMM(1, 0, kGroupsTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                    "Failed to get replica entity info with error [%d:%s]", rc, text);
    return -1;
}

int ZQMMDBSnapInfo::getRelationInfoForOfflineRepl(int copyId, int appId, std::string& json, DBtran* tran)
{
    // One ReplicaRelations object per call, bound to this facade's error state and debug log.
    return zqsnap::ReplicaRelations(*this).relationInfo(copyId, appId, json, tran);
}

int zqsnap::ReplicaRelations::relationInfo(int copyId, int appId, std::string& json, DBtran* tran)
{
    // Cleared first; a copy with no groups returns 0 with this still empty, not "[]".
    json.clear();
    std::vector<ReplicaGroup> groups;
    MMMiscDB misc(m_debug);
    if (misc.getReplicaGroupsOfCopy(
            copyId, appId,
            [&](const SMReplicaGroup_t& r) {
                // Called once per group row the misc reader returns; keeps the row order.
                groups.push_back({r.ReplicaGroupId, r.GroupId, r.GroupName, r.GroupType,
                                  static_cast<unsigned long long>(r.Flags), r.SrcEntityId, r.TgtEntityId});
            },
            tran) != 0) {
        zqPassError(m_facade, misc);
        // The database's code when the database failed the read; a failure
        // without one (no memory) keeps the table's code.
        if (misc.getDBError() != 0)
            m_facade.setErrorCode(misc.getDBError());
        m_debug.DebugMM(1, 0, kGroupsTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                        "Failed to get replica group info with error [%d:%s]", m_facade.m_errorCode,
                        m_facade.m_errorString);
        return -1;
    }
    if (groups.empty())
        return 0;
    // Every source and target entity in one read; a source that is not
    // stored fails the description, a target that is not stored is "{}".
    std::vector<int> ids;
    // Two ids per group, repeats allowed; readReplicaEntities reads each distinct entity once.
    for (const ReplicaGroup& g : groups) {
        ids.push_back(g.srcEntityId);
        ids.push_back(g.tgtEntityId);
    }
    std::map<int, ReplicaEntityRow> entities;
    if (readReplicaEntities(ids, entities, tran) != 0)
        return -1;
    // Only sources are checked; the first group, in read order, whose source has no row fails the
    // call with MM_DB_NO_ROW and an empty json.
    for (const ReplicaGroup& g : groups) {
        if (entities.count(g.srcEntityId) != 0)
            continue;
        m_facade.setErrorCode(MM_DB_NO_ROW);
        m_facade.setErrorString("Replica entity " + std::to_string(g.srcEntityId) + " does not exist.");
        // The log prints the literal "no row", while the facade's string names the missing entity.
        m_debug.DebugMM(1, 0, kGroupsTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                        "Failed to get replica entity info with error [%d:%s]", MM_DB_NO_ROW, "no row");
        return -1;
    }
    // Targets without a row come out as "{}" inside their group's object.
    json = groupsJson(groups, entities);
    return 0;
}
