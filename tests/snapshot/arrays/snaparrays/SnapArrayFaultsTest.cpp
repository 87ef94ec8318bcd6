// Failures of the array operations leave their code and a text a caller can
// show, never an empty one or one an earlier call left: array lookups (the
// configuration alone of no array too), configuration reads and writes,
// client ids and the read of active snaps.
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetVolSnaps.h"
#include "Db/Proc/MM_SMUpdateArrayClientId.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SnapArrayFaultsTest : public ZqDbTest { };

// A lookup of array 5 that MM_SMGetArrayInfo answers with one error row.
std::function<int(ZQMMDBSnapInfo&)> refusedLookup(ZqTestDatabase& db, int code, const char* text)
{
    const std::string body = "SELECT 0 AS o_ControlHostId, 0 AS o_MetaDataId, '' AS o_ArrayAlias, '' AS o_ArrayName, "
                             "0 AS o_Flag, " +
        std::to_string(code) + " AS o_ErrorCode, " + ZqTestDatabase::lit(text) +
        " AS o_ErrorStr, 0 AS o_ReserveParam1, 0 AS o_ReserveParam2";
    return [&db, body](ZQMMDBSnapInfo& f) {
        db.installRoutine("MM_SMGetArrayInfo", body);
        SMControlHostInfo record;
        record.setControlHostId(5);
        return f.getArrayInfo(record, 1, 0, nullptr);
    };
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
    zqExpectOwnFailures<ZQMMDBSnapInfo>({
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
        {"configuration alone of array record number 0",
         [](ZQMMDBSnapInfo& f) {
             ISArrayInfo record;
             return f.getArrayInfo(record, 0x2000, nullptr);
         },
         60295, 60295, "Invalid array num passed [0]"},
        {"configuration row not written",
         [](ZQMMDBSnapInfo& f) {
             zqArmFault("UPDATE \"SMConfigs\"", 1, 10, "disk I/O error (injected)");
             SMMetaDataInfo record = arrayConfigs(5, "MAX_SNAPS|1|45|3|::|");
             return f.updateTransientMetaDataToDB(record, nullptr);
         },
         10, 10, "SMConfigId [231] with DBErr[10:disk I/O error (injected)]"},
        // Error rows no request of the facade draws from the real bodies.
        {"lookup refused with a reason", refusedLookup(*db, 77, "array refused"), 77, 77, "array refused"},
        {"lookup refused without a reason", refusedLookup(*db, 103, ""), 103, 103, "Invalid arguments."},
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
    });
}

// A lookup that finds no array is 60254, whatever id the record was given;
// a refusal without a reason reads the code's own text; a configuration
// text refused in place of the text is reported in the facade (the read
// still answers 0). No row changes.
TEST_F(SnapArrayFaultsTest, MissingArraysAndRefusalsLeaveTheirOwnText)
{
    db->insertRow("SMControlHost", {{"ControlHostId", 5}, {"SMHostName", "array5"}});
    ZqProcRows clientIds(*db, zqRowLayout(static_cast<const MM_SMUpdateArrayClientId_t*>(nullptr)),
                         "MM_SMUpdateArrayClientId");
    clientIds.add({{"o_ErrorCode", "60254"}});
    ZqProcRows configs(*db, zqRowLayout(static_cast<const MM_SMGetVolSnaps_t*>(nullptr)), "MM_SMGetVolSnaps");
    configs.add({{"o_ErrorCode", "77"}, {"o_ErrorStr", ZqProcRows::lit("configuration refused")}});
    const auto lookUp = [](int id, int flag) {
        return [id, flag](ZQMMDBSnapInfo& f) {
            SMControlHostInfo record;
            record.setControlHostId(id);
            return f.getArrayInfo(record, flag, 0, nullptr);
        };
    };
    zqExpectOwnFailures<ZQMMDBSnapInfo>(
        {
            {"lookup by the id of no array", lookUp(99, 1), 60254, 60254, "The storage array was not found."},
            {"lookup by a client without an array", lookUp(7, 0x800), 60254, 60254, "The storage array was not found."},
            {"lookup by an id whose array is not there", lookUp(99, 0x10000), 60254, 60254,
             "The storage array was not found."},
            {"client id refused without a reason",
             [](ZQMMDBSnapInfo& f) { return f.updateArrayClientId(5, "array5", 12, nullptr); }, 0, 60254,
             "The storage array was not found."},
            {"configuration text refused",
             [](ZQMMDBSnapInfo& f) {
                 ISArrayInfo record;
                 record.setArrayNum(5);
                 return f.getArrayConfigs(record, 0, nullptr, 0);
             },
             0, 77, "configuration refused"},
        },
        db.get());
}

} // namespace
