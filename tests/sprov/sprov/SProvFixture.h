// Storage provisioning tests: a fresh database per test, helpers that fill
// the provisioning tables and build provisioning messages.
#pragma once

#include "facades/ZQMMDBSProvInfo.h"
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"
#include "xml/SProvMessages.h"

#include <list>
#include <string>

using namespace StorageProvisioning;

class SProvTest : public ZqDbTest {
protected:
    long long value(const std::string& sql) { return db->queryInt(sql); }
    long long rows(const std::string& table, const std::string& where = "1")
    {
        ZqAllowFullScans all;
        return value("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }

    // An array with one pool and one volume.
    void array(int arrayNum, int poolId, int volumeId)
    {
        db->insert("SProvArray", {{"ArrayNum", n(arrayNum)}, {"Enabled", "1"}});
        db->insert("SProvStoragePool", {{"PoolId", n(poolId)}, {"ArrayNum", n(arrayNum)}, {"Enabled", "1"}});
        db->insert("SProvArrayVolume",
                   {{"VolumeId", n(volumeId)},
                    {"StoragePoolId", n(poolId)},
                    {"ArrayNum", n(arrayNum)},
                    {"Name", ZqTestDatabase::lit("vol" + n(volumeId))}});
    }
    void lun(int lunId, int arrayNum, int poolId, int volumeId, int userId = 0, int status = 0, int expiry = 0,
             int appId = 0)
    {
        db->insert("SProvLUN",
                   {{"LUNId", n(lunId)},
                    {"ArrayNum", n(arrayNum)},
                    {"StoragePoolId", n(poolId)},
                    {"ArrayVolumeId", n(volumeId)},
                    {"UserId", n(userId)},
                    {"Status", n(status)},
                    {"ExpiryTime", n(expiry)},
                    {"AppId", n(appId)},
                    {"Name", "'lun'"}});
    }
    void host(int hostId, int clientId, int userId, int enabled = 1, int flags = 0)
    {
        db->insert("SProvHost",
                   {{"HostId", n(hostId)},
                    {"ClientId", n(clientId)},
                    {"UserId", n(userId)},
                    {"Enabled", n(enabled)},
                    {"Flags", n(flags)}});
    }
    void mount(int mountId, int lunId, int hostId)
    {
        db->insert("SProvMountLUN", {{"MountLUNId", n(mountId)}, {"LUNId", n(lunId)}, {"HostId", n(hostId)}});
    }

public:
    static MMSProvLUNInfo lunInfo(long long lunId, long long arrayNum, long long poolId, long long volumeId,
                                  long long status = 0)
    {
        MMSProvLUNInfo l;
        sprovSetInt(l, MMSProvLUNInfo::kLUNId, lunId);
        sprovSetInt(l, MMSProvLUNInfo::kArrayNum, arrayNum);
        sprovSetInt(l, MMSProvLUNInfo::kStoragePoolId, poolId);
        sprovSetInt(l, MMSProvLUNInfo::kArrayVolumeId, volumeId);
        sprovSetInt(l, MMSProvLUNInfo::kStatus, status);
        return l;
    }
    static void setLUNs(MMSProvInfo& info, const std::list<MMSProvLUNInfo>& luns)
    {
        sprovSetList(info, MMSProvInfo::kLUNs, luns);
    }
    static std::list<MMSProvLUNInfo> lunsOf(const MMSProvInfo& info)
    {
        return sprovList<MMSProvLUNInfo>(info, MMSProvInfo::kLUNs);
    }
    // A request with flags, client, user, operation type and job.
    static MMSProvInfo message(long long flags = 0, long long clientId = 0, long long userId = 0,
                               long long operation = 0)
    {
        MMSProvRequestOptions options;
        sprovSetInt(options, MMSProvRequestOptions::kFlags, flags);
        sprovSetText(options, MMSProvRequestOptions::kRequestId, "req-1");
        sprovSetInt(options, MMSProvRequestOptions::kJobId, 42);
        sprovSetEntityId<UserEntity>(options, MMSProvRequestOptions::kUser, userId);
        MMSProvRequest request;
        sprovSetPart(request, MMSProvRequest::kOptions, options);
        sprovSetEntityId<ClientEntity>(request, MMSProvRequest::kClient, clientId);
        sprovSetInt(request, MMSProvRequest::kOperationType, operation);
        MMSProvInfo info;
        sprovSetPart(info, MMSProvInfo::kRequest, request);
        return info;
    }
    static long long flagsOf(const MMSProvInfo& info)
    {
        return sprovInt(sprovPart<MMSProvRequestOptions>(sprovPart<MMSProvRequest>(info, MMSProvInfo::kRequest),
                                                         MMSProvRequest::kOptions),
                        MMSProvRequestOptions::kFlags);
    }
    static std::string xml(const CNMessageBase& m)
    {
        std::string text;
        m.serialize(text, false);
        return text;
    }

protected:
    ZQMMDBSProvInfo facade;
};
