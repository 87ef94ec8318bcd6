// zq_SMUpdateVolSnapsSMT(request), the body of procedure
// MM_SMUpdateVolSnapsSMT: the changes the snapshot management tool asks for
// snapshot volumes and snaps.
//
// The request is the tool's document:
//   <MM_SMUpdateVolSnapsSMT>
//     <SMVolume SMVolumeId="5" VolumeStatus="3" MountStatus="59"/>
//     <SMSnap SMSnapId="7" SnapStatus="20"/> ...
//   </MM_SMUpdateVolSnapsSMT>
// A volume may have VolumeStatus, MountStatus, PruneFlags, VolumeFlags and
// RetryCount set; a snap SnapStatus, SnapFlags and RetryCount; a status that
// is set also stamps its update time (seconds). It is read as data: the
// document, every element, attribute and number, and the existence of every
// record it names are checked before anything is written; anything else
// fails the call with the reason and changes nothing. Column names come from
// the lists here only; the values are bound.
//
// One row: o_xmlTextOutput <MM_SMUpdateVolSnapsSMT Volumes="n" Snaps="m"/>,
// the number of volumes and snaps changed.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"
#include "db/routines/ZqRoutineXml.h"

namespace zqdb {
namespace {

constexpr int kMalformed = 1; // the engine's generic error

struct Kind {
    const char* element;
    const char* table;
    const char* key;
    // Columns that may be set; true for a 64-bit one.
    std::vector<std::pair<const char*, bool>> columns;
    // Column whose change stamps the paired time column.
    std::vector<std::pair<const char*, const char*>> stamps;
};

const Kind kKinds[] = {
    {"SMVolume",
     "SMVolume",
     "SMVolumeId",
     {{"VolumeStatus", false},
      {"MountStatus", false},
      {"PruneFlags", false},
      {"VolumeFlags", true},
      {"RetryCount", false}},
     {{"VolumeStatus", "VolumeStatusUpdateTime"}, {"MountStatus", "MountStatusUpdateTime"}}},
    {"SMSnap",
     "SMSnap",
     "SMSnapId",
     {{"SnapStatus", false}, {"SnapFlags", true}, {"RetryCount", true}},
     {{"SnapStatus", "SnapStatusUpdateTime"}}},
};

struct Change {
    const Kind* kind;
    long long id;
    std::vector<std::pair<const char*, long long>> values;
};

bool readRequest(const std::string& xml, std::vector<Change>& changes, std::string& reason)
{
    pugi::xml_document doc;
    pugi::xml_node root;
    if (!loadRoutineRequest(xml, "MM_SMUpdateVolSnapsSMT", doc, root, reason))
        return false;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        Change change {nullptr, 0, {}};
        for (const Kind& kind : kKinds)
            if (std::string(element.name()) == kind.element)
                change.kind = &kind;
        if (change.kind == nullptr) {
            reason = std::string("the request names an unknown element <") + element.name() + ">";
            return false;
        }
        if (!routineWholeNumber(element.attribute(change.kind->key).value(), change.id) || change.id < 1) {
            reason = std::string("an element <") + element.name() + "> has no " + change.kind->key + " above 0";
            return false;
        }
        for (pugi::xml_attribute attribute = element.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            const std::string name = attribute.name();
            if (name == change.kind->key)
                continue;
            const char* column = nullptr;
            bool wide = false;
            for (const auto& known : change.kind->columns) {
                if (name == known.first) {
                    column = known.first;
                    wide = known.second;
                }
            }
            long long value = 0;
            if (column == nullptr) {
                reason = "<" + std::string(element.name()) + "> cannot set " + name;
                return false;
            }
            if (!routineWholeNumber(attribute.value(), value) ||
                (!wide && (value < -2147483648LL || value > 2147483647LL))) {
                reason = "<" + std::string(element.name()) + "> " + name + " is not a whole number its column can hold";
                return false;
            }
            change.values.emplace_back(column, value);
        }
        if (change.values.empty()) {
            reason = "<" + std::string(element.name()) + "> " + std::to_string(change.id) + " sets nothing";
            return false;
        }
        changes.push_back(change);
    }
    return true;
}

int updateVolSnapsSMT(BackendConn& conn, const std::vector<Param>& args, std::vector<TableRow>& rows,
                      std::string& error)
{
    const std::string xml = args[0].kind == Param::Text ? args[0].s : std::string();
    std::vector<Change> changes;
    if (!readRequest(xml, changes, error))
        return kMalformed;
    for (const Change& change : changes) {
        std::vector<Param> found;
        const std::string sql =
            std::string("SELECT 1 FROM ") + change.kind->table + " WHERE " + change.kind->key + " = ?1";
        const int rc = runRoutineStatement(conn, sql.c_str(), {Param::integer(change.id)}, error, &found);
        if (rc != 0)
            return rc;
        if (found.empty()) {
            error = std::string("no ") + change.kind->element + " " + std::to_string(change.id);
            return kMalformed;
        }
    }
    long long volumes = 0, snaps = 0;
    for (const Change& change : changes) {
        std::string sql = std::string("UPDATE ") + change.kind->table + " SET ";
        std::vector<Param> params;
        for (const auto& value : change.values) {
            if (!params.empty())
                sql += ", ";
            params.push_back(Param::integer(value.second));
            sql += std::string(value.first) + " = ?" + std::to_string(params.size());
            for (const auto& stamp : change.kind->stamps)
                if (std::string(stamp.first) == value.first)
                    sql += std::string(", ") + stamp.second + " = CAST(strftime('%s', 'now') AS INTEGER)";
        }
        params.push_back(Param::integer(change.id));
        sql += std::string(" WHERE ") + change.kind->key + " = ?" + std::to_string(params.size());
        const int rc = runRoutineStatement(conn, sql.c_str(), params, error);
        if (rc != 0)
            return rc;
        ++(change.kind == &kKinds[0] ? volumes : snaps);
    }
    rows.push_back(TableRow {Param::text("<MM_SMUpdateVolSnapsSMT Volumes=\"" + std::to_string(volumes) +
                                         "\" Snaps=\"" + std::to_string(snaps) + "\"/>")});
    return 0;
}

const TableFunctionRegistrar kUpdateVolSnapsSMT(
    {"zq_SMUpdateVolSnapsSMT", {"o_xmlTextOutput"}, {"request"}, &updateVolSnapsSMT, RoutineAccess::Writes});

} // namespace
} // namespace zqdb
