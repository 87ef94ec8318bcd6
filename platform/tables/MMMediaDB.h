// Media (table MMMedia). Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMMedia.h"
#include "tables/MMCodeTypes.h"
#include "tables/MMTableBase.h"

// Message ids of the media status texts: MM_MEDIA_STATUS_MSG_BASE + status,
// for the statuses of MediaFlags from MEDIA_STATUS_APPENDABLE on.
constexpr int MM_MEDIA_STATUS_MSG_BASE = 0x40000500;

class MMMediaDB : public MMTableBase {
public:
    explicit MMMediaDB(MMDebug& debug) : MMTableBase(debug) { }

    // Short name of a media status (at most 15 characters), "Unknown" for a
    // value that is not a status; never null.
    const char* getStatusString(MediaFlags status) const;
    // Message id of the status's text for a user; 0 for a value that is not
    // a status.
    int getStatusEvEventCode(MediaFlags status) const;

    // ---- media of mount paths (MMMediaDB_mountpath.cpp) ----

    // The medium that holds a mount path: the medium of the mount path's
    // media side.
    int getInfoByMountPathId(int mountPathId, MMMedia_t& row, DBtran* tran = nullptr);

    // ---- media of a volume (MMMediaDB_volumes.cpp) ----

    // The media of a volume (the medium that MMVolume.MediaId names), by
    // media id. A volume without a medium is no failure: 0 with a null list
    // and a count of 0.
    int getListByVolId(int volumeId, MMMedia_t*& list, int& count, DBtran* tran = nullptr);
};
