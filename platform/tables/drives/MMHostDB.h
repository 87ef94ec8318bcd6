/// \file
/// Media agent hosts (table MMHost). Operations are added as the facades need
/// them.
#pragma once

#include "Db/Tbl/MMHost.h"
#include "tables/MMTableBase.h"
#include "tables/drives/MMGetMediaAgentInfo.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the media agent hosts (MMHost, one row per client id): reads,
/// the media agent information row, install and uninstall, and the host
/// settings. Results as MMTableBase says: 0, or -1 with the error kept here
/// (getDBError() 100 for no row).
class MMHostDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMHostDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The host of this client id (none: -1, getDBError() 100).
    int getInfo(int clientId, MMHost_t& row, DBtran* tran = nullptr);

    // ---- media agent list ----

    /// Every host, by client id. No host is no failure: 0 with a null list and
    /// a count of 0.
    int getList(MMHost_t*& list, int& count, DBtran* tran = nullptr);

    // ---- host by client name (drive lists) ----

    /// The host of the client named clientName (compared as the database
    /// compares texts); a null name is refused (-1, code 103). None: -1,
    /// getDBError() 100.
    int getInfoByClientName(const char* clientName, MMHost_t& row, DBtran* tran = nullptr);

    // ---- host of a drive pool ----

    /// The media agent host of drive pool drivePoolId (its clientId; none: -1,
    /// getDBError() 100).
    int getInfoByDrvPoolId(int drivePoolId, MMHost_t& row, DBtran* tran = nullptr);

    // ---- media agent queries and attributes ----

    /// The host of this client id (same answer as getInfo).
    int getInfoByClientId(int clientId, MMHost_t& row, DBtran* tran = nullptr);
    /// The information row of a media agent: by client name when clientName
    /// is not empty (a client of that name that has a host; clientId then
    /// unused), else by clientId; the first index access path of the host
    /// (lowest priority, then id) when it has one. The row's texts are cut to
    /// their fields. A null name is refused (-1, code 103); no such client or
    /// host: -1, getDBError() 100; no memory for the description: -1, code
    /// 105. Several reads: the row is written only when all succeeded.
    int getMediaAgentInfo(const char* clientName, int clientId, MMGetMediaAgentInfo_t& row, DBtran* tran = nullptr);
    /// Stores attribute as the host's Attribute; no host of this id is a
    /// failure with database error 100.
    int setMediaAgentAttribute(int clientId, int attribute, DBtran* tran = nullptr);

    // ---- host settings ----

    /// Stores maxReservations as the MaxReservations of the host of client id
    /// hostClientId (a host is known by its client id). No such host is a
    /// failure with database error 100.
    int setMaxReservations(int hostClientId, int maxReservations, DBtran* tran = nullptr);
    /// Same, by the media agent's client id.
    int setMaxReservationsByClientId(int clientId, int maxReservations, DBtran* tran = nullptr);
    /// online: the host is enabled (MmHostEnabled 1) and its soft state is 1
    /// (left as it was on failure; no host is a failure with database error
    /// 100).
    int isHostOnline(int clientId, bool& online, DBtran* tran = nullptr);
    /// Stores description as the host's Descript; a null description is
    /// refused (-1, code 103), no host is a failure with database error 100.
    int setDescription(int clientId, const char* description, DBtran* tran = nullptr);

    // ---- install and status ----

    /// Makes the client named clientName a media agent: a new host row for its
    /// client id (the lowest id of that name), enabled and online. A null name
    /// is refused (-1, code 103); no client of that name is a failure with
    /// database error 100; a client that is already a media agent is refused
    /// (-1, code 103).
    int installMediaAgent(const char* clientName, DBtran* tran = nullptr);
    /// Removes the host row of client clientId; no host is a failure with
    /// database error 100.
    int uninstallAgent(int clientId, DBtran* tran = nullptr);
    /// Sets the host enabled (MmHostEnabled 1); no host is a failure with
    /// database error 100.
    int setEnabled(int clientId, DBtran* tran = nullptr);
    /// Sets the host disabled (MmHostEnabled 0); no host is a failure with
    /// database error 100.
    int setDisabled(int clientId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
