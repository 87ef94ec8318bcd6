/// \file
/// Spare media groups (table MMSpareGroup). Operations are added as the
/// facades need them.
#pragma once

#include "Db/Platform/MMSpareGroup.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// @name SpareGroupType of each kind of spare media group
///@{
constexpr int MM_SPARE_GROUP_TYPE_REGULAR = 1;    ///< a regular spare group (the first is the default)
constexpr int MM_SPARE_GROUP_TYPE_DEPRECATED = 8; ///< the group of deprecated media
constexpr int MM_SPARE_GROUP_TYPE_FOREIGN = 16;   ///< the group of unidentified (foreign) media
constexpr int MM_SPARE_GROUP_TYPE_CLEANING = 32;  ///< a group of cleaning media
constexpr int MM_SPARE_GROUP_TYPE_AGED = 64;      ///< the group of aged media
///@}

/// Table class of the spare media groups (MMSpareGroup). Results as MMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row),
/// unless a function says otherwise.
class MMSpareGroupDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMSpareGroupDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- library description ----

    /// The default spare media group of a library: its first regular spare
    /// group (type 1, lowest id). A library without one: -1 with
    /// getDBError() 100.
    int getDefaultSpareGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran = nullptr);

    // ---- groups of a library (catalogue lookups) ----

    /// The regular spare groups of a library, the default one (the first)
    /// among them, by id. None is no failure: 0 with a null list and a count
    /// of 0.
    int getRegAndDefSpareList(int libraryId, MMSpareGroup_t*& list, int& count, DBtran* tran = nullptr);
    /// The cleaning groups of a library, by id. None is no failure: 0 with a
    /// null list and a count of 0.
    int getCleaningGrpList(int libraryId, MMSpareGroup_t*& list, int& count, DBtran* tran = nullptr);
    /// The group of a library that holds its unidentified (foreign) media (the
    /// lowest id of the kind). A library without one: 100, the row as it was
    /// and no error set; -1 on a database failure.
    int getUnidentifiedGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran = nullptr);
    /// The deprecated group of a library (the lowest id of the kind). A
    /// library without one: 100, the row as it was and no error set; -1 on a
    /// database failure.
    int getDeprecatedGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran = nullptr);

    // ---- spare groups ----

    /// The spare group with this id (none: -1, getDBError() 100).
    int getInfo(int spareGroupId, MMSpareGroup_t& row, DBtran* tran = nullptr);
    ///@{
    /// Adds the row as a new spare group of the kind the name says (its
    /// SpareGroupType set to that kind: regular, deprecated, foreign,
    /// cleaning, aged); the new id goes to spareGroupId and the row. 0, or -1
    /// on a database failure.
    int createRegularSpareGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createDeprecatedGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createForeignGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createCleaningGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createAgedGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    ///@}
    /// Writes the group's HighWaterMark; none there is a failure with database
    /// error 100, so for the setters below.
    int setHighWaterMark(int spareGroupId, int value, DBtran* tran = nullptr);
    /// Writes the group's Attributes.
    int setAttributes(int spareGroupId, int value, DBtran* tran = nullptr);
    /// Writes the group's MediaTypeId.
    int setMediaType(int spareGroupId, int mediaTypeId, DBtran* tran = nullptr);
    /// Writes the group's SpareGroupName. A null name, or one longer than the
    /// column holds, is refused (-1, code 103).
    int setSpareGroupName(int spareGroupId, const char* name, DBtran* tran = nullptr);

private:
    int create(MMSpareGroup_t& row, int type, int& spareGroupId, DBtran* tran, const char* operation);
    int listOfType(int libraryId, int type, MMSpareGroup_t*& list, int& count, DBtran* tran, const char* operation);
    int firstOfType(int libraryId, int type, MMSpareGroup_t& row, DBtran* tran, const char* operation);
};

ZQMMDB_API_END
