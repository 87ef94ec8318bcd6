/// @file
/// Named properties of one client (table APP_ClientProp), as far as the
/// library reads them.
#pragma once

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;

/// Reader of the named properties of one client.
class ClientProperties {
public:
    /// The properties of client clientId.
    explicit ClientProperties(int clientId) : m_clientId(clientId) { }

    /// Name of the property that holds a media agent's index cache path.
    static constexpr const char* kIdxCachePathProperty = "IdxCachePath";

    /// The client's index cache path (property kIdxCachePathProperty). 0 with
    /// the text (empty when the client has no such property); else the
    /// database code, path then empty.
    int getIdxCachePath(std::string& path, DBtran* tran);

private:
    int m_clientId;
};

ZQMMDB_API_END
