/// \file
/// SCM records: one record read by client and key or by unique id, and the
/// records of a client removed.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "tables/drives/MMScmInfoDB.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran; // db/DBtable.h

/// One SCM record as handed to the services; every text ends within its
/// field. The numbered fields are those of the row; the ones the table keys
/// the records by are named here, the others are carried for the services.
struct MMScmInfoMsg {
    std::int32_t scmValue1 = 0;  ///< the client id of the record
    std::int32_t scmValue2 = 0;  ///< the kind of unique id
    char scmText1[256] = {};     ///< the key text
    char scmText2[256] = {};     ///< the unique id
    std::int32_t scmValue3 = 0;  ///< the first lookup number
    std::int32_t scmValue4 = 0;  ///< the second lookup number
    char scmText3[256] = {};     ///< carried text 3
    std::int32_t scmValue5 = 0;  ///< carried value 5
    std::int32_t scmValue6 = 0;  ///< carried value 6
    std::int32_t scmValue7 = 0;  ///< carried value 7
    std::int32_t scmValue8 = 0;  ///< carried value 8
    std::int32_t scmValue9 = 0;  ///< carried value 9
    std::int32_t scmValue10 = 0; ///< carried value 10
};

/// Request of ZQMMDBScmInfo::getScmInfo.
struct MMGetScmInfoReq {
    MMSRequestHdr reqHdr; ///< not read
    /// 0 or less when the client is given by clientName; the read writes the
    /// client id it used back.
    std::int32_t clientId = 0;
    /// Empty when the record is looked up by unique id.
    char scmKey[256] = {};
    char uniqueId[256] = {};                         ///< unique id of the record, for a lookup without key
    MMUniqueIdType uniqueIdType = MM_UNIQUE_ID_NONE; ///< kind of that unique id
    std::int32_t lookupValue1 = 0;                   ///< first lookup number
    std::int32_t lookupValue2 = 0;                   ///< second lookup number (only with a known client)
    char clientName[512] = {};                       ///< client name, used when clientId is 0 or less
};

/// Response of ZQMMDBScmInfo::getScmInfo. The record is held by value: only
/// the response status needs releasing.
struct MMGetScmInfoResp {
    MMSResponseHdr respHdr; ///< not written; the release frees its error text
    MMScmInfoMsg scmInfo;   ///< the record
};

/// SCM records.
class ZQMMDBScmInfo : public ZQMMDBbase {
public:
    /// One record, its reads in one read transaction: by client and scmKey when the
    /// client is known and the key given, by unique id, its kind, both lookup
    /// numbers and client when the client is known and no key given, else by
    /// unique id, its kind and the first lookup number. A client given by name
    /// only is resolved first (not found: client 0, written back to
    /// req.clientId; a client read that failed ends the call with the client
    /// table's code and text). 0 with resp.scmInfo filled; -1 with the table's
    /// code and text (no record included), resp untouched.
    int getScmInfo(MMGetScmInfoReq& req, MMGetScmInfoResp& resp);
    /// Copies the thirteen fields of the row into the message; texts are cut
    /// to their field (one byte narrower than the row's).
    void copyScmInfo(MMScmInfoMsg& msg, MMScmInfo_t& row);
    /// Releases the response status.
    void freeGetScmInfoResp(MMGetScmInfoResp& resp);
    /// Removes the records of client clientId on the caller's transaction
    /// (may be null). 0; -1 with the table's code and text.
    int deleteScmInfo(int clientId, DBtran* tran);
};

ZQMMDB_API_END
