// Index cache facade tests: a fresh database with pools, caches, access paths
// and clients added through SQL, recording sinks for events, alerts and log
// lines, and the facade under test (built after the debug level is set, so
// trace lines are recorded too).
#pragma once

#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBIdxInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class IdxFixture : public ZqDbTest {
protected:
    ScopedTestSettings settings;
    RecordingLogSink log;
    RecordingEventSink events;
    std::unique_ptr<ZQMMDBIdxInfo> idx;

    void SetUp() override
    {
        ZqDbTest::SetUp();
        settings.set("DebugLevel", "3");
        idx.reset(new ZQMMDBIdxInfo());
    }
    void TearDown() override
    {
        idx.reset();
        ZqDbTest::TearDown();
    }

    void addClient(int id, const std::string& name = "", const std::string& host = "")
    {
        const std::string clientName = name.empty() ? "ma" + n(id) : name;
        const std::string hostName = host.empty() ? clientName + ".example" : host;
        db->exec("INSERT INTO APP_Client (id, name, net_hostname, zqdPort, evmgrcPort, GUID) VALUES (" + n(id) + ", '" +
                 clientName + "', '" + hostName + "', 8400, 8405, 'guid-" + clientName + "')");
    }
    void addPool(int id, const std::string& name = "pool", int shared = 0, int ageingDays = 0)
    {
        db->exec("INSERT INTO IdxPool (idxPoolId, poolName, shared, ageingDays) VALUES (" + n(id) + ", '" + name +
                 "', " + n(shared) + ", " + n(ageingDays) + ")");
    }
    // A cache with the given owner (0: none) and type, online.
    void addCache(int id, int pool, int owner = 0, int type = 1, const std::string& name = "cache")
    {
        db->exec("INSERT INTO IdxCache (idxCacheId, idxPoolId, cacheName, cacheType, ownerClientId, softState, "
                 "offlineReason) VALUES (" +
                 n(id) + ", " + n(pool) + ", '" + name + "', " + n(type) + ", " + n(owner) + ", 1, 0)");
    }
    void addPath(int id, int cache, int host, const std::string& folder = "", const std::string& password = "pw")
    {
        const std::string path = folder.empty() ? "/idx/" + n(id) : folder;
        db->exec("INSERT INTO IdxAccessPath (idxAccessPathId, idxCacheId, hostClientId, accessPath, userName, "
                 "password, softState, offlineReason) VALUES (" +
                 n(id) + ", " + n(cache) + ", " + n(host) + ", '" + path + "', 'user" + n(id) + "', '" + password +
                 "', 1, 0)");
    }
    void set(const std::string& table, const std::string& assignments, const std::string& where)
    {
        db->exec("UPDATE " + table + " SET " + assignments + " WHERE " + where);
    }
    long long num(const std::string& sql) { return db->queryInt(sql); }
    std::string text(const std::string& sql) { return db->queryText(sql); }
    long long count(const std::string& tableAndWhere) { return num("SELECT COUNT(*) FROM " + tableAndWhere); }

    // The facade's error code is cleared so that each step shows its own.
    void clearError() { idx->resetError(); }
};
