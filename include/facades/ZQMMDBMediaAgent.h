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

class DBtran;
struct APP_Client_t;
struct MMHost_t;

/// Request of getMediaAgentInfo: the media agent by name when clientName is
/// given, else by clientId.
struct MMGetMedAgentInfoReq {
    MMSRequestHdr reqHdr;
    std::int32_t clientId = 0;
    const char* clientName = nullptr;
};

/// Response of getMediaAgentInfo. idxPassword is carried as stored and wiped
/// by freeGetMedAgentInfoResp.
struct MMGetMedAgentInfoResp {
    MMSResponseHdr respHdr;
    std::int32_t infoWord4 = 0;
    std::int32_t infoWord3 = 0;
    std::int32_t infoWord2 = 0;
    std::int32_t infoWord1 = 0;
    std::int32_t selectedClientId = 0;
    std::int32_t hostClientId = 0;
    std::int32_t accessPathNumber = 0;
    char idxUserName[1024] = {};
    char idxPassword[2048] = {};
    char idxCachePath[256] = {};
};

struct MMGetMediaAgentPlatformReq {
    MMSRequestHdr reqHdr;
    std::int32_t clientId = 0;
    const char* clientName = nullptr;
};

/// platformCode: 5 Unix, 10 Netware, 3 Windows, 1 any other system.
struct MMGetMediaAgentPlatformResp {
    MMSResponseHdr respHdr;
    std::int32_t simOsId = 0;
    std::int32_t platformCode = 0;
};

struct MMUpdateMASearchServerCoreInfoReq {
    MMSRequestHdr reqHdr;
    std::int32_t reserved = 0;
    std::int32_t key1 = 0;
    std::int32_t key2 = 0;
    std::uint64_t value1 = 0;
    std::uint64_t value2 = 0;
    std::uint64_t value3 = 0;
    std::uint64_t value4 = 0;
    std::uint64_t value5 = 0;
};

struct MMUpdateMASearchServerCoreInfoV2Req : MMUpdateMASearchServerCoreInfoReq {
    std::uint64_t value6 = 0;
    std::uint64_t value7 = 0;
    std::int32_t value8 = 0;
};

struct MMUpdateMASearchServerCoreInfoV3Req : MMUpdateMASearchServerCoreInfoV2Req {
    std::uint64_t value9 = 0;
    std::int32_t value10 = 0;
};

struct MMUpdateMASearchServerCoreInfoResp {
    MMSResponseHdr respHdr;
};

/// Media agent facade.
class ZQMMDBMediaAgent : public ZQMMDBbase {
public:
    ZQMMDBMediaAgent();
    /// A facade for the media agent of client mediaAgentClientId (setMediaAgentStatus).
    explicit ZQMMDBMediaAgent(int mediaAgentClientId);
    virtual ~ZQMMDBMediaAgent();
    ZQMMDBMediaAgent(const ZQMMDBMediaAgent&) = delete;
    ZQMMDBMediaAgent& operator=(const ZQMMDBMediaAgent&) = delete;

    /// Network host names of every media agent, by client id, as a new[]
    /// array of new[] texts; count receives the number of hosts. 0 (an empty
    /// array for no host); -1 with the failing table's code and text (105 when
    /// the array cannot be allocated), names then null. Release with
    /// deleteList; release an earlier array before asking again.
    int getMediaAgentList(char**& names, int& count);
    /// Releases the array of the last getMediaAgentList of this facade; null
    /// does nothing.
    void deleteList(char** names);

    /// Information and first index access path of one media agent. 0; -1
    /// with the code in this facade (103 when neither a name nor a client id
    /// above 0 is given).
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
    /// id when above 0, else by client name). 0; -1 with the code in this
    /// facade.
    int getMediaAgentPlatform(MMGetMediaAgentPlatformReq& req, MMGetMediaAgentPlatformResp& resp);
    /// Releases the header's error text.
    void freeGetMediaAgentPlatformResp(MMGetMediaAgentPlatformResp& resp);

    /// The host's attribute bit field. 0; -1 with the code in this facade
    /// (attribute then not written).
    int getMediaAgentAttribute(int mediaAgentClientId, int& attribute);
    /// Sets the bits of mask to those of value and keeps the others. 0; -1
    /// with the code in this facade.
    int setMediaAgentAttributeByMask(int mediaAgentClientId, int value, int mask, DBtran* tran = nullptr);

    /// Search server core figures of a media agent, three request versions.
    /// 0; -1 with the code in this facade (103 when both keys are below 1).
    int updateSearchServerCoreInfo(MMUpdateMASearchServerCoreInfoReq& req, MMUpdateMASearchServerCoreInfoResp& resp,
                                   DBtran* tran = nullptr);
    int updateSearchServerCoreInfoV2(MMUpdateMASearchServerCoreInfoV2Req& req, MMUpdateMASearchServerCoreInfoResp& resp,
                                     DBtran* tran = nullptr);
    int updateSearchServerCoreInfoV3(MMUpdateMASearchServerCoreInfoV3Req& req, MMUpdateMASearchServerCoreInfoResp& resp,
                                     DBtran* tran = nullptr);
    /// Releases the header's error text.
    void freeUpdateMASearchServerCoreInfoResp(MMUpdateMASearchServerCoreInfoResp& resp);

    /// Whether the media agent has a deduplication database or mount path
    /// configured (1) or not (0). 0; -1 with a log line when the answer
    /// cannot be read (error holder unchanged).
    int isDDBOrMPConfiguredInBase(int mediaAgentId, int& configured);

    // ---- installation and status (ZQMMDBMediaAgentInstall.cpp) ----

    /// Installs client clientName as a media agent with a copy manager control
    /// for each of the copy managers 1, 2 and 3. 0 once the agent is installed
    /// (a control that cannot be added is logged and skipped, its error left
    /// in this facade); -1 when the install failed. unused is not read.
    int AddHost(char* clientName, int unused, DBtran* tran = nullptr);
    /// Enables or disables the media agent of mediaAgentClientId in a unit of
    /// its own (inside tran when given, never ended here). 0; -1 with the
    /// code in this facade (290 not started, 254 not committed), the change
    /// undone.
    int setMediaAgentStatus(bool enable, DBtran* tran = nullptr);

    // ---- deconfiguration (ZQMMDBMediaAgentDelete.cpp) ----

    /// Deconfigures media agent clientName: clears its orphaned and aged
    /// deduplication stores, refuses while it serves active sub-stores
    /// (51008) or is a library server (65099; setting "ForceDeconfigureLSMA"
    /// non-zero skips that check), removes its copy manager controls and
    /// index access paths (a cache losing its last path, and a pool its last
    /// cache, go with them) and uninstalls it. Removals run on tran (never
    /// ended here); reads on none. 0; -1 with the code in this facade (436: no
    /// such media agent).
    int DeleteHost(char* clientName, DBtran* tran = nullptr);

    /// Client id that setMediaAgentStatus works on (0 when none was given).
    std::int32_t mediaAgentClientId = 0;
    /// Names in the array last returned by getMediaAgentList.
    std::int32_t mediaAgentCount = 0;

private:
    // ---- steps of DeleteHost (ZQMMDBMediaAgentDelete.cpp) ----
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

    int updateSearchServerCore(const char* tag, const MMUpdateMASearchServerCoreInfoReq& req, unsigned long long value6,
                               unsigned long long value7, int value8, unsigned long long value9, int value10,
                               DBtran* tran);
};

ZQMMDB_API_END
