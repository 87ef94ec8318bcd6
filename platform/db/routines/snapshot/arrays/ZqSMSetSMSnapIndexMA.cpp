// zq_SMSetSMSnapIndexMA(request), the body of procedure
// MM_SMSetSMSnapIndexMA: records which media agent holds the index of each
// snapshot job.
//
// The request is the document the snapshot facade builds:
//   <MM_SMSetSMSnapIndexMAReq><JobIndexMAPair jobId="7" kelVaneId="2"
//     snapIndexMAClientId="12" flags="0"  /></MM_SMSetSMSnapIndexMAReq>
// Its numbers are read here and bound, never spliced into SQL. Every pair is
// checked (whole numbers, a client that exists) before any is written; a
// pair sets the media agent and flags of its job (table SMSnapIndexMA).
//
// Rows: one per pair in request order: error code 0, output 1 when the job
// already had that media agent and those flags, else 0, and the pair's
// numbers (each in 32 bits, as the result columns hold them). A request
// without pairs gives one row with output 1 (nothing to add). A request that
// is not such a document, or names a client that does not exist, gives one
// row with error code 103 and the reason, and nothing is written. A failing
// statement fails the call.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr long long kRefused = 103;

struct Pair {
    long long jobId = 0, kelVaneId = 0, clientId = 0, flags = 0;
};

bool readRequest(const std::string& xml, std::vector<Pair>& pairs, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMSetSMSnapIndexMAReq", doc, root, reason))
        return false;
    for (pugi::xml_node item = root.first_child(); item; item = item.next_sibling()) {
        if (item.type() != pugi::node_element)
            continue;
        Pair pair;
        // The flags travel as an unsigned 64-bit number: kept as its bits.
        const char* flags = item.attribute("flags").value();
        // Beyond 64 bits it is refused, never taken at the limit.
        char* end = nullptr;
        errno = 0;
        const unsigned long long flagBits = std::strtoull(flags, &end, 10);
        if (std::string(item.name()) != "JobIndexMAPair" || errno != 0 ||
            !routineWholeNumber(item.attribute("jobId").value(), pair.jobId) ||
            !routineWholeNumber(item.attribute("kelVaneId").value(), pair.kelVaneId) ||
            !routineWholeNumber(item.attribute("snapIndexMAClientId").value(), pair.clientId) || flags[0] == '\0' ||
            flags[0] == '-' || end == nullptr || *end != '\0') {
            reason = "an entry of the request is not a JobIndexMAPair with whole jobId, kelVaneId, "
                     "snapIndexMAClientId and flags";
            return false;
        }
        pair.flags = static_cast<long long>(flagBits);
        pairs.push_back(pair);
    }
    return true;
}

TableRow answer(long long code, const std::string& text, long long output, const Pair& pair)
{
    return TableRow {Param::integer(code),
                     Param::text(text),
                     Param::integer(output),
                     Param::integer(static_cast<std::int32_t>(pair.jobId)),
                     Param::integer(static_cast<std::int32_t>(pair.kelVaneId)),
                     Param::integer(static_cast<std::int32_t>(pair.clientId)),
                     Param::integer(static_cast<std::int32_t>(pair.flags))};
}

int setSnapIndexMA(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::vector<Pair> pairs;
    std::string reason;
    if (!readRequest(xml, pairs, reason)) {
        rows.push_back(answer(kRefused, reason, 0, Pair()));
        return 0;
    }
    if (pairs.empty()) {
        rows.push_back(answer(0, std::string(), 1, Pair()));
        return 0;
    }
    for (const Pair& pair : pairs) {
        std::vector<Param> found;
        const int rc = runRoutineStatement(conn, "SELECT 1 FROM APP_Client WHERE id = ?1",
                                           {Param::integer(pair.clientId)}, error, &found);
        if (rc != 0)
            return rc;
        if (found.empty()) {
            rows.push_back(answer(kRefused, "client " + std::to_string(pair.clientId) + " does not exist", 0, pair));
            return 0;
        }
    }
    std::vector<TableRow> answers;
    for (const Pair& pair : pairs) {
        std::vector<Param> stored;
        int rc = runRoutineStatement(conn,
                                     "SELECT SnapIndexMAClientId, Flags FROM SMSnapIndexMA WHERE JobId = ?1 AND "
                                     "KelVaneId = ?2",
                                     {Param::integer(pair.jobId), Param::integer(pair.kelVaneId)}, error, &stored);
        if (rc != 0)
            return rc;
        const bool present = stored.size() == 2 && stored[0].i == pair.clientId && stored[1].i == pair.flags;
        if (!present) {
            rc = runRoutineStatement(conn,
                                     "INSERT INTO SMSnapIndexMA (JobId, KelVaneId, SnapIndexMAClientId, Flags) "
                                     "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (JobId, KelVaneId) DO UPDATE SET "
                                     "SnapIndexMAClientId = excluded.SnapIndexMAClientId, Flags = excluded.Flags",
                                     {Param::integer(pair.jobId), Param::integer(pair.kelVaneId),
                                      Param::integer(pair.clientId), Param::integer(pair.flags)},
                                     error);
            if (rc != 0)
                return rc;
        }
        answers.push_back(answer(0, std::string(), present ? 1 : 0, pair));
    }
    rows.insert(rows.end(), answers.begin(), answers.end());
    return 0;
}

const TableFunctionRegistrar
    kSetSnapIndexMA({"zq_SMSetSMSnapIndexMA",
                     {"errorCode", "errorMsg", "output", "jobId", "kelVaneId", "snapIndexMAClientId", "flags"},
                     {"request"},
                     &setSnapIndexMA,
                     RoutineAccess::Writes});

} // namespace
} // namespace zqdb
