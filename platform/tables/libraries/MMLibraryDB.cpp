/*
 * Reads and writes the MMLibrary table: single libraries by id, name, medium, mount path or
 * controller, lists filtered through MMLibraryController, single-column setters, and shelf media
 * inserted into MMMedia. Each read builds an MMRowStatement on the layout, sets its where text and
 * order, then ends in readOne, readList or readListOrNone; the setters go through setColumnByKey
 * or updateKeyedRow keyed by LibraryId. The list form of createMediaForShelf calls the single form
 * once per barcode inside one unit, so a failing barcode leaves the error the single insert kept.
 */
#include "tables/libraries/MMLibraryDB.h"
#include "Db/Platform/MMLibraryController.h"
#include "Db/Platform/MMMedia.h"
#include "db/ZqDbFailure.h"
#include "db/ZqFailureRule.h"
#include "sys/ZqString.h"
#include "tables/MMKeyedInsert.h"

#include <cstdio>
#include <cstring>

int MMLibraryDB::getInfo(int libraryId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryId = %d", libraryId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMLibraryDB::getListOnLibAgent(int clientId, MMLibrary_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getListOnLibAgent";
    MMRowStatement st(zqRowLayout(static_cast<MMLibrary_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryId");
    // Libraries are matched through their controllers with IN, so a library with two controllers
    // on this client still comes back once.
    const int rc =
        st.setWhere("LibraryId IN (SELECT LibraryId FROM MMLibraryController WHERE ClientId = %d)", clientId);
    return readListOrNone(st, rc, list, count, kOp);
}

int MMLibraryDB::getListOnAllLibAgents(MMLibrary_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getListOnAllLibAgents";
    MMRowStatement st(zqRowLayout(static_cast<MMLibrary_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryId");
    // Any library with at least one controller row qualifies, whatever client runs it.
    const int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMLibraryController)");
    return readListOrNone(st, rc, list, count, kOp);
}

int MMLibraryDB::getListOfOpticalLibraryForHost(int clientId, MMLibrary_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getListOfOpticalLibraryForHost";
    // The outputs are cleared first, so a where failure leaves a null list and a count of 0.
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMLibrary_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("LibraryId");
    const int rc = st.setWhere("LibraryTypeId = %d AND LibraryId IN (SELECT LibraryId FROM MMLibraryController "
                               "WHERE ClientId = %d)",
                               MM_LIBRARY_TYPE_OPTICAL, clientId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // readList is used where the other list reads use readListOrNone, so no matching optical
    // library gives -1 with database error 100 rather than an empty list.
    return readList(st, list, count, kOp);
}

// ---- library of a library controller ----

int MMLibraryDB::getInfoByLibCtrlId(int libraryControllerId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByLibCtrlId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The library is found through the controller's LibraryId; an unknown controller id matches no
    // library.
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMLibraryController WHERE LibraryControllerId = %d)",
                         libraryControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- library description ----

int MMLibraryDB::getInfo(const char* libraryName, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfo(name)";
    if (libraryName == nullptr)
        return badArgument(kOp, "no library name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering by LibraryId makes readOne return the lowest id when several libraries carry the
    // same name.
    st.setOrderBy("LibraryId");
    int rc = st.setWhere("LibraryName = '%s'", libraryName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Library of a mount path.

int MMLibraryDB::getInfoByMountPathId(int mountPathId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByMountPathId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("LibraryId IN (SELECT LibraryId FROM MMMountPath WHERE MountPathId = %d)", mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Libraries of media.

int MMLibraryDB::getInfoByMediaId(int mediaId, MMLibrary_t& row, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::getInfoByMediaId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // The subquery yields the medium's LibraryId, or NULL for an unknown medium or one in no
    // library; nothing equals NULL, so both cases find no row.
    int rc = st.setWhere("LibraryId = (SELECT m.LibraryId FROM MMMedia m WHERE m.MediaId = %d)", mediaId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- library settings and shelf media ----

namespace {

// Layout picked by type only, for setters that work without a row object.
const ZqRowLayout& libraryLayout() { return zqRowLayout(static_cast<const MMLibrary_t*>(nullptr)); }

} // namespace

int MMLibraryDB::setAliasName(int libraryId, const char* aliasName, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::setAliasName";
    if (aliasName == nullptr)
        return badArgument(kOp, "no alias name given");
    // The text and its terminating NUL must fit the AliasName field, so a text exactly as long as
    // the field is refused.
    if (std::strlen(aliasName) >= sizeof(MMLibrary_t::AliasName))
        return badArgument(kOp, "alias name longer than 512 bytes");
    return setColumnByKey(libraryLayout(), "LibraryId", libraryId, "AliasName", aliasName, kOp, tran);
}

int MMLibraryDB::setDescription(int libraryId, const char* description, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::setDescription";
    if (description == nullptr)
        return badArgument(kOp, "no description given");
    // Descript gets no length check here, unlike AliasName.
    return setColumnByKey(libraryLayout(), "LibraryId", libraryId, "Descript", description, kOp, tran);
}

int MMLibraryDB::setVirtualMailslot(int libraryId, int direction, int startElementAddress, DBtran* tran)
{
    return updateKeyedRow(
        libraryLayout(), "LibraryId", libraryId, "MMLibraryDB::setVirtualMailslot", tran, [&](MMRowStatement& st) {
            // Both mail slot columns change in the same update statement, so one cannot be written
            // without the other.
            return st.rowUpdate("VMSDirection = %d, StartVMSElementAddress = %d", direction, startElementAddress);
        });
}

int MMLibraryDB::setThresholdPercentage(int libraryId, int percentage, DBtran* tran)
{
    return setColumnByKey(libraryLayout(), "LibraryId", libraryId, "ThresholdPercentage", percentage,
                          "MMLibraryDB::setThresholdPercentage", tran);
}

int MMLibraryDB::setLowWaterMarkMB(int libraryId, int lowWaterMarkMB, DBtran* tran)
{
    return setColumnByKey(libraryLayout(), "LibraryId", libraryId, "LowWaterMarkMB", lowWaterMarkMB,
                          "MMLibraryDB::setLowWaterMarkMB", tran);
}

int MMLibraryDB::setLibraryExtendedAttribute(int libraryId, int extendedAttributes, DBtran* tran)
{
    return setColumnByKey(libraryLayout(), "LibraryId", libraryId, "ExtendedAttributes", extendedAttributes,
                          "MMLibraryDB::setLibraryExtendedAttribute", tran);
}

int MMLibraryDB::createMediaForShelf(int libraryId, int mediaTypeId, const char* barCode, int spareGroupId,
                                     int containerId, int& mediaId, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::createMediaForShelf";
    // An empty barcode is refused like a null one, before any statement is built.
    if (barCode == nullptr || barCode[0] == '\0')
        return badArgument(kOp, "no barcode given");
    // The length is checked against BarCode only; the same text is also copied into UniqueId.
    if (std::strlen(barCode) >= sizeof(MMMedia_t::BarCode))
        return badArgument(kOp, "barcode longer than 256 bytes");
    MMMedia_t row;
    zqstrcpy(row.BarCode, barCode);
    zqstrcpy(row.UniqueId, barCode);
    row.MediaTypeId = mediaTypeId;
    row.LibraryId = libraryId;
    row.SpareGroupId = spareGroupId;
    row.ContainerId = containerId;
    // The insert is keyed on MediaId, and the new id is read from row.MediaId once it has
    // succeeded.
    MMKeyedInsert st(zqRowLayout(&row), &row, "MediaId", tran);
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // mediaId is written only on success; on any failure it keeps the caller's value.
    mediaId = row.MediaId;
    return 0;
}

int MMLibraryDB::createMediaForShelf(int libraryId, int mediaTypeId, std::list<std::string> barCodes, int spareGroupId,
                                     int& created, DBtran* tran)
{
    static const char kOp[] = "MMLibraryDB::createMediaForShelf(list)";
    // created is cleared first and set again only after the commit, so every failure leaves it at
    // 0.
    created = 0;
    if (barCodes.empty())
        return 0;
    // The media are one unit of its own: inside the caller's transaction
    // (tran, or one open on the thread) a savepoint, whose failure undoes
    // these media only and leaves the caller's transaction alive; else a
    // transaction of its own.
    DBtran own(false);
    // A start or commit that failed: the database's code and text here; -1.
    const auto failed = [&](const char* what, int rc) {
        // The message joins the operation name, the step and the database's text; snprintf cuts it
        // to the buffer.
        char text[512];
        std::snprintf(text, sizeof text, "%s: %s: %s", kOp, what, own.getErrorStr(rc));
        setError(MM_TABLE_ERR_DB, text);
        m_bDBError = true;
        // Marks the failure as a database one and keeps the code that zqdb::reportedCode derives
        // from rc.
        m_dbErrorCode = zqdb::reportedCode(rc);
        zqTableOpenFailure(*this, rc);
        return -1;
    };
    int rc = own.startUnit(tran);
    if (rc != 0)
        return failed("the transaction did not start", rc);
    int added = 0;
    // Barcodes are inserted in list order, each with container 0 and its new id discarded.
    for (const std::string& barCode : barCodes) {
        int mediaId = 0;
        if (createMediaForShelf(libraryId, mediaTypeId, barCode.c_str(), spareGroupId, 0, mediaId, &own) != 0) {
            // A failed barcode rolls back every medium added so far in this unit and returns -1
            // with the error the single insert kept; barcodes A, empty, C add A, refuse the empty
            // one, undo A, never reach C and leave created 0.
            own.rollbackTran();
            return -1;
        }
        ++added;
    }
    rc = own.commitTran();
    if (rc != 0)
        return failed("the commit failed", rc);
    // created counts media only after a successful commit; three barcodes end at 3.
    created = added;
    return 0;
}

int MMLibraryDB::isLibraryOnline(int libraryId, bool& online, DBtran* tran)
{
    MMLibrary_t library;
    // getInfo's error state is kept as it is, and online is not touched when the read fails.
    if (getInfo(libraryId, library, tran) != 0)
        return -1;
    // Both tests must hold: LibraryEnabled 1 with LibrarySoftState 2 gives false, as does
    // LibraryEnabled 0 with state 1.
    online = library.LibraryEnabled != 0 && library.LibrarySoftState == 1;
    return 0;
}

int MMLibraryDB::getListByIds(const std::vector<long long>& ids, const std::function<void(const MMLibrary_t&)>& each,
                              DBtran* tran)
{
    // All ids are handed to readEachByKeys keyed on LibraryId, which passes each row found to
    // each.
    return readEachByKeys<MMLibrary_t>("LibraryId", ids, each, "MMLibraryDB::getListByIds", tran);
}

int MMLibraryDB::getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                              const std::function<void(const MMLibrary_t&)>& each, DBtran* tran)
{
    return readEachByKeys<MMLibrary_t>(columns, "LibraryId", ids, each, "MMLibraryDB::getListByIds", tran);
}
