// A call of the array operations that succeeds leaves the facade's error
// holder whole: as an earlier failure left it, or clean where the operation
// clears it when it starts. Lookups by every criterion (the alias search and
// the access nodes' read as their steps, a refusal of that read included),
// aliases, configuration values, controllers, client ids and job rows, over
// real rows and the procedures' real bodies.
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetArrayControllers.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "msg/SnapIndexMAMsgs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using WholeCase = ZqSuccessCase<ZQMMDBSnapInfo>;
using WholeRun = std::function<int(ZQMMDBSnapInfo&)>;
// Marks cases whose operation clears the error holder when it starts, so after success the holder
// must be clean instead of keeping the earlier failure.
constexpr ZqAfterSuccess kCleared = ZqAfterSuccess::Cleared;

// Fixture with real rows for the array operations; insertRow takes typed values, so text needs no
// SQL quotes here.
class SnapArrayWholeHolderTest : public ZqDbTest {
protected:
    // Arrays: 5 "Dell EMC Unity" (client 40 "unity-client", controllers on
    // clients 12, 7 and 30, aliases u1|u2, host aliases h1 and h2, a
    // configuration value for masters 210 and 231); 6 "NetApp" (flags 0x20,
    // array id na6) with a second address (7, address type 2); 8 a virtual
    // array on 6. Clients 12 and 13 are media agents; deployment 10 has
    // number 255.
    void SetUp() override
    {
        // Base setup first, since it provides db.
        ZqDbTest::SetUp();
        db->insertRow("APP_Client", {{"id", 40}, {"name", "unity-client"}});
        db->insertRow("APP_Client", {{"id", 12}, {"name", "ma12"}});
        db->insertRow("APP_Client", {{"id", 13}, {"name", "ma13"}});
        // Vendor names of engines 1 and 2; engine 2 ends up with three hosts, 6, 7 and 8.
        db->insertRow("SMSnapShotEngine", {{"SnapShotEngineId", 1}, {"SnapVendorName", "Dell EMC Unity"}});
        db->insertRow("SMSnapShotEngine", {{"SnapShotEngineId", 2}, {"SnapVendorName", "NetApp"}});
        host(5, 1, "Dell EMC Unity", "unity5", "arr5", 0, 0, 40);
        host(6, 2, "NetApp", "netapp6", "na6", 0x20, 0, 0);
        // Shares array id na6 with 6; its ReserveField1 of 2 is the address type the address
        // lookups ask for.
        host(7, 2, "NetApp", "netapp6-b", "na6", 0x20, 0, 0);
        db->exec("UPDATE SMControlHost SET ReserveField1 = 2 WHERE ControlHostId = 7");
        // SourceId 6 makes 8 a virtual array whose physical array is 6.
        host(8, 2, "NetApp", "svm8", "svm8", 0, 6, 0);
        // Insertion order 12, 7, 30 is the order of the access-node text "12|7|30|".
        for (int client : {12, 7, 30})
            db->insertRow("SMArrayController", {{"ControlHostId", 5}, {"ClientId", client}});
        SMMetaDataInfo aliases;
        aliases.setMetaDataType(32);
        aliases.setRefType(SM_REF_CONTROL_HOST);
        aliases.setRefId(5);
        aliases.setMetaData("u1|u2");
        // A temporary facade writes the aliases, so the setup leaves no error state in the facades
        // the cases use.
        ASSERT_EQ(0, ZQMMDBSnapInfo().addXDRInfoToDB(aliases, nullptr));
        // Host aliases with RefType 5 on array 5, h2 inserted first; getHostAliasAsMetaData
        // returns them as a set.
        for (const char* alias : {"h2", "h1"})
            db->insertRow("SMHostAlias", {{"RefId", 5}, {"RefType", 5}, {"AliasName", alias}});
        // Two master configs with Flags 4; the configuration text lists MAX_SNAPS before POOL
        // although POOL's master 210 is inserted first.
        db->insertRow("SMMasterConfigs",
                      {{"Id", 210}, {"Name", "Pool"}, {"KeyName", "POOL"}, {"Type", 9}, {"Flags", 4}});
        db->insertRow("SMMasterConfigs",
                      {{"Id", 231}, {"Name", "Max snaps"}, {"KeyName", "MAX_SNAPS"}, {"Type", 1}, {"Flags", 4}});
        db->insertRow("SMConfigs", {{"MasterConfigId", 210}, {"ArrayId", 5}, {"AssocType", 3}, {"ValueStr", "p"}});
        // Integer value 1, which is the third field of MAX_SNAPS|1|1|3|::|.
        db->insertRow("SMConfigs", {{"MasterConfigId", 231}, {"ArrayId", 5}, {"AssocType", 3}, {"ValueInt", 1}});
        // Deployment 10 with number 255, which getKelVaneHexIDByDBId returns as "ff".
        db->insertRow("APP_KelVane", {{"id", 10}, {"number", 255}, {"csGUID", ""}});
    }

    // One control host row; every row gets SMHostIP 10.0.0.1.
    void host(int id, int engine, const char* vendor, const char* hostName, const char* arrayId, int flags, int source,
              int client)
    {
        db->insertRow("SMControlHost",
                      {{"ControlHostId", id},
                       {"SnapShotEngineId", engine},
                       {"SnapVendorName", vendor},
                       {"SMHostName", hostName},
                       {"SMArrayId", arrayId},
                       {"SMHostIP", "10.0.0.1"},
                       {"SMHostFlags", flags},
                       {"SourceId", source},
                       {"ClientId", client}});
    }

    // MM_SMGetArrayControllers answers controller 21 (client 12), then
    // refuses the request.
    WholeRun refusingControllers(WholeRun run)
    {
        // The canned rows are installed when the wrapper runs and last only for that run; the
        // lookup keeps controller 21 from the first row, so the access-node text is "12|", and
        // still returns 0 after the error row.
        return [this, run](ZQMMDBSnapInfo& f) {
            // The null pointer only selects the row layout of MM_SMGetArrayControllers_t.
            ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMGetArrayControllers_t*>(nullptr)),
                            "MM_SMGetArrayControllers");
            rows.add({{"o_ArrayControllerId", "21"}, {"o_ControlHostId", "5"}, {"o_ClientId", "12"}});
            rows.add({{"o_ErrorCode", "103"}, {"o_ErrorMsg", ZqProcRows::lit("the controllers are refused")}});
            return run(f);
        };
    }

    // Reads the array-level (AssocType 3) value of one master for array 5 from the given column,
    // with NULL turned into an empty string.
    std::string configValue(int masterId, const char* column)
    {
        return db->queryText(std::string("SELECT IFNULL(") + column +
                             ", '') FROM SMConfigs WHERE ArrayId = 5 AND AssocType = 3 AND MasterConfigId = " +
                             std::to_string(masterId));
    }
};

// A control host record with the criterion fields of the lookup.
struct HostCriterion {
    // Control host id; for the client lookup (0x800) it carries the client id instead.
    int id = 0;
    // Host names joined by |, or for 0x1000 and 0x8000 the client name or array id searched.
    const char* hostName = "";
    const char* arrayId = "";
    // Address type, matched against ReserveField1 of the hosts.
    int reserve1 = 0;
};

// getControlHostInfo with flag, for the requesting client clientName: the
// array found is id, its reserve field text reserveText.
WholeRun hostLookup(int flag, HostCriterion in, int id, const char* reserveText, const char* clientName = "")
{
    // Captures by copy because the harness runs the closure after this function returns; the code
    // returned is compared with the case's expected value.
    return [=](ZQMMDBSnapInfo& f) {
        SMControlHostInfo record;
        record.setControlHostId(in.id);
        record.setSMHostName(in.hostName);
        record.setSMArrayId(in.arrayId);
        record.setReserveField1(in.reserve1);
        // clientName stays empty unless a case names the requesting client.
        const int rc = f.getControlHostInfo(record, flag, nullptr, clientName);
        EXPECT_EQ(id, record.getControlHostId());
        // The reserve field text holds the access nodes on lookups by id or array id, the alias
        // list on the alias search and client lookups, and the configuration text with 0x2000.
        EXPECT_EQ(reserveText, record.getReserveFieldStr());
        return rc;
    };
}

// An array record with the criterion fields of the lookup.
struct ArrayCriterion {
    int arrayNum = 0;
    unsigned clientId = 0;
    const char* hostName = "";
    const char* arrayId = "";
    const char* pseudoClient = "";
    int addressType = 0;
};

// getArrayInfo of an array record with flags, as media agent ma12: the
// array found is id, its reserve field text reserveText, its configuration
// text configs.
WholeRun arrayLookup(unsigned long flags, ArrayCriterion in, int id, const char* reserveText, const char* configs)
{
    // Same pattern as hostLookup for array records; every array lookup is made as media agent
    // ma12.
    return [=](ZQMMDBSnapInfo& f) {
        ISArrayInfo record;
        record.setArrayNum(in.arrayNum);
        record.setClientId(in.clientId);
        record.setHostName(in.hostName);
        record.setArrayId(in.arrayId);
        record.setPseudoClientName(in.pseudoClient);
        record.setAddressType(in.addressType);
        record.setMAHostName("ma12");
        const int rc = f.getArrayInfo(record, flags, nullptr);
        EXPECT_EQ(id, record.getArrayNum());
        EXPECT_EQ(reserveText, record.getReserveFieldStr());
        EXPECT_EQ(configs, record.getArrayConfigsStr());
        return rc;
    };
}

// Metadata record of type 128 on control host 5 carrying configuration text for
// updateTransientMetaDataToDB.
SMMetaDataInfo configRecord(const std::string& text)
{
    SMMetaDataInfo record;
    record.setMetaDataType(128);
    record.setRefType(SM_REF_CONTROL_HOST);
    record.setRefId(5);
    record.setMetaData(text);
    return record;
}

TEST_F(SnapArrayWholeHolderTest, LookupsThatSucceedKeepTheHolder)
{
    // Access-node text of array 5.
    const char* nodes = "12|7|30|";
    // Configuration text of array 5 with both masters.
    const char* configs = "MAX_SNAPS|1|1|3|::|POOL|9|p|3|::|";
    HostCriterion byId;
    byId.id = 5;
    HostCriterion byHostNames;
    byHostNames.hostName = "nope|netapp6-b|unity5";
    HostCriterion byAlias;
    byAlias.hostName = "x|u1";
    HostCriterion byArrayId;
    byArrayId.arrayId = "arr5";
    HostCriterion byClient;
    // For the client lookup the id field carries client 40, the client of array 5.
    byClient.id = 40;
    HostCriterion byClientName;
    // The client name travels in the host name field.
    byClientName.hostName = "unity-client";
    HostCriterion physical;
    physical.id = 8;
    HostCriterion byAddress;
    // A request on array 6 with address type 2 finds its second address, 7.
    byAddress.id = 6;
    byAddress.reserve1 = 2;
    HostCriterion byTableArrayId;
    // The array id for the 0x8000 table read goes in the host name field and finds 6.
    byTableArrayId.hostName = "na6";
    ArrayCriterion num5;
    num5.arrayNum = 5;
    ArrayCriterion names;
    // nope is no known name, so netapp6-b, host 7, decides.
    names.hostName = "nope|netapp6-b";
    ArrayCriterion aliasNames;
    aliasNames.hostName = "x|u2";
    ArrayCriterion arrayId;
    arrayId.arrayId = "arr5";
    ArrayCriterion client;
    client.clientId = 40;
    ArrayCriterion pseudo;
    pseudo.pseudoClient = "unity-client";
    ArrayCriterion virtualArray;
    virtualArray.arrayNum = 8;
    ArrayCriterion address;
    address.arrayNum = 6;
    address.addressType = 2;
    ArrayCriterion tableArrayId;
    tableArrayId.hostName = "na6";
    // Each case gives a name, the run, the code the run must return and optionally kCleared; the
    // harness checks the error holder after each successful run.
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"control host by id, its access nodes", hostLookup(1, byId, 5, nodes, "ma12"), 0},
            {"control host by id, the access nodes' read refused", refusingControllers(hostLookup(1, byId, 5, "12|")),
             0},
            {"control host by array id", hostLookup(0x200, byArrayId, 5, nodes), 0},
            {"control host by host names", hostLookup(8, byHostNames, 7, ""), 0},
            {"control host by the alias search behind host names", hostLookup(8, byAlias, 5, "u1|u2"), 0},
            {"control host by its client", hostLookup(0x800, byClient, 5, "u1|u2"), 0},
            {"control host by client name", hostLookup(0x1000, byClientName, 5, "u1|u2"), 0},
            {"physical array", hostLookup(0x10000, physical, 6, ""), 0},
            {"control host by address type", hostLookup(0x20000, byAddress, 7, ""), 0},
            {"control host straight from the table by id", hostLookup(0x4000, byId, 5, ""), 0},
            {"control host straight from the table by array id", hostLookup(0x8000, byTableArrayId, 6, ""), 0},
            {"configuration text of a control host", hostLookup(0x2000, byId, 5, configs), 0},
            {"configuration text after a lookup by id", hostLookup(0x2000 | 1, byId, 5, configs), 0},
            {"one lookup through the procedure",
             [](ZQMMDBSnapInfo& f) {
                 SMControlHostInfo record;
                 record.setSMArrayId("na6");
                 // Overload taking a control host record and one more argument; lookup by array id
                 // na6.
                 return f.getArrayInfo(record, 0x200, 0, nullptr);
             },
             0},
            {"arrays of a vendor",
             [](ZQMMDBSnapInfo& f) {
                 std::vector<SMControlHostInfo> list;
                 const int rc = f.getControlHostList(list, "NetApp");
                 // Engine 2's three hosts 6, 7 and 8.
                 EXPECT_EQ(3u, list.size());
                 return rc;
             },
             0},
            {"array record by number, its access nodes", arrayLookup(1, num5, 5, nodes, configs), 0},
            {"array record by number, the access nodes' read refused",
             refusingControllers(arrayLookup(1, num5, 5, "12|", configs)), 0},
            {"array record by array id", arrayLookup(0x200, arrayId, 5, nodes, configs), 0},
            {"array record by host names", arrayLookup(8, names, 7, "", ""), 0},
            {"array record by the alias search behind host names", arrayLookup(8, aliasNames, 5, "", configs), 0},
            {"array record by its client", arrayLookup(0x800, client, 5, "", configs), 0},
            {"array record by client name", arrayLookup(0x1000, pseudo, 5, "", configs), 0},
            {"physical array record", arrayLookup(0x10000, virtualArray, 6, "", ""), 0},
            {"array record by address type", arrayLookup(0x20000, address, 7, "", ""), 0},
            {"array record straight from the table by number", arrayLookup(0x4000, num5, 5, "", configs), 0},
            {"array record straight from the table by array id", arrayLookup(0x8000, tableArrayId, 6, "", ""), 0},
            {"configuration text of an array record", arrayLookup(0x2000, num5, 5, "", configs), 0},
            {"one lookup of an array record through the procedure",
             [](ZQMMDBSnapInfo& f) {
                 ISArrayInfo record;
                 record.setArrayId("svm8");
                 // Internal variant called directly with array id svm8.
                 return f.getArrayInfoInt(record, 0x200, nullptr, 0);
             },
             0},
            {"array records of a vendor",
             [](ZQMMDBSnapInfo& f) {
                 std::vector<ISArrayInfo> list;
                 const int rc = f.getArrayList(list, "Dell EMC Unity");
                 // Only array 5 here, as this fixture has no host 9.
                 EXPECT_EQ(1u, list.size());
                 return rc;
             },
             0},
            {"configuration text of an array",
             [](ZQMMDBSnapInfo& f) {
                 ISArrayInfo record;
                 record.setArrayNum(5);
                 // Reads the configuration text alone for array 5.
                 const int rc = f.getArrayConfigs(record, 0, nullptr, 0);
                 EXPECT_EQ("MAX_SNAPS|1|1|3|::|POOL|9|p|3|::|", record.getArrayConfigsStr());
                 return rc;
             },
             0},
            {"request documents",
             [](ZQMMDBSnapInfo& f) {
                 SMControlHostInfo host;
                 ISArrayInfo array;
                 std::string xml;
                 // Builds three request documents into the same string; only the last call's code
                 // is returned.
                 f.buildGetArrayInfoXMLString(array, 1, 0, xml);
                 f.buildXMLStrForUpdateArrayClientId(5, 40, xml);
                 return f.buildGetArrayInfoXMLString(host, 1, 0, xml);
             },
             0},
            // The searches on their own clear first: their code is their
            // result.
            {"alias search of a control host",
             [](ZQMMDBSnapInfo& f) {
                 SMControlHostInfo record;
                 // The first alias x matches nothing; u2 finds array 5.
                 const int rc = f.getArrayInfoByArrayAliases({"x", "u2"}, record, 0);
                 EXPECT_EQ(5, record.getControlHostId());
                 return rc;
             },
             0, kCleared},
            {"alias search of an array record",
             [](ZQMMDBSnapInfo& f) {
                 ISArrayInfo record;
                 const int rc = f.getArrayInfoByArrayAliases({"u1"}, record, 0);
                 EXPECT_EQ(5, record.getArrayNum());
                 return rc;
             },
             0, kCleared},
        },
        db.get());
}

TEST_F(SnapArrayWholeHolderTest, WritesAndReadsOfArraysKeepOrClearTheHolder)
{
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"aliases added to the alias record",
             [this](ZQMMDBSnapInfo& f) {
                 SMControlHostInfo record;
                 record.setControlHostId(5);
                 // u2 is already present, so only u3 is added, and the list stays a single
                 // metadata row of type 32.
                 const int rc = f.updateArrayAliases({"u2", "u3"}, record);
                 EXPECT_EQ("u1|u2|u3", record.getReserveFieldStr());
                 EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM SMMetaData WHERE MetaDataType = 32"));
                 return rc;
             },
             0, kCleared},
            {"the first aliases of an array",
             [](ZQMMDBSnapInfo& f) {
                 SMControlHostInfo record;
                 record.setControlHostId(6);
                 // Array 6 had no alias record; one is created holding n1.
                 const int rc = f.updateArrayAliases({"n1"}, record);
                 EXPECT_EQ("n1", record.getReserveFieldStr());
                 return rc;
             },
             0, kCleared},
            {"no aliases to add",
             [](ZQMMDBSnapInfo& f) {
                 SMControlHostInfo record;
                 record.setControlHostId(5);
                 // Empty list: returns 0 without clearing, so the earlier failure stays in the
                 // holder.
                 return f.updateArrayAliases({}, record);
             },
             0},
            {"host aliases of an array",
             [](ZQMMDBSnapInfo& f) {
                 std::set<std::string> aliases;
                 const int rc = f.getHostAliasAsMetaData(5, aliases, nullptr);
                 EXPECT_EQ((std::set<std::string> {"h1", "h2"}), aliases);
                 return rc;
             },
             0},
            {"short identifier of a deployment",
             [](ZQMMDBSnapInfo& f) {
                 std::string hex;
                 // The bool maps to 1 or 0 to fit the harness's integer codes.
                 const bool found = f.getKelVaneHexIDByDBId(10, hex);
                 EXPECT_EQ("ff", hex);
                 return found ? 1 : 0;
             },
             1},
            {"short identifier of no deployment",
             [](ZQMMDBSnapInfo& f) {
                 std::string hex;
                 // No deployment 11: false, reported as 0.
                 return f.getKelVaneHexIDByDBId(11, hex) ? 1 : 0;
             },
             0},
            {"array-level configuration values written",
             [this](ZQMMDBSnapInfo& f) {
                 // POOL and MAX_SNAPS update their array-level rows to q and 7; LIST's master 254
                 // is inserted just before the write.
                 SMMetaDataInfo record = configRecord("POOL|9|q|3|::|MAX_SNAPS|1|7|10|::|LIST|10|a|3|::|");
                 db->insertRow("SMMasterConfigs", {{"Id", 254}, {"Name", "List"}, {"KeyName", "LIST"}, {"Flags", 4}});
                 // The write runs inside a transaction started here and committed before the
                 // values are read back.
                 DBtran tran;
                 EXPECT_EQ(0, tran.startTran());
                 const int rc = f.updateTransientMetaDataToDB(record, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 EXPECT_EQ("q", configValue(210, "ValueStr"));
                 EXPECT_EQ("7", configValue(231, "ValueInt"));
                 return rc;
             },
             0},
            {"no configuration values to write",
             [](ZQMMDBSnapInfo& f) {
                 SMMetaDataInfo record = configRecord("");
                 // Empty text and no transaction: nothing to write, return 0.
                 return f.updateTransientMetaDataToDB(record, nullptr);
             },
             0},
            {"configuration text taken apart",
             [](ZQMMDBSnapInfo& f) {
                 std::map<std::string, MMSMISArrayConfig> values;
                 // One entry in the text gives one map entry.
                 f.populateArrayConfigValuesMap("POOL|9|q|3|::|", values);
                 return static_cast<int>(values.size());
             },
             1},
            // The controller list and the client id are told by the facade's
            // code: both clear first.
            {"controllers of an array",
             [](ZQMMDBSnapInfo& f) {
                 std::vector<SMArrayControllerInfo> controllers;
                 std::string error;
                 // Reads the real rows: the three controllers of array 5.
                 const int rc = f.getArrayControllerList(5, controllers, error, 0, 0, 0, 0);
                 EXPECT_EQ(3u, controllers.size());
                 return rc;
             },
             0, kCleared},
            {"client id of an array",
             [this](ZQMMDBSnapInfo& f) {
                 // Success is 1 here; afterwards the row of array 6 has client 13.
                 const int rc = f.updateArrayClientId(6, "netapp6", 13, nullptr);
                 EXPECT_EQ(13, db->queryInt("SELECT ClientId FROM SMControlHost WHERE ControlHostId = 6"));
                 return rc;
             },
             1, kCleared},
        },
        db.get());
}

TEST_F(SnapArrayWholeHolderTest, JobRowsKeepTheHolder)
{
    zqExpectWholeAfterSuccesses<ZQMMDBSnapInfo>(
        {
            {"index media agents by id and by host name",
             [this](ZQMMDBSnapInfo& f) {
                 // The first pair names the index media agent by client id, the second by host
                 // name ma13, which resolves to client 13.
                 MM_SMSnapIndexMAPair pairs[2];
                 pairs[0].jobId = 7;
                 pairs[0].kelVaneId = 2;
                 pairs[0].snapIndexMAClientId = 12;
                 pairs[1].jobId = 8;
                 pairs[1].kelVaneId = 2;
                 pairs[1].hostName = "ma13";
                 MM_SMSetSnapIndexMAReq req;
                 req.pairCount = 2;
                 req.pairs = pairs;
                 const int rc = f.updateSnapIndexMA(req);
                 EXPECT_EQ(13, db->queryInt("SELECT SnapIndexMAClientId FROM SMSnapIndexMA WHERE JobId = 8"));
                 return rc;
             },
             0},
            {"a client of a job",
             [this](ZQMMDBSnapInfo& f) {
                 // Adds client 12 to job 70 as one JMMisc row of item type 32; success returns 1.
                 const int rc = f.addClientToJMMiscTable(2, 70, 12, nullptr);
                 EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM JMMisc WHERE jobId = 70 AND itemType = 32"));
                 return rc;
             },
             1},
            {"a client of a job already there",
             [](ZQMMDBSnapInfo& f) {
                 // A separate facade adds the row first, so the checked call meets an existing row
                 // and still returns 1.
                 EXPECT_EQ(1, ZQMMDBSnapInfo().addClientToJMMiscTable(2, 71, 12, nullptr));
                 return f.addClientToJMMiscTable(2, 71, 12, nullptr);
             },
             1},
            {"a client of no job", [](ZQMMDBSnapInfo& f) { return f.addClientToJMMiscTable(2, -1, 12, nullptr); }, 1},
        },
        db.get());
}

} // namespace
