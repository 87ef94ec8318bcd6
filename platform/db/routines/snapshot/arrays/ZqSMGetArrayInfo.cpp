// zq_SMGetArrayInfo(request, mode, reserved), the body of procedure
// MM_SMGetArrayInfo: finds the storage array (control host) a lookup of the
// snapshot facade names.
//
// The request is the document the facade builds:
//   <MM_SMGetArrayInfo><Flags>512</Flags><ArrayName>a|b</ArrayName>
//     <BaseArrayName>..</BaseArrayName><ReqClntId>5</ReqClntId></MM_SMGetArrayInfo>
// Its values are read here and bound, never spliced into SQL. By flag:
//   1       CtrlHostId: that control host.
//   512     ArrayName: names joined by "|"; the first name that is the array
//           id or the host name of a control host (the lowest id) decides;
//           when none is, the first alias list (metadata type 32 of reference
//           type 5, ascending by id) that holds one of the names.
//   2048    ClientId: the control host whose client it is (the lowest id).
//   4096    ClientName: the control host whose client has that name.
//   65536   CtrlHostId: its physical array, the control host its SourceId
//           names (itself when that names none).
//   131072  CtrlHostId and AddrType: the control host of the same array id
//           whose ReserveField1 holds the address type (the lowest id).
// BaseArrayName, ReqClntId, the mode and the reserved text select nothing.
//
// One row for the array found: its id, the id and text of its alias list
// (0 and empty when it has none), the name that matched (512) and the flag;
// no row when nothing matches; o_ErrorCode 103 and the reason for a request
// that is not such a document. A failing statement fails the call.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"
#include "snapmsg/SMRecords.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
// The alias record of an array, as the snapshot facade keeps it.
constexpr long long kAliasType = SM_MDT_ARRAY_ALIASES;
constexpr long long kControlHostRef = SM_REF_CONTROL_HOST;

struct Lookup {
    long long flags = 0;
    long long ctrlHostId = 0;
    long long clientId = 0;
    long long addrType = 0;
    bool hasCtrlHostId = false, hasClientId = false, hasAddrType = false, hasArrayName = false, hasClientName = false;
    std::string arrayName;
    std::string clientName;
};

bool readRequest(const std::string& xml, Lookup& lookup, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMGetArrayInfo", doc, root, reason))
        return false;
    bool hasFlags = false;
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element)
            continue;
        const std::string name = item.name();
        const char* value = item.child_value();
        bool good = true;
        if (name == "Flags")
            good = hasFlags = routineWholeNumber(value, lookup.flags);
        else if (name == "CtrlHostId")
            good = lookup.hasCtrlHostId = routineWholeNumber(value, lookup.ctrlHostId);
        else if (name == "ClientId")
            good = lookup.hasClientId = routineWholeNumber(value, lookup.clientId);
        else if (name == "AddrType")
            good = lookup.hasAddrType = routineWholeNumber(value, lookup.addrType);
        else if (name == "ReqClntId") {
            long long ignored = 0;
            // Written unsigned by the facades: kept as its bits.
            good = routineUnsignedBits(value, ignored) || routineWholeNumber(value, ignored);
        } else if (name == "ArrayName") {
            lookup.hasArrayName = true;
            lookup.arrayName = value;
        } else if (name == "ClientName") {
            lookup.hasClientName = true;
            lookup.clientName = value;
        } else if (name != "BaseArrayName") {
            reason = "the request names an unknown element <" + name + ">";
            return false;
        }
        if (!good) {
            reason = "the element <" + name + "> does not hold a whole number";
            return false;
        }
    }
    if (!hasFlags) {
        reason = "the request gives no Flags";
        return false;
    }
    return true;
}

// Splits text at every "|" (empty names dropped).
std::vector<std::string> names(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            bar = text.size();
        if (bar > start)
            out.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    return out;
}

// A metadata text out of the envelope the snapshot facade stores it in.
std::string unwrap(const std::string& stored)
{
    static const std::string longPrefix = "<SMMetaDataInfo><![CDATA[", longSuffix = "]]></SMMetaDataInfo>";
    static const std::string shortPrefix = "<SMMetaDataInfo>", shortSuffix = "</SMMetaDataInfo>";
    const std::string* prefix = nullptr;
    const std::string* suffix = nullptr;
    if (stored.compare(0, longPrefix.size(), longPrefix) == 0) {
        prefix = &longPrefix;
        suffix = &longSuffix;
    } else if (stored.compare(0, shortPrefix.size(), shortPrefix) == 0) {
        prefix = &shortPrefix;
        suffix = &shortSuffix;
    } else {
        return stored;
    }
    if (stored.size() < prefix->size() + suffix->size())
        return stored.substr(prefix->size());
    return stored.substr(prefix->size(), stored.size() - prefix->size() - suffix->size());
}

// The first column of sql's first row as a number (0 when there is none).
int firstId(BackendConn& conn, const char* sql, const std::vector<Param>& params, long long& id, std::string& error)
{
    std::vector<Param> row;
    const int rc = runRoutineStatement(conn, sql, params, error, &row);
    id = (rc == 0 && !row.empty() && row[0].kind == Param::Int) ? row[0].i : 0;
    return rc;
}

// By array name: array ids and host names first, then the alias lists.
int byArrayName(BackendConn& conn, const std::string& text, long long& id, std::string& matched, std::string& error)
{
    const std::vector<std::string> candidates = names(text);
    for (const std::string& name : candidates) {
        const int rc =
            firstId(conn,
                    "SELECT MIN(id) FROM (SELECT ControlHostId AS id FROM SMControlHost WHERE SMArrayId = ?1 "
                    "UNION ALL SELECT ControlHostId FROM SMControlHost WHERE SMHostName = ?1)",
                    {Param::text(name)}, id, error);
        if (rc != 0 || id > 0) {
            matched = name;
            return rc;
        }
    }
    int rc = forEachRoutineStatementRow(
        conn,
        "SELECT m.RefId, m.MetaData FROM SMMetaData m WHERE m.MetaDataType = ?1 AND m.RefType = ?2 "
        "AND EXISTS (SELECT 1 FROM SMControlHost h WHERE h.ControlHostId = m.RefId) ORDER BY m.MetaDataId",
        {Param::integer(kAliasType), Param::integer(kControlHostRef)}, error, [&](const BackendStmt& st) {
            if (id > 0)
                return;
            std::size_t length = 0;
            const char* stored = st.columnText(1, &length);
            const std::vector<std::string> aliases =
                names(unwrap(stored != nullptr ? std::string(stored, length) : std::string()));
            for (const std::string& name : candidates) {
                for (const std::string& alias : aliases) {
                    if (alias == name) {
                        id = st.columnInt64(0);
                        matched = name;
                        return;
                    }
                }
            }
        });
    return rc;
}

int getArrayInfo(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    Lookup lookup;
    std::string reason;
    if (!readRequest(xml, lookup, reason)) {
        rows.push_back(TableRow {Param::integer(0), Param::integer(0), Param::text(std::string()),
                                 Param::text(std::string()), Param::integer(0), Param::integer(kRefused),
                                 Param::text(reason), Param::integer(0), Param::integer(0)});
        return 0;
    }
    long long id = 0;
    std::string matched;
    int rc = 0;
    const long long f = lookup.flags;
    if ((f & 1) && lookup.hasCtrlHostId)
        rc = firstId(conn, "SELECT ControlHostId FROM SMControlHost WHERE ControlHostId = ?1",
                     {Param::integer(lookup.ctrlHostId)}, id, error);
    else if ((f & 0x200) && lookup.hasArrayName)
        rc = byArrayName(conn, lookup.arrayName, id, matched, error);
    else if ((f & 0x800) && lookup.hasClientId && lookup.clientId > 0)
        rc = firstId(conn, "SELECT MIN(ControlHostId) FROM SMControlHost WHERE ClientId = ?1",
                     {Param::integer(lookup.clientId)}, id, error);
    else if ((f & 0x1000) && lookup.hasClientName)
        rc = firstId(conn,
                     "SELECT MIN(h.ControlHostId) FROM APP_Client c CROSS JOIN SMControlHost h ON h.ClientId = c.id "
                     "WHERE c.name = ?1",
                     {Param::text(lookup.clientName)}, id, error);
    else if ((f & 0x10000) && lookup.hasCtrlHostId)
        rc = firstId(conn,
                     "SELECT COALESCE((SELECT p.ControlHostId FROM SMControlHost p WHERE p.ControlHostId = h.SourceId "
                     "AND h.SourceId > 0), h.ControlHostId) FROM SMControlHost h WHERE h.ControlHostId = ?1",
                     {Param::integer(lookup.ctrlHostId)}, id, error);
    else if ((f & 0x20000) && lookup.hasCtrlHostId && lookup.hasAddrType)
        rc = firstId(
            conn,
            "SELECT MIN(o.ControlHostId) FROM SMControlHost h CROSS JOIN SMControlHost o ON o.SMArrayId = h.SMArrayId "
            "WHERE h.ControlHostId = ?1 AND o.ReserveField1 = ?2",
            {Param::integer(lookup.ctrlHostId), Param::integer(lookup.addrType)}, id, error);
    if (rc != 0)
        return rc;
    if (id < 1)
        return 0;
    std::vector<Param> alias;
    rc = runRoutineStatement(conn,
                             "SELECT MetaDataId, MetaData FROM SMMetaData WHERE RefId = ?1 AND RefType = ?2 "
                             "AND MetaDataType = ?3 ORDER BY MetaDataId LIMIT 1",
                             {Param::integer(id), Param::integer(kControlHostRef), Param::integer(kAliasType)}, error,
                             &alias);
    if (rc != 0)
        return rc;
    const long long aliasId = alias.empty() ? 0 : alias[0].i;
    const std::string aliasText = alias.size() > 1 && alias[1].kind == Param::Text ? unwrap(alias[1].s) : "";
    rows.push_back(TableRow {Param::integer(id), Param::integer(aliasId), Param::text(aliasText), Param::text(matched),
                             Param::integer(f), Param::integer(0), Param::text(std::string()), Param::integer(0),
                             Param::integer(0)});
    return 0;
}

const TableFunctionRegistrar kGetArrayInfo({"zq_SMGetArrayInfo",
                                            {"o_ControlHostId", "o_MetaDataId", "o_ArrayAlias", "o_ArrayName", "o_Flag",
                                             "o_ErrorCode", "o_ErrorStr", "o_ReserveParam1", "o_ReserveParam2"},
                                            {"request", "mode", "reserved"},
                                            &getArrayInfo});

} // namespace
} // namespace zqdb
