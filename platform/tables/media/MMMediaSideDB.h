/// \file
/// Media sides (table MMMediaSide). Operations are added as the facades need
/// them.
#pragma once

#include "Db/Platform/MMMediaSide.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// getDBError() of an increment whose sum would not fit its column.
constexpr int MM_DB_OUT_OF_RANGE = 20;

/// Table class of the media sides (MMMediaSide): one side, the sides of a
/// medium or volume, available space and the data metrics. Results as
/// MMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no
/// row).
class MMMediaSideDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMediaSideDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The side with this id (none: -1, getDBError() 100).
    int getInfo(int mediaSideId, MMMediaSide_t& row, DBtran* tran = nullptr);
    /// The same read of its MediaSideId, MediaId and sideCounter4 (the
    /// available space) only; the row's other fields keep what they hold.
    int getSpace(int mediaSideId, MMMediaSide_t& row, DBtran* tran = nullptr);
    /// The medium and available space (sideCounter4) of the sides of these
    /// ids, in one read, each handed to each(side id, medium, space) in turn.
    /// None is no failure.
    int getSpaceByIds(const std::vector<long long>& ids,
                      const std::function<void(int mediaSideId, int mediaId, long long space)>& each,
                      DBtran* tran = nullptr);

    // ---- sides of a medium ----

    /// The sides of medium mediaId, by side id. A medium without sides is no
    /// failure: 0 with a null list and a count of 0.
    int getListByMid(int mediaId, MMMediaSide_t*& list, int& count, DBtran* tran = nullptr);
    /// The same read as getListByMid.
    int getSides(int mediaId, MMMediaSide_t*& list, int& count, DBtran* tran = nullptr);

    // ---- data metrics: data uploaded and downloaded in MB ----

    /// Writes both metrics of side mediaSideId (uploadedDataMB,
    /// downloadedDataMB). A side that does not exist is a failure with
    /// database error 100.
    int setDataMetrics(int mediaSideId, int uploadedMB, int downloadedMB, DBtran* tran = nullptr);
    /// Adds the amounts that are above 0 to the side's metrics in one
    /// statement, so increments made at the same time by other threads or
    /// processes are never lost (an amount of 0 or less leaves its metric).
    /// A side that does not exist is a failure with database error 100; a sum
    /// beyond a 32-bit number is refused (-1, code 103, database error
    /// MM_DB_OUT_OF_RANGE) and changes nothing.
    int incrDataMetrics(int mediaSideId, int uploadedMB, int downloadedMB, DBtran* tran = nullptr);

    // ---- sides of a volume ----

    /// The sides of the medium that holds a volume (MMVolume.MediaId), by side
    /// id. A volume whose medium has no side is no failure: 0 with a null list
    /// and a count of 0.
    int getListByVolId(int volumeId, MMMediaSide_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
