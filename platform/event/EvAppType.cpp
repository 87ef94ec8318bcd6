/*
 * Classifies an application type id as a file system agent or not.
 */
#include "event/EvAppType.h"

bool isFileSystemAppType(int appTypeId)
{
    switch (appTypeId) {
    case EV_APP_TYPE_WINDOWS_FILE_SYSTEM:
    case EV_APP_TYPE_UNIX_FILE_SYSTEM:
    case EV_APP_TYPE_NAS_FILE_SYSTEM: return true;
    default: return false;
    }
}
