// SCM records, kept per client (table MMScmInfo).
#pragma once

#include "Db/Platform/MMScmInfo.h"
#include "tables/MMTableBase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// The kind of a unique id by which an SCM record is looked up.
enum MMUniqueIdType : std::int32_t {
    MM_UNIQUE_ID_NONE = 0,
};

class MMScmInfoDB : public MMTableBase {
public:
    explicit MMScmInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    // The record of client clientId under key scmKey (a null key is refused).
    int getInfo(int clientId, const char* scmKey, MMScmInfo_t& row, DBtran* tran = nullptr);
    // The record of client clientId with this unique id, its kind and both
    // lookup numbers (a null unique id is refused).
    int getInfo(const char* uniqueId, MMUniqueIdType idType, int lookupValue1, int lookupValue2, int clientId,
                MMScmInfo_t& row, DBtran* tran = nullptr);
    // The record with this unique id, its kind and first lookup number, of
    // whatever client (a null unique id is refused).
    int getInfo(const char* uniqueId, MMUniqueIdType idType, int lookupValue1, MMScmInfo_t& row,
                DBtran* tran = nullptr);
    // Removes the records of client clientId (none there is no failure).
    int deleteScmInfo(int clientId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
