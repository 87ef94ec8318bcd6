/// \file
/// Host facade: per-host values of a media agent (its host row by drive pool,
/// index cache location in both directions, reservation limits, online state
/// and description). Keeps no state between calls; one thread at a time.
#pragma once

#include "core/ZQMMDBbase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;    // db/DBtable.h
struct MMHost_t; // Db/Tbl/MMHost.h

/// Host facade.
class ZQMMDBHost : public ZQMMDBbase {
public:
    ZQMMDBHost();
    ~ZQMMDBHost() override;

    /// Host row of the media agent that serves drive pool drivePoolId. -1 on
    /// a failed read, its error copied into this object.
    int getInfoByDrivePoolId(int drivePoolId, MMHost_t& host, DBtran* tran);
    /// Client id and client name of that media agent; the name is cut to
    /// nameSize and terminated (not written when name is null or nameSize is
    /// 0 or less). -1 on a failed read, its error copied into this object,
    /// name and id then unchanged.
    int getMediaAgentNameAndIdByDrivePool(int drivePoolId, char* name, int nameSize, int& id, DBtran* tran);

    ///@{
    /// Stores the index cache location of media agent maClientId (null user
    /// name and password stored as empty texts; the path must be given). The
    /// values are bound and never logged. One unit of its own: inside the
    /// caller's transaction when one is given (never ended here), else a
    /// transaction of its own. 0; -1 on failure (103 no path, 290 not started,
    /// 259 the procedure failed, 254 not committed), the unit rolled back. The
    /// second form does the same; flag is not read.
    int setMediaAgentIndexCacheLocation(int maClientId, char* path, char* userName, char* password, DBtran* tran);
    int setMediaAgentIndexCacheLocation(int maClientId, char* path, char* userName, char* password, bool flag,
                                        DBtran* tran);
    ///@}

    ///@{
    /// Reservation limits: the host table's result as it comes.
    int setMaxReservations(int id, int maxReservations, DBtran* tran);
    int setMaxReservationsForMAClientId(int maClientId, int maxReservations, DBtran* tran);
    ///@}

    /// online is false unless the host is known and online. -1 on a failed
    /// read, its error copied into this object.
    int isHostOnline(int clientId, bool& online);
    /// Writes the description of the host of client clientId on tran (null:
    /// none). 0; -1 with the host table's code and text.
    int setDescription(int clientId, const char* description, DBtran* tran);

    /// Index cache path, user name and password of media agent maClientId
    /// (releases up to 15: from its index access path; 16 and later: the path
    /// from its client properties, user name and password empty; a client
    /// that is not there counts as release 0). Each value is cut to its
    /// buffer and terminated. tran is not used. 0; -1 with 103 (a buffer
    /// missing), 259 with the database's diagnostic and the database-error
    /// flag (the release could not be read), the access path table's code and
    /// text, 101 (the cache path unreadable or empty) or 117 (the path buffer
    /// too short).
    int getMediaAgentIdxCacheLocationUserNameAndPasswd(int maClientId, char* path, int pathSize, char* userName,
                                                       int userNameSize, char* password, int passwordSize,
                                                       DBtran* tran);
};

ZQMMDB_API_END
