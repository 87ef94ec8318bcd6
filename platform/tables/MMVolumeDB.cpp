#include "tables/MMVolumeDB.h"

int MMVolumeDB::getStatusEvEventCode(VolumeFlags status) const
{
    const int s = static_cast<int>(status);
    if (s < VOLUME_STATUS_ACTIVE || s > VOLUME_STATUS_FOREIGN)
        return 0;
    return MM_VOLUME_STATUS_MSG_BASE + s;
}
