// zq_SMDBPruneVolSnaps(first, second), the body of procedure
// MM_SMDBPruneVolSnaps: removes dangling snapshot entries.
//
// Dangling are a volume-snap map whose volume or snap no longer exists, and
// metadata of a volume (reference type 1), a snap (2) or a control host (5)
// that no longer exists. Each goes into its table's history
// (<table>Deleted), as a delete through the table classes keeps it. Both
// tables are walked in ranges of their ids, one range of rows at a time, so
// no statement reads a whole table. One row: retVal 0 when done (also when
// nothing dangled); a failing statement fails the call. The two inputs
// select nothing.
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"
#include "db/routines/ZqRoutineSql.h"

namespace zqdb {
namespace {

constexpr long long kRange = 500;

#define ZQ_NOW "strftime('%Y-%m-%d %H:%M:%S', 'now')"

struct Walk {
    // Ids above ?1, ascending, at most ?2 of them: each id and 1 when it
    // dangles.
    const char* range;
    const char* keep;
    const char* remove;
};

const Walk kWalks[] = {
    {"SELECT m.SMVolSnapMapId, NOT EXISTS (SELECT 1 FROM SMVolume v WHERE v.SMVolumeId = m.SMVolumeId) OR "
     "NOT EXISTS (SELECT 1 FROM SMSnap s WHERE s.SMSnapId = m.SMSnapId) FROM SMVolSnapMap m "
     "WHERE m.SMVolSnapMapId > ?1 ORDER BY m.SMVolSnapMapId LIMIT ?2",
     "INSERT OR REPLACE INTO SMVolSnapMapDeleted SELECT " ZQ_NOW ", * FROM SMVolSnapMap WHERE SMVolSnapMapId = ?1",
     "DELETE FROM SMVolSnapMap WHERE SMVolSnapMapId = ?1"},
    {"SELECT md.MetaDataId, CASE md.RefType "
     "WHEN 1 THEN NOT EXISTS (SELECT 1 FROM SMVolume v WHERE v.SMVolumeId = md.RefId) "
     "WHEN 2 THEN NOT EXISTS (SELECT 1 FROM SMSnap s WHERE s.SMSnapId = md.RefId) "
     "WHEN 5 THEN NOT EXISTS (SELECT 1 FROM SMControlHost h WHERE h.ControlHostId = md.RefId) ELSE 0 END "
     "FROM SMMetaData md WHERE md.MetaDataId > ?1 ORDER BY md.MetaDataId LIMIT ?2",
     "INSERT OR REPLACE INTO SMMetaDataDeleted SELECT " ZQ_NOW ", * FROM SMMetaData WHERE MetaDataId = ?1",
     "DELETE FROM SMMetaData WHERE MetaDataId = ?1"},
};

#undef ZQ_NOW

int removeDangling(BackendConn& conn, const Walk& walk, std::string& error)
{
    long long last = 0;
    for (;;) {
        std::vector<long long> dangling;
        long long seen = 0;
        const int rc = forEachRoutineRow(conn, walk.range, {Param::integer(last), Param::integer(kRange)}, error,
                                         [&](const std::vector<long long>& row) {
                                             last = row[0];
                                             ++seen;
                                             if (row[1] != 0)
                                                 dangling.push_back(row[0]);
                                         });
        if (rc != 0)
            return rc;
        for (long long id : dangling) {
            int step = runRoutineStatement(conn, walk.keep, {Param::integer(id)}, error);
            if (step == 0)
                step = runRoutineStatement(conn, walk.remove, {Param::integer(id)}, error);
            if (step != 0)
                return step;
        }
        if (seen < kRange)
            return 0;
    }
}

int pruneVolSnaps(BackendConn& conn, const std::vector<Param>&, std::vector<TableRow>& rows, std::string& error)
{
    for (const Walk& walk : kWalks) {
        const int rc = removeDangling(conn, walk, error);
        if (rc != 0)
            return rc;
    }
    rows.push_back(TableRow {Param::integer(0)});
    return 0;
}

const TableFunctionRegistrar
    kPruneVolSnaps({"zq_SMDBPruneVolSnaps", {"retVal"}, {"first", "second"}, &pruneVolSnaps, RoutineAccess::Writes});

} // namespace
} // namespace zqdb
