/// \file
/// Transactions of the table layer on behalf of a facade.
///
/// A facade that writes inside its caller's transaction hands that
/// transaction here to make sure it is open; the caller ends it. A
/// transaction that is already open is left as it is (no second, nested start
/// that the caller's one commit would not end).
#pragma once

#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Start, commit and rollback of a caller's transaction, each failure kept
/// here as a table failure (code MM_TABLE_ERR_DB, the text, the
/// database-error flag and getDBError()).
class MMBaseDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMBaseDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Opens the caller's transaction unless it is open already. 0: open (or
    /// no transaction given: the statements then stand each on their own);
    /// otherwise the database code, also in error, with code and text here.
    int startTransaction(DBtran* tran, int& error);
    /// Ends one start of the transaction with a commit. 0, or the database
    /// code (also in error) with code and text here. Null: 0.
    int commitTransaction(DBtran* tran, int& error);
    /// Ends one start of the transaction with a rollback of the whole unit.
    /// 0, or the database code with code and text here. Null: 0.
    int rollbackTransaction(DBtran* tran);

private:
    int tranFailed(DBtran& tran, int code, const char* operation);
};

ZQMMDB_API_END
