/// \file
/// NDMP hosts (table MMNDMPHostInfo): network-attached storage servers that
/// serve drives over NDMP. Each host row names the client record of its
/// server (NasClientId, a row of APP_Client); the host name and the operating
/// system type of a host are those of that client record.
///
/// The row's Password is the password in its stored form: it is written and
/// read as the caller gives it, never decoded, logged or shown here. A row
/// wipes it when it is destroyed.
///
/// A read that finds no host fails with code MM_NDMP_ERR_NO_HOST (261) and
/// getDBError() 100.
#pragma once

#include "Db/Platform/MMNDMPHostInfo.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Error code of a read of this table class that finds no host (getDBError()
/// 100 with it).
constexpr int MM_NDMP_ERR_NO_HOST = 261;

/// Table class of the NDMP hosts (MMNDMPHostInfo). Results as MMTableBase says:
/// 0, or -1 with the error kept here; a read of one host that finds none fails
/// with MM_NDMP_ERR_NO_HOST.
class MMNDMPHostInfoDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMNDMPHostInfoDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The host with this NDMP host id.
    int getInfo(int ndmpHostId, MMNDMPHostInfo_t& row, DBtran* tran = nullptr);
    /// The hosts of these ids into rows, in one read by id (not indexed:
    /// MMRowMap::index). None is no failure.
    int getListByIds(const std::vector<long long>& ids, MMRowMap<MMNDMPHostInfo_t>& rows, DBtran* tran = nullptr);
    /// The same, only the columns of columns read (of MMNDMPHostInfo; else -1,
    /// code 103), each host handed to each in turn.
    int getListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                     const std::function<void(const MMNDMPHostInfo_t&)>& each, DBtran* tran = nullptr);
    /// The host whose client record has this client name (compared as the
    /// database compares texts; the lowest host id when several match). A
    /// null name is refused (103).
    int getInfo(const char* clientName, MMNDMPHostInfo_t& row, DBtran* tran = nullptr);
    /// The host of client clientId (NasClientId; the lowest host id when
    /// several are).
    int getInfoByClientId(int clientId, MMNDMPHostInfo_t& row, DBtran* tran = nullptr);
    /// The host of client clientId when that client's operating system
    /// (simOperatingSystemId of its APP_Client row) is osType.
    int getInfoByClientIdAndOSType(int clientId, int osType, MMNDMPHostInfo_t& row, DBtran* tran = nullptr);
    /// Every host, by NDMP host id, as a new[] array released with
    /// DeleteList. No host is no failure: 0 with a null list and a count of 0.
    int getList(MMNDMPHostInfo_t*& list, int& count, DBtran* tran = nullptr);
    /// Adds a host (every field of row but the id) and hands its new NDMP
    /// host id back in ndmpHostId (also written into the row). 0, or -1 on a
    /// database failure.
    int addNDMPHostInfo(MMNDMPHostInfo_t& row, int& ndmpHostId, DBtran* tran = nullptr);
    /// Removes the host with this NDMP host id; none is no failure.
    int deleteNDMPHostInfo(int ndmpHostId, DBtran* tran = nullptr);

private:
    int readHost(MMRowStatement& statement, const char* operation);
};

ZQMMDB_API_END
