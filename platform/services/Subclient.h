/// @file
/// Subclients of the application manager (table APP_Application), as far as
/// the library asks about them.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;

/// Name of the subclient property that tells whether the client's local cache
/// database is dirty (an integer text; a subclient without it is not dirty).
constexpr const char* APP_SUBCLIENT_PROP_CLIENT_CACHE_DB_DIRTY = "Client Cache DB Dirty";

/// Questions about one subclient.
class Subclient {
public:
    /// The subclient of id subclientId.
    explicit Subclient(long long subclientId) : m_subclientId(subclientId) { }

    /// Whether the client's local cache database of this subclient is dirty
    /// (the property's value, 0 without the property). 0 with dirty set;
    /// 100 when there is no such subclient; else the database code, dirty
    /// then unchanged. reserved is not used.
    int IsClientCacheDBDirty(int& dirty, DBtran* reserved);

private:
    long long m_subclientId;
};

ZQMMDB_API_END
