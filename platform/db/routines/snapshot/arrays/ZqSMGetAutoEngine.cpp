// zq_SMGetAutoEngine(request, param2, param3, param4), the body of procedure
// MM_SMGetAutoEngine: the snapshot engines for a set of array vendors.
//
// The request is the document the snapshot facade builds,
//   <MM_SMGetAutoEngine><Vendor>name</Vendor>...</MM_SMGetAutoEngine>
// read here as data; the names are bound (as one in-list text taken apart by
// zq_inlist), never spliced into SQL. Rows: every engine whose SCSI vendor
// name is one of them (compared without regard to case), each once,
// ascending by engine id. The other inputs select nothing. A request that is
// not such a document fails the call with the reason.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr int kRefused = 1; // the engine's generic error

const char* const kColumns[] = {
    "o_SnapShotEngineId",
    "o_SnapVendorName",
    "o_SnapEngineName",
    "o_SnapEngineDLL",
    "o_Version",
    "o_Capabilities",
    "o_SnapShotEngineFlags",
    "o_MountCacheExpiryInterval",
    "o_MountStatusUpdateExpiryInterval",
    "o_SnapEngineType",
    "o_SnapEngineExePath",
    "o_ReserveField1",
    "o_ReserveField2",
    "o_ReserveFieldStr",
    "o_CleanupCheckExpiryInterval",
    "o_GUIOptions",
    "o_GUIDefault",
    "o_MountCleanupInterval",
    "o_MountCleanupRetryCount",
    "o_DeleteCleanupInterval",
    "o_DeleteCleanupRetryCount",
    "o_ReconInterval",
    "o_ReconRetryCount",
    "o_ReportInterval",
    "o_ReportRetryCount",
    "o_VendorId",
    "o_SCSIVendorName",
    "o_ProductName",
    "o_VPDPages",
};

// The vendor names of the request as an in-list text ('a','b'), quotes
// doubled; empty when it names none.
bool readRequest(const std::string& xml, std::string& inList, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMGetAutoEngine", doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        if (std::string(element.name()) != "Vendor") {
            reason = std::string("<") + element.name() + "> is not a vendor of the request";
            return false;
        }
        inList += inList.empty() ? "('" : ",'";
        for (const char* c = element.child_value(); *c != '\0'; ++c) {
            if (*c == '\'')
                inList += '\'';
            inList += *c;
        }
        inList += '\'';
    }
    if (!inList.empty())
        inList += ')';
    return true;
}

int getAutoEngine(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::string inList, reason;
    if (!readRequest(xml, inList, reason)) {
        error = "MM_SMGetAutoEngine: " + reason;
        return kRefused;
    }
    if (inList.empty())
        return 0;
    return forEachRoutineStatementRow(
        conn,
        "SELECT SnapShotEngineId, SnapVendorName, SnapEngineName, SnapEngineDLL, Version, Capabilities, "
        "SnapShotEngineFlags, MountCacheExpiryInterval, MountStatusUpdateExpiryInterval, SnapEngineType, "
        "SnapEngineExePath, ReserveField1, ReserveField2, ReserveFieldStr, CleanupCheckExpiryInterval, GUIOptions, "
        "GUIDefault, MountCleanupInterval, MountCleanupRetryCount, DeleteCleanupInterval, DeleteCleanupRetryCount, "
        "ReconInterval, ReconRetryCount, ReportInterval, ReportRetryCount, VendorId, SCSIVendorName, ProductName, "
        "VPDPages FROM SMSnapShotEngine WHERE SCSIVendorName IN (SELECT value FROM zq_inlist(?1)) "
        "ORDER BY SnapShotEngineId",
        {Param::text(inList)}, error, [&rows](const BackendStmt& st) {
            rows.emplace_back();
            routineRowParams(st, rows.back());
        });
}

const TableFunctionRegistrar kGetAutoEngine({"zq_SMGetAutoEngine",
                                             std::vector<std::string>(std::begin(kColumns), std::end(kColumns)),
                                             {"request", "param2", "param3", "param4"},
                                             &getAutoEngine});

} // namespace
} // namespace zqdb
