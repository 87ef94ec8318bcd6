/// @file
/// Client records of the application manager (table APP_Client), as far as
/// the library creates and reads them: a client known by its name, written
/// as a new record on the caller's transaction when it does not exist yet.
#pragma once

#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;
struct APP_Client_t;

/// One client record: known by its name (to create it or find its id) or by
/// its id (to read its platform types, release and host name). Keeps the
/// text of its last failure.
class ZQClient {
public:
    /// A client known by clientName (its client name and network host name).
    /// flag and reserved are kept for the signature the services use.
    ZQClient(const char* clientName, bool flag, int reserved);
    /// A client known by its id within deployment deploymentId.
    ZQClient(int deploymentId, int clientId);
    ~ZQClient();
    ZQClient(const ZQClient&) = delete;
    ZQClient& operator=(const ZQClient&) = delete;

    /// Operating system type that a record written by createClient gets.
    /// Always 0.
    int setOSType(int osType);
    /// Writes a new client record: the name as client name and network host
    /// name, the operating system type set before. 0; a name that is null,
    /// empty or longer than 510 bytes is refused (ZQ_CLIENT_ERR_NAME); any
    /// other result is the database code (text in getLastErrorText).
    int createClient(DBtran* tran);
    /// Id of the client: the record createClient wrote, else the lowest id
    /// of a client of this name. 0; ZQ_CLIENT_ERR_NOT_FOUND when there is
    /// none; else the database code.
    int getClientId(unsigned long long& clientId, DBtran* tran);

    /// Platform types recorded for the client (by id), appended to types in
    /// their stored order; bits receives them OR-ed together. flag is kept
    /// for the signature the services use. 0 (also when there is none); else
    /// the database code (text in getLastErrorText), types then unchanged.
    int getORdPlatformTypes(int& bits, bool flag, std::list<int>& types, DBtran* tran);

    /// Release of the client known by its id (the deployment is not used). 0 with the release; ZQ_CLIENT_ERR_NOT_FOUND
    /// when there is no client of that id; else the database code. release
    /// is unchanged on failure.
    int getReleaseId(int& release, DBtran* tran);

    /// The name by which the client known by its id is reached
    /// (MangleHostName of its record). 0 with the name,
    /// and getClientName() then gives the client's name;
    /// ZQ_CLIENT_ERR_NOT_FOUND when there is no client of that id;
    /// ZQ_CLIENT_ERR_NAME when the record gives no name; else the database
    /// code. hostName is unchanged on failure.
    int getNetworkHostnameMangled(std::string& hostName, DBtran* tran);
    /// The client's name: the name it was made with, or the one
    /// getNetworkHostnameMangled read.
    const std::string& getClientName() const { return m_name; }

    /// Diagnostic of the last failure (never a bound value).
    const char* getLastErrorText() const { return m_lastError.c_str(); }

private:
    /// The record of the client known by its id into row: 0;
    /// ZQ_CLIENT_ERR_NOT_FOUND when there is none; else the database code
    /// (text in m_lastError).
    int readById(APP_Client_t& row, DBtran* tran);

    std::string m_name;
    int m_osType = 0;
    long long m_createdId = 0;
    std::string m_lastError;
    int m_deploymentId = 0;
    int m_clientId = 0;
};

constexpr int ZQ_CLIENT_ERR_NAME = 103;      ///< A client name that cannot be used (null, empty, too long, none).
constexpr int ZQ_CLIENT_ERR_NOT_FOUND = 100; ///< No such client.

ZQMMDB_API_END
