// Snapshot facade: the members of the datasets of an external
// data-management product added (each member given its id), the snaps that
// hold them recorded, and aged datasets and members deleted, each through
// its procedure in a unit of its own (a savepoint inside the caller's
// transaction when one is open).
//
// Requests carry every text XML-escaped. A member keeps the id it had until
// the whole call succeeded; a member the procedure gives no id fails the
// call. The deletion of aged datasets and members runs one unit per dataset
// and per member: a unit that fails leaves its dataset or member as it was
// and the next one runs.
#include "facades/snapshot/prune/ZQMMDBSnapInfoDataSetWrites.h"

#include "Db/Proc/MM_SMAddDFMDataSetMembers.h"
#include "Db/Proc/MM_SMAddSnapDataSetMemberMap.h"
#include "Db/Proc/MM_SMDeleteDFMDataSetsAndMembers.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Tags under which each operation's debug lines are written; every cleanup unit writes under the
// third.
const char kAddTag[] = "ZQMMDBSnapInfo::addDatatSetMembers";
const char kMapTag[] = "ZQMMDBSnapInfo::mapSnapDataSetMembers";
const char kCleanupTag[] = "ZQMMDBSnapInfo::dbCleanupAgedDataSetsAndMembers";

// The add and cleanup paths set 60913 for failures the procedure gives no code of its own; the
// snap-to-member map path sets 60914 on any failure.
constexpr int kErrDataSetMembers = 60913;
constexpr int kErrSnapMemberMap = 60914;

// Appends one element holding the number in decimal, e.g. name "Id" and value 3 give <Id>3</Id>;
// the name goes in as given, unescaped.
void appendElement(std::string& xml, const char* name, long long value)
{
    xml += '<';
    xml += name;
    xml += '>';
    xml += std::to_string(value);
    xml += "</";
    xml += name;
    xml += '>';
}

// Text values pass through escapeXmlText, so a member name holding markup characters cannot alter
// the request's structure.
void appendElement(std::string& xml, const char* name, const std::string& value)
{
    xml += '<';
    xml += name;
    xml += '>';
    xml += escapeXmlText(value);
    xml += "</";
    xml += name;
    xml += '>';
}

// The request of addDataSetMembers: each member with its sequence number
// (from 1) as Id.
std::string addMembersXml(const std::vector<SMDataSetMemberInfo>& members)
{
    std::string xml = "<MM_SMAddDFMDataSetMembers>";
    int seq = 0;
    for (const SMDataSetMemberInfo& m : members) {
        xml += "<DataSetMember>";
        // Members are numbered 1..n in vector order; the procedure's rows are keyed by this number
        // and checkDataSetMemberRows looks up i+1, so the two must stay in step.
        appendElement(xml, "Id", ++seq);
        appendElement(xml, "ControlHostId", m.getControlHostId());
        appendElement(xml, "AppId", m.getAppId());
        appendElement(xml, "DataSetId", m.getDataSetId());
        appendElement(xml, "DataSetMemberId", m.getDataSetMemberId());
        appendElement(xml, "ExtDataSetId", m.getExtDataSetId());
        appendElement(xml, "ExtDataSetMemberId", m.getExtDataSetMemberId());
        appendElement(xml, "ExtDataSetMemberName", m.getExtDataSetMemberName());
        appendElement(xml, "Flags", m.getFlags());
        xml += "</DataSetMember>";
    }
    return xml + "</MM_SMAddDFMDataSetMembers>";
}

// The line of a unit that did not start or commit.
auto unitLine(ZQMMDBSnapInfo& facade, const char* tag, long long jobId, const char* text)
{
    // The lambda holds the facade by reference and the tag and text as pointers, so it must run
    // while the facade lives; the start and commit texts below are static literals.
    return [&facade, tag, jobId, text] { ZQSnapInfoAccess::debug(facade)->DebugMM(1, 0, tag, jobId, -1, "%s", text); };
}

constexpr const char kStartFailed[] = "Failed to start database transaction.";
constexpr const char kCommitFailed[] = "Failed to commit database transaction.";

// The catalogue text of code.
std::string codeText(int code)
{
    // The buffer starts zeroed and the lookup is given one byte less than its size, so the
    // returned text always ends within it.
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    MMS2BaseError::getErrorStringForCode(code, text, MMS2_ERROR_TEXT_SIZE - 1, 0);
    return text;
}

} // namespace

// ---------------------------------------------------------------- members

zqsnap::DataSetWrites::DataSetWrites(ZQMMDBSnapInfo& facade)
    : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade))
{ }

// Each row maps its sequence number (o_Id) to the member id the database assigned. A later row
// with the same o_Id overwrites the earlier one. The first row with an error code above 0 stops
// the read: the catalogue text plus the procedure's message goes to the facade, and the cursor is
// closed.
int zqsnap::DataSetWrites::runAddDataSetMembers(const std::string& xml, std::map<int, int>& ids, std::string& errorText,
                                                long long jobId, DBtran* tran)
{
    m_debug.DebugMM(3, 0, kAddTag, jobId, -1, "Input XML for MM_SMAddDFMDataSetMembers : [%s]", xml.c_str());
    MM_SMAddDFMDataSetMembers st(tran);
    st.setValues(xml.c_str(), 0, "");
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMAddDFMDataSetMembers_t& row = *st.getDataPtr();
        if (row.o_errCode > 0) {
            errorText = codeText(row.o_errCode) + " " + row.o_errMsg;
            m_facade.setErrorCode(row.o_errCode);
            m_facade.setErrorString(errorText);
            m_debug.DebugMM(-1, 0, kAddTag, jobId, -1, "Failed to add Dataset Members with error [%d:%s]",
                            row.o_errCode, row.o_errMsg);
            st.closeCursor();
            return -1;
        }
        ids[row.o_Id] = row.o_DataSetMemberId;
    }
    // MM_DB_NO_ROW is the normal end of the rows; any other code is a statement failure, reported
    // as 60913 with the statement's text.
    if (rc == MM_DB_NO_ROW)
        return 0;
    const char* text = st.getErrorStr(rc);
    errorText = codeText(kErrDataSetMembers) + ": " + text;
    m_facade.setErrorCode(kErrDataSetMembers);
    m_facade.setErrorString(errorText);
    m_debug.DebugMM(-1, 0, kAddTag, jobId, -1, "Failed to add Dataset Members with error [%d:%s]", rc, text);
    return -1;
}

// Stops at the first member whose sequence number has no id above 0. For example, with three
// members and rows {1:40, 3:42}, member 2 fails, and the error text names its external member id.
int zqsnap::DataSetWrites::checkDataSetMemberRows(const std::vector<SMDataSetMemberInfo>& members,
                                                  const std::map<int, int>& ids, std::string& errorText,
                                                  long long jobId)
{
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto found = ids.find(static_cast<int>(i) + 1);
        if (found != ids.end() && found->second > 0)
            continue;
        errorText = codeText(kErrDataSetMembers) + ": the database gave no id to dataset member [" +
            members[i].getExtDataSetMemberId() + "]";
        m_facade.setErrorCode(kErrDataSetMembers);
        m_facade.setErrorString(errorText);
        m_debug.DebugMM(-1, 0, kAddTag, jobId, -1, "No dataset member id for member [%d] of the request",
                        static_cast<int>(i) + 1);
        return -1;
    }
    return 0;
}

// Each call builds a new DataSetWrites on this facade, so no state is carried between calls.
int ZQMMDBSnapInfo::addDataSetMembers(std::vector<SMDataSetMemberInfo>& members, std::string& errorText, DBtran* tran)
{
    return zqsnap::DataSetWrites(*this).addMembers(members, errorText, tran);
}

int zqsnap::DataSetWrites::addMembers(std::vector<SMDataSetMemberInfo>& members, std::string& errorText, DBtran* tran)
{
    // An empty list is refused before any unit starts, with -1 rather than the facade's code.
    if (members.empty()) {
        zqSetCode(m_facade, MM_ERR_BAD_ARGUMENT, false, "the list of dataset members is empty");
        m_debug.DebugMM(1, 0, kAddTag, 0, -1, "Empty DataSet Member list. Nothing can be done.");
        return -1;
    }
    // The first member's job id labels every line of the call.
    const long long jobId = members.front().getJobId();
    ZqUnit unit(tran);
    // A failed start returns the facade's code, which the start sets, whereas
    // mapSnapDataSetMembers returns -1.
    if (unit.start(m_facade, unitLine(m_facade, kAddTag, jobId, kStartFailed)) != 0)
        return m_facade.m_errorCode;
    std::map<int, int> ids; // sequence number -> member id
    // Runs in order: the procedure, then the id check, then the commit. The first failure returns
    // the facade's code without committing, and the members are left unchanged.
    if (runAddDataSetMembers(addMembersXml(members), ids, errorText, jobId, unit.get()) != 0 ||
        checkDataSetMemberRows(members, ids, errorText, jobId) != 0 ||
        unit.commit(m_facade, unitLine(m_facade, kAddTag, jobId, kCommitFailed)) != 0)
        return m_facade.m_errorCode;
    // Ids are written back only after the commit, and every key 1..n is known to exist because
    // checkDataSetMemberRows passed.
    for (std::size_t i = 0; i < members.size(); ++i)
        members[i].setDataSetMemberId(ids[static_cast<int>(i) + 1]);
    return 0;
}

// ---------------------------------------------------------------- snap-to-member maps

int ZQMMDBSnapInfo::mapSnapDataSetMembers(std::vector<SMSnapDataSetMemberMapInfo>& maps, DBtran* tran)
{
    // An empty list is refused with MM_ERR_BAD_ARGUMENT before any unit starts.
    if (maps.empty()) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the list of snap-to-dataset member maps is empty");
        m_pDebug->DebugMM(1, 0, kMapTag, 0, -1, "Empty DataSet Member list. Nothing can be done.");
        return -1;
    }
    const long long jobId = maps.front().getJobId();
    ZqUnit unit(tran);
    if (unit.start(*this, unitLine(*this, kMapTag, jobId, kStartFailed)) != 0)
        return -1;
    // Each map becomes one SnapDataSetMemberMap element; the ids are numbers, so nothing here
    // needs escaping.
    std::string xml = "<MM_SMAddSnapDataSetMemberMap>";
    for (const SMSnapDataSetMemberMapInfo& map : maps) {
        xml += "<SnapDataSetMemberMap>";
        appendElement(xml, "SMSnapId", map.getSMSnapId());
        appendElement(xml, "DataSetMemberId", map.getDataSetMemberId());
        xml += "</SnapDataSetMemberMap>";
    }
    xml += "</MM_SMAddSnapDataSetMemberMap>";
    m_pDebug->DebugMM(3, 0, kMapTag, jobId, -1, "Input XML for MM_SMAddSnapDataSetMemberMap : [%s]", xml.c_str());

    MM_SMAddSnapDataSetMemberMap st(unit.get());
    st.setValues(xml.c_str(), 0, "");
    // Only one result row is read; a nonzero rc means the statement itself failed.
    const int rc = getOneRow(&st, false, -1, 0);
    const MM_SMAddSnapDataSetMemberMap_t& row = *st.getDataPtr();
    // A statement failure or an error row both set 60914. The stored text is the statement's
    // error, or a fixed message when only the row refused, and the call returns -1 without
    // committing.
    if (rc != 0 || row.o_errCode >= 1) {
        setErrorCode(kErrSnapMemberMap);
        setErrorString(rc != 0 ? st.getErrorStr(rc) : "Failed to add Snap to Dataset Member Map.");
        m_pDebug->DebugMM(-1, 0, kMapTag, jobId, -1, "Failed to add Snap Dataset Member Map with error [%d:%s]",
                          rc != 0 ? rc : row.o_errCode, rc != 0 ? st.getErrorStr(rc) : row.o_errMsg);
        return -1;
    }
    // The commit's failure turns into -1; the facade's code is not returned.
    return unit.commit(*this, unitLine(*this, kMapTag, jobId, kCommitFailed)) != 0 ? -1 : 0;
}

// ---------------------------------------------------------------- aged datasets and members

int zqsnap::DataSetWrites::cleanupDataSetUnit(const std::string& xml, DBtran* tran)
{
    // Every cleanup line carries the console job id, since the call has no job of its own.
    m_debug.DebugMM(1, 0, kCleanupTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                    "Input XML to stored procedure MM_SMDeleteDFMDataSetsAndMembers [%s]", xml.c_str());
    ZqUnit unit(tran);
    if (unit.start(m_facade, unitLine(m_facade, kCleanupTag, ZQMMDBSnapInfo::kConsoleJobId, kStartFailed)) != 0)
        return -1;
    MM_SMDeleteDFMDataSetsAndMembers st(unit.get());
    st.setValues(xml.c_str(), 0, "");
    const int rc = getOneRow(&st, false, -1, 0);
    const MM_SMDeleteDFMDataSetsAndMembers_t& row = *st.getDataPtr();
    // A statement failure and an error row are treated the same: 60913 is set and 1 is returned,
    // so cleanupAged goes on with the next unit.
    if (rc != 0 || row.o_errCode >= 1) {
        m_facade.setErrorCode(kErrDataSetMembers);
        m_facade.setErrorString("Failed to delete DFM Datasets and Dataset Members from Hubkeep database.");
        m_debug.DebugMM(-1, 0, kCleanupTag, ZQMMDBSnapInfo::kConsoleJobId, -1,
                        "Failed to delete DFM Datasets and Dataset Members from Hubkeep database with error[%d:%s]",
                        rc != 0 ? rc : row.o_errCode, rc != 0 ? st.getErrorStr(rc) : row.o_errMsg);
        return 1;
    }
    return unit.commit(m_facade, unitLine(m_facade, kCleanupTag, ZQMMDBSnapInfo::kConsoleJobId, kCommitFailed)) != 0
        ? -1
        : 0;
}

int ZQMMDBSnapInfo::dbCleanupAgedDataSetsAndMembers(const std::vector<int>& dataSetIds,
                                                    const std::vector<int>& memberIds, DBtran* tran)
{
    return zqsnap::DataSetWrites(*this).cleanupAged(dataSetIds, memberIds, tran);
}

int zqsnap::DataSetWrites::cleanupAged(const std::vector<int>& dataSetIds, const std::vector<int>& memberIds,
                                       DBtran* tran)
{
    const std::string open = "<MM_SMDeleteDFMDataSetsAndMembers>";
    const std::string close = "</MM_SMDeleteDFMDataSetsAndMembers>";
    // When both lists are empty, one request with an empty root element still runs; any nonzero
    // unit result becomes -1.
    if (dataSetIds.empty() && memberIds.empty())
        return cleanupDataSetUnit(open + close, tran) == 0 ? 0 : -1;
    bool refused = false;
    // One unit per dataset, then one per member; a start or commit that
    // fails ends the call.
    for (std::size_t i = 0; i < dataSetIds.size() + memberIds.size(); ++i) {
        std::string xml = open;
        if (i < dataSetIds.size()) {
            xml += "<DataSet>";
            appendElement(xml, "DataSetId", dataSetIds[i]);
            xml += "</DataSet>";
        } else {
            xml += "<DataSetMember>";
            appendElement(xml, "DataSetMemberId", memberIds[i - dataSetIds.size()]);
            xml += "</DataSetMember>";
        }
        const int rc = cleanupDataSetUnit(xml + close, tran);
        // A start or commit failure ends the call at once; units already committed stay committed.
        if (rc < 0)
            return -1;
        // A refused unit is remembered while the following units still run.
        refused = refused || rc > 0;
    }
    // The call reports -1 if any unit was refused, even when the later units succeeded.
    return refused ? -1 : 0;
}
