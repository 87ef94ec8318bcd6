// Spare media groups (table MMSpareGroup). Operations are added as the
// facades need them.
#pragma once

#include "Db/Platform/MMSpareGroup.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// SpareGroupType of each kind of spare media group.
constexpr int MM_SPARE_GROUP_TYPE_REGULAR = 1;
constexpr int MM_SPARE_GROUP_TYPE_DEPRECATED = 8;
constexpr int MM_SPARE_GROUP_TYPE_FOREIGN = 16;
constexpr int MM_SPARE_GROUP_TYPE_CLEANING = 32;
constexpr int MM_SPARE_GROUP_TYPE_AGED = 64;

class MMSpareGroupDB : public MMTableBase {
public:
    explicit MMSpareGroupDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- library description ----

    // The default spare media group of a library: its first regular spare
    // group (type 1, lowest id). A library without one: -1 with
    // getDBError() 100.
    int getDefaultSpareGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran = nullptr);

    // ---- groups of a library (catalogue lookups) ----

    // The regular spare groups of a library, the default one (the first)
    // among them, and its cleaning groups, by id. None is no failure: 0 with
    // a null list and a count of 0.
    int getRegAndDefSpareList(int libraryId, MMSpareGroup_t*& list, int& count, DBtran* tran = nullptr);
    int getCleaningGrpList(int libraryId, MMSpareGroup_t*& list, int& count, DBtran* tran = nullptr);
    // The group of a library that holds its unidentified (foreign) media,
    // and its deprecated group (the lowest id of the kind). A library without
    // one: 100, the row as it was and no error set; -1 on a database failure.
    int getUnidentifiedGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran = nullptr);
    int getDeprecatedGrp(int libraryId, MMSpareGroup_t& row, DBtran* tran = nullptr);

    // ---- spare groups ----

    // The spare group with this id.
    int getInfo(int spareGroupId, MMSpareGroup_t& row, DBtran* tran = nullptr);
    // Adds the row as a new spare group of the kind the name says (its
    // SpareGroupType set to that kind); the new id goes to spareGroupId and
    // the row.
    int createRegularSpareGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createDeprecatedGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createForeignGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createCleaningGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    int createAgedGrp(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran = nullptr);
    // Writes one setting of spare group spareGroupId; none there is a
    // failure with database error 100. A null name is refused.
    int setHighWaterMark(int spareGroupId, int value, DBtran* tran = nullptr);
    int setAttributes(int spareGroupId, int value, DBtran* tran = nullptr);
    int setMediaType(int spareGroupId, int mediaTypeId, DBtran* tran = nullptr);
    int setSpareGroupName(int spareGroupId, const char* name, DBtran* tran = nullptr);

private:
    int create(MMSpareGroup_t& row, int type, int& spareGroupId, DBtran* tran, const char* operation);
    int listOfType(int libraryId, int type, MMSpareGroup_t*& list, int& count, DBtran* tran, const char* operation);
    int firstOfType(int libraryId, int type, MMSpareGroup_t& row, DBtran* tran, const char* operation);
};

ZQMMDB_API_END
