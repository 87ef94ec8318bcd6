// Array configuration values: the configuration text taken apart, its
// array-level values written into the array's configuration rows, and the
// text read back for an array record and a control host record.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class SnapArrayConfigTest : public ZqDbTest {
protected:
    // Masters: 210 text (Flags 4), 231 32-bit (Flags 4), 254 64-bit (Flags
    // 4), 211 text (Flags 4, not writable), 212 with Flags 2. Array 5 has a
    // row of each at association type 3; array 6 a row of 210.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SMHostName", "'array5'"}});
        db->insert("SMControlHost", {{"ControlHostId", "6"}, {"SMHostName", "'array6'"}});
        // The fourth argument is the master's value type: 9 for text, 1 for 32-bit and 5 for
        // 64-bit, as the text read back shows them.
        master(210, "Pool name", "POOL_NAME", 9, 4);
        master(231, "Max snaps", "MAX_SNAPS", 1, 4);
        master(254, "Max bytes", "MAX_BYTES", 5, 4);
        master(211, "Other", "OTHER", 9, 4);
        master(212, "Host level", "HOST_LEVEL", 9, 2);
        // Every array-5 row holds 'old' in ValueStr whatever its type. For that reason the text
        // read back shows MAX_BYTES as 0, because its ValueLL is unset.
        for (int id : {210, 231, 254, 211, 212})
            config(id, 5, 0, 3, "ValueStr", "'old'");
        config(210, 6, 0, 3, "ValueStr", "'array 6'");
    }

    // Inserts a master configuration row, with the name and key quoted as SQL literals.
    void master(int id, const char* name, const char* key, int type, int flags)
    {
        db->insert("SMMasterConfigs",
                   {{"Id", std::to_string(id)},
                    {"Name", ZqTestDatabase::lit(name)},
                    {"KeyName", ZqTestDatabase::lit(key)},
                    {"Type", std::to_string(type)},
                    {"Flags", std::to_string(flags)}});
    }

    // Inserts one configuration row. The value goes into the insert as given, so text must come
    // quoted already, as "'old'" does.
    void config(int masterId, int arrayId, int assocId, int assocType, const char* column, const std::string& value)
    {
        db->insert("SMConfigs",
                   {{"MasterConfigId", std::to_string(masterId)},
                    {"ArrayId", std::to_string(arrayId)},
                    {"AssocId", std::to_string(assocId)},
                    {"AssocType", std::to_string(assocType)},
                    {column, value}});
    }

    // Reads one column of array 5 or 6's array-level row (AssocType 3) as text, with NULL read as
    // empty.
    std::string value(int masterId, int arrayId, const char* column)
    {
        return db->queryText(std::string("SELECT IFNULL(") + column +
                             ", '') FROM SMConfigs WHERE MasterConfigId = " + std::to_string(masterId) +
                             " AND ArrayId = " + std::to_string(arrayId) + " AND AssocType = 3");
    }

    // Builds a metadata record of type 128 for the array, carrying the configuration text, in the
    // form updateTransientMetaDataToDB reads.
    static SMMetaDataInfo configRecord(int arrayId, const std::string& text)
    {
        SMMetaDataInfo record;
        record.setMetaDataType(128);
        record.setRefType(SM_REF_CONTROL_HOST);
        record.setRefId(arrayId);
        record.setMetaData(text);
        return record;
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapArrayConfigTest, TextIsTakenApartRecordByRecord)
{
    struct Entry {
        const char* key;
        int type;
        const char* value;
        int level;
    };
    // Records end with "::" and hold key|type|value|level. A trailing record without "::" is
    // dropped, and a later record with the same key replaces an earlier one. Type and level are
    // read as leading integers (" -12abc" becomes -12), and a level above int range is clamped to
    // 2147483647.
    struct Case {
        const char* text;
        std::vector<Entry> entries;
    } cases[] = {
        {"", {}},
        {"A|1|2|3", {}},
        {"A|1|x|3|::|B|8|y|10|::|tail|9|z|3", {{"A", 1, "x", 3}, {"B", 8, "y", 10}}},
        {"A|1|x|3|::|A|9|later|10|::|", {{"A", 9, "later", 10}}},
        {"plain|::|", {{"plain", 0, "plain", 0}}},
        {"7up|::|", {{"7up", 7, "7up", 7}}},
        {"K|5|::|", {{"K", 5, "K", 5}}},
        {"K|5|V|::|", {{"K", 5, "V", 0}}},
        {"K| -12abc|v|10|x|::|", {{"K", -12, "v", 10}}},
        {"|||::|", {{"", 0, "", 0}}},
        {"K|1|v|99999999999|::|", {{"K", 1, "v", 2147483647}}},
    };
    for (const Case& c : cases) {
        // The stale entry must be gone afterwards, since the sizes are compared exactly.
        std::map<std::string, MMSMISArrayConfig> values {{"stale", MMSMISArrayConfig()}};
        facade.populateArrayConfigValuesMap(c.text, values);
        ASSERT_EQ(c.entries.size(), values.size()) << c.text;
        for (const Entry& e : c.entries) {
            ASSERT_EQ(1u, values.count(e.key)) << c.text;
            const MMSMISArrayConfig& got = values[e.key];
            EXPECT_EQ(e.type, got.m_valueType) << c.text;
            EXPECT_EQ(e.value, got.m_value) << c.text;
            EXPECT_EQ(e.level, got.m_level) << c.text;
        }
    }
}

TEST_F(SnapArrayConfigTest, ArrayLevelValuesAreWrittenIntoTheArraysRows)
{
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    // The pool name's quote and ";--" must come back verbatim from ValueStr. For MAX_SNAPS,
    // "12abc" is stored as 12, its extra x field is ignored, and level 10 is written like level 3.
    SMMetaDataInfo record = configRecord(5,
                                         "POOL_NAME|9|pool 'a' ;--|3|::|MAX_SNAPS|2|12abc|10|x|::|"
                                         "MAX_BYTES|7|8589934592|3|::|OTHER|9|no|3|::|HOST_LEVEL|9|no|3|::|");
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    EXPECT_EQ(0, facade.updateTransientMetaDataToDB(record, &tran));
    ASSERT_EQ(0, tran.commitTran());
    EXPECT_EQ(0, facade.getErrorCode());
    EXPECT_EQ("pool 'a' ;--", value(210, 5, "ValueStr"));
    EXPECT_EQ("12", value(231, 5, "ValueInt"));
    EXPECT_EQ("8589934592", value(254, 5, "ValueLL"));
    // OTHER is refused as not writable, and HOST_LEVEL (Flags 2) is refused too. Both keep "old".
    EXPECT_EQ("old", value(211, 5, "ValueStr"));
    EXPECT_EQ("old", value(212, 5, "ValueStr"));
    // Array 6's row is untouched, because the write covers only the record's RefId.
    EXPECT_EQ("array 6", value(210, 6, "ValueStr"));
    EXPECT_TRUE(log.contains("config update is not allowed for [Other]"));
    EXPECT_TRUE(log.contains("config update is not allowed for [Host level]"));

    // Levels other than 3 and 10, master configurations whose Flags are not
    // 4, list and combo types and unknown types are skipped; an empty text
    // writes nothing.
    db->exec("UPDATE SMMasterConfigs SET Flags = 2 WHERE Id = 254");
    record = configRecord(5, "POOL_NAME|9|level 4|4|::|MAX_SNAPS|10|5|3|::|MAX_BYTES|5|5|3|::|");
    EXPECT_EQ(0, facade.updateTransientMetaDataToDB(record, nullptr));
    EXPECT_TRUE(log.contains("Skipping Config update for [Pool name]. Only Array level config updates are allowed"));
    EXPECT_TRUE(log.contains("Skipping Config update for [Max bytes]. Only Array level config updates are allowed"));
    // Type 12 in the text is skipped, so no value changes.
    record = configRecord(5, "MAX_SNAPS|12|5|3|::|");
    EXPECT_EQ(0, facade.updateTransientMetaDataToDB(record, nullptr));
    EXPECT_EQ("pool 'a' ;--", value(210, 5, "ValueStr"));
    EXPECT_EQ("12", value(231, 5, "ValueInt"));
    EXPECT_EQ("8589934592", value(254, 5, "ValueLL"));
    EXPECT_TRUE(log.contains("List and Combo configs cannot be updated at the moment"));
    record = configRecord(5, "");
    // An empty text returns 0 and leaves an error code set before the call as it was.
    facade.setErrorCode(7);
    EXPECT_EQ(0, facade.updateTransientMetaDataToDB(record, nullptr));
    EXPECT_EQ(7, facade.getErrorCode());
}

TEST_F(SnapArrayConfigTest, FailuresEndTheWriteWithTheirCode)
{
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    // Keys in byte order: MAX_SNAPS is written before NO_SUCH_KEY fails;
    // POOL_NAME after it is not looked at.
    SMMetaDataInfo record = configRecord(5, "POOL_NAME|9|late|3|::|NO_SUCH_KEY|1|1|3|::|MAX_SNAPS|1|44|3|::|");
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    // 100 is the code of the failed master lookup for the unknown key. It is returned and also
    // kept in the facade.
    EXPECT_EQ(100, facade.updateTransientMetaDataToDB(record, &tran));
    EXPECT_EQ(100, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to get SMMasterConfigs info for Key [NO_SUCH_KEY] with DBErr[100:"));
    // The commit still succeeds, so the MAX_SNAPS value written before the failure stays.
    ASSERT_EQ(0, tran.commitTran());
    EXPECT_EQ("44", value(231, 5, "ValueInt"));
    EXPECT_EQ("old", value(210, 5, "ValueStr"));

    ZQMMDBSnapInfo other;
    // The update of the first key, MAX_SNAPS, fails with code 5, which ends the write before
    // POOL_NAME is reached.
    zqArmFault("UPDATE \"SMConfigs\"", 1, 5, "database is locked");
    record = configRecord(5, "MAX_SNAPS|1|45|3|::|POOL_NAME|9|x|3|::|");
    EXPECT_EQ(5, other.updateTransientMetaDataToDB(record, nullptr));
    EXPECT_EQ(5, other.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to update SMConfigs info for SMConfigId [231] with DBErr[5:"));
    EXPECT_EQ("old", value(210, 5, "ValueStr"));

    // A failing master lookup returns the database's own code, 5, rather than 100.
    zqArmFault("FROM \"SMMasterConfigs\"", 1, 5, "database is locked");
    EXPECT_EQ(5, other.updateTransientMetaDataToDB(record, nullptr));
}

TEST_F(SnapArrayConfigTest, ConfigurationTextOfAnArray)
{
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    // Array 5 gets real integer values, and OTHER and HOST_LEVEL are dropped, so the text holds
    // three records in ascending key order.
    db->exec("UPDATE SMConfigs SET ValueInt = 3 WHERE MasterConfigId = 231 AND ArrayId = 5");
    db->exec("UPDATE SMConfigs SET ValueLL = 8589934592 WHERE MasterConfigId = 254 AND ArrayId = 5");
    db->exec("DELETE FROM SMConfigs WHERE ArrayId = 5 AND MasterConfigId IN (211, 212)");
    // More particular values: copy 7, application 8, client 9.
    config(210, 5, 7, 4, "ValueStr", "'of copy 7'");
    config(231, 5, 7, 4, "ValueInt", "70");
    config(231, 5, 8, 5, "ValueInt", "80");
    config(231, 5, 9, 6, "ValueInt", "90");
    // For each key the most particular row wins: client (AssocType 6) over application (5) over
    // copy (4) over array (3). The level field shows which one was used; in case 3, for example,
    // MAX_SNAPS comes from application 8 with 80 at level 5, and POOL_NAME from copy 7 at level 4.
    struct Case {
        int appId, copyId, maHostId;
        unsigned long given;
        const char* text;
        const char* request;
    } cases[] = {
        {0, 0, 0, 0, "MAX_BYTES|5|8589934592|3|::|MAX_SNAPS|1|3|3|::|POOL_NAME|9|old|3|::|",
         "<MM_SMGetVolSnaps><CriteriaFlags>16384</CriteriaFlags><ControlHostId>5</ControlHostId>"
         "<ValidFlags>2080</ValidFlags></MM_SMGetVolSnaps>"},
        {0, 7, 0, 0, "MAX_BYTES|5|8589934592|3|::|MAX_SNAPS|1|70|4|::|POOL_NAME|9|of copy 7|4|::|",
         "<CopyParam>7</CopyParam><ValidFlags>2088</ValidFlags>"},
        {8, 7, 0, 0, "MAX_BYTES|5|8589934592|3|::|MAX_SNAPS|1|80|5|::|POOL_NAME|9|of copy 7|4|::|",
         "<RecoveryPointId>8</RecoveryPointId><CopyParam>7</CopyParam><ValidFlags>2152</ValidFlags>"},
        {8, 0, 9, 0, "MAX_BYTES|5|8589934592|3|::|MAX_SNAPS|1|90|6|::|POOL_NAME|9|old|3|::|",
         "<RecoveryPointId>8</RecoveryPointId><ReqClntId>9</ReqClntId><ValidFlags>2144</ValidFlags>"},
        {0, 0, 4, 9, "MAX_BYTES|5|8589934592|3|::|MAX_SNAPS|1|90|6|::|POOL_NAME|9|old|3|::|",
         "<ReqClntId>9</ReqClntId>"},
        {0, 0, -2, 0, "MAX_BYTES|5|8589934592|3|::|MAX_SNAPS|1|3|3|::|POOL_NAME|9|old|3|::|",
         "<ReqClntId>18446744073709551614</ReqClntId>"},
    };
    for (const Case& c : cases) {
        ISArrayInfo record;
        record.setArrayNum(5);
        record.setAppId(c.appId);
        record.setCopyId(c.copyId);
        record.setMAHostId(c.maHostId);
        // A nonzero given value replaces the MA host id as the client sent. In case 5, host 4 with
        // given 9 sends ReqClntId 9.
        EXPECT_EQ(0, facade.getArrayConfigs(record, 0, nullptr, c.given)) << c.request;
        EXPECT_EQ(c.text, record.getArrayConfigsStr()) << c.request;
        // The logged request shows the parameters sent. MA host -2 goes out as its unsigned 64-bit
        // value and matches no client row.
        EXPECT_TRUE(log.contains(c.request)) << c.request;
    }

    // The text read back is what the writer takes apart.
    ISArrayInfo record;
    record.setArrayNum(5);
    ASSERT_EQ(0, facade.getArrayConfigs(record, 0, nullptr, 0));
    std::map<std::string, MMSMISArrayConfig> values;
    // Round trip: the text read back parses into three entries that keep their value and type.
    facade.populateArrayConfigValuesMap(record.getArrayConfigsStr(), values);
    ASSERT_EQ(3u, values.size());
    EXPECT_EQ("8589934592", values["MAX_BYTES"].m_value);
    EXPECT_EQ(5, values["MAX_BYTES"].m_valueType);
}

TEST_F(SnapArrayConfigTest, ConfigurationReadsThatFindNothing)
{
    ScopedTestSettings settings;
    settings.set("DebugLevel", "3");
    RecordingLogSink log;
    ZQMMDBSnapInfo facade;
    ISArrayInfo record;
    // Array number 0 is refused with 60295, and the message is kept in m_errorString.
    EXPECT_EQ(60295, facade.getArrayConfigs(record, 0, nullptr, 0));
    EXPECT_EQ(60295, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("Invalid array num passed [0]"));

    ZQMMDBSnapInfo other;
    record.setArrayNum(77);
    record.setArrayConfigsStr("kept");
    // An array without rows returns 0 and keeps the record's existing text.
    EXPECT_EQ(0, other.getArrayConfigs(record, 0, nullptr, 0));
    EXPECT_EQ("kept", record.getArrayConfigsStr());
    EXPECT_TRUE(log.contains("No array configs found for array num [77] copy [0] app [0] MA host [0]"));

    // A read that fails still answers 0; its failure is in the facade.
    zqArmFault("EXEC MM_SMGetVolSnaps", 1, 5, "database is locked");
    record.setArrayNum(5);
    EXPECT_EQ(0, other.getArrayConfigs(record, 0, nullptr, 0));
    EXPECT_EQ("kept", record.getArrayConfigsStr());
    // The facade holds 259 and the database error flag, while the caller sees 0 and the old text.
    EXPECT_EQ(259, other.getErrorCode());
    EXPECT_TRUE(other.m_bDBError);
    EXPECT_TRUE(log.contains("Failed to get array configs for array num [5] copy [0] app [0] MA host [0]. Err [5:"));
}

TEST_F(SnapArrayConfigTest, ControlHostLookupReadsTheConfigurationText)
{
    // Flag 0x2000: the copy in reserve field 1, the application in reserve
    // field 2, the client in the mount host id.
    config(231, 5, 9, 6, "ValueInt", "90");
    SMControlHostInfo record;
    record.setControlHostId(5);
    record.setMountHostId(9);
    record.setReserveFieldStr("before");
    EXPECT_EQ(0, facade.getControlHostInfo(record, 0x2000, nullptr, ""));
    // The text covers every master with a row for array 5, with keys ascending. The client value
    // 90 (mount host 9) replaces MAX_SNAPS, and MAX_BYTES shows 0 for its unset ValueLL.
    EXPECT_EQ("HOST_LEVEL|9|old|3|::|MAX_BYTES|5|0|3|::|MAX_SNAPS|1|90|6|::|OTHER|9|old|3|::|POOL_NAME|9|old|3|::|",
              record.getReserveFieldStr());
    SMControlHostInfo none;
    none.setControlHostId(77);
    none.setReserveFieldStr("before");
    // An id without configuration rows leaves the reserve field as it was.
    EXPECT_EQ(0, facade.getControlHostInfo(none, 0x2000, nullptr, ""));
    EXPECT_EQ("before", none.getReserveFieldStr());

    // With bit 1 the array is looked up first; the copy and the application
    // the record held name their values (the application's over the copy's,
    // the copy's over the array's).
    config(231, 5, 12, 4, "ValueInt", "40");
    config(254, 5, 30, 5, "ValueLL", "77");
    config(254, 5, 12, 4, "ValueLL", "66");
    SMControlHostInfo looked;
    looked.setControlHostId(5);
    looked.setReserveField1(12);
    looked.setReserveField2(30);
    EXPECT_EQ(0, facade.getControlHostInfo(looked, 0x2000 | 1, nullptr, "")) << facade.m_errorString;
    // With bit 1 set, the host name is filled in from the array lookup as well.
    EXPECT_EQ("array5", looked.getSMHostName());
    EXPECT_EQ("HOST_LEVEL|9|old|3|::|MAX_BYTES|5|77|5|::|MAX_SNAPS|1|40|4|::|OTHER|9|old|3|::|POOL_NAME|9|old|3|::|",
              looked.getReserveFieldStr());
}

} // namespace
