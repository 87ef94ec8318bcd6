// Routine of the auxiliary copy jobs that work through an external
// data-management product:
//
// zq_SMAuxCopyUpdateDFM(request, mode, reserved)
//   <MM_SMAuxCopyUpdateDFM><AuxCopyJobId/><KelVaneId/><ArchGroupCopyId/>
//   <ControlHostId/><DataSetId/><DataSetSID/><ExtBackupVersion/>
//   <ExtBackupVersionSID/><ExtBackupInstanceId/><ExtBackupInstanceSID/>
//   <ExtJobId/><ExtJobSID/><Status/><FailureReason/><BytesTransfered/><Flags/>
//   </MM_SMAuxCopyUpdateDFM>
//   The SMDFMJob row of the job, copy, array, dataset and external job
//   (DataSetSID, ExtJobSID) takes the record's values, or is added when
//   there is none. One row: the counts added and updated (1 and 0, or 0
//   and 1).
//
// The request is read as a document and every value is bound. A request
// that is not its document, or misses a number, fails the call with the
// reason before anything is written.
#include <ctime>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr int kBadRequest = 1;

const char* const kNumbers[] = {
    "AuxCopyJobId",        "KelVaneId", "ArchGroupCopyId", "ControlHostId",   "DataSetId", "ExtBackupVersion",
    "ExtBackupInstanceId", "ExtJobId",  "Status",          "BytesTransfered", "Flags"};
const char* const kTexts[] = {"DataSetSID", "ExtBackupVersionSID", "ExtBackupInstanceSID", "ExtJobSID",
                              "FailureReason"};

int auxCopyUpdateDFM(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    const std::string request = !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
    if (!loadRoutineRequest(request, "MM_SMAuxCopyUpdateDFM", doc, root, error))
        return kBadRequest;
    // Values bound as ?1.. in the order of kNumbers, then kTexts.
    std::vector<Param> values;
    for (const char* name : kNumbers) {
        long long value = 0;
        if (!routineChildNumber(root, name, value)) {
            error = std::string("the request has no whole ") + name;
            return kBadRequest;
        }
        values.push_back(Param::integer(value));
    }
    for (const char* name : kTexts)
        values.push_back(Param::text(root.child_value(name)));
    values.push_back(Param::integer(static_cast<long long>(std::time(nullptr))));

    std::vector<Param> found;
    int rc = runRoutineStatement(conn,
                                 "SELECT DFMJobId FROM SMDFMJob WHERE AuxCopyJobId = ?1 AND ArchGroupCopyId = ?2 AND "
                                 "ControlHostId = ?3 AND DataSetSID = ?4 AND ExtJobSID = ?5",
                                 {values[0], values[2], values[3], values[11], values[14]}, error, &found);
    if (rc != 0)
        return rc;
    if (found.empty()) {
        rc = runRoutineStatement(
            conn,
            "INSERT INTO SMDFMJob (AuxCopyJobId, KelVaneId, ArchGroupCopyId, ControlHostId, DataSetId,"
            " ExtBackupVersion, ExtBackupInstanceId, ExtJobId, Status, BytesTransfered, Flags, DataSetSID,"
            " ExtBackupVersionSID, ExtBackupInstanceSID, ExtJobSID, FailureReason, UpdateTime)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17)",
            values, error);
    } else {
        values.push_back(found[0]);
        rc = runRoutineStatement(conn,
                                 "UPDATE SMDFMJob SET KelVaneId = ?2, DataSetId = ?5, ExtBackupVersion = ?6,"
                                 " ExtBackupInstanceId = ?7, ExtJobId = ?8, Status = ?9, BytesTransfered = ?10,"
                                 " Flags = ?11, ExtBackupVersionSID = ?13, ExtBackupInstanceSID = ?14,"
                                 " FailureReason = ?16, UpdateTime = ?17 WHERE DFMJobId = ?18",
                                 values, error);
    }
    if (rc != 0)
        return rc;
    rows.push_back(TableRow {Param::integer(found.empty() ? 1 : 0), Param::integer(found.empty() ? 0 : 1)});
    return 0;
}

const TableFunctionRegistrar kAuxCopyUpdateDFM({"zq_SMAuxCopyUpdateDFM",
                                                {"o_RowInserted", "o_RowUpdated"},
                                                {"request", "mode", "reserved"},
                                                &auxCopyUpdateDFM,
                                                RoutineAccess::Writes});

} // namespace
} // namespace zqdb
