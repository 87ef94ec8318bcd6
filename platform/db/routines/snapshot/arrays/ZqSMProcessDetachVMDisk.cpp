// zq_SMProcessDetachVMDisk(request, reserved, param), the body of procedure
// MM_SMProcessDetachVMDisk: detaches the disks of an application-aware
// virtual machine snapshot.
//
// The request is the document the snapshot facade builds:
//   <MM_SMProcessDetachVMDisk><MountVMGuid>guid</MountVMGuid>
//   <ParetIndexAFId>10</ParetIndexAFId><ChildAFId>11</ChildAFId>...
//   <Flags>0</Flags></MM_SMProcessDetachVMDisk>
// Every child archive file whose link (ArchVSAAppAFLink) names the virtual
// machine as the one it is mounted on loses that mount; links of other
// machines stay. The GUID and numbers are read here and bound.
//
// One row: the request's flags and o_ErrorCode 0; or 103 and the reason for
// a request that is not such a document or names no virtual machine
// (nothing written). A failing statement fails the call.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

void answer(std::vector<TableRow>& rows, long long flags, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(flags), Param::integer(code), Param::text(text)});
}

int processDetachVMDisk(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                        std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    if (!loadRoutineRequest(xml, "MM_SMProcessDetachVMDisk", doc, root, reason)) {
        answer(rows, 0, kRefused, reason);
        return 0;
    }
    const std::string guid = root.child("MountVMGuid").text().get();
    long long flags = 0, parent = 0;
    if (guid.empty() || !routineWholeNumber(root.child("ParetIndexAFId").text().get(), parent) ||
        !routineWholeNumber(root.child("Flags").text().get(), flags)) {
        answer(rows, 0, kRefused, "the request needs a MountVMGuid and whole ParetIndexAFId and Flags");
        return 0;
    }
    std::vector<long long> children;
    for (pugi::xml_node child = root.child("ChildAFId"); child; child = child.next_sibling("ChildAFId")) {
        long long id = 0;
        if (!routineWholeNumber(child.text().get(), id)) {
            answer(rows, 0, kRefused, "a ChildAFId of the request is not a whole number");
            return 0;
        }
        children.push_back(id);
    }
    for (long long child : children) {
        const int rc = runRoutineStatement(
            conn, "UPDATE ArchVSAAppAFLink SET mountVMGUID = '' WHERE archFileId = ?1 AND mountVMGUID = ?2",
            {Param::integer(child), Param::text(guid)}, error);
        if (rc != 0)
            return rc;
    }
    answer(rows, flags, 0, std::string());
    return 0;
}

const TableFunctionRegistrar kProcessDetachVMDisk({"zq_SMProcessDetachVMDisk",
                                                   {"o_Flags", "o_ErrorCode", "o_ErrorStr"},
                                                   {"request", "reserved", "param"},
                                                   &processDetachVMDisk,
                                                   RoutineAccess::Writes});

} // namespace
} // namespace zqdb
