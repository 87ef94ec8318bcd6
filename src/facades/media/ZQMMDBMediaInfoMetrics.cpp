// Data metrics of a media side: the data uploaded and downloaded in MB, read,
// written and incremented, with the side named by a media, side or volume
// id.
#include "facades/ZQMMDBMediaInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/MMVolumeDB.h"
#include "tables/media/MMMediaSideDB.h"

#include <cstdio>

// Turns the caller's id into a media side id. A media id reads the side list by media id, and that
// row's metrics are returned too, so the caller needs no second read. A side id is taken as it
// stands, with nothing read. A volume id reads the volume row and takes its MediaSideId. It
// returns 0, or -1 after the error is set.
int ZQMMDBMediaInfo::metricsSide(const char* tag, int id, MediaIdParamType type, DBtran* tran, int& sideId,
                                 int& uploadedMB, int& downloadedMB)
{
    switch (type) {
    case MEDIA_ID_PARAM_MEDIA: {
        MMMediaSideDB sides(m_debug);
        MMTableList<MMMediaSide_t> list;
        // The read joins the caller's transaction, so rows changed earlier in that transaction are
        // seen.
        if (sides.getListByMid(id, list.list, list.count, tran) != 0)
            return zqTableFailed(
                *this, m_debug, sides, tag,
                ":%s:%d: Failed to retrieve Media Side List for media id %d, due to error %d, string %s", ZQ_FILE,
                __LINE__, id);
        if (list.count != 1) {
            // The id does not name one side: none is a missing row, several
            // an id that cannot be used for this medium.
            char detail[96];
            std::snprintf(detail, sizeof detail, "media [%d] has %d media sides, not one", id, list.count);
            // The side count picks the code: 0 gives MM_ERR_NO_ROW, and 3 gives
            // MM_ERR_BAD_ARGUMENT. The detail is cut to fit the 96-byte buffer.
            zqSetCode(*this, list.count == 0 ? MM_ERR_NO_ROW : MM_ERR_BAD_ARGUMENT, false, detail);
            if (list.count == 0)
                m_debug.Error(tag, ":%s:%d: No Media Side is returned for media id %d", ZQ_FILE, __LINE__, id);
            else
                m_debug.Error(tag, ":%s:%d: Multiple Media Sides [%d] are returned for media id %d", ZQ_FILE, __LINE__,
                              list.count, id);
            return -1;
        }
        sideId = list.list[0].MediaSideId;
        uploadedMB = list.list[0].uploadedDataMB;
        downloadedMB = list.list[0].downloadedDataMB;
        return 0;
    }
    // Nothing checks that the side exists here; a missing side shows up as a failure of the later
    // read, set or increment on that id.
    case MEDIA_ID_PARAM_SIDE: sideId = id; return 0;
    case MEDIA_ID_PARAM_VOLUME: {
        MMVolumeDB volumes(m_debug);
        MMVolume_t volume;
        if (volumes.getInfo(id, volume, tran) != 0)
            return zqTableFailed(*this, m_debug, volumes, tag,
                                 ":%s:%d: Failed to retrieve Volume Info for VolumeId %d, due to error %d, string %s",
                                 ZQ_FILE, __LINE__, id);
        sideId = volume.MediaSideId;
        return 0;
    }
    }
    // The switch has no default, so only a type that matches none of the three cases reaches here,
    // such as an int cast to MediaIdParamType outside the enum.
    char detail[96];
    std::snprintf(detail, sizeof detail, "id type [%d] is none of media, side and volume", static_cast<int>(type));
    zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
    m_debug.Error(tag, ":%s:%d: Invalid MediaIdParam Type specified [%d] for MediaId [%d]", ZQ_FILE, __LINE__,
                  static_cast<int>(type), id);
    return -1;
}

// Reads both counters. For a media id the values come straight from metricsSide; for a side or
// volume id a second read by side id supplies them.
int ZQMMDBMediaInfo::getDataMetrics(int id, int& uploadedMB, int& downloadedMB, MediaIdParamType type, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaInfo::getDataMetrics";
    int sideId = 0;
    int uploaded = 0;
    int downloaded = 0;
    if (metricsSide(kTag, id, type, tran, sideId, uploaded, downloaded) != 0)
        return -1;
    // The other types were already refused by metricsSide, so this branch covers side and volume
    // ids only.
    if (type != MEDIA_ID_PARAM_MEDIA) {
        MMMediaSideDB sides(m_debug);
        MMMediaSide_t side;
        if (sides.getInfo(sideId, side, tran) != 0) {
            // The volume-id message names both the volume id and the side it led to, so a broken
            // volume-to-side link can be told apart from a bad side id.
            if (type == MEDIA_ID_PARAM_SIDE)
                return zqTableFailed(
                    *this, m_debug, sides, kTag,
                    ":%s:%d: Failed to retrieve Media Side Info for MediaSideId %d, due to error %d, string %s",
                    ZQ_FILE, __LINE__, sideId);
            return zqTableFailed(*this, m_debug, sides, kTag,
                                 ":%s:%d: Failed to retrieve Media Side Info for VolumeId %d MediaSideId %d, due to "
                                 "error %d, string %s",
                                 ZQ_FILE, __LINE__, id, sideId);
        }
        uploaded = side.uploadedDataMB;
        downloaded = side.downloadedDataMB;
    }
    // The outputs are written only here, after every read has succeeded, so a failure leaves the
    // caller's variables unchanged.
    uploadedMB = uploaded;
    downloadedMB = downloaded;
    return 0;
}

// Overwrites both counters of the side. The counters metricsSide reads in the media case are
// ignored. For a side id, the write is the first access to the row.
int ZQMMDBMediaInfo::setDataMetrics(int id, int uploadedMB, int downloadedMB, MediaIdParamType type, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaInfo::setDataMetrics";
    int sideId = 0;
    int unusedUp = 0;
    int unusedDown = 0;
    if (metricsSide(kTag, id, type, tran, sideId, unusedUp, unusedDown) != 0)
        return -1;
    MMMediaSideDB sides(m_debug);
    if (sides.setDataMetrics(sideId, uploadedMB, downloadedMB, tran) != 0)
        return zqTableFailed(*this, m_debug, sides, kTag,
                             ":%s:%d: Failed to set Data Metrics for MediaSideId %d MediaId[%d] MediaIdParamType-[%d], "
                             "due to error %d, string %s",
                             ZQ_FILE, __LINE__, sideId, id, static_cast<int>(type));
    return 0;
}

// Adds uploadedMB and downloadedMB to the side's stored counters; negative values lower them.
int ZQMMDBMediaInfo::incrDataMetrics(int id, int uploadedMB, int downloadedMB, MediaIdParamType type, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaInfo::incrDataMetrics";
    int sideId = 0;
    int unusedUp = 0;
    int unusedDown = 0;
    if (metricsSide(kTag, id, type, tran, sideId, unusedUp, unusedDown) != 0)
        return -1;
    // One statement adds to what the database holds at that moment, so no
    // increment made meanwhile by another thread or process is lost.
    MMMediaSideDB sides(m_debug);
    if (sides.incrDataMetrics(sideId, uploadedMB, downloadedMB, tran) != 0) {
        // A missing side row gets the retrieval message naming the side id; any other database
        // error gets the increment message with the deltas.
        if (sides.getDBError() == MM_DB_NO_ROW)
            return zqTableFailed(
                *this, m_debug, sides, kTag,
                ":%s:%d: Failed to retrieve Media Side Info for MediaSideId %d, due to error %d, string %s", ZQ_FILE,
                __LINE__, sideId);
        return zqTableFailed(
            *this, m_debug, sides, kTag,
            ":%s:%d: Failed to incr Data Metrics for MediaSideId %d MediaId[%d] "
            "MediaIdParamType-[%d] UploadData-[%d MB] DownloadData-[%d MB], due to error %d, string %s",
            ZQ_FILE, __LINE__, sideId, id, static_cast<int>(type), uploadedMB, downloadedMB);
    }
    return 0;
}
