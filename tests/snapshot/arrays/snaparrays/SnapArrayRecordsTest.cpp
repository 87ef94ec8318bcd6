// Array records of the array management interface: conversions between
// control host rows and records, the lookups by every criterion with the
// configuration values, access nodes and multi-site rule behind them, and
// the arrays of a vendor.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/SMControlHost.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture giving each test the seeded arrays below and one facade, created on first use through
// facade(), that the setup and every later facade() call share.
class SnapArrayRecordsTest : public ZqDbTest {
protected:
    // Arrays: 5 "Dell EMC Unity" (client 40 "unity-client", controllers on
    // clients 12, 7 and 30, aliases u1|u2, unique identifier uid5, a
    // configuration value of its own and one for copy 3); 6 "NetApp" (flags
    // 0x20, array id na6) with a second address (7, address type 2); 8 a
    // virtual array on 6; 9 "EMC Unity".
    void SetUp() override
    {
        // Base setup runs first because every insert below goes through its db.
        ZqDbTest::SetUp();
        // Baseline debug level; RecordAndRowConvertBothWays raises it to 8 before the conversion
        // whose log line it checks.
        settings.set("DebugLevel", "3");
        db->insert("APP_Client", {{"id", "40"}, {"name", "'unity-client'"}});
        // Client 41 named ma41 lets a media agent name resolve to id 41, which then shows as
        // ReqClntId in the logged request.
        db->insert("APP_Client", {{"id", "41"}, {"name", "'ma41'"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "1"}, {"SnapVendorName", "'Dell EMC Unity'"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "2"}, {"SnapVendorName", "'NetApp'"}});
        // Text arguments are SQL literals with their quotes; array 5 is stored under "Dell EMC
        // Unity", yet every lookup of it here expects the vendor name "EMC Unity".
        host(5, 1, "'Dell EMC Unity'", "'unity5'", "'arr5'", 0, 0, 40);
        host(6, 2, "'NetApp'", "'netapp6'", "'na6'", 0x20, 0, 0);
        // Same array id na6 as host 6; the ReserveField1 of 2 set next is what the address-type
        // lookup (0x20000, address type 2) matches, returning 7 for a request on 6.
        host(7, 2, "'NetApp'", "'netapp6-b'", "'na6'", 0x20, 0, 0);
        db->exec("UPDATE SMControlHost SET ReserveField1 = 2 WHERE ControlHostId = 7");
        // SourceId 6 ties this row to host 6, so the physical-array lookup (0x10000) on 8 returns
        // 6.
        host(8, 2, "'NetApp'", "'svm8'", "'svm8'", 0, 6, 0);
        // Engine 1 again but named "EMC Unity"; its lookup by number gets no access-node text
        // although it shares the engine with 5.
        host(9, 1, "'EMC Unity'", "'unity9'", "'arr9'", 0, 0, 0);
        // Flags 4294967296 is 2^32, a bit above 31 that the straight table read returns intact,
        // unlike SMHostFlags whose high bits are dropped on conversion.
        db->exec("UPDATE SMControlHost SET UniqueIdentifier = 'uid5', GroupingId = -5, Flags = 4294967296 "
                 "WHERE ControlHostId = 5");
        // Controller clients in this order give the access-node text "12|7|30|", each id followed
        // by a separator.
        const int clients[] = {12, 7, 30};
        for (int i = 0; i < 3; ++i)
            db->insert("SMArrayController", {{"ControlHostId", "5"}, {"ClientId", std::to_string(clients[i])}});
        // Alias list stored as metadata type 32 on control host 5 through the shared facade;
        // ASSERT_EQ stops the setup if the write fails, since the alias lookups rely on it.
        SMMetaDataInfo aliases;
        aliases.setMetaDataType(32);
        aliases.setRefType(SM_REF_CONTROL_HOST);
        aliases.setRefId(5);
        aliases.setMetaData("u1|u2");
        ASSERT_EQ(0, facade().addXDRInfoToDB(aliases, nullptr));
        db->insert("SMMasterConfigs", {{"Id", "210"}, {"KeyName", "'POOL'"}, {"Type", "9"}, {"Flags", "4"}});
        // Array-level value (AssocType 3); in the configuration text it reads POOL|9|p|3|::|, that
        // is key, master type 9, value p, association type 3, then the ::| end mark.
        db->insert("SMConfigs", {{"MasterConfigId", "210"}, {"ArrayId", "5"}, {"AssocType", "3"}, {"ValueStr", "'p'"}});
        // Value for copy 3 (AssocType 4, AssocId 3); a record with copy id 3 gets POOL|9|p3|4|::|
        // instead of the array-level p.
        db->insert(
            "SMConfigs",
            {{"MasterConfigId", "210"}, {"ArrayId", "5"}, {"AssocType", "4"}, {"AssocId", "3"}, {"ValueStr", "'p3'"}});
    }

    void host(int id, int engine, const char* vendor, const char* hostName, const char* arrayId, int flags, int source,
              int client)
    {
        db->insert("SMControlHost",
                   {{"ControlHostId", std::to_string(id)},
                    {"SnapShotEngineId", std::to_string(engine)},
                    {"SnapVendorName", vendor},
                    {"SMHostName", hostName},
                    {"SMArrayId", arrayId},
                    {"SMHostIP", "'10.0.0.1'"},
                    {"SMHostFlags", std::to_string(flags)},
                    {"SourceId", std::to_string(source)},
                    {"ClientId", std::to_string(client)}});
    }

    // Created lazily, so the instance built during SetUp is the one later facade() calls reuse,
    // together with any error state it holds.
    ZQMMDBSnapInfo& facade()
    {
        if (!m_facade)
            m_facade.reset(new ZQMMDBSnapInfo());
        return *m_facade;
    }

    ScopedTestSettings settings;
    std::unique_ptr<ZQMMDBSnapInfo> m_facade;
};

TEST_F(SnapArrayRecordsTest, RecordAndRowConvertBothWays)
{
    // Raised from the fixture's 3; the test ends by expecting the "Converted to db" log line with
    // both host flag values.
    settings.set("DebugLevel", "8");
    RecordingLogSink log;
    ZQMMDBSnapInfo converter;
    ISArrayInfo record;
    record.setArrayNum(11);
    record.setEngineId(0xFFFFFFFFu);
    record.setVendorName("vendor");
    // 5000 characters, of which the row column keeps only the first 4096, as the next check shows.
    record.setArrayId(std::string(5000, 'a'));
    record.setHostIP("10.1.1.1");
    record.setHostName("host");
    record.setHostPortNumber(443);
    record.setUserName("admin");
    record.setPassword("secret");
    // 0x180000001 is 6442450945; only its low 32 bits 0x80000001 reach the row, read there as
    // -2147483647.
    record.setHostFlags(0x180000001LL);
    record.setHostStatus(2);
    record.setDescription("desc");
    record.setEngineName("engine");
    record.setDeviceGroupName("group");
    record.setHostOption(3);
    record.setSourceId(4);
    record.setReserveField1(5);
    record.setReserveField2(6);
    record.setReserveFieldStr("reserve");
    record.setClientId(40);
    record.setSoftState(1);
    record.setIsEnabled(1);
    record.setIsActive(1);
    record.setBrokenCode(7);
    record.setReasonCode(8);
    // Top bits set in the 64-bit Flags; unlike host flags these come back unchanged, which the
    // dump comparison checks.
    record.setFlags(0xF000000000000001ULL);
    record.setReserveField3(9);
    record.setReserveField4(10);
    record.setGroupingId(-77);
    record.setUniqueIdentifier("uid");
    // AppId has no place in the row, so it comes back as 0.
    record.setAppId(99);

    SMControlHost_t row;
    converter.copyXDRInfoToDB(row, record);
    EXPECT_EQ(4096u, std::string(row.SMArrayId).size());
    ISArrayInfo back;
    converter.copyDBToXDRInfo(back, row);
    // Host flags above bit 31 are dropped, then sign-extended from bit 31.
    EXPECT_EQ(static_cast<std::int64_t>(static_cast<std::int32_t>(0x80000001u)), back.getHostFlags());
    EXPECT_EQ(std::string(4096, 'a'), back.getArrayId());
    EXPECT_EQ(0, back.getAppId());
    // Puts back the three fields that differ so that comparing the dumps checks that every other
    // field made the round trip.
    back.setHostFlags(record.getHostFlags());
    back.setArrayId(record.getArrayId());
    back.setAppId(99);
    std::string a, b;
    record.dump(a);
    back.dump(b);
    EXPECT_EQ(a, b);
    // The getter still returns the password although the dump text leaves it out.
    EXPECT_STREQ("secret", back.getPassword());
    EXPECT_EQ(std::string::npos, a.find("secret"));
    EXPECT_TRUE(log.contains("Converted to db : ISArrayInfo {HostFlags[6442450945]} > SMControlHost_t "
                             "{SMHostFlags[-2147483647]}"));
}

// Each case fills only its criterion fields, calls getArrayInfo with its flag and checks the array
// found, its vendor name, access-node text and configuration text.
TEST_F(SnapArrayRecordsTest, EveryCriterionFindsItsArrayWithItsConfiguration)
{
    struct Case {
        const char* what;
        // Bits used here: 1 by array number, 0x200 by array id or alias, 8 by host names, 0x800 by
        // the array's client, 0x1000 by client name, 0x10000 physical of a virtual array, 0x20000
        // by address type, 0x4000 and 0x8000 straight from the table.
        unsigned long flag;
        int arrayNum;
        unsigned clientId;
        const char* hostName;
        const char* arrayId;
        const char* pseudoClient;
        int addressType;
        int id;
        const char* vendor;
        // Access-node text; only the lookups of array 5 by number, array id or alias fill it.
        const char* reserveText;
        const char* configs;
    } cases[] = {
        {"by id, access nodes of a Unity array", 1, 5, 0, "", "", "", 0, 5, "EMC Unity", "12|7|30|", "POOL|9|p|3|::|"},
        {"by array id", 0x200, 0, 0, "", "arr5", "", 0, 5, "EMC Unity", "12|7|30|", "POOL|9|p|3|::|"},
        {"by an alias", 0x200, 0, 0, "", "zz|u2", "", 0, 5, "EMC Unity", "12|7|30|", "POOL|9|p|3|::|"},
        {"older vendor name: no access nodes", 1, 9, 0, "", "", "", 0, 9, "EMC Unity", "", ""},
        {"by the array's client", 0x800, 0, 40, "", "", "", 0, 5, "EMC Unity", "", "POOL|9|p|3|::|"},
        {"by client name", 0x1000, 0, 0, "", "", "unity-client", 0, 5, "EMC Unity", "", "POOL|9|p|3|::|"},
        {"physical array of a virtual one", 0x10000, 8, 0, "", "", "", 0, 6, "NetApp", "", ""},
        {"by address type", 0x20000, 6, 0, "", "", "", 2, 7, "NetApp", "", ""},
        {"host names: the first known decides", 8 | 1, 0, 0, "nope|netapp6-b|unity5", "", "", 0, 7, "NetApp", "", ""},
        {"host names: alias search behind", 8, 0, 0, "x|u1", "", "", 0, 5, "EMC Unity", "", "POOL|9|p|3|::|"},
        {"straight from the table by id", 0x4000, 5, 0, "", "", "", 0, 5, "EMC Unity", "", "POOL|9|p|3|::|"},
        {"straight from the table by array id", 0x8000, 0, 0, "na6", "", "", 0, 6, "NetApp", "", ""},
    };
    for (const Case& c : cases) {
        // A new facade per case, so an error kept by one case cannot reach the next.
        ZQMMDBSnapInfo lookup;
        ISArrayInfo record;
        record.setArrayNum(c.arrayNum);
        record.setClientId(c.clientId);
        record.setHostName(c.hostName);
        record.setArrayId(c.arrayId);
        record.setPseudoClientName(c.pseudoClient);
        record.setAddressType(c.addressType);
        EXPECT_EQ(0, lookup.getArrayInfo(record, c.flag, nullptr)) << c.what;
        EXPECT_EQ(c.id, record.getArrayNum()) << c.what;
        EXPECT_EQ(c.vendor, record.getVendorName()) << c.what;
        EXPECT_EQ(c.reserveText, record.getReserveFieldStr()) << c.what;
        EXPECT_EQ(c.configs, record.getArrayConfigsStr()) << c.what;
        // Without the multi-site setting uid5 is not returned;
        // MultiSiteModeKeepsTheUniqueIdentifier turns that setting on.
        EXPECT_EQ("", record.getUniqueIdentifier()) << c.what;
    }
    ISArrayInfo direct;
    direct.setArrayNum(5);
    // Straight table read by number on the shared facade; it also returns the 2^32 Flags and
    // GroupingId -5 written in SetUp, and 40 as both engine id and client id.
    EXPECT_EQ(0, facade().getArrayInfo(direct, 0x4000, nullptr));
    EXPECT_EQ(40u, direct.getEngineId());
    EXPECT_EQ(40u, direct.getClientId());
    EXPECT_EQ(0x100000000ULL, direct.getFlags());
    EXPECT_EQ(-5, direct.getGroupingId());

    // The procedure's lookup gives the alias list and, for a clustered NetApp
    // array, the name that matched as its address.
    ISArrayInfo netapp;
    netapp.setArrayId("na6");
    EXPECT_EQ(0, facade().getArrayInfo(netapp, 0x200, nullptr));
    EXPECT_EQ("na6", netapp.getHostIP());
    ISArrayInfo unity;
    unity.setClientId(40);
    EXPECT_EQ(0, facade().getArrayInfo(unity, 0x800, nullptr));
    // The client lookup (0x800) fills the alias list u1|u2 from the metadata written in SetUp.
    EXPECT_EQ("u1|u2", unity.getArrayAliasesStr());
}

TEST_F(SnapArrayRecordsTest, ConfigurationValuesFollowTheKeptApplicationAndCopy)
{
    RecordingLogSink log;
    ZQMMDBSnapInfo lookup;
    ISArrayInfo record;
    record.setArrayNum(5);
    // Copy id 3 selects the copy-level value, so the text carries p3 with association type 4, and
    // the copy id itself is kept.
    record.setCopyId(3);
    record.setMAHostName("ma41");
    EXPECT_EQ(0, lookup.getArrayInfo(record, 1, nullptr));
    EXPECT_EQ(3, record.getCopyId());
    EXPECT_EQ("POOL|9|p3|4|::|", record.getArrayConfigsStr());
    EXPECT_TRUE(log.contains(" Client name [ma41] id [41]"));
    EXPECT_TRUE(log.contains("<ReqClntId>41</ReqClntId>"));

    // With 0x2000 and a lookup bit: the lookup alone, no configuration read.
    ISArrayInfo both;
    both.setArrayNum(5);
    // Lookup by number plus 0x2000: the array is found but the configuration text stays empty.
    EXPECT_EQ(0, lookup.getArrayInfo(both, 0x2000 | 1, nullptr));
    EXPECT_EQ(5, both.getArrayNum());
    EXPECT_EQ("", both.getArrayConfigsStr());

    // 0x2000 alone: only the configuration read; the record is not reset.
    ISArrayInfo only;
    only.setArrayNum(5);
    only.setHostName("as given");
    // 0x2000 alone reads the configuration text for the given number and leaves the host name as
    // set.
    EXPECT_EQ(0, lookup.getArrayInfo(only, 0x2000, nullptr));
    EXPECT_EQ("as given", only.getHostName());
    EXPECT_EQ("POOL|9|p|3|::|", only.getArrayConfigsStr());
}

TEST_F(SnapArrayRecordsTest, MultiSiteModeKeepsTheUniqueIdentifier)
{
    // Value 1 for this setting switches on multi-site mode, in which the lookup returns uid5.
    db->insert("MMConfigs", {{"name", "'MMS2_CONFIG_SNAP_MULTI_TENANT_SITE'"}, {"value", "1"}});
    ISArrayInfo record;
    record.setArrayNum(5);
    EXPECT_EQ(0, facade().getArrayInfo(record, 1, nullptr));
    EXPECT_EQ("uid5", record.getUniqueIdentifier());
}

TEST_F(SnapArrayRecordsTest, FailuresAndTheirCodes)
{
    RecordingLogSink log;
    {
        ZQMMDBSnapInfo lookup;
        ISArrayInfo record;
        // 0x40 matches no criterion: 103 is both returned and kept as the facade's error code, and
        // the flag is logged in decimal.
        EXPECT_EQ(103, lookup.getArrayInfo(record, 0x40, nullptr));
        EXPECT_EQ(103, lookup.getErrorCode());
        EXPECT_TRUE(log.contains("Failed to get array details due to invalid flag [64]"));
    }
    {
        ZQMMDBSnapInfo lookup;
        ISArrayInfo record;
        record.setArrayNum(1234);
        std::string xml;
        // Builds the same request document the lookup sends, so the failure log can be matched
        // against it.
        lookup.buildGetArrayInfoXMLString(record, 1, 0, xml);
        // No array 1234: the lookup returns 83008 and keeps DB code 100, both copied into the
        // record with the criteria in the error text; the array number stays as given.
        EXPECT_EQ(83008, lookup.getArrayInfo(record, 1, nullptr));
        EXPECT_EQ(100, lookup.getErrorCode());
        EXPECT_EQ(83008u, record.getStatus());
        EXPECT_EQ(100, record.getErrorCode());
        EXPECT_NE(std::string::npos,
                  record.getErrorString().find("Array not found in Array Management for fetch criteria "
                                               "[ArrayNum[1234]] and DB return code- [100]."));
        EXPECT_TRUE(log.contains("and DB return code- [100]. xml-[" + xml + "]"));
        EXPECT_EQ(1234, record.getArrayNum());
    }
    {
        ZQMMDBSnapInfo lookup;
        ISArrayInfo record;
        record.setArrayNum(5);
        // The armed fault fails the procedure call with code 5; the return is 60254, while 5
        // becomes the error code of both the facade and the record.
        zqArmFault("EXEC MM_SMGetArrayInfo", 1, 5, "database is locked");
        EXPECT_EQ(60254, lookup.getArrayInfo(record, 1, nullptr));
        EXPECT_EQ(5, lookup.getErrorCode());
        EXPECT_EQ(60254u, record.getStatus());
        EXPECT_EQ(5, record.getErrorCode());
        EXPECT_NE(std::string::npos, record.getErrorString().find("with database error - [5 : "));
    }
    {
        // The array the procedure found cannot be read.
        ZQMMDBSnapInfo lookup;
        ISArrayInfo record;
        record.setArrayNum(5);
        // Here the procedure succeeds and the fault hits the SMControlHost read that follows it.
        zqArmFault("FROM \"SMControlHost\"", 1, 5, "database is locked");
        EXPECT_EQ(60254, lookup.getArrayInfo(record, 1, nullptr));
        EXPECT_EQ(60254u, record.getStatus());
        EXPECT_NE(std::string::npos,
                  record.getErrorString().find("Failed to get array details for array num [5] "
                                               "from Array Management for fetch criteria "
                                               "[ArrayNum[5]] with database error - DB[5]  ["));
    }
    {
        ZQMMDBSnapInfo lookup;
        ISArrayInfo record;
        record.setHostName("x|y");
        // Neither name is a known host or alias, so 60254, and the joined names end up in the
        // record's array id.
        EXPECT_EQ(60254, lookup.getArrayInfo(record, 8, nullptr));
        EXPECT_EQ(60254, lookup.getErrorCode());
        EXPECT_EQ("x|y", record.getArrayId());
        EXPECT_TRUE(log.contains("Failed to do exhaustive search for array host name [x|y]"));
    }
    {
        ZQMMDBSnapInfo lookup;
        ISArrayInfo record;
        record.setArrayNum(1234);
        record.setHostName("kept");
        EXPECT_NE(0, lookup.getArrayInfo(record, 0x4000, nullptr));
        EXPECT_EQ("kept", record.getHostName());
        EXPECT_TRUE(log.contains("Failed to get array info for array num [1234] due to error["));
    }
}

TEST_F(SnapArrayRecordsTest, ArraysOfAVendor)
{
    // Starts with one element; the call replaces the list's contents.
    std::vector<ISArrayInfo> list(1);
    EXPECT_EQ(0, facade().getArrayList(list, "Dell EMC Unity"));
    // Engine 1 holds hosts 5 and 9, so two records come back, 5 first.
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(5, list[0].getArrayNum());
    EXPECT_EQ("EMC Unity", list[0].getVendorName());
    EXPECT_EQ("uid5", list[0].getUniqueIdentifier());
    EXPECT_EQ("", list[0].getArrayConfigsStr());
    // An unknown vendor is no error: return 0 and an empty list.
    EXPECT_EQ(0, facade().getArrayList(list, "Nobody's"));
    EXPECT_TRUE(list.empty());

    std::vector<ISArrayInfo> kept(2);
    // A failed table read returns the facade's nonzero error code and leaves the two elements in
    // place.
    zqArmFault("FROM \"SMControlHost\"", 1, 5, "database is locked");
    EXPECT_EQ(facade().getErrorCode(), facade().getArrayList(kept, "NetApp"));
    EXPECT_NE(0, facade().getErrorCode());
    EXPECT_EQ(2u, kept.size());
}

} // namespace
