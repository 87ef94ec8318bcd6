/// \file
/// Information row of one media agent, as MMHostDB::getMediaAgentInfo fills
/// it: the host's state words, the client's release and the media agent's
/// first index access path.
#pragma once

#include <cstdint>
#include <cstring>

#include "sys/ZqString.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// What MMHostDB::getMediaAgentInfo reads of one media agent. A new row has
/// every field zero; the row owns its description and wipes its password
/// when it goes; it cannot be copied.
struct MMGetMediaAgentInfo_t {
    std::int32_t hostClientId = 0;     ///< MMHost.ClientId
    std::int32_t infoWord1 = 0;        ///< MMHost.MmHostType
    std::int32_t infoWord2 = 0;        ///< MMHost.MmHostSoftState
    std::int32_t infoWord3 = 0;        ///< MMHost.MmHostEnabled
    std::int32_t patchLevel = 0;       ///< MMHost.PatchLevel
    std::int32_t otherClientId = 0;    ///< id of the client record the host was found through
    std::int32_t selectorWord = 0;     ///< APP_Client.releaseId of that client
    std::int32_t infoWord4 = 0;        ///< MMHost.Attribute
    std::int32_t numAccessPaths = 0;   ///< index access paths of the media agent
    char idxCachePath[256] = {};       ///< first access path (lowest priority, then id)
    char idxUserName[256] = {};        ///< user name of that access path
    char idxPassword[256] = {};        ///< as stored; wiped by the destructor
    std::int32_t accessPathNumber = 0; ///< idxAccessPathId of that access path
    std::int32_t maxReservations = 0;  ///< MMHost.MaxReservations
    char* description = nullptr;       ///< MMHost.Descript (new[]), owned by the row

    MMGetMediaAgentInfo_t() = default;
    ~MMGetMediaAgentInfo_t()
    {
        zqWipe(idxPassword, sizeof idxPassword);
        delete[] description;
        description = nullptr;
    }
    MMGetMediaAgentInfo_t(const MMGetMediaAgentInfo_t&) = delete;
    MMGetMediaAgentInfo_t& operator=(const MMGetMediaAgentInfo_t&) = delete;
};

ZQMMDB_API_END
