// Inserts of tables whose rows carry their own key (DBtable::rowInsertGivenKey).
#include "db/DBtable.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbInternal.h"

#include <string>

// With returnKey set, a key of 0 is refused before anything is inserted, because the database does
// not generate this table's key. Otherwise the call goes straight to rowInsert.
int DBtable::rowInsertGivenKey(bool returnKey, const char* keyColumn, long long key)
{
    if (returnKey && key == 0) {
        // A null keyColumn makes the message read "its key".
        const std::string column = keyColumn != nullptr ? keyColumn : "its key";
        return m_impl->fail(ZQDB_ERR_BAD_ARGUMENT,
                            "the database does not generate " + column + " of " + m_impl->objectName +
                                ": the row must carry its id (it holds 0); nothing was inserted");
    }
    return rowInsert(returnKey);
}
