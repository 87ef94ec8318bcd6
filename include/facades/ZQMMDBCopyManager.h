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

struct MMGetInfoForLDConfig70Resp;

/// One copy manager.
struct MMCopyMgr {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t copyManagerId = 0;
    char copyMgrName[256] = {};
    char wwnNumber[64] = {};
    std::int32_t concurrencyLimit = 0;
    std::int32_t currentConcurrency = 0;
    char serialNumber[32] = {};
    char manufacturer[16] = {};
    char model[32] = {};
    char firmwareRevision[32] = {};
    std::int32_t copyManagerType = 0;
};

/// One copy manager controller of the plain list, with its client's network
/// host name.
struct MMCopyMgrCtrl {
    std::int32_t copyMgrCtrlId = 0;
    std::int32_t copyManagerId = 0;
    std::int32_t clientId = 0;
    char hostName[1024] = {};
    char accessPath[64] = {};
    char scsiId[32] = {};
};

/// One copy manager controller of the configuration listing.
struct MMCopyMgrCtrl70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t copyMgrCtrlId = 0;
    std::int32_t copyManagerId = 0;
    std::int32_t clientId = 0;
    char accessPath[64] = {};
    char scsiId[32] = {};
};

/// Plain lists. The response owns its array (new[]) until the matching
/// release operation.
struct MMGetCopyMgrListResp {
    MMSResponseHdr respHdr;
    std::int32_t numCopyMgrs = 0;
    MMCopyMgr* copyMgrList = nullptr;
};

struct MMGetCopyMgrCtrlListResp {
    MMSResponseHdr respHdr;
    std::int32_t numCopyMgrCtrls = 0;
    MMCopyMgrCtrl* copyMgrCtrlList = nullptr;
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
    /// error left in this object.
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
    /// the pair stays as it was. A database failure gives -1 with 259 and
    /// keeps the entries read so far in the pair for the listing's release.
    int getCopyMgrList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    int getCopyMgrCtrlList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    ///@}
};

ZQMMDB_API_END
