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

class DBtran;

/// One SCM record as handed to the services; every text ends within its field.
struct MMScmInfoMsg {
    std::int32_t scmValue1 = 0;
    std::int32_t scmValue2 = 0;
    char scmText1[256] = {};
    char scmText2[256] = {};
    std::int32_t scmValue3 = 0;
    std::int32_t scmValue4 = 0;
    char scmText3[256] = {};
    std::int32_t scmValue5 = 0;
    std::int32_t scmValue6 = 0;
    std::int32_t scmValue7 = 0;
    std::int32_t scmValue8 = 0;
    std::int32_t scmValue9 = 0;
    std::int32_t scmValue10 = 0;
};

struct MMGetScmInfoReq {
    MMSRequestHdr reqHdr;
    /// 0 or less when the client is given by clientName; the read writes the
    /// client id it used back.
    std::int32_t clientId = 0;
    /// Empty when the record is looked up by unique id.
    char scmKey[256] = {};
    char uniqueId[256] = {};
    MMUniqueIdType uniqueIdType = MM_UNIQUE_ID_NONE;
    std::int32_t lookupValue1 = 0;
    std::int32_t lookupValue2 = 0;
    char clientName[512] = {};
};

/// The record is held by value: only the response status needs releasing.
struct MMGetScmInfoResp {
    MMSResponseHdr respHdr;
    MMScmInfoMsg scmInfo;
};

/// SCM records.
class ZQMMDBScmInfo : public ZQMMDBbase {
public:
    /// One record, its reads in one read transaction: by client and scmKey when the
    /// client is known and the key given, by unique id, its kind, both lookup
    /// numbers and client when the client is known and no key given, else by
    /// unique id, its kind and the first lookup number. A client given by name
    /// only is resolved first (not found: client 0, written back to
    /// req.clientId). 0 with resp.scmInfo filled; -1 with the table's code
    /// and text (no record included), resp untouched.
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
