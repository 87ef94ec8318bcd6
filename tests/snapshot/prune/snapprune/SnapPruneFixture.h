// Snapshot rows for the prune list tests, written straight into the real
// tables: engines, arrays (control hosts) with their controller clients,
// volumes (aged: PruneFlags 3 to 6), snaps, maps and metadata.
#pragma once

#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class SnapPruneTest : public ZqDbTest {
public:
    void engine(int id) { db->insert("SMSnapShotEngine", {{"SnapShotEngineId", n(id)}, {"SnapVendorName", "'V'"}}); }
    void array(int id, int engineId)
    {
        db->insert("SMControlHost",
                   {{"ControlHostId", n(id)},
                    {"SnapShotEngineId", n(engineId)},
                    {"SMHostName", ZqTestDatabase::lit("array" + n(id))}});
    }
    void controller(int id, int arrayId, int clientId)
    {
        db->insert("SMArrayController",
                   {{"ArrayControllerId", n(id)}, {"ControlHostId", n(arrayId)}, {"ClientId", n(clientId)}});
    }
    void volume(int id, int sourceClient, int pruneFlags = 3, int retryCount = 0)
    {
        db->insert("SMVolume",
                   {{"SMVolumeId", n(id)},
                    {"SourceClientId", n(sourceClient)},
                    {"PruneFlags", n(pruneFlags)},
                    {"RetryCount", n(retryCount)},
                    {"JobId", "70"}});
    }
    void snap(int id, int engineId, int arrayId)
    {
        db->insert("SMSnap", {{"SMSnapId", n(id)}, {"SnapShotEngineId", n(engineId)}, {"ControlHostId", n(arrayId)}});
    }
    void map(int id, int volumeId, int snapId, int metaDataId = 0)
    {
        db->insert("SMVolSnapMap",
                   {{"SMVolSnapMapId", n(id)},
                    {"SMVolumeId", n(volumeId)},
                    {"SMSnapId", n(snapId)},
                    {"MetaDataId", n(metaDataId)}});
    }
    void metaData(int id, int refType, int refId, const std::string& text)
    {
        db->insert("SMMetaData",
                   {{"MetaDataId", n(id)},
                    {"MetaDataType", "7"},
                    {"RefType", n(refType)},
                    {"RefId", n(refId)},
                    {"MetaData", ZqTestDatabase::lit(text)}});
    }
    void config(const char* name, int value)
    {
        db->insert("MMConfigs", {{"name", ZqTestDatabase::lit(name)}, {"value", n(value)}});
    }
    // count snaps of engineId on array arrayId, from snap id first on, each
    // mapped (map id = snap id) to an aged volume (volume id = snap id) of
    // sourceClient.
    void agedSnaps(int first, int count, int arrayId, int sourceClient, int engineId = 1)
    {
        const std::string range = "WITH RECURSIVE k(i) AS (SELECT " + n(first) +
            " UNION ALL SELECT i + 1 FROM k WHERE i < " + n(first + count - 1) + ") ";
        db->exec(range + "INSERT INTO SMVolume (SMVolumeId, SourceClientId, PruneFlags, RetryCount, JobId) SELECT i, " +
                 n(sourceClient) + ", 3, 0, 70 FROM k");
        db->exec(range + "INSERT INTO SMSnap (SMSnapId, SnapShotEngineId, ControlHostId) SELECT i, " + n(engineId) +
                 ", " + n(arrayId) + " FROM k");
        db->exec(range +
                 "INSERT INTO SMVolSnapMap (SMVolSnapMapId, SMVolumeId, SMSnapId, MetaDataId) SELECT i, i, i, 0 "
                 "FROM k");
    }

    // The main data: engine 1; array 9 without controllers, array 10 with
    // controller clients 7 and 8 (controllers 51, 52).
    //   snap 201 (array 9): maps 301 to aged volume 101 (client 5) and 302
    //     to live volume 104 (client 5): not aged itself;
    //   snap 202 (array 9): map 303 (map metadata 401) to aged volume 102
    //     (client 5);
    //   snap 203 (array 9): map 304 to aged volume 103 (client 6);
    //   snap 204 (array 10): map 305 to aged volume 105 (client 20).
    //   metadata 402 of volume 101, 403 of snap 202.
    void fillMain()
    {
        engine(1);
        array(9, 1);
        array(10, 1);
        controller(51, 10, 7);
        controller(52, 10, 8);
        volume(101, 5);
        volume(102, 5, 4);
        volume(103, 6, 6);
        volume(104, 5, 0);
        volume(105, 20);
        snap(201, 1, 9);
        snap(202, 1, 9);
        snap(203, 1, 9);
        snap(204, 1, 10);
        map(301, 101, 201);
        map(302, 104, 201);
        map(303, 102, 202, 401);
        map(304, 103, 203);
        map(305, 105, 204);
        metaData(401, 3, 303, "map text");
        metaData(402, 1, 101, "volume text");
        metaData(403, 2, 202, "snap text");
    }

    static std::string n(long long value) { return std::to_string(value); }
};

// Ids of a set's records, in list order: ids(set.volumes(), &SMVolumeInfo::getSMVolumeId).
template <class List, class Getter> std::vector<int> ids(const List& list, Getter getter)
{
    std::vector<int> out;
    for (const auto& record : list)
        out.push_back((record.*getter)());
    return out;
}
inline std::vector<int> mapIds(const SMVolSnapInfo& set)
{
    return ids(set.volSnapMaps(), &SMVolSnapMapInfo::getSMVolSnapMapId);
}
inline std::vector<int> volumeIds(const SMVolSnapInfo& set) { return ids(set.volumes(), &SMVolumeInfo::getSMVolumeId); }
inline std::vector<int> snapIds(const SMVolSnapInfo& set) { return ids(set.snaps(), &SMSnapInfo::getSMSnapId); }
inline std::vector<int> metaDataIds(const SMVolSnapInfo& set)
{
    return ids(set.metaData(), &SMMetaDataInfo::getMetaDataId);
}
inline std::vector<int> controlHostIds(const SMVolSnapInfo& set)
{
    return ids(set.controlHosts(), &SMControlHostInfo::getControlHostId);
}
inline std::vector<int> engineIds(const SMVolSnapInfo& set)
{
    return ids(set.snapEngines(), &SMSnapShotEngineInfo::getSnapShotEngineId);
}
