/*
 * Reads report data about tape libraries, their slots and media agents, and lists of library,
 * client and controller rows. Single-value lookups fill char buffers or int references only after
 * a successful read. They copy text bounded by the source field's size, so each buffer must be at
 * least that large. Library info and slot counts go through the MMLibraryDB, MMSlotDB and
 * MMDriveDB table classes and report errors with zqrpt::tableFailed. The rest use query objects
 * with getOneRow or zqrpt::eachRow and report through zqrpt::readFailed. Success returns 1 and a
 * refused null output returns 0.
 */
#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Cursor/RptGetLibListByClients.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMHost.h"
#include "Db/Tbl/MMLibrary.h"
#include "db/ZqReadScope.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"
#include "tables/drives/MMDriveDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/libraries/MMSlotDB.h"

#include <inttypes.h>

// ---- libraries ----

int ZQMMDBInfoForRpt::getLibInfo(int libraryId, char* aliasName, int& typeId)
{
    if (zqrpt::noList(*this, aliasName, "aliasName"))
        return 0;
    MMLibraryDB table(m_debug);
    MMLibrary_t library;
    // Any non-zero result of getInfo counts as a failure, and aliasName and typeId are then left
    // untouched.
    if (table.getInfo(libraryId, library, nullptr) != 0)
        return zqrpt::tableFailed(*this, m_debug, table, "ZQMMDBInfoForRpt::getLibInfo",
                                  ":%s:%d: Failed to get Library info for lib %d due to error %d, string: %s", ZQ_FILE,
                                  __LINE__, libraryId);
    zqstrcpy(aliasName, library.AliasName, sizeof library.AliasName);
    typeId = library.LibraryTypeId;
    return 1;
}

int ZQMMDBInfoForRpt::getLibInfoByAGC(int copyId, int& libraryId, char* aliasName, int& typeId)
{
    if (zqrpt::noList(*this, aliasName, "aliasName"))
        return 0;
    MMLibrary st(nullptr);
    // The subquery walks from the copy's archStream to its media group, drive pool and master pool
    // to reach the library; only one row is read here, so a copy reaching several libraries
    // reports one of them.
    int rc = st.setWhere("LibraryId IN (SELECT P.LibraryId FROM MMMasterPool AS P, MMDrivePool AS D, MMMediaGroup AS "
                         "G, archStream AS S WHERE P.MasterPoolId = D.masterPoolId AND D.drivePoolId = G.DrivePoolId "
                         "AND G.MediaGroupId = S.mediaGroupId AND S.archGroupCopyId = %d)",
                         copyId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getLibInfoByAGC",
                                 "Error getOneRow for copy [%d] in MMLibrary. Error[%s]", copyId);
    const MMLibrary_t& library = *st.getDataPtr();
    libraryId = library.LibraryId;
    zqstrcpy(aliasName, library.AliasName, sizeof library.AliasName);
    typeId = library.LibraryTypeId;
    return 1;
}

int ZQMMDBInfoForRpt::getMANameByLibId(int libraryId, char* clientName)
{
    if (zqrpt::noList(*this, clientName, "clientName"))
        return 0;
    APP_Client st(nullptr);
    // Only clients of the library's active controllers qualify; with several, the name from the
    // single row read by getOneRow is returned.
    int rc = st.setWhere(
        "id IN (SELECT ClientId FROM MMLibraryController WHERE LibraryControllerActive = 1 AND LibraryId = %d)",
        libraryId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getMANameByLibId",
                                 "Error getOneRow for library [%d] in APP_Client. Error[%s]", libraryId);
    zqstrcpy(clientName, st.getDataPtr()->name, sizeof st.getDataPtr()->name);
    return 1;
}

int ZQMMDBInfoForRpt::getSlotNMedInfo(int libraryId, int& totalSlots, int& freeSlots, int& ownMedia)
{
    static const char kTag[] = "ZQMMDBInfoForRpt::getSlotNMedInfo";
    ZqReadScope reads(nullptr);
    MMSlotDB slots(m_debug);
    MMDriveDB drives(m_debug);
    // Only a result of -1 counts as a failure for these four counts, and each is checked before
    // the next runs; totalSlots is already written if a later count fails.
    if (slots.getTotalSlots(libraryId, totalSlots, nullptr) == -1)
        return zqrpt::tableFailed(*this, m_debug, slots, kTag,
                                  ":%s:%d: Failed to getTotalSlots for lib [%d] due to error %d, string: %s", ZQ_FILE,
                                  __LINE__, libraryId);
    int occupiedSlots = 0;
    if (slots.getOccupiedSlots(libraryId, occupiedSlots, nullptr) == -1)
        return zqrpt::tableFailed(*this, m_debug, slots, kTag,
                                  ":%s:%d: Failed to getOccupiedSlots for lib [%d] due to error %d, string: %s",
                                  ZQ_FILE, __LINE__, libraryId);
    int own = 0;
    if (slots.getTalvexMedia(libraryId, own, nullptr) == -1)
        return zqrpt::tableFailed(*this, m_debug, slots, kTag,
                                  ":%s:%d: Failed to getTalvexMedia for lib [%d] due to error %d, string: %s", ZQ_FILE,
                                  __LINE__, libraryId);
    int occupiedDrives = 0;
    if (drives.getOccupiedDrives(libraryId, occupiedDrives, nullptr) == -1)
        return zqrpt::tableFailed(*this, m_debug, drives, kTag,
                                  ":%s:%d: Failed to getOccupiedDrives for lib [%d] due to error %d, string: %s",
                                  ZQ_FILE, __LINE__, libraryId);
    // 32-bit arithmetic as the counts come, without overflow.
    const long long free = static_cast<long long>(totalSlots) - occupiedSlots - occupiedDrives;
    // free can go below zero: 100 slots with 90 occupied and 15 occupied drives gives -5, which
    // becomes 4294967291 through uint32_t and converts back to -5 on two's-complement targets.
    freeSlots = static_cast<int>(static_cast<std::uint32_t>(free));
    ownMedia = own;
    return 1;
}

int ZQMMDBInfoForRpt::getLibListByClients(const char* condition, std::vector<std::uint64_t>* libraryIds)
{
    if (zqrpt::noList(*this, libraryIds, "libraryIds"))
        return 0;
    RptGetLibListByClients st(nullptr);
    // A null condition is sent as an empty string; the text goes to the cursor as is and is logged
    // the same way on failure.
    int rc = st.setValues(condition != nullptr ? condition : "");
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const RptGetLibListByClients_t& row) {
            libraryIds->push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.LibId)));
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getLibListByClients",
                                 "Error fetching lib list for clients (%s). Error [%s]",
                                 condition != nullptr ? condition : "");
    return 1;
}

int ZQMMDBInfoForRpt::getMAList(std::vector<std::uint64_t>* clientIds)
{
    if (zqrpt::noList(*this, clientIds, "clientIds"))
        return 0;
    MMHost st(nullptr);
    // Hosts whose ClientId is 1 or below are left out.
    int rc = st.setWhere("ClientId > 1");
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMHost_t& row) {
            clientIds->push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.ClientId)));
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getMAList",
                                 "Error fetching MA list. Error [%s]");
    return 1;
}

int ZQMMDBInfoForRpt::getLibList(std::vector<std::uint64_t>* libraryIds)
{
    if (zqrpt::noList(*this, libraryIds, "libraryIds"))
        return 0;
    MMLibrary st(nullptr);
    // Libraries whose id is 0 or below are left out.
    int rc = st.setWhere("LibraryId > 0");
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMLibrary_t& row) {
            libraryIds->push_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.LibraryId)));
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getLibList",
                                 "Error fetching lib list. Error [%s]");
    return 1;
}

int ZQMMDBInfoForRpt::getLibDetails(const char* libraryIdList, std::vector<RptGetLibraryDetails_t>* rows)
{
    if (zqrpt::noList(*this, rows, "rows"))
        return 0;
    RptGetLibraryDetails st(nullptr);
    // A null list is sent as an empty string.
    int rc = st.setValues(libraryIdList != nullptr ? libraryIdList : "");
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const RptGetLibraryDetails_t& row) { rows->push_back(row); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getLibDetails",
                                 "Error fetching lib details for lib %s. Error [%s]",
                                 libraryIdList != nullptr ? libraryIdList : "");
    return 1;
}

int ZQMMDBInfoForRpt::getLibControllersByLibId(std::uint64_t libraryId,
                                               std::vector<RptGetLibControllersByLibId_t>* rows)
{
    if (zqrpt::noList(*this, rows, "rows"))
        return 0;
    // The id is narrowed to int for the procedure, so refuseWideId is consulted first and a
    // refusal returns 0.
    if (zqrpt::refuseWideId(*this, m_debug, "ZQMMDBInfoForRpt::getLibControllersByLibId", libraryId, "library id"))
        return 0;
    RptGetLibControllersByLibId st(nullptr);
    int rc = st.setValues(static_cast<int>(libraryId));
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const RptGetLibControllersByLibId_t& row) { rows->push_back(row); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getLibControllersByLibId",
                                 "Error fetching lib controllers for lib %" PRIu64 ". Error [%s]", libraryId);
    return 1;
}
