/// \file
/// DRUs: records tied to disk mount paths.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h

/// One DRU. The texts come from the DRU row in the order 2, 3, 1.
struct MMDRUInfoMsg {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t druId = 0;    ///< id of the DRU
    char druText2[1024] = {};  ///< the row's text 2
    char druText3[2048] = {};  ///< the row's text 3
    char druText1[1024] = {};  ///< the row's text 1
    std::int32_t druValue = 0; ///< the row's value (not the mount path id)
};

/// Response of ZQMMDBDRUInfo::getDRUList. The array (new[]) belongs to the
/// response until freeGetDRUList.
struct MMGetDRUListResp {
    /// Cleared by the list read (an error text an earlier call left freed
    /// first); the release frees its error text.
    MMSResponseHdr respHdr;
    std::int32_t numDRUs = 0;        ///< entries of druList
    MMDRUInfoMsg* druList = nullptr; ///< one entry per DRU
};

/// Response of ZQMMDBDRUInfo::getDRUInfo.
struct MMGetDRUInfoResp {
    MMSResponseHdr respHdr; ///< not written; the release frees its error text
    MMDRUInfoMsg druInfo;   ///< the DRU
};

/// DRUs.
class ZQMMDBDRUInfo : public ZQMMDBbase {
public:
    ZQMMDBDRUInfo();
    ~ZQMMDBDRUInfo() override;

    /// Every DRU. Clears resp first; 0 with the list (no DRU: count 0, no
    /// array); -1 with the table's code and text when the DRUs cannot be read,
    /// 105 when the list cannot be allocated. Release with freeGetDRUList.
    int getDRUList(MMGetDRUListResp& resp);
    /// Releases the array (count set to 0) and the response status; harmless
    /// on an empty response and when called twice.
    void freeGetDRUList(MMGetDRUListResp& resp);

    /// One DRU into resp.druInfo: by its id when druId is 1 or more, else the
    /// DRU of the mount path. 0; -1 with the table's code and text (no such
    /// DRU included), the response untouched.
    int getDRUInfo(MMGetDRUInfoResp& resp, int druId, int mountPathId);
    /// Releases the response status.
    void freeGetDruInfoResponse(MMGetDRUInfoResp& resp);

    /// Every DRU into the configuration listing (pair numDRUs/druList); no DRU
    /// leaves the pair as it was. 0, or -1 as getDRUList.
    int getDRUList70(MMGetInfoForLDConfig70Resp& resp);

private:
    /// Reads every DRU into a new array: 0 with list and count (none: null
    /// and 0); -1 with this facade's error set and the tag's line logged.
    int readDRUs(MMDRUInfoMsg*& list, int& count, const char* tag);
};

ZQMMDB_API_END
