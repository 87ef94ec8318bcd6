// Bodies of the procedures that record the work of snapshot operations:
//   zq_SMUpdateMAStats(request, reserved, param), of MM_SMUpdateMAStats:
//     <MM_SMUpdateMAStats><OpType>2</OpType><HostId>7</HostId>
//     <ActionFlags> 5</ActionFlags></MM_SMUpdateMAStats>
//     counts one operation of that type for the media agent host in SMMAStats
//     (its action flags and the time kept);
//   zq_SMUpdateVolumeProgress(request, reserved), of MM_SMUpdateVolumeProgress:
//     <MM_SMUpdateVolumeProgress><ISSnapOpStat ReqId="1" WorkerProcessId="2"
//     WorkerThreadId="3" ><Volume SMVolumeId="4" MountVolumeId="5" />
//     </ISSnapOpStat></MM_SMUpdateVolumeProgress>
//     records per volume and mount volume the request and worker handling it
//     in SMVolumeProgress.
// Requests are read as documents; every number is whole (the process and
// thread ids unsigned 64-bit) and bound. One row each: o_ErrorCode 0, or 103
// with the reason for a request that is not such a document (nothing
// written). A failing statement fails the call.
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

// Code put in o_ErrorCode when the request cannot be read. On that path nothing is written and the
// body returns 0, so the caller gets a row rather than a failed call.
constexpr long long kRefused = 103;

// Appends the two-column (o_ErrorCode, o_ErrorStr) row. Each path of both bodies that returns 0
// calls this once. A path that returns a failing statement's code adds no row.
void answer(std::vector<TableRow>& rows, long long code, const std::string& text)
{
    rows.push_back(TableRow {Param::integer(code), Param::text(text)});
}

// A whole number of an element's text (blanks around it allowed).
bool elementNumber(const pugi::xml_node& root, const char* name, long long& value)
{
    // Only the first child with this name is read, so a repeated element after it is ignored.
    const pugi::xml_node node = root.child(name);
    if (!node)
        return false;
    std::string text = node.text().get();
    // Blanks at both ends are cut before parsing. For example, " 5" gives first = 1 and last = 1,
    // so one character, "5", is kept. Text that is empty or all blanks becomes an empty string.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    return routineWholeNumber(text.c_str(), value);
}

int updateMAStats(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    // A first argument that is not text is read as an empty string.
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    long long opType = 0, hostId = 0, flags = 0;
    // loadRoutineRequest checks the root name and fills doc, root and reason. doc stays in scope
    // because root points into it.
    if (!loadRoutineRequest(xml, "MM_SMUpdateMAStats", doc, root, reason)) {
        answer(rows, kRefused, reason);
        return 0;
    }
    // All three elements must be present and whole before anything is written. The first one that
    // fails stops the checks.
    if (!elementNumber(root, "OpType", opType) || !elementNumber(root, "HostId", hostId) ||
        !elementNumber(root, "ActionFlags", flags)) {
        answer(rows, kRefused, "the request needs whole numbers in OpType, HostId and ActionFlags");
        return 0;
    }
    // Upserts on (HostId, OpType). The first operation inserts OperationCount 1, and each later
    // one adds 1 and overwrites the flags and time. For example, HostId 7 and OpType 2 sent twice,
    // with flags 5 and then 3, leave OperationCount 2 and LastActionFlags 3.
    const int rc =
        runRoutineStatement(conn,
                            "INSERT INTO SMMAStats (HostId, OpType, OperationCount, LastActionFlags, LastUpdateTime) "
                            "VALUES (?1, ?2, 1, ?3, ?4) ON CONFLICT (HostId, OpType) DO UPDATE SET "
                            "OperationCount = OperationCount + 1, LastActionFlags = excluded.LastActionFlags, "
                            "LastUpdateTime = excluded.LastUpdateTime",
                            {Param::integer(hostId), Param::integer(opType), Param::integer(flags),
                             Param::integer(static_cast<long long>(std::time(nullptr)))},
                            error);
    // A failing statement returns its code with error filled and no row added.
    if (rc != 0)
        return rc;
    answer(rows, 0, std::string());
    return 0;
}

// One row of SMVolumeProgress: the volume pair that is the key, plus the request and worker ids
// copied from the enclosing ISSnapOpStat.
struct Progress {
    long long volumeId, mountVolumeId, reqId, process, thread;
};

bool readProgress(const pugi::xml_node& root, std::vector<Progress>& entries, std::string& reason)
{
    // Text and comment nodes between entries are skipped, and only elements are checked.
    for (pugi::xml_node stat = root.first_child(); stat; stat = stat.next_sibling()) {
        if (stat.type() != pugi::node_element)
            continue;
        long long reqId = 0, process = 0, thread = 0;
        // The process and thread ids go through routineUnsignedBits instead of routineWholeNumber,
        // into the same long long fields. A missing attribute reaches the parser as an empty
        // value.
        if (std::string(stat.name()) != "ISSnapOpStat" || !routineWholeNumber(stat.attribute("ReqId").value(), reqId) ||
            !routineUnsignedBits(stat.attribute("WorkerProcessId").value(), process) ||
            !routineUnsignedBits(stat.attribute("WorkerThreadId").value(), thread)) {
            reason = "an entry of the request is not an ISSnapOpStat with whole ReqId, WorkerProcessId and "
                     "WorkerThreadId";
            return false;
        }
        // Each Volume child yields one entry carrying its stat's ReqId and worker ids. An
        // ISSnapOpStat with no Volume children adds nothing.
        for (pugi::xml_node volume = stat.first_child(); volume; volume = volume.next_sibling()) {
            if (volume.type() != pugi::node_element)
                continue;
            Progress entry {0, 0, reqId, process, thread};
            if (std::string(volume.name()) != "Volume" ||
                !routineWholeNumber(volume.attribute("SMVolumeId").value(), entry.volumeId) ||
                !routineWholeNumber(volume.attribute("MountVolumeId").value(), entry.mountVolumeId)) {
                reason = "a volume of the request is not a Volume with whole SMVolumeId and MountVolumeId";
                return false;
            }
            // Entries are kept in document order, which decides which of two entries for the same
            // pair is written last.
            entries.push_back(entry);
        }
    }
    return true;
}

int updateVolumeProgress(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                         std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    pugi::xml_document doc;
    pugi::xml_node root;
    std::string reason;
    // The whole request is read into entries before any write. A bad entry anywhere refuses the
    // call with nothing written.
    std::vector<Progress> entries;
    if (!loadRoutineRequest(xml, "MM_SMUpdateVolumeProgress", doc, root, reason) ||
        !readProgress(root, entries, reason)) {
        answer(rows, kRefused, reason);
        return 0;
    }
    // One timestamp is taken for the request, so every row it writes gets the same UpdateTime.
    const long long now = static_cast<long long>(std::time(nullptr));
    // Entries are upserted one at a time in order, keyed on (SMVolumeId, MountVolumeId). For
    // example, volume 4 with mount volume 5 listed twice, with ReqId 1 and then 9, ends holding
    // ReqId 9. The loop stops at the first failing statement.
    for (const Progress& entry : entries) {
        const int rc = runRoutineStatement(
            conn,
            "INSERT INTO SMVolumeProgress (SMVolumeId, MountVolumeId, ReqId, WorkerProcessId, WorkerThreadId, "
            "UpdateTime) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (SMVolumeId, MountVolumeId) DO UPDATE SET "
            "ReqId = excluded.ReqId, WorkerProcessId = excluded.WorkerProcessId, "
            "WorkerThreadId = excluded.WorkerThreadId, UpdateTime = excluded.UpdateTime",
            {Param::integer(entry.volumeId), Param::integer(entry.mountVolumeId), Param::integer(entry.reqId),
             Param::integer(entry.process), Param::integer(entry.thread), Param::integer(now)},
            error);
        if (rc != 0)
            return rc;
    }
    answer(rows, 0, std::string());
    return 0;
}

// Registers the name with its two output columns and three parameters, marked as writing. The body
// reads only the first argument.
const TableFunctionRegistrar kUpdateMAStats({"zq_SMUpdateMAStats",
                                             {"o_ErrorCode", "o_ErrorStr"},
                                             {"request", "reserved", "param"},
                                             &updateMAStats,
                                             RoutineAccess::Writes});
// Registered like zq_SMUpdateMAStats, but with two parameters.
const TableFunctionRegistrar kUpdateVolumeProgress({"zq_SMUpdateVolumeProgress",
                                                    {"o_ErrorCode", "o_ErrorStr"},
                                                    {"request", "reserved"},
                                                    &updateVolumeProgress,
                                                    RoutineAccess::Writes});

} // namespace
} // namespace zqdb
