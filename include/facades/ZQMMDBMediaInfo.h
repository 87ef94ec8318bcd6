// Media facade: what the media-management services learn about media from
// the management database. The operations of this class are defined in
// src/facades/ZQMMDBMediaInfo.cpp.
#pragma once

#include "core/ZQMMDBbase.h"
#include "msg/MediaInfoMsgs.h"

class ZQMMDBMediaInfo : public ZQMMDBbase {
public:
    ZQMMDBMediaInfo();
    ~ZQMMDBMediaInfo() override;

    // ---- Media description for a data mover ----

    // Everything a data mover needs to open volume volumeId: the medium and
    // its side, the mount path, the volume's folder path or the device
    // access text of the mount path (volumePath), the credentials for it,
    // the deduplication block size and the hardware encryption key. A named
    // media agent (mediaAgentName neither null nor empty) gets the
    // controller and credentials through which it reaches the mount path's
    // device. flags are passed to the database unchanged. Uses no
    // transaction.
    //
    // 0 when the description is complete; -1 on failure with the code and
    // text in this object (the response keeps what was written before the
    // failing step). A composed path or device text whose name parts hold a
    // "|" or "##" that the data mover would read as a delimiter, or a ".."
    // folder, or that does not fit volumePath, fails with code 103 and
    // volumePath unwritten. The key (resp.hwEncKey) belongs to the caller;
    // a key the response still held is wiped and freed before a new one is
    // stored.
    int getMediaInfoForDM(int volumeId, const char* mediaAgentName, REL100MMMediaInfoForDM& resp,
                          MMOtherRetArgsForMediaInfo& otherArgs, int flags);
};
