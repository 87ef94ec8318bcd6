// zq_SMActiveSnapOperation(opType, request, reserved, param), the body of
// procedure MM_SMActiveSnapOperation: reads, sets or deletes the active snaps
// of storage arrays (table SMActiveSnap).
//
// The request is the document the snapshot facade builds:
//   read (1):   <MM_SMActiveSnapOperation ArrayName = "array" />
//   set (3) and delete (5):
//     <MM_SMActiveSnapOperation><ActiveSnapList>
//       <ActiveSnap SMSnapId = "1" ArrayName = "a" SourceDevice = "s"
//                   TargetDevice = "t" Status = "0" Flags = "0" />
//     </ActiveSnapList></MM_SMActiveSnapOperation>
// Texts and numbers are read here and bound, never spliced into SQL. An
// active snap is one array, snap id, source and target device: a set adds
// it or updates its status and flags; a delete removes it.
//
// Rows: read, the array's active snaps by snap id; set, every entry as
// stored, in request order; delete, the entries that existed, as they were.
// One row with o_ErrCode 103 and the reason for another operation or a
// request that is not such a document (nothing written). A failing statement
// fails the call.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;
constexpr long long kRead = 1;
constexpr long long kSet = 3;
constexpr long long kDelete = 5;

struct ActiveSnap {
    long long snapId = 0;
    std::string arrayName, source, target;
    long long status = 0;
    long long flags = 0;
};

const char kColumns[] = "SMSnapId, ArrayName, SourceDevice, TargetDevice, Status, Flags";

void refuse(std::vector<TableRow>& rows, const std::string& reason)
{
    rows.clear();
    rows.push_back(TableRow {Param::integer(0), Param::text(std::string()), Param::text(std::string()),
                             Param::text(std::string()), Param::integer(0), Param::integer(0), Param::integer(kRefused),
                             Param::text(reason)});
}

bool readEntries(const pugi::xml_node& root, std::vector<ActiveSnap>& entries, std::string& reason)
{
    const pugi::xml_node list = root.child("ActiveSnapList");
    if (!list) {
        reason = "the request carries no ActiveSnapList";
        return false;
    }
    for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element)
            continue;
        ActiveSnap entry;
        if (std::string(item.name()) != "ActiveSnap" ||
            !routineWholeNumber(item.attribute("SMSnapId").value(), entry.snapId) ||
            !routineWholeNumber(item.attribute("Status").value(), entry.status) ||
            !routineWholeNumber(item.attribute("Flags").value(), entry.flags)) {
            reason = "an entry of the list is not an ActiveSnap with whole SMSnapId, Status and Flags";
            return false;
        }
        entry.arrayName = item.attribute("ArrayName").value();
        entry.source = item.attribute("SourceDevice").value();
        entry.target = item.attribute("TargetDevice").value();
        entries.push_back(entry);
    }
    return true;
}

std::vector<Param> keyOf(const ActiveSnap& entry)
{
    return {Param::text(entry.arrayName), Param::integer(entry.snapId), Param::text(entry.source),
            Param::text(entry.target)};
}

// Appends the rows of sql (the six columns) to rows, each with no error.
int appendRows(BackendConn& conn, const std::string& sql, const std::vector<Param>& params, std::vector<TableRow>& rows,
               std::string& error)
{
    return forEachRoutineStatementRow(conn, sql, params, error, [&rows](const BackendStmt& st) {
        TableRow row;
        for (int column = 0; column < 6; ++column) {
            if (column == 0 || column >= 4) {
                row.push_back(Param::integer(st.columnInt64(column)));
            } else {
                std::size_t length = 0;
                const char* text = st.columnText(column, &length);
                row.push_back(Param::text(text != nullptr ? std::string(text, length) : std::string()));
            }
        }
        row.push_back(Param::integer(0));
        row.push_back(Param::text(std::string()));
        rows.push_back(std::move(row));
    });
}

const std::string kByKey = std::string("SELECT ") + kColumns +
    " FROM SMActiveSnap WHERE ArrayName = ?1 AND SMSnapId = ?2 AND SourceDevice = ?3 AND TargetDevice = ?4";

int activeSnapOperation(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    const long long opType = args[0].kind == Param::Int ? args[0].i : 0;
    const std::string xml = args[1].kind == Param::Text ? args[1].s : std::string();
    if (opType != kRead && opType != kSet && opType != kDelete) {
        refuse(rows, "operation type " + std::to_string(opType) + " is not 1, 3 or 5");
        return 0;
    }
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    if (!loadRoutineRequest(xml, "MM_SMActiveSnapOperation", doc, root, reason)) {
        refuse(rows, reason);
        return 0;
    }
    if (opType == kRead) {
        const pugi::xml_attribute name = root.attribute("ArrayName");
        if (!name) {
            refuse(rows, "the request names no array");
            return 0;
        }
        return appendRows(conn,
                          std::string("SELECT ") + kColumns +
                              " FROM SMActiveSnap WHERE ArrayName = ?1 ORDER BY SMSnapId, ActiveSnapId",
                          {Param::text(name.value())}, rows, error);
    }
    std::vector<ActiveSnap> entries;
    if (!readEntries(root, entries, reason)) {
        refuse(rows, reason);
        return 0;
    }
    for (const ActiveSnap& entry : entries) {
        int rc = 0;
        if (opType == kSet) {
            std::vector<Param> params = keyOf(entry);
            params.push_back(Param::integer(entry.status));
            params.push_back(Param::integer(entry.flags));
            rc = runRoutineStatement(conn,
                                     "INSERT INTO SMActiveSnap (ArrayName, SMSnapId, SourceDevice, TargetDevice, "
                                     "Status, Flags) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                                     "ON CONFLICT (ArrayName, SMSnapId, SourceDevice, TargetDevice) "
                                     "DO UPDATE SET Status = excluded.Status, Flags = excluded.Flags",
                                     params, error);
            if (rc == 0)
                rc = appendRows(conn, kByKey, keyOf(entry), rows, error);
        } else {
            rc = appendRows(conn, kByKey, keyOf(entry), rows, error);
            if (rc == 0)
                rc = runRoutineStatement(conn,
                                         "DELETE FROM SMActiveSnap WHERE ArrayName = ?1 AND SMSnapId = ?2 AND "
                                         "SourceDevice = ?3 AND TargetDevice = ?4",
                                         keyOf(entry), error);
        }
        if (rc != 0)
            return rc;
    }
    return 0;
}

const TableFunctionRegistrar kActiveSnapOperation({"zq_SMActiveSnapOperation",
                                                   {"o_SMSnapId", "o_ArrayName", "o_SourceDevice", "o_TargetDevice",
                                                    "o_Status", "o_Flags", "o_ErrCode", "o_ErrString"},
                                                   {"opType", "request", "reserved", "param"},
                                                   &activeSnapOperation,
                                                   RoutineAccess::Writes});

} // namespace
} // namespace zqdb
