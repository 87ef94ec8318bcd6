/// \file
/// Insert of one row of the table layer whose table gives the row its id (an
/// identity column): the statement writes every other column of the row and
/// puts the new id back into the row's key field.
#pragma once

#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The insert statement of one row whose id its table gives: rowInsert(true)
/// writes every column but keyColumn and puts the new id into the row's
/// field of keyColumn (MMTableBase::insertKeyedRow runs one).
class MMKeyedInsert : public MMRowStatement {
public:
    /// row: the row to insert; keyColumn: its identity column, which the
    /// insert leaves to the table and fills in the row afterwards. tran: null
    /// or the caller's transaction, which the statement joins.
    MMKeyedInsert(const ZqRowLayout& layout, void* row, const char* keyColumn, DBtran* tran)
        : MMRowStatement(layout, row, tran)
    {
        m_keyColumn = keyColumn;
        m_keyRow = row;
    }
};

ZQMMDB_API_END
