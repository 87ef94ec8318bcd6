/*
 * Reads one library by name. A null name is refused before any statement is built, and ordering by
 * id makes the lowest LibraryId the first row read when names repeat.
 */
#include "tables/MMLibraryDB.h"

// ---- library description ----

int MMLibraryDB::getInfo(const char* libraryName, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfo(name)";
    if (libraryName == nullptr)
        return badArgument(kOp, "no library name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("LibraryId");
    int rc = st.setWhere("LibraryName = '%s'", libraryName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
