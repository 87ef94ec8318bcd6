// Failures of the array operations leave their code and a text a caller can
// show, never an empty one or one an earlier call left: array lookups,
// configuration writes and the read of active snaps.
#include "support/ZqTestDb.h"

#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SnapArrayFaultsTest : public ZqDbTest { };

// A body of MM_SMGetArrayInfo that answers with one error row.
std::string arrayInfoRefusal(int code, const char* text)
{
    return "SELECT 0 AS o_ControlHostId, 0 AS o_MetaDataId, '' AS o_ArrayAlias, '' AS o_ArrayName, 0 AS o_Flag, " +
        std::to_string(code) + " AS o_ErrorCode, " + ZqTestDatabase::lit(text) +
        " AS o_ErrorStr, 0 AS o_ReserveParam1, 0 AS o_ReserveParam2";
}

SMMetaDataInfo arrayConfigs(int arrayId, const char* text)
{
    SMMetaDataInfo record;
    record.setRefId(arrayId);
    record.setMetaData(text);
    return record;
}

TEST_F(SnapArrayFaultsTest, AFailureLeavesItsCodeAndANewText)
{
    db->insertRow("SMControlHost", {{"ControlHostId", 5}, {"SMHostName", "array5"}});
    db->insertRow("SMMasterConfigs", {{"Id", 231}, {"Name", "Max snaps"}, {"KeyName", "MAX_SNAPS"}, {"Flags", 4}});
    db->insertRow("SMConfigs", {{"MasterConfigId", 231}, {"ArrayId", 5}, {"AssocType", 3}});
    struct Case {
        const char* what;
        std::function<int(ZQMMDBSnapInfo&)> run;
        int result, code;
        const char* text; // a part of the facade's text
    };
    const Case cases[] = {
        {"lookup finds no array",
         [](ZQMMDBSnapInfo& f) {
             SMControlHostInfo record;
             record.setSMArrayId("no such array");
             return f.getArrayInfo(record, 0x200, 0, nullptr);
         },
         60254, 60254, "The storage array was not found."},
        {"configuration key without a master configuration",
         [](ZQMMDBSnapInfo& f) {
             SMMetaDataInfo record = arrayConfigs(5, "NO_SUCH_KEY|1|1|3|::|");
             return f.updateTransientMetaDataToDB(record, nullptr);
         },
         100, 100, "Key [NO_SUCH_KEY]"},
        {"configuration row not written",
         [](ZQMMDBSnapInfo& f) {
             zqArmFault("UPDATE \"SMConfigs\"", 1, 10, "disk I/O error (injected)");
             SMMetaDataInfo record = arrayConfigs(5, "MAX_SNAPS|1|45|3|::|");
             return f.updateTransientMetaDataToDB(record, nullptr);
         },
         10, 10, "SMConfigId [231] with DBErr[10:disk I/O error (injected)]"},
        // Error rows no request of the facade draws from the real bodies.
        {"lookup refused with a reason",
         [this](ZQMMDBSnapInfo& f) {
             db->installRoutine("MM_SMGetArrayInfo", arrayInfoRefusal(77, "array refused"));
             SMControlHostInfo record;
             record.setControlHostId(5);
             return f.getArrayInfo(record, 1, 0, nullptr);
         },
         77, 77, "array refused"},
        {"lookup refused without a reason",
         [this](ZQMMDBSnapInfo& f) {
             db->installRoutine("MM_SMGetArrayInfo", arrayInfoRefusal(103, ""));
             SMControlHostInfo record;
             record.setControlHostId(5);
             return f.getArrayInfo(record, 1, 0, nullptr);
         },
         103, 103, "Invalid arguments."},
        {"active snaps refused without a message",
         [this](ZQMMDBSnapInfo& f) {
             db->installRoutine(
                 "MM_SMActiveSnapOperation",
                 "SELECT 0 AS o_SMSnapId, '' AS o_ArrayName, '' AS o_SourceDevice, '' AS o_TargetDevice, "
                 "0 AS o_Status, 0 AS o_Flags, 4711 AS o_ErrCode, '' AS o_ErrString");
             SMActiveSnapInfoMsg msg;
             msg.setOpType(1);
             SMActiveSnapInfo first;
             first.setArrayName("array5");
             msg.addActiveSnapInfo(first);
             return f.getActiveSnaps(msg, 0, nullptr);
         },
         0, 4711, "the procedure refused the request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBSnapInfo fresh;
        fresh.setErrorCode(1);
        fresh.setErrorString("stale text of an earlier call");
        EXPECT_EQ(c.result, c.run(fresh));
        EXPECT_EQ(c.code, fresh.getErrorCode());
        const std::string text = fresh.m_errorString;
        EXPECT_NE(std::string::npos, text.find(c.text)) << text;
        EXPECT_EQ(std::string::npos, text.find("stale")) << text;
        zqDbClearFaults();
    }
}

} // namespace
