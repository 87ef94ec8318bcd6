/// \file
/// Libraries (table MMLibrary). Operations are added as the facades need them.
#pragma once

#include "Db/Tbl/MMLibrary.h"
#include "tables/MMTableBase.h"

#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// LibraryTypeId of an optical library.
constexpr int MM_LIBRARY_TYPE_OPTICAL = 6;

/// Table class of the libraries (MMLibrary): one library by id, name, medium,
/// mount path or controller, library lists, the library settings and the media
/// of shelf libraries. Results as MMTableBase says: 0, or -1 with the error
/// kept here (getDBError() 100 for no row).
class MMLibraryDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMLibraryDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The library with this id (none: -1, getDBError() 100).
    int getInfo(int libraryId, MMLibrary_t& row, DBtran* tran = nullptr);
    /// Whether the library is enabled (LibraryEnabled not 0) and online
    /// (LibrarySoftState 1). One that does not exist: no row (-1,
    /// getDBError() 100; online then unchanged).
    int isLibraryOnline(int libraryId, bool& online, DBtran* tran = nullptr);
    /// The libraries of these ids, in one read by id, each handed to each in
    /// turn. None is no failure.
    int getListByIds(const std::vector<long long>& ids, const std::function<void(const MMLibrary_t&)>& each,
                     DBtran* tran = nullptr);
    /// The same, reading only the columns of columns (of MMLibrary; else -1,
    /// code 103); each gets rows whose other fields are empty.
    int getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                     const std::function<void(const MMLibrary_t&)>& each, DBtran* tran = nullptr);
    /// The libraries of which host clientId is the library agent: those with a
    /// library controller run by that client, by library id. A host that is
    /// the agent of no library is no failure: 0 with a null list and a count
    /// of 0.
    int getListOnLibAgent(int clientId, MMLibrary_t*& list, int& count, DBtran* tran = nullptr);
    /// The libraries of every library agent (those with a library
    /// controller), by library id. None is no failure: 0 with a null list and
    /// a count of 0.
    int getListOnAllLibAgents(MMLibrary_t*& list, int& count, DBtran* tran = nullptr);
    /// The optical libraries (MM_LIBRARY_TYPE_OPTICAL) of which host clientId
    /// runs a library controller, by library id. None is a read without a
    /// row: -1 with database error 100.
    int getListOfOpticalLibraryForHost(int clientId, MMLibrary_t*& list, int& count, DBtran* tran = nullptr);

    // ---- libraries of media ----

    /// The library that holds medium mediaId (MMMedia.LibraryId); a medium
    /// that does not exist or lies in no library is a read without a row.
    int getInfoByMediaId(int mediaId, MMLibrary_t& row, DBtran* tran = nullptr);

    // ---- library of a mount path ----

    /// The library that mount path mountPathId belongs to (MMMountPath.LibraryId;
    /// none: -1, getDBError() 100).
    int getInfoByMountPathId(int mountPathId, MMLibrary_t& row, DBtran* tran = nullptr);

    // ---- library description ----

    /// The library with this name (compared as the database compares texts;
    /// the lowest id when several have it); a null name is refused (-1, code
    /// 103). None: -1, getDBError() 100.
    int getInfo(const char* libraryName, MMLibrary_t& row, DBtran* tran = nullptr);

    // ---- library of a library controller ----

    /// The library that library controller libraryControllerId belongs to
    /// (none: -1, getDBError() 100).
    int getInfoByLibCtrlId(int libraryControllerId, MMLibrary_t& row, DBtran* tran = nullptr);

    // ---- library settings and shelf media ----

    // Each setter writes one setting of library libraryId in one statement; a
    // library that does not exist is a failure with database error 100.

    /// Writes the library's alias name (AliasName). A null text, or one
    /// longer than 512 bytes, is refused (-1, code 103).
    int setAliasName(int libraryId, const char* aliasName, DBtran* tran = nullptr);
    /// Writes the library's description (Descript, any length). A null text
    /// is refused (-1, code 103).
    int setDescription(int libraryId, const char* description, DBtran* tran = nullptr);
    /// Writes the virtual mail slot: its direction (VMSDirection) and the
    /// element address it starts at (StartVMSElementAddress).
    int setVirtualMailslot(int libraryId, int direction, int startElementAddress, DBtran* tran = nullptr);
    /// Writes the library's ThresholdPercentage.
    int setThresholdPercentage(int libraryId, int percentage, DBtran* tran = nullptr);
    /// Writes the library's LowWaterMarkMB.
    int setLowWaterMarkMB(int libraryId, int lowWaterMarkMB, DBtran* tran = nullptr);
    /// Writes the library's ExtendedAttributes bit field.
    int setLibraryExtendedAttribute(int libraryId, int extendedAttributes, DBtran* tran = nullptr);

    /// Adds a medium of type mediaTypeId with barcode barCode (also its unique
    /// id) to shelf library libraryId, in spare group spareGroupId and
    /// container containerId, on no slot, drive or export location; its id
    /// goes to mediaId. A null or empty barcode, or one longer than 256 bytes,
    /// is refused (-1, code 103). One insert; -1 on a database failure.
    int createMediaForShelf(int libraryId, int mediaTypeId, const char* barCode, int spareGroupId, int containerId,
                            int& mediaId, DBtran* tran = nullptr);
    /// The same for every barcode of the list, in list order, all or none: a
    /// unit of its own (DBtran::startUnit: inside the caller's transaction a
    /// savepoint, whose failure undoes these media only; else a transaction of
    /// its own); the number added goes to created (0 on failure), each medium
    /// in no container. An empty list adds nothing. A unit that does not start
    /// or commit: -1 with the database's code and text here.
    int createMediaForShelf(int libraryId, int mediaTypeId, std::list<std::string> barCodes, int spareGroupId,
                            int& created, DBtran* tran = nullptr);
};

ZQMMDB_API_END
