/// \file
/// Spare media group facade: spare groups (scratch pools) of each kind,
/// their media, their barcode pattern links and settings, the cleaning media
/// list and the console's media list of a group.
#pragma once

#include "Db/Platform/MMSpareGroup.h"
#include "core/ZQMMDBbase.h"
#include "msg/MediaInfoForGUI.h"
#include "msg/SpareGroupMsgs.h"

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;     // db/DBtable.h
struct MMMedia_t; // Db/Platform/MMMedia.h

/// Spare media group facade.
class ZQMMDBSpareGroup : public ZQMMDBbase {
public:
    ZQMMDBSpareGroup();
    ~ZQMMDBSpareGroup() override;

    // Each operation returns 0 on success and -1 on failure with the code
    // and text in this object. Writes run on the caller's transaction (null:
    // none) and neither start nor end it.

    // ---- spare groups and their media ----

    /// One spare group: its name (new[]), library, second number, type and
    /// the low 32 bits of its fourth number.
    int getSpareInfo(MMGetSpareGrpInfoReq& req, MMGetSpareGrpInfoResp& resp);
    /// The media of a spare group with their barcodes (none: count 0, no
    /// array; after a failure too).
    int getMediaListInGroup(MMGetMediaListInSpareGroupReq& req, MMGetMediaListInSpareGroupResp& resp);
    ///@{
    /// Releases of the responses above and of getCleaningMediaList: each
    /// frees the header's error text and what the read put into the
    /// response; safe a second time.
    void freeGetSpareGrpInfoResp(MMGetSpareGrpInfoResp& resp);
    void freeGetMediaListInSpareGroupResp(MMGetMediaListInSpareGroupResp& resp);
    void freeGetCleaningMediaListResp(MMGetCleaningMediaListResp& resp);
    ///@}

    /// Adds the row as a spare group of its SpareGroupType (1 regular, 16
    /// foreign, 32 cleaning, 8 deprecated, 64 aged); the new id goes to
    /// spareGroupId. Another type creates nothing and returns 0.
    int createSpareGroup(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran);
    ///@{
    /// Links pattern patternId to the spare group, or removes that link.
    int addPattern(int spareGroupId, int patternId, DBtran* tran);
    int removePattern(int spareGroupId, int patternId, DBtran* tran);
    ///@}
    ///@{
    /// Settings of the spare group.
    int setHighWaterMark(int spareGroupId, int value, DBtran* tran);
    int setAttributes(int spareGroupId, int value, DBtran* tran);
    int setMediaType(int spareGroupId, int value, DBtran* tran);
    int setSpareGroupName(int spareGroupId, const char* name, DBtran* tran);
    ///@}

    // ---- cleaning media and the console list ----

    /// Every medium of the spare group with its barcode, unique id, place
    /// (location text, slot, drive or export location), container and flag
    /// bits. A medium in no container (or in one without a row) has
    /// container 0 and an empty name; an export location without a row
    /// leaves "Not Available". A library that cannot be read, a container or
    /// export location whose read fails, or a failed allocation fails the
    /// list: -1 and no entry handed out (count 0, no array). A slot or drive
    /// that cannot be read leaves "Not Available" with its code in this
    /// object and the list goes on.
    int getCleaningMediaList(MMGetCleaningMediaListReq& req, MMGetCleaningMediaListResp& resp);
    /// Appends the spare group's media as the console shows them to list
    /// (rows of one medium merged into one element). A missing spare group
    /// or library is -1 with the table's code; a database error while
    /// reading is -1 with 259 and the database's diagnostic; the list is then
    /// as it was.
    int getMediaListInGroupForGUI(int spareGroupId, MediaInfoForGUIList& list);
    /// Empties a console list.
    void deleteList(MediaInfoForGUIList& list);

private:
    /// Steps of getCleaningMediaList. Each gives
    /// 0, or -1 with the facade's error set and its line written.
    struct CleaningList;
    /// Reads the slots and drives of the group's media, one statement each.
    void cleaningReadPlaces(CleaningList& c, int spareGroupId);
    /// Fills one entry: texts, flags, place and container of the medium.
    int cleaningEntry(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry);
    /// Sets the library flags of the entry, reading each library once.
    int cleaningLibraryFlags(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry);
    /// Sets the place and location text; a slot or drive not read, or an
    /// export location without a row, leaves "Not Available".
    int cleaningPlace(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry, std::string& location);
    /// Sets the container and its name, reading each container once.
    int cleaningContainer(CleaningList& c, const MMMedia_t& medium, MMCleaningMediaInfo& entry,
                          std::string& containerName);
};

ZQMMDB_API_END
