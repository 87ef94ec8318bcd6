// Provisioning hosts managed one by one, and the host, criteria and protocol
// lists of a provisioning message.
#include "facades/ZQMMDBSProvInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "ZQMMDBSProvInfoReadable.h"
#include "tables/sprov/SProvTables.h"

#include <list>

using namespace StorageProvisioning;

namespace {

constexpr int kAddHost = 1;
constexpr int kDeleteHost = 2;
constexpr int kUpdateHost = 3;

} // namespace

// Table failures are the facade's error (code and text) and -1, like a host
// id that does not suit the operation (103).
int ZQMMDBSProvInfo::manageHost(MMSProvHostInfo& info, int operation)
{
    static const char kTag[] = "ZQMMDBSProvInfo::manageHost";
    SProvHostDB table(m_debug);
    SProvHost_t row;
    // A host id wider than its column would name another host.
    if (zqRefuseWideId(*this, sprovInt(info, MMSProvHostInfo::kHostId), "host id")) {
        m_debug.Error(kTag, "%s", m_errorString);
        return -1;
    }
    const int id = static_cast<int>(sprovInt(info, MMSProvHostInfo::kHostId));
    const bool suits =
        (operation == kAddHost && id < 1) || ((operation == kDeleteHost || operation == kUpdateHost) && id != 0);
    if (operation >= kAddHost && operation <= kUpdateHost && !suits) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, "the host id does not suit the operation");
        return -1;
    }
    int rc = 0;
    switch (operation) {
    case kAddHost: {
        if (copyXDRInfoToDB(row, info) != 0) {
            m_debug.Error(kTag, "%s", m_errorString);
            return -1;
        }
        int newId = 0;
        rc = table.addHost(row, newId, nullptr);
        if (rc == 0)
            sprovSetInt(info, MMSProvHostInfo::kHostId, newId);
        break;
    }
    case kDeleteHost: rc = table.deleteHost(id, nullptr); break;
    case kUpdateHost: {
        rc = table.getInfo(id, row, nullptr);
        const int enabled = static_cast<int>(sprovInt(info, MMSProvHostInfo::kEnabled));
        const int flags = static_cast<int>(sprovInt(info, MMSProvHostInfo::kFlags));
        if (rc == 0 && row.Enabled != enabled)
            rc = table.updateEnabled(id, enabled, nullptr);
        if (rc == 0 && row.Flags != flags)
            rc = table.updateFlags(id, flags, nullptr);
        break;
    }
    default: break;
    }
    if (rc != 0)
        return zqTableFailed(*this, m_debug, table, kTag, ":%s:%d: Operation %d on host %d failed with error [%d]: %s",
                             ZQ_FILE, __LINE__, operation, id);
    return 0;
}

namespace {

// Every row of a table list as a message of the field.
template <class Info, class Row, class Convert>
void setList(MMSProvInfo& info, const SProvField& field, const Row* rows, int count, Convert convert)
{
    std::list<Info> infos;
    for (int i = 0; i < count; ++i) {
        Info one;
        convert(one, rows[i]);
        infos.push_back(one);
    }
    sprovSetList(info, field, infos);
}

// Every row of a provisioning table (getList) as a message of the field; a
// failed read is the table's code and text, with the line "Failed to get
// list of <what> ...".
template <class Info, class Row, class Table>
int setTableList(ZQMMDBSProvInfo& facade, MMDebug& debug, Table& table, MMSProvInfo& info, const SProvField& field,
                 const char* tag, const char* what)
{
    MMTableList<Row> rows;
    if (table.getList(rows.list, rows.count, nullptr) != 0) {
        zqPassError(facade, table);
        debug.Error(tag, "Failed to get list of %s with error [%d]: %s", what, facade.m_errorCode,
                    facade.m_errorString);
        return facade.m_errorCode;
    }
    setList<Info>(info, field, rows.list, rows.count,
                  [&facade](Info& one, const Row& row) { facade.copyDBToXDRInfo(one, row); });
    return 0;
}

} // namespace

int ZQMMDBSProvInfo::getHostList(MMSProvInfo& info)
{
    // The request's user is read only when the request can be: read as 0,
    // it would list the hosts of user 0.
    if (zqsprov::refuseUnreadable(*this, m_debug, "ZQMMDBSProvInfo::getHostList", info, &zqsprov::requestReadable))
        return m_errorCode;
    SProvHostDB table(m_debug);
    const MMSProvRequestOptions options = sprovPart<MMSProvRequestOptions>(
        sprovPart<MMSProvRequest>(info, MMSProvInfo::kRequest), MMSProvRequest::kOptions);
    const long long wideUser = sprovEntityId<UserEntity>(options, MMSProvRequestOptions::kUser);
    if (zqRefuseWideId(*this, wideUser, "user id")) {
        m_debug.Error("ZQMMDBSProvInfo::getHostList", "%s", m_errorString);
        return m_errorCode;
    }
    const int user = static_cast<int>(wideUser);
    MMTableList<SProvHost_t> rows;
    if (table.getListByUserId(user, rows.list, rows.count, nullptr) != 0) {
        zqPassError(*this, table);
        m_debug.Error("ZQMMDBSProvInfo::getHostList", "Failed to get list of client for user [%d] with error [%d]: %s",
                      user, m_errorCode, m_errorString);
        return m_errorCode;
    }
    setList<MMSProvHostInfo>(info, MMSProvInfo::kHosts, rows.list, rows.count,
                             [this](MMSProvHostInfo& one, const SProvHost_t& row) { copyDBToXDRInfo(one, row); });
    return 0;
}

int ZQMMDBSProvInfo::getCriteriaList(MMSProvInfo& info)
{
    SProvCriteriaDB table(m_debug);
    return setTableList<MMSProvCriteriaInfo, SProvCriteria_t>(*this, m_debug, table, info, MMSProvInfo::kCriteria,
                                                              "ZQMMDBSProvInfo::getCriteriaList", "criteria");
}

int ZQMMDBSProvInfo::getProtocolList(MMSProvInfo& info)
{
    SProvProtocolDB table(m_debug);
    return setTableList<MMSProvProtocolInfo, SProvProtocol_t>(*this, m_debug, table, info, MMSProvInfo::kProtocols,
                                                              "ZQMMDBSProvInfo::getProtocolList", "Protocol");
}

// No field of the message holds groups, clients or end points: nothing to
// fill.
int ZQMMDBSProvInfo::getGroupList(MMSProvInfo&) { return 0; }
int ZQMMDBSProvInfo::getClientList(MMSProvInfo&) { return 0; }
int ZQMMDBSProvInfo::getEndPointList(MMSProvInfo&) { return 0; }

// The array families and LUNs of a message come from the procedures
// (getSProvInfo): these read nothing and fail at nothing, so they answer 0
// whatever an earlier call left in the facade's error fields.
int ZQMMDBSProvInfo::getArrayFamilyList(MMSProvInfo&) { return 0; }
int ZQMMDBSProvInfo::getLUNList(MMSProvInfo&) { return 0; }
