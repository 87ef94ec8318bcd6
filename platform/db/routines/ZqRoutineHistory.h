// Routines written in C++ that remove snapshot records: each removed row is
// kept in its table's history (<table>Deleted: the time, then the row as it
// was), as a delete through the snapshot table classes keeps it. Internal to
// platform/db.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "db/routines/ZqRoutineSql.h"

namespace zqdb {

#define ZQ_ROUTINE_NOW "strftime('%Y-%m-%d %H:%M:%S', 'now')"

// Removes volume volumeId with its volume-snap maps and its metadata; the
// snaps its maps named are added to snaps (for removeUnmappedSnap). 0, or
// the database code with its text in error.
inline int removeVolumeToHistory(BackendConn& conn, long long volumeId, std::set<long long>& snaps, std::string& error)
{
    static const char* const kSteps[] = {
        "INSERT OR REPLACE INTO SMVolSnapMapDeleted SELECT " ZQ_ROUTINE_NOW
        ", * FROM SMVolSnapMap WHERE SMVolumeId = ?1",
        "DELETE FROM SMVolSnapMap WHERE SMVolumeId = ?1",
        "INSERT OR REPLACE INTO SMMetaDataDeleted SELECT " ZQ_ROUTINE_NOW
        ", * FROM SMMetaData WHERE RefId = ?1 AND RefType = 1",
        "DELETE FROM SMMetaData WHERE RefId = ?1 AND RefType = 1",
        "INSERT OR REPLACE INTO SMVolumeDeleted SELECT " ZQ_ROUTINE_NOW ", * FROM SMVolume WHERE SMVolumeId = ?1",
        "DELETE FROM SMVolume WHERE SMVolumeId = ?1",
    };
    int rc =
        forEachRoutineRow(conn, "SELECT SMSnapId FROM SMVolSnapMap WHERE SMVolumeId = ?1", {Param::integer(volumeId)},
                          error, [&snaps](const std::vector<long long>& row) { snaps.insert(row[0]); });
    for (const char* sql : kSteps) {
        if (rc != 0)
            break;
        rc = runRoutineStatement(conn, sql, {Param::integer(volumeId)}, error);
    }
    return rc;
}

// Removes snap snapId with its metadata when no volume-snap map names it any
// more (else nothing). 0, or the database code with its text in error.
inline int removeUnmappedSnap(BackendConn& conn, long long snapId, std::string& error)
{
    static const char* const kSteps[] = {
        "INSERT OR REPLACE INTO SMSnapDeleted SELECT " ZQ_ROUTINE_NOW
        ", * FROM SMSnap WHERE SMSnapId = ?1 AND NOT EXISTS (SELECT 1 FROM SMVolSnapMap WHERE SMSnapId = ?1)",
        "DELETE FROM SMSnap WHERE SMSnapId = ?1 AND NOT EXISTS (SELECT 1 FROM SMVolSnapMap WHERE SMSnapId = ?1)",
        "INSERT OR REPLACE INTO SMMetaDataDeleted SELECT " ZQ_ROUTINE_NOW
        ", * FROM SMMetaData WHERE RefId = ?1 AND RefType = 2 AND NOT EXISTS (SELECT 1 FROM SMSnap WHERE SMSnapId = "
        "?1)",
        "DELETE FROM SMMetaData WHERE RefId = ?1 AND RefType = 2 AND NOT EXISTS (SELECT 1 FROM SMSnap WHERE SMSnapId = "
        "?1)",
    };
    for (const char* sql : kSteps) {
        const int rc = runRoutineStatement(conn, sql, {Param::integer(snapId)}, error);
        if (rc != 0)
            return rc;
    }
    return 0;
}

#undef ZQ_ROUTINE_NOW

} // namespace zqdb
