/// \file
/// NDMP hosts: network-attached storage servers that serve drives over NDMP.
/// Every NDMP host is tied to a client record; drive pools of the NDMP kind
/// name the host they use.
///
/// The password of a host is carried in its stored form: copied unchanged in
/// both directions, never decoded or logged here. Messages wipe it when they
/// are destroyed, and the release operations wipe it too.
#pragma once

#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "sys/ZqString.h"

#include <cstdint>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;            // db/DBtable.h
struct MMNDMPHostInfo_t; // Db/Platform/MMNDMPHostInfo.h

/// One NDMP host as exchanged with callers. The constructor zeroes every
/// field. The numbered values and texts are stored and handed back unchanged.
struct MMNDMPHostInfoMsg {
    char hostName[1024] = {};    ///< network host name of the host's client record
    char userName[1024] = {};    ///< NDMP user name of the host
    char password[2048] = {};    ///< stored form; secret
    std::int32_t hostValue1 = 0; ///< first stored value
    char hostText1[32] = {};     ///< first stored text
    std::int32_t hostValue2 = 0; ///< second stored value
    std::int32_t clientId = 0;   ///< the host's client record
    std::int32_t hostValue3 = 0; ///< third stored value
    char hostText2[32] = {};     ///< second stored text
    std::int32_t hostValue4 = 0; ///< fourth stored value

    /// Every field zero.
    MMNDMPHostInfoMsg() = default;
    /// Wipes the password.
    ~MMNDMPHostInfoMsg() { wipePassword(); }
    ///@{
    /// Copy every field, the password too (the copy wipes it when it goes).
    MMNDMPHostInfoMsg(const MMNDMPHostInfoMsg&) = default;
    MMNDMPHostInfoMsg& operator=(const MMNDMPHostInfoMsg&) = default;
    ///@}

    /// Overwrites the whole password field with zero bytes.
    void wipePassword() { zqWipe(password, sizeof password); }
};

/// Request of ZQMMDBNdmpHostInfo::getNDMPHostInfo.
struct MMGetNDMPHostReq {
    MMSRequestHdr reqHdr;     ///< not read
    char hostName[1024] = {}; ///< client name of the host
};

/// Response of the NDMP host reads; freeGetNDMPHostResp wipes its password.
struct MMGetNDMPHostResp {
    MMSResponseHdr respHdr;         ///< not written; the release frees its error text
    MMNDMPHostInfoMsg ndmpHostInfo; ///< the host
};

/// Request of ZQMMDBNdmpHostInfo::getNDMPHostList: nothing of it is read.
struct MMGetNDMPListReq {
    MMSRequestHdr reqHdr; ///< not read
};

/// Response of ZQMMDBNdmpHostInfo::getNDMPHostList. The array (new[])
/// belongs to the response until freeGetNDMPListResp.
struct MMGetNDMPListResp {
    MMSResponseHdr respHdr;                 ///< not written; the release frees its error text
    std::uint32_t numNDMPHosts = 0;         ///< entries of ndmpHosts
    MMNDMPHostInfoMsg* ndmpHosts = nullptr; ///< one entry per host
    std::int32_t totalNDMPHosts = 0;        ///< hosts the table reported
};

/// Request of ZQMMDBNdmpHostInfo::addNDMPHost.
struct MMAddNdmpHostReq {
    MMSRequestHdr reqHdr;           ///< not read
    MMNDMPHostInfoMsg ndmpHostInfo; ///< the host to add; hostName names its client
};

/// Which host to delete: by clientName when clientId is below 1, else by
/// clientId, and when osType is 1 or more only if the client has that
/// operating system type.
struct MMDeleteNdmpHostReq {
    MMSRequestHdr reqHdr;       ///< not read
    std::int32_t clientId = 0;  ///< the host's client, when 1 or more
    char clientName[1024] = {}; ///< the host's client name, used when clientId is below 1
    std::int32_t osType = 0;    ///< operating system type the client must have, when 1 or more
};

/// NDMP hosts.
class ZQMMDBNdmpHostInfo : public ZQMMDBbase {
public:
    ZQMMDBNdmpHostInfo();
    ~ZQMMDBNdmpHostInfo() override;

    /// The host whose client has the name req.hostName. 0; -1 with the
    /// failing table's code and text (a host that does not exist: code 261,
    /// no error line).
    int getNDMPHostInfo(MMGetNDMPHostReq& req, MMGetNDMPHostResp& resp);
    /// The host of client clientId whose client has operating system type
    /// osType, read on tran (may be null). 0 or -1 as getNDMPHostInfo.
    int getNDMPHostInfoByClientIdAndOSType(int clientId, int osType, MMGetNDMPHostResp& resp, DBtran* tran);
    /// Every host. totalNDMPHosts is the number the table reported; with
    /// hosts, ndmpHosts holds as many entries (numNDMPHosts), without any both
    /// stay as the caller set them. -1 with the failing table's code and text
    /// (the entries filled before a failing client read stay), or 105 when
    /// the array could not be allocated (counts 0).
    int getNDMPHostList(MMGetNDMPListReq& req, MMGetNDMPListResp& resp);
    /// Fills row from message: the user name, password, values, texts and
    /// client id (hostName and the host id are not touched). Texts are read
    /// no further than their message field and terminated in the row.
    void copyNDMPHostInfoXDRToDB(const MMNDMPHostInfoMsg& message, MMNDMPHostInfo_t& row);
    /// Adds the host of req, creating its client record first when no client
    /// has the name req.ndmpHostInfo.hostName, both in one unit of its own:
    /// inside tran when given (never ended here), else a transaction of its
    /// own; committed on success, rolled back on failure (a caller's
    /// transaction goes on without them). 0 with the new NDMP host id in
    /// ndmpHostId; -1 with the code (290 the unit not started, 288 client
    /// record not written, 261 its id not read, both with the client
    /// record's failure text after the code's, 254 the unit not committed,
    /// else the failing table's) and ndmpHostId untouched.
    int addNDMPHost(MMAddNdmpHostReq& req, std::int32_t& ndmpHostId, DBtran* tran);
    /// Deletes the host that req names unless drive pools use it (469), in a
    /// unit of its own as addNDMPHost. 0 also when there is no such host
    /// (the error fields then as they were, as after every success); -1
    /// with the code (290, 254 as for addNDMPHost, 469, or the failing
    /// table's, a failed read of the host's drive pools included); nothing is
    /// deleted on any failure.
    int deleteNDMPHost(MMDeleteNdmpHostReq& req, DBtran* tran);

    /// Release the header's error text and wipe the password.
    void freeGetNDMPHostResp(MMGetNDMPHostResp& resp);
    /// Release the header's error text, then the array when it is set and the
    /// count is not 0 (passwords wiped, pointer nulled, count kept).
    void freeGetNDMPListResp(MMGetNDMPListResp& resp);

private:
    /// The host and its client, by client name (mode 0) or by client id and
    /// operating system type (mode 1), into resp.
    int readHostAndClient(int mode, const char* name, int clientId, int osType, MMGetNDMPHostResp& resp, DBtran* tran);
    void setOwnError(int code, bool dbError);
};

/// Fills message from an NDMP host row and the network host name of its
/// client record (every text cut to its field and terminated).
void mmNdmpRowToMessage(const MMNDMPHostInfo_t& row, const char* netHostName, MMNDMPHostInfoMsg& message);

ZQMMDB_API_END
