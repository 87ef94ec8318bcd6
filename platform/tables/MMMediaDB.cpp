#include "tables/MMMediaDB.h"

namespace {

// Indexed by status; index 0 is "no status".
const char* const kStatusNames[] = {
    "None",       // MEDIA_STATUS_NONE
    "Appendable", // MEDIA_STATUS_APPENDABLE
    "Full",       // MEDIA_STATUS_FULL
    "Spare",      // MEDIA_STATUS_SPARE
    "Bad",        // MEDIA_STATUS_BAD
    "Deprecated", // MEDIA_STATUS_DEPRECATED
    "Foreign",    // MEDIA_STATUS_FOREIGN
    "Cleaning",   // MEDIA_STATUS_CLEANING
    "Retired",    // MEDIA_STATUS_RETIRED
};
constexpr int kStatusCount = static_cast<int>(sizeof kStatusNames / sizeof kStatusNames[0]);

} // namespace

const char* MMMediaDB::getStatusString(MediaFlags status) const
{
    const int s = static_cast<int>(status);
    if (s < 0 || s >= kStatusCount)
        return "Unknown";
    return kStatusNames[s];
}

int MMMediaDB::getStatusEvEventCode(MediaFlags status) const
{
    const int s = static_cast<int>(status);
    if (s < MEDIA_STATUS_APPENDABLE || s >= kStatusCount)
        return 0;
    return MM_MEDIA_STATUS_MSG_BASE + s;
}
