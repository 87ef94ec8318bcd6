// Snapshot facade: the replica groups and entities of a storage policy copy
// and an application reserved through MM_SMReserveReplicaGroups (the ids
// the database gives written back into the request), and the snaps of a set
// associated with their replica groups through MM_SMSnapToReplGroupAssoc.
//
// Requests carry every text XML-escaped. A reservation is one unit of its
// own (a savepoint inside the caller's transaction, or a transaction of its
// own); a reservation that fails as a whole leaves nothing reserved and no
// id of the request changed. A group the database does not answer for gets an
// error of its own (60354) and keeps its ids.
#include "facades/snapshot/prune/ZQMMDBSnapInfoReplicaReservation.h"

#include "Db/Proc/MM_SMReserveReplicaGroups.h"
#include "Db/Proc/MM_SMSnapToReplGroupAssoc.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

// The debug lines of the two operations carry these tags, which are the names of the facade's
// public methods, not of this helper class.
const char kReserveTag[] = "ZQMMDBSnapInfo::updateReplicaGroupInfo";
const char kAssocTag[] = "ZQMMDBSnapInfo::updateSnapToReplicaGroupAssoc";

// A metadata entry of this type that refers to a snap holds a replica group id in its text. The
// association XML sends that text as the group and the entry's ref id as the snap.
constexpr int kReplicaGroupMetaData = 108;
// 60352 and 60353 are returned only by checkReplicaGroupNotReserved. 60354 is given to a group the
// database did not answer for in full.
constexpr int kErrGroupIdMissing = 60352;
constexpr int kErrGroupCheckFailed = 60353;
constexpr int kErrGroupNotReserved = 60354;

// The value goes in unchanged, so the caller must escape any text; numbers need no escaping. For
// example, ("CopyId", "7") appends <CopyId>7</CopyId>.
void appendElement(std::string& xml, const char* name, const std::string& value)
{
    xml += '<';
    xml += name;
    xml += '>';
    xml += value;
    xml += "</";
    xml += name;
    xml += '>';
}

// Both tests are needed: an entry of type 108 that refers to anything but a snap is not sent.
bool isGroupOfSnap(const SMMetaDataInfo& entry)
{
    return entry.getMetaDataType() == kReplicaGroupMetaData && entry.getRefType() == SM_REF_SNAP;
}

// "Failed to run SP <procedure> with error [code:text] for XmlStr - "
std::string spFailure(const char* procedure, int code, const char* text)
{
    // snprintf cuts the message to the buffer, and a null text prints as empty. For example, ("P",
    // 5, "busy") gives "Failed to run SP P with error [5:busy] for XmlStr - ".
    char prefix[MMS2_ERROR_TEXT_SIZE];
    std::snprintf(prefix, sizeof prefix, "Failed to run SP %s with error [%d:%s] for XmlStr - ", procedure, code,
                  text != nullptr ? text : "");
    return prefix;
}

} // namespace

// The ids the database gave: provisional group and entity ids to stored ones.
struct zqsnap::ReservedIds {
    // The keys are the ids the request sent. One entity map serves both the groups' source and
    // target ids and the entities' own ids, so the request must use the same provisional id for an
    // entity in both places.
    std::map<int, int> groups;
    std::map<int, int> entities;
};

// ---------------------------------------------------------------- reservation

int ZQMMDBSnapInfo::buildXMLStrForReservingReplicaGroups(SMArrayReplicaInfo& request, std::string& xml)
{
    // Scalars are written as decimal and texts are escaped. All groups come before all entities.
    // With empty lists, only CopyId and AppId are sent. The method always returns 0.
    xml = "<MM_SMReserveReplicaGroups>";
    appendElement(xml, "CopyId", std::to_string(request.getReqCopyId()));
    // The whole application id: one wider than its column is the
    // procedure's to refuse, never cut here.
    appendElement(xml, "AppId", std::to_string(request.getReqAppId()));
    for (const SMReplicaGroupInfo& g : request.replicaGroups()) {
        xml += "<ReplicaGroup>";
        appendElement(xml, "ReplicaGroupId", std::to_string(g.getReplicaGroupId()));
        appendElement(xml, "SrcEntityId", std::to_string(g.getSrcEntityId()));
        appendElement(xml, "TgtEntityId", std::to_string(g.getTgtEntityId()));
        appendElement(xml, "GroupId", escapeXmlText(g.getGroupId()));
        appendElement(xml, "GroupName", escapeXmlText(g.getGroupName()));
        appendElement(xml, "GroupType", std::to_string(g.getGroupType()));
        appendElement(xml, "Flags", std::to_string(g.getFlags()));
        xml += "</ReplicaGroup>";
    }
    for (const SMReplicaEntityInfo& e : request.replicaEntities()) {
        xml += "<ReplicaEntity>";
        appendElement(xml, "ReplicaEntityId", std::to_string(e.getReplicaEntityId()));
        appendElement(xml, "ArrayNum", std::to_string(e.getArrayNum()));
        appendElement(xml, "EntityType", std::to_string(e.getEntityType()));
        appendElement(xml, "EntityId", escapeXmlText(e.getEntityId()));
        appendElement(xml, "EntityName", escapeXmlText(e.getEntityName()));
        appendElement(xml, "Flags", std::to_string(e.getFlags()));
        xml += "</ReplicaEntity>";
    }
    xml += "</MM_SMReserveReplicaGroups>";
    return 0;
}

// The facade's debug object is dereferenced here, so it must exist. The object keeps references to
// the facade and is made fresh for each call.
zqsnap::ReplicaReservation::ReplicaReservation(ZQMMDBSnapInfo& facade)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

int zqsnap::ReplicaReservation::reservationFailed(SMArrayReplicaInfo& request, int code, const char* text,
                                                  const std::string& xml)
{
    // The facade is reset first, so its code and text are this failure's alone, even over a group
    // refusal recorded earlier. The facade's text gets the whole XML, but the debug line gets only
    // the prefix.
    const std::string prefix = spFailure("MM_SMReserveReplicaGroups", code, text);
    m_facade.resetError();
    m_facade.setErrorCode(code);
    m_facade.setErrorString(prefix + xml);
    request.setErrorCode(code);
    m_debug.DebugMM(1, 0, kReserveTag, request.getReqJobId(), -1, "%s", prefix.c_str());
    return -1;
}

int zqsnap::ReplicaReservation::readReservationRows(SMArrayReplicaInfo& request, const std::string& xml,
                                                    ReservedIds& ids, DBtran* tran)
{
    // The statement runs on the transaction it is given; reserveGroups passes the unit's.
    MM_SMReserveReplicaGroups st(tran);
    st.setValues(xml.c_str());
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMReserveReplicaGroups_t& row = *st.getDataPtr();
        // A refusal with no group id fails the whole request. The cursor is closed before leaving,
        // because the rows after it are not read.
        if (row.o_MMErrorCode > 0 && row.o_inpReplicaGroupId == 0) {
            st.closeCursor();
            return reservationFailed(request, row.o_MMErrorCode, row.o_ErrorMsg, xml);
        }
        // A refused group keeps reading the later rows and returns 0, so the reservation still
        // commits. The error is tested before the ids so that a refused group's row never maps an
        // id.
        if (row.o_MMErrorCode > 0) {
            for (SMReplicaGroupInfo& g : request.replicaGroups()) {
                if (g.getReplicaGroupId() == row.o_inpReplicaGroupId) {
                    g.setErrorCode(row.o_MMErrorCode);
                    g.setErrorString(row.o_ErrorMsg);
                }
            }
            // The request's code is the facade's, with the group's reason.
            request.setErrorCode(row.o_MMErrorCode);
            zqsnap::procedureRefused(m_facade, "MM_SMReserveReplicaGroups", row.o_MMErrorCode, row.o_ErrorMsg);
            m_debug.DebugMM(1, 0, kReserveTag, request.getReqJobId(), -1,
                            "Replica group [%d] of the request was refused with error [%d:%s]", row.o_inpReplicaGroupId,
                            row.o_MMErrorCode, row.o_ErrorMsg);
        } else if (row.o_dbReplicaGroupId >= 1) {
            // A row with both a group id and an entity id records only the group. A later row for
            // the same provisional id overwrites the earlier one.
            ids.groups[row.o_inpReplicaGroupId] = row.o_dbReplicaGroupId;
        } else if (row.o_dbEntityId >= 1) {
            ids.entities[row.o_inpEntityId] = row.o_dbEntityId;
        }
    }
    // Reading stops on any nonzero code; only MM_DB_NO_ROW means the rows ran out.
    if (rc != MM_DB_NO_ROW)
        return reservationFailed(request, rc, st.getErrorStr(rc), xml);
    return 0;
}

// For example, group 1 with entities 2 and 3, and rows 1→40, 2→70 and 3→71, become group 40 with
// source 70 and target 71. A group already in error keeps its ids.
void zqsnap::ReplicaReservation::writeBackReservation(SMArrayReplicaInfo& request, const ReservedIds& ids)
{
    for (SMReplicaGroupInfo& g : request.replicaGroups()) {
        if (g.getErrorCode() != 0)
            continue;
        const auto group = ids.groups.find(g.getReplicaGroupId());
        const auto src = ids.entities.find(g.getSrcEntityId());
        const auto tgt = ids.entities.find(g.getTgtEntityId());
        // The group is updated only when all three of its ids were answered for, so it never holds
        // a mix of stored and provisional ids.
        if (group == ids.groups.end() || src == ids.entities.end() || tgt == ids.entities.end()) {
            // Not answered for: the group keeps its ids and says so.
            char text[MMS2_ERROR_TEXT_SIZE] = {};
            MMS2BaseError::getErrorStringForCode(kErrGroupNotReserved, text, MMS2_ERROR_TEXT_SIZE - 1, 0);
            g.setErrorCode(kErrGroupNotReserved);
            g.setErrorString(text);
            request.setErrorCode(kErrGroupNotReserved);
            // The facade keeps the first error it already holds, whether a group refusal or an
            // earlier 60354, and only the first failure sets its code.
            if (m_facade.m_errorCode == 0)
                m_facade.setErrCodeAndErrStringForCode(kErrGroupNotReserved);
            m_debug.DebugMM(1, 0, kReserveTag, request.getReqJobId(), -1,
                            "Replica group [%d] of the request was not reserved by the database.",
                            g.getReplicaGroupId());
            continue;
        }
        g.setReplicaGroupId(group->second);
        g.setSrcEntityId(src->second);
        g.setTgtEntityId(tgt->second);
    }
    for (SMReplicaEntityInfo& e : request.replicaEntities()) {
        const auto entity = ids.entities.find(e.getReplicaEntityId());
        if (entity != ids.entities.end() && entity->second > 0)
            e.setReplicaEntityId(entity->second);
    }
}

int ZQMMDBSnapInfo::updateReplicaGroupInfo(SMArrayReplicaInfo& request, DBtran* tran)
{
    // A new ReplicaReservation is made for each call; it holds no state between calls.
    return zqsnap::ReplicaReservation(*this).reserveGroups(request, tran);
}

int zqsnap::ReplicaReservation::reserveGroups(SMArrayReplicaInfo& request, DBtran* tran)
{
    m_facade.resetError();
    std::string xml;
    m_facade.buildXMLStrForReservingReplicaGroups(request, xml);
    m_debug.DebugMM(1, 0, kReserveTag, request.getReqJobId(), -1, "Input to set MM_SMReserveReplicaGroups [%s]",
                    xml.c_str());
    // `line` makes a callable that writes the given text as a level-1 debug line of this job. The
    // start and the commit are each handed one.
    const auto line = [this, &request](const char* text) {
        return [this, &request, text] { m_debug.DebugMM(1, 0, kReserveTag, request.getReqJobId(), -1, "%s", text); };
    };
    // Start, read and commit run in this order, and the || stops at the first step that fails. The
    // rows are read on unit.get(), the unit's transaction, not directly on tran.
    ZqUnit unit(tran);
    ReservedIds ids;
    if (unit.start(m_facade, line("Failed to start database transaction.")) != 0 ||
        readReservationRows(request, xml, ids, unit.get()) != 0 ||
        unit.commit(m_facade, line("Failed to commit database transaction.")) != 0) {
        request.setErrorCode(m_facade.m_errorCode); // the unit is rolled back as it goes
        return 1;
    }
    // Ids are written back only after the commit succeeded. A failed reservation therefore leaves
    // every id of the request as it was.
    writeBackReservation(request, ids);
    return 1;
}

// ---------------------------------------------------------------- association of snaps with groups

int ZQMMDBSnapInfo::buildXMLStrForUpdatingSnapToReplGroupAssoc(SMVolSnapInfo& set, std::string& xml)
{
    // The copy and application come from the first volume, or are 0 when there is none. For
    // example, an entry with text "12" and ref id 5 becomes <Assoc replicaGroupId="12" snapId="5"
    // />.
    const bool hasVolume = set.numOfVolume() > 0;
    xml = "<MM_SMSnapToReplGroupAssoc>";
    appendElement(xml, "CopyId", std::to_string(hasVolume ? set.volumes().front().getCopyId() : 0));
    appendElement(xml, "AppId", std::to_string(hasVolume ? set.volumes().front().getAppId() : 0));
    for (const SMMetaDataInfo& entry : set.metaData()) {
        if (!isGroupOfSnap(entry))
            continue;
        xml += "<Assoc replicaGroupId=\"" + escapeXmlText(entry.getMetaData()) + "\" snapId=\"" +
            std::to_string(entry.getRefId()) + "\" />";
    }
    xml += "</MM_SMSnapToReplGroupAssoc>";
    return 0;
}

int zqsnap::ReplicaReservation::checkReplicaGroupNotReserved(SMVolSnapInfo& set)
{
    // front() needs at least one volume; associateSnaps checks this before calling. The lookup
    // runs with no transaction, not on the caller's.
    const SMVolumeInfo& volume = set.volumes().front();
    MMMiscDB misc(m_debug);
    bool reserved = false;
    // A failed lookup gives 60353. A group already reserved gives 60352, because the set should
    // have carried group entries. No group reserved gives 0, since there is nothing to associate.
    const int code = misc.isReplicaGroupReserved(volume.getCopyId(), volume.getAppId(), reserved, nullptr) != 0
        ? kErrGroupCheckFailed
        : reserved ? kErrGroupIdMissing
                   : 0;
    if (code == 0)
        return 0;
    m_facade.setErrCodeAndErrStringForCode(code);
    // The lookup's own text follows the standard text of 60353, after ": ".
    if (code == kErrGroupCheckFailed) {
        m_facade.setErrorString(": ");
        m_facade.setErrorString(misc.m_errorString);
    }
    m_debug.DebugMM(1, 0, kAssocTag, set.getJobId(), -1, "%s", m_facade.m_errorString);
    return -1;
}

int ZQMMDBSnapInfo::updateSnapToReplicaGroupAssoc(SMVolSnapInfo& set, DBtran* tran)
{
    return zqsnap::ReplicaReservation(*this).associateSnaps(set, tran);
}

int zqsnap::ReplicaReservation::associateSnaps(SMVolSnapInfo& set, DBtran* tran)
{
    m_facade.resetError();
    if (set.numOfVolume() == 0) {
        // The copy and application come from the set's first volume.
        zqSetCode(m_facade, MM_ERR_BAD_ARGUMENT, false, "the set has no volume");
        m_debug.DebugMM(1, 0, kAssocTag, set.getJobId(), -1, "The set has no volume.");
        return -1;
    }
    // Only entries that isGroupOfSnap accepts count. With none, the procedure is not run at all.
    bool any = false;
    for (const SMMetaDataInfo& entry : set.metaData())
        any = any || isGroupOfSnap(entry);
    if (!any)
        return checkReplicaGroupNotReserved(set);

    std::string xml;
    m_facade.buildXMLStrForUpdatingSnapToReplGroupAssoc(set, xml);
    // This runs on the caller's transaction with no savepoint of its own, unlike the reservation.
    MM_SMSnapToReplGroupAssoc st(tran);
    st.setValues(xml.c_str());
    int counter = 0;
    int rc = 0;
    int code = 0;
    const char* text = "";
    // The first row with a code of 1 or more stops reading; its code and message become the
    // failure.
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMSnapToReplGroupAssoc_t& row = *st.getDataPtr();
        if (row.o_MMErrorCode >= 1) {
            code = row.o_MMErrorCode;
            text = row.o_ErrorMsg;
            break;
        }
    }
    // Success needs both no refusing row and the rows running out. A database error with no
    // refusing row fails with that error's code and text.
    if (code == 0 && rc == MM_DB_NO_ROW)
        return 0;
    if (code == 0) {
        code = rc;
        text = st.getErrorStr(rc);
    }
    const std::string prefix = spFailure("MM_SMSnapToReplGroupAssoc", code, text);
    // The cursor is closed only after the prefix is built, since text may point into the
    // statement's row.
    st.closeCursor();
    m_facade.setErrorCode(code);
    m_facade.setErrorString(prefix + xml);
    m_debug.DebugMM(1, 0, kAssocTag, set.getJobId(), -1, "%s", prefix.c_str());
    return -1;
}
