/*
 * Writes one set of search server core figures of a media agent, keyed by key1 and key2, into
 * MASearchServerCoreInfo. It counts the rows of that key pair, then either updates them or inserts
 * a new row. The row struct built first supplies both the update values and the inserted row.
 */
#include "Db/Platform/MASearchServerCoreInfo.h"
#include "tables/MMMiscDB.h"

// ---- search server core figures of a media agent ----

int MMMiscDB::updateMASearchServerCoreCollectionInfo(int key1, int key2, unsigned long long value1,
                                                     unsigned long long value2, unsigned long long value3,
                                                     unsigned long long value4, unsigned long long value5,
                                                     unsigned long long value6, unsigned long long value7, int value8,
                                                     unsigned long long value9, int value10, DBtran* tran)
{
    static const char kOp[] = "MMMiscDB::updateMASearchServerCoreCollectionInfo";
    // 64-bit values keep their bit pattern in the signed columns.
    MASearchServerCoreInfo_t row;
    row.key1 = key1;
    row.key2 = key2;
    // Example: a value1 of 18446744073709551615 is stored as -1.
    row.value1 = static_cast<long long>(value1);
    row.value2 = static_cast<long long>(value2);
    row.value3 = static_cast<long long>(value3);
    row.value4 = static_cast<long long>(value4);
    row.value5 = static_cast<long long>(value5);
    row.value6 = static_cast<long long>(value6);
    row.value7 = static_cast<long long>(value7);
    row.value8 = value8;
    row.value9 = static_cast<long long>(value9);
    row.value10 = value10;

    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("key1 = %d AND key2 = %d", key1, key2);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    int rows = 0;
    // A failed count returns -1 before any write.
    if (countRows(st, rows, kOp) != 0)
        return -1;
    // The update reuses st, whose filter already selects this key pair, and sets every value
    // column.
    if (rows > 0) {
        rc = st.rowUpdate("value1 = %lld, value2 = %lld, value3 = %lld, value4 = %lld, value5 = %lld, value6 = %lld, "
                          "value7 = %lld, value8 = %d, value9 = %lld, value10 = %d",
                          row.value1, row.value2, row.value3, row.value4, row.value5, row.value6, row.value7,
                          row.value8, row.value9, row.value10);
    } else {
        // The insert uses a separate statement and writes the whole row, keys included.
        MMRowStatement ins(zqRowLayout(&row), &row, tran);
        rc = ins.rowInsert(false);
        if (rc != 0)
            return dbFailed(ins, rc, kOp);
        return 0;
    }
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}
