/// \file
/// Media agent facade: the media agents of the deployment (clients with a
/// host row), their information, library-server and online state, platform
/// code and attribute bits, and the search server core figures they report.
/// A facade object is used by one thread at a time.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;        // db/DBtable.h
struct APP_Client_t; // Db/Tbl/APP_Client.h
struct MMHost_t;     // Db/Tbl/MMHost.h

/// Request of getMediaAgentInfo: the media agent by name when clientName is
/// given, else by clientId.
struct MMGetMedAgentInfoReq {
    MMSRequestHdr reqHdr;             ///< not read
    std::int32_t clientId = 0;        ///< client id of the media agent, used when clientName is null
    const char* clientName = nullptr; ///< client name of the media agent, or null
};

/// Response of getMediaAgentInfo. idxPassword is carried as stored and wiped
/// by freeGetMedAgentInfoResp. The index fields are those of the media
/// agent's first index access path (lowest priority, then id), empty and 0
/// when it has none.
struct MMGetMedAgentInfoResp {
    MMSResponseHdr respHdr;     ///< not written; the release frees its error text
    std::int32_t infoWord4 = 0; ///< the host's attribute bits
    std::int32_t infoWord3 = 0; ///< the host's enabled flag
    std::int32_t infoWord2 = 0; ///< the host's soft state
    std::int32_t infoWord1 = 0; ///< the host's type
    /// the host's client id when the release id of the client the host was found through is 12 or
    /// below, else that client's id
    std::int32_t selectedClientId = 0;
    std::int32_t hostClientId = 0;     ///< client id of the host
    std::int32_t accessPathNumber = 0; ///< id of the first index access path
    char idxUserName[1024] = {};       ///< user name of that access path
    char idxPassword[2048] = {};       ///< password of that access path, as stored (a secret)
    char idxCachePath[256] = {};       ///< path of that access path
};

/// Request of getMediaAgentPlatform: the media agent by client id when it
/// is above 0, else by client name.
struct MMGetMediaAgentPlatformReq {
    MMSRequestHdr reqHdr;             ///< not read
    std::int32_t clientId = 0;        ///< client id of the media agent, used when above 0
    const char* clientName = nullptr; ///< client name of the media agent otherwise
};

/// Response of getMediaAgentPlatform. platformCode: 5 Unix, 10 Netware, 3
/// Windows, 1 any other system (by the operating system's name, in any case).
struct MMGetMediaAgentPlatformResp {
    MMSResponseHdr respHdr;        ///< not written; the release frees its error text
    std::int32_t simOsId = 0;      ///< id of the media agent's operating system row
    std::int32_t platformCode = 0; ///< 5, 10, 3 or 1, as above
};

/// Request of updateSearchServerCoreInfo: the figures of the key pair
/// (key1, key2), stored as given (a 64-bit figure keeps its bit pattern).
struct MMUpdateMASearchServerCoreInfoReq {
    MMSRequestHdr reqHdr;      ///< not read
    std::int32_t reserved = 0; ///< not read
    std::int32_t key1 = 0;     ///< first key of the row
    std::int32_t key2 = 0;     ///< second key of the row
    std::uint64_t value1 = 0;  ///< figure 1
    std::uint64_t value2 = 0;  ///< figure 2
    std::uint64_t value3 = 0;  ///< figure 3
    std::uint64_t value4 = 0;  ///< figure 4
    std::uint64_t value5 = 0;  ///< figure 5
};

/// Request of updateSearchServerCoreInfoV2: three figures more (the first
/// version stores 0, 0 and 3 for them).
struct MMUpdateMASearchServerCoreInfoV2Req : MMUpdateMASearchServerCoreInfoReq {
    std::uint64_t value6 = 0; ///< figure 6
    std::uint64_t value7 = 0; ///< figure 7
    std::int32_t value8 = 0;  ///< figure 8
};

/// Request of updateSearchServerCoreInfoV3: two figures more (the earlier
/// versions store 0 for them).
struct MMUpdateMASearchServerCoreInfoV3Req : MMUpdateMASearchServerCoreInfoV2Req {
    std::uint64_t value9 = 0; ///< figure 9
    std::int32_t value10 = 0; ///< figure 10
};

/// Response of the search server core updates: nothing is written into it.
struct MMUpdateMASearchServerCoreInfoResp {
    MMSResponseHdr respHdr; ///< not written; the release frees its error text
};

/// Media agent facade.
class ZQMMDBMediaAgent : public ZQMMDBbase {
public:
    ZQMMDBMediaAgent();
    /// A facade for the media agent of client mediaAgentClientId (setMediaAgentStatus).
    explicit ZQMMDBMediaAgent(int mediaAgentClientId);
    virtual ~ZQMMDBMediaAgent();
    ///@{
    /// Not copyable.
    ZQMMDBMediaAgent(const ZQMMDBMediaAgent&) = delete;
    ZQMMDBMediaAgent& operator=(const ZQMMDBMediaAgent&) = delete;
    ///@}

    /// Network host names of every media agent, by client id, as a new[]
    /// array of new[] texts; count receives the number of hosts. 0 (an array
    /// without names for no host); -1 with the failing table's code and text
    /// (105 when the array or a name cannot be allocated), names then null
    /// and count 0.
    /// Release with deleteList; release an earlier array before asking again.
    int getMediaAgentList(char**& names, int& count);
    /// Releases the array of the last getMediaAgentList of this facade; null
    /// does nothing.
    void deleteList(char** names);

    /// Information and first index access path of one media agent, read on
    /// tran (null: none). 0; -1 with the code in this facade (103 when neither
    /// a name nor a client id above 0 is given; the host table's code and
    /// text when the media agent cannot be read, resp then untouched).
    int getMediaAgentInfo(MMGetMedAgentInfoReq& req, MMGetMedAgentInfoResp& resp, DBtran* tran = nullptr);
    /// Wipes the password and releases the header's error text; safe to
    /// repeat.
    void freeGetMedAgentInfoResp(MMGetMedAgentInfoResp& resp);

    /// Whether the client is a library server (attribute bit 0x1000 or a
    /// library of sub type 3 it runs a controller of) and whether it is online
    /// (soft state 1 and enabled). A client without the library server
    /// platform type is neither, and its host is not read. 0; -1 with the code
    /// in this facade when any read fails (outputs then false).
    int isLSMediaAgentAndOnline(int clientId, bool& isLibraryServer, bool& isOnline, DBtran* tran = nullptr);

    /// Operating system row id and platform code of a media agent (by client
    /// id when above 0, else by client name). 0; -1 with the failing table's
    /// code and text in this facade.
    int getMediaAgentPlatform(MMGetMediaAgentPlatformReq& req, MMGetMediaAgentPlatformResp& resp);
    /// Releases the header's error text.
    void freeGetMediaAgentPlatformResp(MMGetMediaAgentPlatformResp& resp);

    /// The host's attribute bit field. 0; -1 with the host table's code and
    /// text in this facade (attribute then not written).
    int getMediaAgentAttribute(int mediaAgentClientId, int& attribute);
    /// Sets the bits of mask to those of value and keeps the others, read and
    /// written on tran (null: none). 0; -1 with the host table's code and text
    /// in this facade.
    int setMediaAgentAttributeByMask(int mediaAgentClientId, int value, int mask, DBtran* tran = nullptr);

    ///@{
    /// Search server core figures of a media agent, three request versions:
    /// the row of the request's key pair is replaced, or added when there is
    /// none, on tran (null: none). 0; -1 with the code in this facade (103
    /// when both keys are below 1). resp is not written.
    int updateSearchServerCoreInfo(MMUpdateMASearchServerCoreInfoReq& req, MMUpdateMASearchServerCoreInfoResp& resp,
                                   DBtran* tran = nullptr);
    int updateSearchServerCoreInfoV2(MMUpdateMASearchServerCoreInfoV2Req& req, MMUpdateMASearchServerCoreInfoResp& resp,
                                     DBtran* tran = nullptr);
    int updateSearchServerCoreInfoV3(MMUpdateMASearchServerCoreInfoV3Req& req, MMUpdateMASearchServerCoreInfoResp& resp,
                                     DBtran* tran = nullptr);
    ///@}
    /// Releases the header's error text.
    void freeUpdateMASearchServerCoreInfoResp(MMUpdateMASearchServerCoreInfoResp& resp);

    /// Whether the media agent has a deduplication database or mount path
    /// configured (1) or not (0). 0; -1 with a log line when the answer
    /// cannot be read: 259 with the database's diagnostic and the
    /// database-error flag (the procedure failed), 262 (it answered no row),
    /// or the error code the procedure answered (261: a media agent the
    /// database does not know) with its text; configured then untouched.
    int isDDBOrMPConfiguredInBase(int mediaAgentId, int& configured);

    // ---- installation and status ----

    /// Installs client clientName as a media agent with a copy manager control
    /// for each of the copy managers 1, 2 and 3, on tran (null: none; never
    /// ended here). 0 once the agent is installed (a control that cannot be
    /// added is logged and skipped, its error left in this facade; a client or
    /// host row that cannot be read back adds no control, its error left);
    /// -1 when the install failed (103 for a null name). unused is not read.
    int AddHost(char* clientName, int unused, DBtran* tran = nullptr);
    /// Enables or disables the media agent of mediaAgentClientId in a unit of
    /// its own (inside tran when given, never ended here). 0; -1 with the
    /// code in this facade (290 not started, 254 not committed), the change
    /// undone.
    int setMediaAgentStatus(bool enable, DBtran* tran = nullptr);

    // ---- deconfiguration ----

    /// Deconfigures media agent clientName: clears its orphaned and aged
    /// deduplication stores, refuses while it serves active sub-stores
    /// (51008) or is a library server (65099; setting "ForceDeconfigureLSMA"
    /// non-zero skips that check), removes its copy manager controls and
    /// index access paths (a cache losing its last path, and a pool its last
    /// cache, go with them) and uninstalls it. Removals run on tran (never
    /// ended here); reads on none. 0; -1 with the code in this facade (436: no
    /// such media agent; 51003 with the table's failure text when a copy
    /// manager control cannot be removed; 262 when the path list of a cache
    /// that the host's access paths name comes back empty).
    int DeleteHost(char* clientName, DBtran* tran = nullptr);

    /// Client id that setMediaAgentStatus works on (0 when none was given).
    std::int32_t mediaAgentClientId = 0;
    /// Names in the array last returned by getMediaAgentList.
    std::int32_t mediaAgentCount = 0;

private:
    // ---- steps of DeleteHost ----
    ///@{
    /// Each gives 0, or -1 with the code in this facade and its line written.
    int readHostToDelete(const char* clientName, MMHost_t& host);
    int clearServedStores(int hostId, const char* clientName, DBtran* tran);
    int refuseActiveSubStores(int hostId, const char* clientName);
    int refuseLibraryServer(int hostId, const char* clientName);
    int removeCopyManagerControls(int hostId, const char* clientName, DBtran* tran);
    int readClientToDelete(const char* clientName, APP_Client_t& client);
    int removeIndexAccessPaths(int hostId, const char* clientName, DBtran* tran);
    int removeLastPathCache(int cacheId, const char* clientName, DBtran* tran);
    int uninstallHost(int clientId, const char* clientName, DBtran* tran);
    ///@}
    /// Sets a code of this facade's own with its catalogue text.
    void setOwnError(int code);

    /// The three versions of the search server core update in one.
    int updateSearchServerCore(const char* tag, const MMUpdateMASearchServerCoreInfoReq& req, unsigned long long value6,
                               unsigned long long value7, int value8, unsigned long long value9, int value10,
                               DBtran* tran);
};

ZQMMDB_API_END
