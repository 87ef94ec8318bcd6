/// \file
/// SCM records, kept per client (table MMScmInfo).
#pragma once

#include "Db/Platform/MMScmInfo.h"
#include "tables/MMTableBase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The kind of a unique id by which an SCM record is looked up.
enum MMUniqueIdType : std::int32_t {
    MM_UNIQUE_ID_NONE = 0, ///< kind 0, the default of a lookup; other kinds are stored numbers as given
};

/// Table class of the SCM records (MMScmInfo). Its keys: scmValue1 client id,
/// scmText1 key text, scmText2 unique id, scmValue2 kind of unique id,
/// scmValue3 and scmValue4 lookup numbers; where several records match, the
/// first in the order of the keys is read. Texts compare as the database
/// compares them. Results as MMTableBase says: 0, or -1 with the error kept
/// here (getDBError() 100 for no row).
class MMScmInfoDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMScmInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The record of client clientId under key scmKey (a null key is refused:
    /// -1, code 103).
    int getInfo(int clientId, const char* scmKey, MMScmInfo_t& row, DBtran* tran = nullptr);
    /// The record of client clientId with this unique id, its kind and both
    /// lookup numbers (a null unique id is refused: -1, code 103).
    int getInfo(const char* uniqueId, MMUniqueIdType idType, int lookupValue1, int lookupValue2, int clientId,
                MMScmInfo_t& row, DBtran* tran = nullptr);
    /// The record with this unique id, its kind and first lookup number, of
    /// whatever client (a null unique id is refused: -1, code 103).
    int getInfo(const char* uniqueId, MMUniqueIdType idType, int lookupValue1, MMScmInfo_t& row,
                DBtran* tran = nullptr);
    /// Removes the records of client clientId (none there is no failure).
    int deleteScmInfo(int clientId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
