// Volumes (table MMVolume). Operations are added as the facades need them.
#pragma once

#include "tables/MMCodeTypes.h"
#include "tables/MMTableBase.h"

// Message ids of the volume status texts: MM_VOLUME_STATUS_MSG_BASE + status,
// for the statuses of VolumeFlags from VOLUME_STATUS_ACTIVE to
// VOLUME_STATUS_FOREIGN.
constexpr int MM_VOLUME_STATUS_MSG_BASE = 0x40000520;

class MMVolumeDB : public MMTableBase {
public:
    explicit MMVolumeDB(MMDebug& debug) : MMTableBase(debug) {}

    // Message id of the status's text for a user; 0 for a value that is not
    // a status.
    int getStatusEvEventCode(VolumeFlags status) const;
};
