/*
 * Adds, changes, removes and reads export location rows, each keyed by ExportLocationId. Adding
 * fills a fresh row and inserts it with a keyed insert, then hands back the id from that row.
 * Updating copies the texts into a scratch row first, then updates by key inside updateKeyedRow.
 * The layout helper keeps the typed null cast in one place for the methods that bind no row.
 */
#include "tables/drives/MMExportLocationDB.h"

#include "sys/ZqString.h"
#include "tables/MMKeyedInsert.h"

namespace {

const ZqRowLayout& exportLocationLayout() { return zqRowLayout(static_cast<const MMExportLocation_t*>(nullptr)); }

} // namespace

int MMExportLocationDB::addExportLocation(const char* name, int& exportLocationId, int value, const char* text,
                                          DBtran* tran)
{
    static const char kOp[] = "MMExportLocationDB::addExportLocation";
    if (name == nullptr)
        return badArgument(kOp, "no export location name given");
    MMExportLocation_t row;
    zqstrcpy(row.ExportLocationName, name);
    row.Reserved1 = value;
    // A null text is stored as an empty string.
    zqstrcpy(row.ReservedText1, text != nullptr ? text : "");
    MMKeyedInsert st(zqRowLayout(&row), &row, "ExportLocationId", tran);
    // The statement is bound to row, the row filled above.
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // Written only after a successful insert, so exportLocationId keeps its old value on failure.
    exportLocationId = row.ExportLocationId;
    return 0;
}

int MMExportLocationDB::updateExportLocation(int exportLocationId, const char* name, int value, const char* text,
                                             DBtran* tran)
{
    static const char kOp[] = "MMExportLocationDB::updateExportLocation";
    if (name == nullptr)
        return badArgument(kOp, "no export location name given");
    // The same widths as an added row.
    MMExportLocation_t cut;
    zqstrcpy(cut.ExportLocationName, name);
    zqstrcpy(cut.ReservedText1, text != nullptr ? text : "");
    // updateKeyedRow sets the key filter and runs the update the lambda supplies; a key with no
    // row is reported through it.
    return updateKeyedRow(exportLocationLayout(), "ExportLocationId", exportLocationId, kOp, tran,
                          [&](MMRowStatement& st) {
                              // value is formatted as a plain number; the texts come from the
                              // scratch row, not from the caller's pointers.
                              return st.rowUpdate("ExportLocationName = '%s', Reserved1 = %d, ReservedText1 = '%s'",
                                                  cut.ExportLocationName, value, cut.ReservedText1);
                          });
}

int MMExportLocationDB::removeExportLocationById(int exportLocationId, DBtran* tran)
{
    static const char kOp[] = "MMExportLocationDB::removeExportLocationById";
    MMRowStatement st(exportLocationLayout(), nullptr, tran);
    int rc = st.setWhere("ExportLocationId = %d", exportLocationId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The delete runs only after the key filter was set, so it is limited to rows with this id.
    rc = st.rowDelete();
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    return 0;
}

int MMExportLocationDB::getInfo(int exportLocationId, MMExportLocation_t& row, DBtran* tran)
{
    static const char kOp[] = "MMExportLocationDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("ExportLocationId = %d", exportLocationId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
