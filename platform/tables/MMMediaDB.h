/// \file
/// Media (table MMMedia). Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMMedia.h"
#include "tables/MMCodeTypes.h"
#include "tables/MMTableBase.h"

#include <list>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Message ids of the media status texts: MM_MEDIA_STATUS_MSG_BASE + status,
/// for the statuses of MediaFlags from MEDIA_STATUS_APPENDABLE on.
constexpr int MM_MEDIA_STATUS_MSG_BASE = 0x40000500;

/// Table class of the media (MMMedia): one medium by id or unique id, lists
/// of media by library, group, barcode, volume or ids, and the writes of
/// single columns. Results as MMTableBase says: 0, or -1 with the error kept
/// here (getDBError() 100 for no row).
class MMMediaDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMediaDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Short name of a media status (at most 15 characters), "Unknown" for a
    /// value that is not a status; never null.
    const char* getStatusString(MediaFlags status) const;
    /// Message id of the status's text for a user; 0 for a value that is not
    /// a status.
    int getStatusEvEventCode(MediaFlags status) const;

    // ---- one medium ----

    /// The medium with this id (no such medium: -1, getDBError() 100).
    int getInfo(int mediaId, MMMedia_t& row, DBtran* tran = nullptr);
    /// The media types of the media of these ids, in one read, each handed to
    /// each(medium, media type) in turn (an id that names no medium is left
    /// out). None is no failure.
    int getTypesByIds(const std::vector<long long>& mediaIds,
                      const std::function<void(int mediaId, int mediaTypeId)>& each, DBtran* tran = nullptr);
    /// The medium with this unique id (compared as the database compares
    /// texts, without regard to case; of several the lowest media id); a null
    /// text is refused (-1, code 103).
    int getInfo(const char* uniqueId, MMMedia_t& row, DBtran* tran = nullptr);
    /// The media carrying this barcode, by media id. None is no failure: 0
    /// with a null list and a count of 0. A null barcode is refused (-1, code
    /// 103).
    int getListByBarcode(const char* barCode, MMMedia_t*& list, int& count, DBtran* tran = nullptr);

    /// The media with these ids that exist, by media id (an id that names no
    /// medium is left out; none is no failure: 0 with a null list and a
    /// count of 0). One statement.
    int getListByIds(const std::list<int>& mediaIds, MMMedia_t*& list, int& count, DBtran* tran = nullptr);

    /// The media used in media group mediaGroupId (those holding one of its
    /// volumes), by media id. None is no failure: 0 with a null list and a
    /// count of 0.
    int getUsedListInMediaGrp(int mediaGroupId, MMMedia_t*& list, int& count, DBtran* tran = nullptr);

    /// The media of library libraryId that are in it (not at an export
    /// location: MediaLocation other than 3), by media id. None is no
    /// failure: 0 with a null list and a count of 0.
    int getList(int libraryId, MMMedia_t*& list, int& count, DBtran* tran = nullptr);
    /// The media of library libraryId at an export location (MediaLocation
    /// 3), by media id. None is no failure: 0 with a null list and a count
    /// of 0.
    int getExportedList(int libraryId, MMMedia_t*& list, int& count, DBtran* tran = nullptr);

    /// The media of spare media group spareGroupId, by media id. None is no
    /// failure: 0 with a null list and a count of 0.
    int getListInSpareGrp(int spareGroupId, MMMedia_t*& list, int& count, DBtran* tran = nullptr);

    // ---- moving media ----

    /// Medium mediaId now belongs to library libraryId and spare media group
    /// spareGroupId (LibraryId, SpareGroupId; one statement). A medium that does not exist is a failure with database
    /// error 100.
    int resetLibraryAndSpareGrp(int mediaId, int libraryId, int spareGroupId, DBtran* tran = nullptr);

    // ---- one-call setters ----

    /// The media that storage policy copy copyId writes (the media of the
    /// volumes of the media groups of its data paths) were last written in
    /// library libraryId (LastWriteLibraryId), in one statement in the
    /// caller's transaction. A copy without media changes nothing (0).
    int setMedWriteLibIdByCopyId(int copyId, int libraryId, DBtran& tran);
    /// Labels each medium of the list for export with label and value
    /// (ExportLabel, ExportLabelValue), in one statement. An empty list changes nothing; a medium of the list that
    /// does not exist is a failure with database error 100 (the media that
    /// exist are labelled in the caller's transaction).
    int labelMediaExportable(std::list<int> mediaIds, int label, int value, DBtran& tran);
    /// Sets the medium's description (Descript; any length); a null text is
    /// refused (-1, code 103). No such medium: -1, getDBError() 100.
    int setDescription(int mediaId, const char* description, DBtran* tran = nullptr);
    /// Sets the medium's Pinned column to value (non-zero pins it). No such
    /// medium: -1, getDBError() 100.
    int setMediaPinned(int mediaId, int value, DBtran* tran = nullptr);
    /// Sets the medium's Pinned column to 0. No such medium: -1,
    /// getDBError() 100.
    int setMediaUnPinned(int mediaId, DBtran* tran = nullptr);

    // ---- media of mount paths ----

    /// The medium that holds a mount path: the medium of the mount path's
    /// media side.
    int getInfoByMountPathId(int mountPathId, MMMedia_t& row, DBtran* tran = nullptr);
    /// The medium of a mount path whose library exists (no row when the
    /// medium or its library is missing), of its MediaId, LibraryId and
    /// MediaTypeId only.
    int getIdsWithLibraryByMountPathId(int mountPathId, MMMedia_t& media, DBtran* tran = nullptr);

    // ---- media of a volume ----

    /// The media of a volume (the medium that MMVolume.MediaId names), by
    /// media id. A volume without a medium is no failure: 0 with a null list
    /// and a count of 0.
    int getListByVolId(int volumeId, MMMedia_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
