/// \file
/// Media group facade: media groups (the media a storage policy copy writes
/// in one drive pool) and the stream reservations jobs hold in them.
#pragma once

#include "Db/Platform/MMMediaGroup.h"
#include "Db/Platform/MMResource.h"
#include "core/ZQMMDBbase.h"
#include "msg/MediaGroupMsgs.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;                      // db/DBtable.h
struct ArchCopyMediaRefreshProp_t; // Db/Tbl/ArchCopyMediaRefreshProp.h

/// The media refresh settings of copy copyId into row: 0 when copied, also 0
/// with row left as the caller set it when the copy has none; -1 on a
/// database error (an error line is written).
int getMediaRefreshPropForCopy(int copyId, ArchCopyMediaRefreshProp_t& row);

/// Media group facade.
class ZQMMDBmediaGroupInfo : public ZQMMDBbase {
public:
    ZQMMDBmediaGroupInfo();
    ~ZQMMDBmediaGroupInfo() override;

    // Each operation returns 0 on success and -1 on failure with the code
    // and text in this object, unless said otherwise.

    // ---- media groups ----

    /// Whether drive pool drivePoolId belongs to library libraryId (through
    /// its master pool). A pool without a master pool row is in none: false.
    /// A read that fails otherwise answers false too, with its code and text
    /// in this object (read them after resetError() before the call).
    bool isDrivePoolInLibrary(int drivePoolId, int libraryId);
    ///@{
    /// Adds the row as a new media group (its id to mediaGroupId), or
    /// removes one, in the caller's transaction, which is opened when it is
    /// not open yet and is never ended here: the caller commits or rolls it
    /// back. The bool is not read. Each clears the error fields when it
    /// starts (as resetError()): after 0 they are clean, after -1 they hold
    /// this call's failure alone.
    int createMediaGroup(MMMediaGroup_t& row, int& mediaGroupId, bool unused, DBtran* tran);
    int deleteMediaGroup(int mediaGroupId, DBtran* tran);
    ///@}
    /// Moves copy copyId (and the copy that refreshes its media, when media
    /// refresh names one) from the drive pool and spare group of its default
    /// data path to newDrivePoolId and newSpareGroupId, in the caller's
    /// transaction (opened when needed, never ended here). Nothing happens,
    /// and nothing is opened, when the ids are already those. Media refresh
    /// settings that cannot be read: -1 with 259 and the database's
    /// diagnostic.
    int changeScratchPool(int copyId, int newSpareGroupId, int newDrivePoolId, DBtran* tran);
    /// The media group's row, read on tran (null: none).
    int getInfo(int mediaGroupId, MMMediaGroup_t& row, DBtran* tran);
    /// The type of the drive pool of the media group (0 until known).
    int getDrivePoolType(int mediaGroupId, int& drivePoolType, DBtran* tran);
    /// The network host name of the media agent of the group's drive pool.
    int fastGetMediaGroupInfo(MMFastGetMedgrpInfoReq& req, MMFastGetMedgrpInfoResp& resp);
    /// The media groups of a library and/or drive pool (-1: any); both given:
    /// the drive pool's, refused with 103 when it is not in the library (or
    /// has no master pool), -1 with the table's code and text when its master
    /// pool cannot be read. A failed list read returns its result.
    int getMediaGroupList(MMGetMediaGroupListReq& req, MMGetMediaGroupListResp& resp);
    /// The media used in a media group, with their barcodes. A failure hands
    /// out no entry (both counts 0, no array).
    int getMediaListInGroup(MMGetMediaListInGroupReq& req, MMGetMediaListInGroupResp& resp);

    ///@{
    /// Releases of the responses above: each frees the header's error text
    /// and what the read put into the response (its counts 0); safe a second
    /// time.
    void freeFastGetMedgrpInfoResp(MMFastGetMedgrpInfoResp& resp);
    void freeGetMediaGroupListResp(MMGetMediaGroupListResp& resp);
    void freeGetMediaListInGroupResp(MMGetMediaListInGroupResp& resp);
    ///@}

    // ---- stream reservations ----

    /// The reservations of job jobId's copy copyId with in-use value inUse
    /// (with clientToken above 0: only those of that client token) into list
    /// and count, which the caller releases with deleteList (also after a
    /// failure); resourceConsumerId is the first job link's RCID of the first
    /// reservation, -1 when there is none.
    int getAllocatedStreams(std::int64_t jobId, int copyId, int inUse, int clientToken, MMResource_t*& list, int& count,
                            int& resourceConsumerId);
    /// Releases a list of getAllocatedStreams; null and a second call do
    /// nothing.
    void deleteList(MMResource_t*& list);
    ///@{
    /// Marks the stream in use or not: of job jobId's copy copyId and stream
    /// streamId, or of one resource consumer.
    int setStreamInUse(std::int64_t jobId, int copyId, int streamId, bool inUse);
    int setStreamInUse(int resourceConsumerId, bool inUse);
    ///@}
    /// The RCID of job jobId's first link in the media group; no link is -1
    /// with code 262.
    int getResourceConsumerId(int mediaGroupId, std::int64_t jobId, int& resourceConsumerId, DBtran* tran);
    /// Stores the request's client token for its resource consumer and job.
    int setClientToken(MMSetClientTokenReq req, MMSetClientTokenResp resp);
    /// The drive pool type and data mover type for a copy's volume on a drive
    /// pool, as the database answers them (jobId is not read); no answer is
    /// -1 with 259, a text naming the copy, volume and drive pool, and the
    /// outputs left; a database error, 259 with the database's diagnostic.
    int getDatamoverType(std::int64_t jobId, int copyId, int volumeId, int drivePoolId, int& drivePoolType,
                         int& dataMoverType, DBtran* tran);
};

ZQMMDB_API_END
