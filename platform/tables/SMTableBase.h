/// \file
/// Shared machinery of the snapshot table classes (SMVolumeDB, SMSnapDB,
/// SMVolSnapMapDB, SMMetaDataDB, SMControlHostDB, SMSnapShotEngineDB).
///
/// Rows with an id given by the table: an add writes every column but the id
/// and puts the new id into the row (insertKeyedRow; a read by id is
/// readKeyedRow); a delete keeps the row in the table's
/// history (the table's name followed by "Deleted": the time of the delete,
/// then the row as it was) and removes it; deleting an id that has no row is
/// no failure. The rules of MMTableBase hold (0 on success, -1 with code,
/// text and database error on failure, 100 for no row).
#pragma once

#include "tables/MMTableBase.h"

#include <ctime>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Base of the snapshot table classes: MMTableBase with the delete that keeps
/// a row's history, and the reads by keys made public.
class SMTableBase : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMTableBase(MMDebug& debug) : MMTableBase(debug) { }

    /// The rows a set read or prune list needs of a table for a whole list,
    /// in one statement (MMTableBase::readEachByKeys,
    /// MMTableBase::readRowsByKeys): the facade's steps call them, so they
    /// are public here.
    using MMTableBase::readEachByKeys;
    /// The rows of a table whose key column holds one of some keys, into an
    /// MMRowMap, in one statement (MMTableBase::readRowsByKeys), public for
    /// the facade's steps.
    using MMTableBase::readRowsByKeys;

protected:
    /// Keeps the row of id in the history table and removes it. liveRow and
    /// historyRow are empty rows of the two structures (the live row is read
    /// into the first and moved into the second, the time of the delete, in
    /// UTC, into the history row's first field); a history row of the same id
    /// is replaced. No row: 0, nothing done. 0, or -1 on a database failure.
    /// The read, the history row and the delete are one unit of their own
    /// (DBtran::startUnit: inside the caller's transaction a savepoint whose
    /// failure undoes this delete only and leaves the caller's transaction
    /// alive): a failure leaves the row and its history as they were. In a
    /// transaction its owner rolls back whole on any failure
    /// (DBtran::isWholeOrNothing) they run on it directly.
    int deleteToHistory(const ZqRowLayout& live, const ZqRowLayout& history, const char* keyColumn, int id,
                        void* liveRow, void* historyRow, const char* operation, DBtran* tran);
    /// The time now, in seconds since 1970 (UTC).
    static long long now() { return static_cast<long long>(std::time(nullptr)); }
};

ZQMMDB_API_END
