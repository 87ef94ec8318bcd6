/// \file
/// Shared rule of the readiness table classes (CCRKelVaneReadinessDB,
/// CCRToSubClientDB, CCRClientToClientDB): they follow the table layer's
/// rules (MMTableBase.h) except that a read or change that finds no row
/// returns 100 (MM_DB_NO_ROW) instead of -1; the error holder still says
/// what was not found. -1 is left for real failures.
#pragma once

#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Base of the readiness table classes: MMTableBase whose reads and changes
/// that find no row return 100 (the no-row error kept here as well).
class CCRReadinessTable : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit CCRReadinessTable(MMDebug& debug) : MMTableBase(debug) { }

protected:
    /// -1 of a read that found no row becomes 100.
    int noRowAs100(int rc) const { return rc == -1 && getDBError() == MM_DB_NO_ROW ? MM_DB_NO_ROW : rc; }
    /// Changes the rows of the statement's condition: 100 when none matches
    /// (told by the rows the update changed). set is a printf-style
    /// assignment list whose conversions are bound.
    template <class... Args> int updateRows(MMRowStatement& st, const char* operation, const char* set, Args... args)
    {
        return noRowAs100(changedOrNoRow(st, st.rowUpdate(set, args...), operation));
    }
    /// Deletes the rows of the statement's condition: 0 (none is no failure),
    /// -1 on a database failure.
    int deleteRows(MMRowStatement& st, const char* operation)
    {
        const int rc = st.rowDelete();
        if (rc != 0)
            return dbFailed(st, rc, operation);
        return 0;
    }
};

ZQMMDB_API_END
