// The snapshot facade's array reads swept over every failing statement and
// every failing allocation (zqSweepRead): array lookups by each criterion,
// array records with their configuration text and access nodes, the arrays
// of a vendor, controllers, aliases, engines and snap-to-snap relations,
// replication settings, active snaps, the LVM marks and reconciliation
// batches, the statistics and the job rows. Each failure is a non-zero
// result with a code and a text (a busy database with its flag), never 0
// with another answer than the clean run's; the configuration read answers 0
// whatever happens, with the failure in the holder.
#include "support/ZqReadSweep.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// fill is handed to zqSweepRead instead of running in SetUp, so the sweep decides when the rows
// are laid down around each run.
class SnapArrayReadSweepTest : public ZqDbTest {
protected:
    // Array 5 "Dell EMC Unity" (client 40, an access node on client 12, aliases
    // u1|u2, host aliases, configuration 231), array 6 "NetApp"; engines 1 and
    // 2; a relation 5 -> 6 of copy 70; the replication setting of application
    // 12 in policy 7 on array 5; snaps 7 and 9 of array 5 for reconciliation;
    // deployment 3.
    void fill()
    {
        db->insert("APP_Client", {{"id", "40"}, {"name", "'unity-client'"}});
        db->insert("APP_Client", {{"id", "12"}, {"name", "'node-a'"}});
        db->insert("SMSnapShotEngine",
                   {{"SnapShotEngineId", "1"},
                    {"SnapVendorName", "'Dell EMC Unity'"},
                    {"SnapEngineName", "'unity'"},
                    {"SCSIVendorName", "'DGC'"}});
        db->insert("SMSnapShotEngine",
                   {{"SnapShotEngineId", "2"},
                    {"SnapVendorName", "'NetApp'"},
                    {"SnapEngineName", "'ontap'"},
                    {"SCSIVendorName", "'NETAPP'"}});
        // Array 5's client 40 and engine 1 feed the lookups by client, and array 6 is the
        // relation's target.
        host(5, 1, "Dell EMC Unity", "unity5", "arr5", 40);
        host(6, 2, "NetApp", "netapp6", "na6", 0);
        db->insert("SMArrayController", {{"ControlHostId", "5"}, {"ClientId", "12"}});
        // Aliases u1|u2 as metadata type 32 on reference 5/5; the lookups through the aliases
        // search them.
        db->insert(
            "SMMetaData",
            {{"MetaDataId", "500"}, {"MetaDataType", "32"}, {"RefType", "5"}, {"RefId", "5"}, {"MetaData", "'u1|u2'"}});
        // Host alias alias-a of array 5 is what the host-alias read returns.
        db->insert("SMHostAlias", {{"RefId", "5"}, {"RefType", "5"}, {"AliasName", "'alias-a'"}});
        // Master configuration 231 with value 45 for array 5 gives the configuration text that the
        // configuration reads return.
        db->insert("SMMasterConfigs",
                   {{"Id", "231"}, {"Name", "'Max snaps'"}, {"KeyName", "'MAX_SNAPS'"}, {"Type", "1"}, {"Flags", "4"}});
        db->insert(
            "SMConfigs",
            {{"MasterConfigId", "231"}, {"ArrayId", "5"}, {"AssocId", "0"}, {"AssocType", "3"}, {"ValueInt", "45"}});
        // Relation 1 of copy 70, from host 5 to host 6; each relation selector below finds it by
        // copy, source or target.
        db->insert("SMSnapToSnap",
                   {{"SnapToSnapId", "1"}, {"CopyId", "70"}, {"SrcCtrlHostId", "5"}, {"TgtCtrlHostId", "6"}});
        db->exec("INSERT INTO archGroup (id, name) VALUES (7, 'sp7')");
        // Policy 7 gets replication protocol type 2, which isReplicationEnabled reports as its
        // protocol.
        db->insert("ArchGroupControlHost", {{"ArchGroupId", "7"}, {"SMReplicationProtocolType", "2"}});
        // Subclient 12, policy 7, copy 70 and host 5 are the keys the replication reads pass in.
        db->insert("SMDataSetToSubClientMap",
                   {{"SubClientId", "12"},
                    {"ArchGroupId", "7"},
                    {"CopyId", "70"},
                    {"ControlHostId", "5"},
                    {"DataSetName", "'ds'"}});
        // Each snap gets a volume numbered snap+50 (57 and 59) mapped to it, plus a type 3
        // metadata row numbered snap+100 with text such as "snap 7".
        for (int snap : {7, 9}) {
            const std::string id = std::to_string(snap);
            db->insert("SMSnap", {{"SMSnapId", id}, {"ControlHostId", "5"}, {"SnapShotEngineId", "1"}});
            db->insert("SMVolume", {{"SMVolumeId", std::to_string(snap + 50)}, {"SourceClientId", "40"}});
            db->insert("SMVolSnapMap", {{"SMVolumeId", std::to_string(snap + 50)}, {"SMSnapId", id}});
            db->insert("SMMetaData",
                       {{"MetaDataId", std::to_string(snap + 100)},
                        {"MetaDataType", "3"},
                        {"RefType", "2"},
                        {"RefId", id},
                        {"MetaData", ZqTestDatabase::lit("snap " + id)}});
        }
        // Deployment 3 is the row the deployment identifier read asks for.
        db->insert("APP_KelVane", {{"id", "3"}, {"number", "26"}, {"csGUID", "''"}});
    }

    // Unlike the lookup test's helper, this one quotes the text values itself through lit.
    void host(int id, int engine, const char* vendor, const char* name, const char* arrayId, int client)
    {
        db->insert("SMControlHost",
                   {{"ControlHostId", std::to_string(id)},
                    {"SnapShotEngineId", std::to_string(engine)},
                    {"SnapVendorName", ZqTestDatabase::lit(vendor)},
                    {"SMHostName", ZqTestDatabase::lit(name)},
                    {"SMArrayId", ZqTestDatabase::lit(arrayId)},
                    {"SMHostIP", "'10.0.0.1'"},
                    {"ClientId", std::to_string(client)}});
    }

    // SCOPED_TRACE tags every failure the sweep reports with the read's name; the options default
    // to the sweep's normal rule.
    void sweep(const char* name, const std::function<ZqReadSeen()>& read, const ZqReadSweepOptions& options = {})
    {
        SCOPED_TRACE(name);
        zqSweepRead(
            db, [&] { fill(); }, read, options);
    }
};

// Joins the fields with ":" so that any differing field changes the answer the sweep compares with
// the clean run.
std::string describe(const SMControlHostInfo& record)
{
    return std::to_string(record.getControlHostId()) + ":" + record.getSMArrayId() + ":" + record.getSnapVendorName() +
        ":" + record.getReserveFieldStr() + ":" + std::to_string(record.getSnapShotEngineId());
}

// Covers the configuration text and unique identifier too, so a failure that drops either shows up
// as a different answer.
std::string describe(const ISArrayInfo& record)
{
    return std::to_string(record.getArrayNum()) + ":" + record.getArrayId() + ":" + record.getVendorName() + ":" +
        record.getReserveFieldStr() + ":" + record.getArrayConfigsStr() + ":" + record.getUniqueIdentifier();
}

// A control host lookup by flag over record, as a caller named client asks.
std::function<ZqReadSeen()> controlHostLookup(int flag, const std::function<void(SMControlHostInfo&)>& given,
                                              const char* client = "")
{
    // Each run builds its own facade and record, so no code or text carries over from an earlier
    // run.
    return [=] {
        ZQMMDBSnapInfo facade;
        SMControlHostInfo record;
        given(record);
        ZqReadSeen seen;
        // take() records the result together with the facade's code and text; the answer is set
        // only after the call.
        seen.take(facade.getControlHostInfo(record, flag, nullptr, client), facade);
        seen.answer = describe(record);
        return seen;
    };
}

std::function<ZqReadSeen()> arrayLookup(unsigned long flags, const std::function<void(ISArrayInfo&)>& given)
{
    return [=] {
        ZQMMDBSnapInfo facade;
        ISArrayInfo record;
        given(record);
        ZqReadSeen seen;
        seen.take(facade.getArrayInfo(record, flags, nullptr), facade);
        seen.answer = describe(record);
        return seen;
    };
}

TEST_F(SnapArrayReadSweepTest, ControlHostLookups)
{
    const auto byId = [](SMControlHostInfo& r) { r.setControlHostId(5); };
    // "node-a" is client 12's name, the access node of array 5.
    sweep("by id with access nodes", controlHostLookup(1, byId, "node-a"));
    sweep("by array id", controlHostLookup(0x200, [](SMControlHostInfo& r) { r.setSMArrayId("arr5"); }));
    sweep("by host names", controlHostLookup(8, [](SMControlHostInfo& r) { r.setSMHostName("none|unity5"); }));
    sweep("by host names through the aliases",
          controlHostLookup(8, [](SMControlHostInfo& r) { r.setSMHostName("none|u2"); }));
    sweep("by client", controlHostLookup(0x800, [](SMControlHostInfo& r) { r.setControlHostId(40); }));
    sweep("by id from the table", controlHostLookup(0x4000, byId));
    sweep("physical array", controlHostLookup(0x10000, byId));
    // The configuration text flag is combined with the id lookup, so both parts are swept
    // together.
    sweep("configuration text", controlHostLookup(0x2000 | 1, byId));
    sweep("arrays of a vendor", [] {
        ZQMMDBSnapInfo facade;
        std::vector<SMControlHostInfo> list;
        ZqReadSeen seen;
        seen.take(facade.getControlHostList(list, "NetApp"), facade);
        for (const SMControlHostInfo& record : list)
            seen.answer += describe(record) + ";";
        return seen;
    });
}

TEST_F(SnapArrayReadSweepTest, ArrayRecords)
{
    // MAHostName is set to client 12's name, the array's access node.
    const auto byId = [](ISArrayInfo& r) {
        r.setArrayNum(5);
        r.setMAHostName("node-a");
    };
    sweep("by id with access nodes and configuration", arrayLookup(1, byId));
    sweep("by host names through the aliases", arrayLookup(8, [](ISArrayInfo& r) { r.setHostName("none|u1"); }));
    sweep("by client", arrayLookup(0x800, [](ISArrayInfo& r) { r.setClientId(40); }));
    sweep("by id from the table", arrayLookup(0x4000, byId));
    sweep("configuration only", arrayLookup(0x2000, byId));
    sweep("configuration read",
          [] {
              ZQMMDBSnapInfo facade;
              ISArrayInfo record;
              record.setArrayNum(5);
              ZqReadSeen seen;
              seen.take(facade.getArrayConfigs(record, 0, nullptr, 12), facade);
              seen.answer = record.getArrayConfigsStr();
              return seen;
          },
          {ZqReadRule::ZeroAlways, {}});
    sweep("arrays of a vendor", [] {
        ZQMMDBSnapInfo facade;
        std::vector<ISArrayInfo> list;
        ZqReadSeen seen;
        seen.take(facade.getArrayList(list, "Dell EMC Unity"), facade);
        for (const ISArrayInfo& record : list)
            seen.answer += describe(record) + ";";
        return seen;
    });
    sweep("controllers", [] {
        ZQMMDBSnapInfo facade;
        std::vector<SMArrayControllerInfo> list;
        std::string error;
        ZqReadSeen seen;
        seen.take(facade.getArrayControllerList(5, list, error, 0, 0, 0, 0), facade);
        for (const SMArrayControllerInfo& controller : list)
            seen.answer += std::to_string(controller.getClientId()) + ":" + controller.getClientName() + ";";
        return seen;
    });
}

TEST_F(SnapArrayReadSweepTest, AliasesEnginesAndRelations)
{
    sweep("host aliases", [] {
        ZQMMDBSnapInfo facade;
        std::set<std::string> aliases;
        ZqReadSeen seen;
        seen.take(facade.getHostAliasAsMetaData(5, aliases, nullptr), facade);
        for (const std::string& alias : aliases)
            seen.answer += alias + ";";
        return seen;
    });
    sweep("deployment identifier", [] {
        ZQMMDBSnapInfo facade;
        // The preset is kept so a run that fails without writing hex shows up in the answer.
        std::string hex = "untouched";
        ZqReadSeen seen;
        // The bool result is mapped to 0 or -1 for take().
        seen.take(facade.getKelVaneHexIDByDBId(3, hex) ? 0 : -1, facade);
        seen.answer = hex;
        return seen;
    });
    const auto engines = [](const std::vector<SMSnapShotEngineInfo>& list) {
        std::string text;
        for (const SMSnapShotEngineInfo& engine : list)
            text += std::to_string(engine.getSnapShotEngineId()) + ":" + engine.getSnapEngineName() + ";";
        return text;
    };
    sweep("engine", [] {
        ZQMMDBSnapInfo facade;
        SMSnapShotEngineInfo engine;
        ZqReadSeen seen;
        seen.take(facade.getSnapShotEngineInfo(engine, 2, nullptr), facade);
        seen.answer = engine.getSnapEngineName();
        return seen;
    });
    sweep("engines", [&] {
        ZQMMDBSnapInfo facade;
        std::vector<SMSnapShotEngineInfo> list;
        ZqReadSeen seen;
        seen.take(facade.getSnapShotEngineList(list, 0), facade);
        seen.answer = engines(list);
        return seen;
    });
    sweep("engine of a vendor", [&] {
        ZQMMDBSnapInfo facade;
        // The one preset entry carries SCSI vendor NETAPP, engine 2's value, to pick the engine.
        std::vector<SMSnapShotEngineInfo> list(1);
        list[0].setSCSIVendorName("NETAPP");
        ZqReadSeen seen;
        seen.take(facade.getAutoSnapShotEngine(list, 0), facade);
        seen.answer = engines(list);
        return seen;
    });
    // Selector 1 passes copy 70, selector 4 passes host 6, the relation's target, and the others
    // pass host 5, its source.
    for (int selector : {0, 1, 2, 4}) {
        sweep(("relations " + std::to_string(selector)).c_str(), [selector] {
            ZQMMDBSnapInfo facade;
            std::vector<SMSnapToSnapInfo> list;
            ZqReadSeen seen;
            seen.take(facade.getSnapToSnapList(list, selector == 1 ? 70 : selector == 4 ? 6 : 5, selector), facade);
            for (const SMSnapToSnapInfo& relation : list)
                seen.answer += std::to_string(relation.getSnapToSnapId()) + ";";
            return seen;
        });
    }
}

TEST_F(SnapArrayReadSweepTest, ReplicationActiveSnapsLvmAndReconciliation)
{
    sweep("replication setting", [] {
        ZQMMDBSnapInfo facade;
        SMControlHostInfo host;
        SMAppReplConfigInfo config;
        std::string error;
        ZqReadSeen seen;
        // Application 12 in policy 7 matches the dataset map row, so the setting resolves to copy
        // 70 and array 5.
        seen.take(facade.getAppReplicationConfig(12, 7, 0, host, config, error, nullptr), facade);
        seen.answer =
            std::to_string(config.getArchGroupCopyId()) + ":" + config.getDataSetName() + ":" + describe(host);
        return seen;
    });
    // Kind 0 passes subclient 12, kind 1 policy 7 and kind 2 copy 70, each a key of the same
    // dataset map row.
    for (int kind : {0, 1, 2}) {
        sweep(("replicated " + std::to_string(kind)).c_str(), [kind] {
            ZQMMDBSnapInfo facade;
            bool enabled = false;
            int protocol = -1;
            std::string error;
            ZqReadSeen seen;
            seen.take(facade.isReplicationEnabled(kind == 0       ? 12
                                                      : kind == 1 ? 7
                                                                  : 70,
                                                  kind, enabled, protocol, error, nullptr),
                      facade);
            seen.answer = std::to_string(enabled) + ":" + std::to_string(protocol);
            return seen;
        });
    }
    sweep("active snaps", [] {
        ZQMMDBSnapInfo facade;
        SMActiveSnapInfoMsg msg;
        msg.setOpType(1);
        SMActiveSnapInfo first;
        first.setArrayName("unity5");
        msg.addActiveSnapInfo(first);
        ZqReadSeen seen;
        // 1 is the read's success, 0 its failure.
        seen.take(facade.getActiveSnaps(msg, 0, nullptr) == 1 ? 0 : -1, facade);
        for (const SMActiveSnapInfo& info : msg.getActiveSnapInfoList())
            seen.answer += std::to_string(info.getSMSnapId()) + ";";
        // The message's error code joins the answer, so a failure recorded only in the message
        // still differs from the clean run.
        seen.answer += "#" + std::to_string(msg.getErrCode());
        return seen;
    });
    sweep("LVM marks", [] {
        ZQMMDBSnapInfo facade;
        // Volume 57 and snap 7 are the pair mapped together in fill.
        SMVolSnapInfo set;
        SMVolumeInfo volume;
        volume.setSMVolumeId(57);
        set.addVolume(volume);
        SMSnapInfo snap;
        snap.setSMSnapId(7);
        set.addSnap(snap);
        ZqReadSeen seen;
        seen.take(facade.updateMountStatusForLVMSnaps(set, nullptr), facade);
        for (const SMVolumeInfo& v : set.volumes())
            seen.answer += std::to_string(v.getMountStatus()) + ";";
        return seen;
    });
    sweep("reconciliation batch", [] {
        ZQMMDBSnapInfo facade;
        std::vector<SMVolSnapInfo> requests;
        std::string error;
        // last starts at 0 and its value after the call is part of the answer.
        int last = 0;
        ZqReadSeen seen;
        seen.take(facade.getSnapsForRecon(70, 5, 10, last, requests, error), facade);
        seen.answer = std::to_string(last) + ":";
        // Each request is summarised by its counts of snaps, metadata, control hosts and engines.
        for (const SMVolSnapInfo& set : requests)
            seen.answer += std::to_string(set.numOfSnap()) + "/" + std::to_string(set.numOfMetaData()) + "/" +
                std::to_string(set.numOfControlHost()) + "/" + std::to_string(set.numOfSnapShotEngine()) + ";";
        return seen;
    });
}

// The statistics and job rows write through one statement each: a failed
// one fails the call with its code and text and leaves the database as it
// was (the sweep checks both).
TEST_F(SnapArrayReadSweepTest, StatisticsAndJobRows)
{
    ZqReadSweepOptions writer;
    // writes = true makes the sweep also check that a failed write leaves the database as it was.
    writer.writes = true;
    sweep(
        "media agent statistics",
        [] {
            ZQMMDBSnapInfo facade;
            SMVolSnapInfo set;
            set.setSnapOpType(4);
            set.setSnapActionFlagsEx(5);
            ZqReadSeen seen;
            seen.take(facade.updateMAStats(7, set, nullptr), facade);
            seen.answer = "written";
            return seen;
        },
        writer);
    sweep(
        "volume progress",
        [] {
            ZQMMDBSnapInfo facade;
            auto stat = std::make_shared<ISSnapOpStat>();
            stat->setReqId(1);
            stat->setWorkerProcessId(200);
            stat->setWorkerThreadId(300);
            // Volume 57 with snap 7, the mapped pair from fill.
            stat->addVolume(57, 7);
            ZqReadSeen seen;
            seen.take(facade.updateVolumeProgress({stat}, 0, nullptr), facade);
            seen.answer = "written";
            return seen;
        },
        writer);
    sweep(
        "job client row",
        [] {
            ZQMMDBSnapInfo facade;
            ZqReadSeen seen;
            // 1 is the call's success, 0 its failure.
            seen.take(facade.addClientToJMMiscTable(2, 70, 40, nullptr) == 1 ? 0 : -1, facade);
            seen.answer = "written";
            return seen;
        },
        writer);
}

} // namespace
