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

// MMMediaDB: media of mount paths.

int MMMediaDB::getInfoByMountPathId(int mountPathId, MMMedia_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getInfoByMountPathId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("MediaId");
    int rc = st.setWhere("MediaId IN (SELECT s.MediaId FROM MMMediaSide s JOIN MMMountPath p"
                         " ON p.MediaSideId = s.MediaSideId WHERE p.MountPathId = %d)",
                         mountPathId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// Media of a volume.

int MMMediaDB::getListByVolId(int volumeId, MMMedia_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMMediaDB::getListByVolId";
    list = nullptr;
    count = 0;
    MMRowStatement st(zqRowLayout(static_cast<MMMedia_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("MediaId");
    int rc = st.setWhere("MediaId IN (SELECT MediaId FROM MMVolume WHERE VolumeId = %d)", volumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    if (readList(st, list, count, kOp) == 0)
        return 0;
    if (getDBError() != MM_DB_NO_ROW)
        return -1;
    resetError();
    return 0;
}
