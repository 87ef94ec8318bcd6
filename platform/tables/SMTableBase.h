// Shared machinery of the snapshot table classes (SMVolumeDB, SMSnapDB,
// SMVolSnapMapDB, SMMetaDataDB, SMControlHostDB, SMSnapShotEngineDB).
//
// Rows with an id given by the table: an add writes every column but the id
// and puts the new id into the row (insertKeyedRow; a read by id is
// readKeyedRow); a delete keeps the row in the table's
// history ("<table>Deleted": the time of the delete, then the row as it was)
// and removes it; deleting an id that has no row is no failure. The rules of
// MMTableBase hold (0 on success, -1 with code, text and database error on
// failure, 100 for no row).
#pragma once

#include "tables/MMTableBase.h"

#include <ctime>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMTableBase : public MMTableBase {
public:
    explicit SMTableBase(MMDebug& debug) : MMTableBase(debug) { }

    // The rows of Row's table whose keyColumn holds one of ids, in one
    // statement, into rows (not indexed): 0 (none is no failure), -1 on a
    // database failure. For the set reads, which read every record a listing
    // names at once rather than one statement per id.
    template <class Row>
    int getRowsByIds(const char* keyColumn, const std::vector<long long>& ids, MMRowMap<Row>& rows,
                     DBtran* tran = nullptr, const char* orderBy = nullptr)
    {
        return readRowsByKeys(keyColumn, ids, rows, "SMTableBase::getRowsByIds", tran, orderBy);
    }

    // The same, each row read into one Row and handed to each(row) in turn
    // (no row array: a caller that keeps records of its own makes them
    // there), ordered by orderBy (null: the key column). each returns
    // nothing, or 0 to go on and another number to stop the read, which is
    // then returned. 0, -1 on a database failure.
    template <class Row, class Each>
    int getEachByIds(const char* keyColumn, const std::vector<long long>& ids, Each each, DBtran* tran = nullptr,
                     const char* orderBy = nullptr)
    {
        return readEachByKeys<Row>(keyColumn, ids, each, "SMTableBase::getEachByIds", tran, orderBy);
    }

protected:
    // Keeps the row of id in the history table and removes it. liveRow and
    // historyRow are empty rows of the two structures (the live row is read
    // into the first and moved into the second). No row: 0, nothing done.
    int deleteToHistory(const ZqRowLayout& live, const ZqRowLayout& history, const char* keyColumn, int id,
                        void* liveRow, void* historyRow, const char* operation, DBtran* tran);
    // Seconds since 1970.
    static long long now() { return static_cast<long long>(std::time(nullptr)); }
};

ZQMMDB_API_END
