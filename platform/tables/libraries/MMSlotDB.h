/// \file
/// Slots of libraries (table MMSlot). Operations are added as the facades
/// need them.
///
/// Columns the slot counts rely on: MediaId (the medium in the slot, 0 when
/// empty) and SlotNumber3, the slot's type (MM_SLOT_TYPE_IE_PORT for an
/// import/export port). A medium is one of the system's own when it carries at
/// least one volume of the volume table.
#pragma once

#include "Db/Platform/MMSlot.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// SlotNumber3 of an import/export port (mail slot).
constexpr int MM_SLOT_TYPE_IE_PORT = 2;

/// Table class of the library slots (MMSlot). Results as MMTableBase says: 0,
/// or -1 with the error kept here (getDBError() 100 for no row).
class MMSlotDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMSlotDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- slot counts of a library (library description) ----
    // Each counts the slots of library libraryId into count: 0, or -1 on a
    // database failure (count then unchanged). A library without slots
    // counts 0.

    /// Every slot, import/export ports included.
    int getTotalSlots(int libraryId, int& count, DBtran* tran = nullptr);
    /// Slots that hold a medium.
    int getOccupiedSlots(int libraryId, int& count, DBtran* tran = nullptr);
    /// Import/export ports (0 when the library has none).
    int doesLibraryHaveIEPorts(int libraryId, DBtran* tran, int& count);
    /// Slots that hold a medium of the system's own (a medium that has a
    /// volume).
    int getTalvexMedia(int libraryId, int& count, DBtran* tran = nullptr);

    // ---- cartridge access ports ----

    /// Sets the import/export port of library libraryId named capName (its
    /// BarCode) for action (CAPAction). A null name is refused (-1, code 103);
    /// a name that names no port of the library is a failure with database
    /// error 100.
    int setCAPForAction(int libraryId, const char* capName, int action, DBtran* tran = nullptr);

    // ---- slots of media ----

    /// The slot that holds medium mediaId (the lowest slot id when the
    /// medium is named by several; a mediaId of 0 or less: none). None: -1,
    /// getDBError() 100.
    int getSlotForMedia(int mediaId, MMSlot_t& row, DBtran* tran = nullptr);
    /// The slots that hold media of spare media group spareGroupId, by
    /// medium and slot id. None is no failure: 0 with a null list and a
    /// count of 0.
    int getListForMediaInSpareGrp(int spareGroupId, MMSlot_t*& list, int& count, DBtran* tran = nullptr);
    /// The slots that hold media of library libraryId (MMMedia.LibraryId), by
    /// medium and slot id. None is no failure: 0 with a null list and a count
    /// of 0.
    int getListForMediaInLibrary(int libraryId, MMSlot_t*& list, int& count, DBtran* tran = nullptr);
    /// The slots of library libraryId that hold new media (a medium without
    /// volumes), by slot id. None is no failure: 0 with a null list and a
    /// count of 0.
    int getNewMediaList(int libraryId, MMSlot_t*& list, int& count, DBtran* tran = nullptr);

    /// The slots of the media mediaIds, in one statement, by slot id (a
    /// medium's lowest first), only the columns of columns, each handed to
    /// each in turn. 0 (none is no failure); -1 on a database failure or
    /// (code 103) for columns not of MMSlot.
    int getListByMediaIds(const std::vector<long long>& mediaIds, const MMColumns& columns,
                          const std::function<void(const MMSlot_t&)>& each, DBtran* tran = nullptr);
};

ZQMMDB_API_END
