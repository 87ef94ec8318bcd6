// Looking storage arrays up: every criterion of the flag word over real
// control host, controller, client, alias and engine rows, with the
// procedure's routine behind the lookups.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture whose arrays cover every lookup criterion; the facade member is shared within a test,
// while the criterion loop builds its own facade for each case.
class SnapArrayLookupTest : public ZqDbTest {
protected:
    // Arrays: 5 "Dell EMC Unity" (client 40, controllers on clients 12, 7
    // and 30, aliases u1|u2); 6 "NetApp" (flags 0x20, array id "na6") with a
    // second address (7, same array id, address type 2); 8 a virtual array
    // on 6; 9 "EMC Unity" without controllers.
    void SetUp() override
    {
        // The base SetUp runs before the rows are added.
        ZqDbTest::SetUp();
        db->insert("APP_Client", {{"id", "40"}, {"name", "'unity-client'"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "1"}, {"SnapVendorName", "'Dell EMC Unity'"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "2"}, {"SnapVendorName", "'NetApp'"}});
        // host() arguments are id, engine, vendor, host name, array id, flags, source id and
        // client id; the text arguments arrive already quoted as SQL literals.
        host(5, 1, "'Dell EMC Unity'", "'unity5'", "'arr5'", 0, 0, 40);
        host(6, 2, "'NetApp'", "'netapp6'", "'na6'", 0x20, 0, 0);
        host(7, 2, "'NetApp'", "'netapp6-b'", "'na6'", 0x20, 0, 0);
        // Array 7 shares array id na6 with array 6 but has ReserveField1 2, so the address-type
        // lookup (0x20000) from 6 with reserve field 2 answers 7.
        db->exec("UPDATE SMControlHost SET ReserveField1 = 2 WHERE ControlHostId = 7");
        // Source id 6 makes 8 a virtual array on 6: the 0x10000 lookup from 8 answers 6.
        host(8, 2, "'NetApp'", "'svm8'", "'svm8'", 0, 6, 0);
        // The host row says "EMC Unity" while engine 1 says "Dell EMC Unity"; lookups report "EMC
        // Unity" for array 5 as well, and array 9 gets no access nodes.
        host(9, 1, "'EMC Unity'", "'unity9'", "'arr9'", 0, 0, 0);
        const int clients[] = {12, 7, 30};
        // Controllers on clients 12, 7 and 30 become the "12|7|30|" reserve text of id lookups of
        // array 5.
        for (int i = 0; i < 3; ++i)
            db->insert("SMArrayController", {{"ControlHostId", "5"}, {"ClientId", std::to_string(clients[i])}});
        // The aliases go in through the facade itself as metadata type 32 on control host 5, and
        // the ASSERT stops the tests from running without them.
        SMMetaDataInfo aliases;
        aliases.setMetaDataType(32);
        aliases.setRefType(SM_REF_CONTROL_HOST);
        aliases.setRefId(5);
        aliases.setMetaData("u1|u2");
        ASSERT_EQ(0, facade.addXDRInfoToDB(aliases, nullptr));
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

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapArrayLookupTest, RequestDocumentsAreBuiltWithTheirTextsEscaped)
{
    SMControlHostInfo record;
    record.setControlHostId(17);
    std::string xml;
    // With only an id set, the document holds Flags, CtrlHostId and ReqClntId in that order.
    EXPECT_EQ(0, facade.buildGetArrayInfoXMLString(record, 1, 5, xml));
    EXPECT_EQ("<MM_SMGetArrayInfo><Flags>1</Flags><CtrlHostId>17</CtrlHostId><ReqClntId>5</ReqClntId>"
              "</MM_SMGetArrayInfo>",
              xml);
    // Markup in the array id is escaped, so it stays inside one ArrayName element and cannot add a
    // CtrlHostId.
    record.setSMArrayId("a</ArrayName><CtrlHostId>5</CtrlHostId><ArrayName>b");
    record.setReserveField1(3);
    record.setReserveFieldStr("base&1");
    // Under flag 0x200, the document has ArrayName and BaseArrayName but no CtrlHostId, and the
    // ReserveField1 value 3 does not appear.
    EXPECT_EQ(0, facade.buildGetArrayInfoXMLString(record, 0x200, 0, xml));
    EXPECT_EQ("<MM_SMGetArrayInfo><Flags>512</Flags><ArrayName>a&lt;/ArrayName&gt;&lt;CtrlHostId&gt;5&lt;/"
              "CtrlHostId&gt;&lt;ArrayName&gt;b</ArrayName><BaseArrayName>base&amp;1</BaseArrayName>"
              "<ReqClntId>0</ReqClntId></MM_SMGetArrayInfo>",
              xml);
    // The injected id does not reach the lookup: the name is looked up whole.
    record.reset();
    record.setSMArrayId("a</ArrayName><CtrlHostId>5</CtrlHostId><ArrayName>b");
    // The whole string is looked up as one name, finds no array and gives 60254, and the id stays
    // 0.
    EXPECT_EQ(60254, facade.getArrayInfo(record, 0x200, 0, nullptr));
    EXPECT_EQ(0, record.getControlHostId());
    // Flag 0x20000 writes CtrlHostId and AddrType, both 0 after the reset.
    EXPECT_EQ(0, facade.buildGetArrayInfoXMLString(record, 0x20000, 0, xml));
    EXPECT_NE(std::string::npos, xml.find("<CtrlHostId>0</CtrlHostId><AddrType>0</AddrType>"));
}

TEST_F(SnapArrayLookupTest, EveryCriterionFindsItsArray)
{
    // Each case labels its failure message with what, fills the record from idIn, hostName,
    // arrayId and reserve1, and expects id, vendor and reserveText back; for example, names
    // "nope|netapp6-b|unity5" with flags 8|1 answer 7, because netapp6-b is the first known name.
    struct Case {
        const char* what;
        int flag;
        int idIn;
        const char* hostName;
        const char* arrayId;
        int reserve1;
        int id;
        const char* vendor;
        const char* reserveText;
    } cases[] = {
        {"by id, access nodes of a Unity array", 1, 5, "", "", 0, 5, "EMC Unity", "12|7|30|"},
        {"by array id", 0x200, 0, "", "arr5", 0, 5, "EMC Unity", "12|7|30|"},
        {"by an alias of the array id", 0x200, 0, "", "zz|u2", 0, 5, "EMC Unity", "12|7|30|"},
        {"older vendor name: no access nodes", 1, 9, "", "", 0, 9, "EMC Unity", ""},
        {"by the array's client", 0x800, 40, "", "", 0, 5, "EMC Unity", "u1|u2"},
        {"by client name", 0x1000, 0, "unity-client", "", 0, 5, "EMC Unity", "u1|u2"},
        {"physical array of a virtual one", 0x10000, 8, "", "", 0, 6, "NetApp", ""},
        {"physical array of a physical one", 0x10000, 6, "", "", 0, 6, "NetApp", ""},
        {"by address type", 0x20000, 6, "", "", 2, 7, "NetApp", ""},
        {"host names: the first known decides", 8 | 1, 0, "nope|netapp6-b|unity5", "", 0, 7, "NetApp", ""},
        {"host names: alias search behind", 8, 0, "x|u1", "", 0, 5, "EMC Unity", "u1|u2"},
        {"straight from the table by id", 0x4000, 5, "", "", 0, 5, "EMC Unity", ""},
        {"straight from the table by array id", 0x8000, 0, "na6", "", 0, 6, "NetApp", ""},
    };
    for (const Case& c : cases) {
        // A new facade for each case keeps one case's error code away from the next.
        ZQMMDBSnapInfo lookup;
        SMControlHostInfo record;
        record.setControlHostId(c.idIn);
        record.setSMHostName(c.hostName);
        record.setSMArrayId(c.arrayId);
        record.setReserveField1(c.reserve1);
        EXPECT_EQ(0, lookup.getControlHostInfo(record, c.flag, nullptr, "")) << c.what;
        EXPECT_EQ(c.id, record.getControlHostId()) << c.what;
        EXPECT_EQ(c.vendor, record.getSnapVendorName()) << c.what;
        // The reserve text depends on the route: access nodes for id and array-id lookups of array
        // 5, aliases for client, client-name and alias-search lookups, and empty for table reads.
        EXPECT_EQ(c.reserveText, record.getReserveFieldStr()) << c.what;
    }
    // The direct read by id gives the array's client as engine id.
    SMControlHostInfo direct;
    direct.setControlHostId(5);
    // Read straight from the table by id, the engine id comes back as 40, the array's client, not
    // engine 1.
    EXPECT_EQ(0, facade.getControlHostInfo(direct, 0x4000, nullptr, ""));
    EXPECT_EQ(40, direct.getSnapShotEngineId());
}

TEST_F(SnapArrayLookupTest, NetAppHostAddressComesFromTheNameThatMatched)
{
    SMControlHostInfo record;
    record.setSMArrayId("na6");
    // Array 6 carries flags 0x20, so its host address becomes the matched name "na6" instead of
    // the stored 10.0.0.1.
    EXPECT_EQ(0, facade.getControlHostInfo(record, 0x200, nullptr, ""));
    EXPECT_EQ(6, record.getControlHostId());
    EXPECT_EQ("na6", record.getSMHostIP());
    // Array 8 has no cluster flags: its address stays.
    record.reset();
    record.setSMArrayId("svm8");
    EXPECT_EQ(0, facade.getControlHostInfo(record, 0x200, nullptr, ""));
    EXPECT_EQ("10.0.0.1", record.getSMHostIP());
}

TEST_F(SnapArrayLookupTest, FailuresAndTheirCodes)
{
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    {
        ZQMMDBSnapInfo lookup;
        SMControlHostInfo record;
        // Flag 0x40 alone is refused with 103, a non-empty text and a log line that gives the flag
        // in decimal.
        EXPECT_EQ(103, lookup.getControlHostInfo(record, 0x40, nullptr, ""));
        EXPECT_EQ(103, lookup.getErrorCode());
        EXPECT_NE('\0', lookup.m_errorString[0]);
        EXPECT_TRUE(log.contains("Failed to get control host info due to invalid flag[64]"));
    }
    {
        ZQMMDBSnapInfo lookup;
        SMControlHostInfo record;
        // The configuration-only flag on a record without an id is refused with 60295.
        EXPECT_EQ(60295, lookup.getControlHostInfo(record, 0x2000, nullptr, ""));
        EXPECT_NE(std::string::npos, std::string(lookup.m_errorString).find("Invalid Array ID passed [0]"));
    }
    {
        // Configuration read of a known array: no configuration text, the
        // reserve field text stays and the operation succeeds.
        ZQMMDBSnapInfo lookup;
        SMControlHostInfo record;
        record.setControlHostId(5);
        record.setReserveField1(3);
        record.setReserveFieldStr("kept");
        // A known array whose configuration read yields no configuration text still succeeds and
        // keeps the preset reserve text; the logged request carries ReserveField1 as CopyParam.
        EXPECT_EQ(0, lookup.getControlHostInfo(record, 0x2000 | 8, nullptr, ""));
        EXPECT_EQ("kept", record.getReserveFieldStr());
        EXPECT_TRUE(log.contains("<CopyParam>3</CopyParam><ValidFlags>2088</ValidFlags>"));
    }
    {
        ZQMMDBSnapInfo lookup;
        SMControlHostInfo record;
        record.setSMHostName("x|y");
        // Neither name is known, so the alias search runs over both (the logged "2" is their
        // count), fails with 60254 and leaves the names copied into the array id.
        EXPECT_EQ(60254, lookup.getControlHostInfo(record, 8, nullptr, ""));
        EXPECT_EQ(60254, lookup.getErrorCode());
        EXPECT_EQ("x|y", record.getSMArrayId());
        EXPECT_TRUE(log.contains("Doing exhaustive search using alias list-[2:x|y]"));
    }
    {
        // An id on entry: no alias search, the record as it came.
        ZQMMDBSnapInfo lookup;
        SMControlHostInfo record;
        record.setControlHostId(99);
        record.setSMHostName("x");
        // Because an id is present on entry, the host-name flag does no search and returns 0 with
        // the record unchanged, even though there is no array 99.
        EXPECT_EQ(0, lookup.getControlHostInfo(record, 8, nullptr, ""));
        EXPECT_EQ(99, record.getControlHostId());
        EXPECT_EQ("", record.getSMArrayId());
    }
    {
        ZQMMDBSnapInfo lookup;
        SMControlHostInfo record;
        record.setControlHostId(1234);
        // An unknown id read from the table fails, and a repeat of the same read returns exactly
        // the code the facade holds; the id on the record is kept.
        EXPECT_NE(0, lookup.getControlHostInfo(record, 0x4000, nullptr, ""));
        EXPECT_EQ(lookup.getErrorCode(), lookup.getControlHostInfo(record, 0x4000, nullptr, ""));
        EXPECT_EQ(1234, record.getControlHostId());
    }
}

TEST_F(SnapArrayLookupTest, ArraysOfAVendor)
{
    // The preset entry is replaced, not appended to: NetApp gives three arrays, 6 first and 8
    // last.
    std::vector<SMControlHostInfo> list(1);
    EXPECT_EQ(0, facade.getControlHostList(list, "NetApp"));
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ(6, list[0].getControlHostId());
    EXPECT_EQ(8, list[2].getControlHostId());
    EXPECT_EQ(0, facade.getControlHostList(list, "Dell EMC Unity"));
    // Two arrays come back for the engine's vendor name, reported as "EMC Unity" with no reserve
    // text.
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("EMC Unity", list[0].getSnapVendorName());
    EXPECT_EQ("", list[0].getReserveFieldStr());
    // An unknown vendor is a success with an empty list.
    EXPECT_EQ(0, facade.getControlHostList(list, "Nobody's"));
    EXPECT_TRUE(list.empty());

    db->exec("DROP TABLE SMControlHost");
    std::vector<SMControlHostInfo> kept(2);
    // With the table gone, the read fails with a code, and the preset two entries stay as they
    // were.
    EXPECT_NE(0, facade.getControlHostList(kept, "NetApp"));
    EXPECT_EQ(2u, kept.size());
    EXPECT_NE(0, facade.getErrorCode());
}

} // namespace
