// Insert of one row of the table layer whose table gives the row its id (an
// identity column): the statement writes every other column of the row and
// puts the new id back into the row's key field.
#pragma once

#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class MMKeyedInsert : public MMRowStatement {
public:
    // row: the row to insert; keyColumn: its identity column, which the
    // insert leaves to the table and fills in the row afterwards.
    MMKeyedInsert(const ZqRowLayout& layout, void* row, const char* keyColumn, DBtran* tran)
        : MMRowStatement(layout, row, tran)
    {
        m_keyColumn = keyColumn;
        m_keyRow = row;
    }
};

ZQMMDB_API_END
