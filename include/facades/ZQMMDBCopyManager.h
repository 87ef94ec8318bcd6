/// \file
/// Copy managers and their controllers: the plain lists for the services and
/// the two lists of the configuration listing.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

/// One copy manager.
struct MMCopyMgr {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t copyManagerId = 0;      ///< id of the copy manager
    char copyMgrName[256] = {};          ///< the copy manager's name
    char wwnNumber[64] = {};             ///< its world wide name
    std::int32_t concurrencyLimit = 0;   ///< most copies it runs at once
    std::int32_t currentConcurrency = 0; ///< copies it runs now, as its row records
    char serialNumber[32] = {};          ///< its serial number
    char manufacturer[16] = {};          ///< its manufacturer
    char model[32] = {};                 ///< its model
    char firmwareRevision[32] = {};      ///< its firmware revision
    std::int32_t copyManagerType = 0;    ///< its type
};

/// One copy manager controller of the plain list, with its client's network
/// host name.
struct MMCopyMgrCtrl {
    std::int32_t copyMgrCtrlId = 0; ///< id of the copy manager controller
    std::int32_t copyManagerId = 0; ///< the copy manager it controls
    std::int32_t clientId = 0;      ///< the client (media agent) it runs on
    char hostName[1024] = {};       ///< network host name of that client (empty when it cannot be read)
    char accessPath[64] = {};       ///< the copy manager's access path on that client
    char scsiId[32] = {};           ///< the copy manager's SCSI id on that client
};

/// One copy manager controller of the configuration listing (no host name).
struct MMCopyMgrCtrl70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t copyMgrCtrlId = 0; ///< id of the copy manager controller
    std::int32_t copyManagerId = 0; ///< the copy manager it controls
    std::int32_t clientId = 0;      ///< the client (media agent) it runs on
    char accessPath[64] = {};       ///< the copy manager's access path on that client
    char scsiId[32] = {};           ///< the copy manager's SCSI id on that client
};

/// Response of ZQMMDBCopyManager::getCopyMgrList. The response owns its
/// array (new[]) until freeCopyMgrList.
struct MMGetCopyMgrListResp {
    MMSResponseHdr respHdr;           ///< not written; the release frees its error text
    std::int32_t numCopyMgrs = 0;     ///< entries of copyMgrList
    MMCopyMgr* copyMgrList = nullptr; ///< one entry per copy manager
};

/// Response of ZQMMDBCopyManager::getCopyMgrCtrlList. The response owns
/// its array (new[]) until freeCopyMgrCtrlList.
struct MMGetCopyMgrCtrlListResp {
    MMSResponseHdr respHdr;                   ///< not written; the release frees its error text
    std::int32_t numCopyMgrCtrls = 0;         ///< entries of copyMgrCtrlList
    MMCopyMgrCtrl* copyMgrCtrlList = nullptr; ///< one entry per controller
};

/// Copy managers and their controllers.
class ZQMMDBCopyManager : public ZQMMDBbase {
public:
    ZQMMDBCopyManager();
    ~ZQMMDBCopyManager() override;

    /// Every copy manager, by id. 0 (no copy manager: count 0 and an array of
    /// no entries, released as any other); -1 with the table's error in this
    /// object and the response untouched (105 when the array cannot be
    /// allocated). Texts longer than their entry field are cut, always
    /// terminated.
    int getCopyMgrList(MMGetCopyMgrListResp& resp);
    /// Every copy manager controller, by id, with its client's host name. A
    /// client that cannot be read is logged and leaves the entry's host name
    /// empty; the list goes on and the result is still 0, with that failure's
    /// error left in this object. -1 with the controller table's error in
    /// this object and the response untouched, or 105 when the array cannot
    /// be allocated; no controller: count 0 and an array of no entries.
    int getCopyMgrCtrlList(MMGetCopyMgrCtrlListResp& resp);
    ///@{
    /// Release the array (pointer null, count 0) and the response status;
    /// harmless twice.
    void freeCopyMgrList(MMGetCopyMgrListResp& resp);
    void freeCopyMgrCtrlList(MMGetCopyMgrCtrlListResp& resp);
    ///@}

    ///@{
    /// Copy managers / their controllers of the configuration listing (pairs
    /// numCopyMgrs/copyMgrList and numCopyMgrCtrls/copyMgrCtrlList), sized by
    /// the first row's item count; rows past that count are dropped. No row:
    /// the pair stays as it was. A database failure gives -1 with 259 and the
    /// database-error flag and keeps the entries read so far in the pair for
    /// the listing's release; no memory for the array gives -1 with 105.
    int getCopyMgrList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    int getCopyMgrCtrlList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    ///@}
};

ZQMMDB_API_END
