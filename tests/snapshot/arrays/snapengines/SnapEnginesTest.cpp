// Snapshot engines and snap-to-snap relations: reads and lists over real
// engine and relation rows, and the engine choice of MM_SMGetAutoEngine
// over its real body.
#include "support/RecordingSink.h"
#include "support/TestSettings.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMGetAutoEngine.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Returns an otherwise default engine with the given SCSI vendor name, which is the text the
// auto-engine request carries in each Vendor element.
SMSnapShotEngineInfo withScsiVendor(const std::string& vendor)
{
    SMSnapShotEngineInfo engine;
    engine.setSCSIVendorName(vendor);
    return engine;
}

class SnapEnginesTest : public ZqDbTest {
protected:
    // Engines 3 (vendor "NETAPP", flags and capabilities with bits 0 and
    // 32), 5 ("HITACHI") and 9 ("NetApp", another engine of the same
    // vendor); relations 1 (copy 40, 11 -> 12), 2 (copy 41, 12 -> 13), 3
    // (copy 40, 11 -> 13).
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // 1LL << 32 | 1 is 4294967297, which needs more than 32 bits. It goes into both
        // Capabilities and SnapShotEngineFlags, and the reads below show Capabilities coming back
        // whole while the flags read back 1.
        const long long bits = (1LL << 32) | 1;
        db->insert("SMSnapShotEngine",
                   {{"SnapShotEngineId", "3"},
                    {"SnapVendorName", "'NetApp'"},
                    {"SnapEngineName", "'ONTAP'"},
                    {"SnapEngineDLL", "'libontap.so'"},
                    {"Version", "'9.1'"},
                    {"Capabilities", std::to_string(bits)},
                    {"SnapShotEngineFlags", std::to_string(bits)},
                    {"MountCacheExpiryInterval", "30"},
                    {"MountStatusUpdateExpiryInterval", "60"},
                    {"SnapEngineType", "2"},
                    {"SnapEngineExePath", "'/opt/ontap'"},
                    {"ReserveField1", "7"},
                    {"ReserveField2", "8"},
                    {"ReserveFieldStr", "'spare'"},
                    {"ReconInterval", "99"},
                    {"SCSIVendorName", "'NETAPP'"},
                    {"ProductName", "'LUN'"},
                    {"VPDPages", "'0x83'"}});
        db->insert("SMSnapShotEngine",
                   {{"SnapShotEngineId", "5"}, {"SnapVendorName", "'Hitachi'"}, {"SCSIVendorName", "'HITACHI'"}});
        // Engine 9 spells the vendor in mixed case. When the auto-engine test asks for "netapp"
        // and "HITACHI" it gets 3, 5 and 9 back, so both spellings are matched.
        db->insert("SMSnapShotEngine",
                   {{"SnapShotEngineId", "9"}, {"SnapVendorName", "'NetApp'"}, {"SCSIVendorName", "'NetApp'"}});
        // Control hosts 11 to 13 are the source and target ids that the relations below name.
        for (int id = 11; id <= 13; ++id)
            db->insert("SMControlHost", {{"ControlHostId", std::to_string(id)}});
        // Each row is SnapToSnapId, CopyId, source control host and target control host, in that
        // order.
        const int relations[][4] = {{1, 40, 11, 12}, {2, 41, 12, 13}, {3, 40, 11, 13}};
        for (const auto& r : relations)
            db->insert("SMSnapToSnap",
                       {{"SnapToSnapId", std::to_string(r[0])},
                        {"CopyId", std::to_string(r[1])},
                        {"SrcCtrlHostId", std::to_string(r[2])},
                        {"TgtCtrlHostId", std::to_string(r[3])},
                        {"CopyType", "6"},
                        {"SrcPath", "'/src'"},
                        {"TgtPath", "'/tgt'"}});
    }

    ZQMMDBSnapInfo facade;
};

TEST_F(SnapEnginesTest, EngineReadByIdAndListed)
{
    SMSnapShotEngineInfo engine;
    ASSERT_EQ(0, facade.getSnapShotEngineInfo(engine, 3, nullptr));
    EXPECT_EQ(3, engine.getSnapShotEngineId());
    EXPECT_EQ("ONTAP", engine.getSnapEngineName());
    EXPECT_EQ((1LL << 32) | 1, engine.getCapabilities());
    EXPECT_EQ(1, engine.getSnapShotEngineFlags());
    EXPECT_EQ("NETAPP", engine.getSCSIVendorName());

    RecordingLogSink log;
    SMSnapShotEngineInfo untouched;
    untouched.setSnapEngineName("kept");
    // For the unknown engine 77 the call returns 259, the object keeps the name set before the
    // call, and the log line names the id.
    EXPECT_EQ(259, facade.getSnapShotEngineInfo(untouched, 77, nullptr));
    EXPECT_EQ("kept", untouched.getSnapEngineName());
    EXPECT_TRUE(log.contains("Failed for SnapShotEngineId[77]"));

    ZQMMDBSnapInfo lister;
    // The vector starts with four default entries. The list call replaces them, so its size
    // afterwards is the number of engine rows, here 3, in id order.
    std::vector<SMSnapShotEngineInfo> engines(4);
    // The second argument 12 does not narrow the result: all three engines come back.
    ASSERT_EQ(0, lister.getSnapShotEngineList(engines, 12));
    ASSERT_EQ(3u, engines.size());
    EXPECT_EQ(3, engines[0].getSnapShotEngineId());
    EXPECT_EQ(5, engines[1].getSnapShotEngineId());
    EXPECT_EQ("Hitachi", engines[1].getSnapVendorName());
    EXPECT_EQ(9, engines[2].getSnapShotEngineId());

    // A failed list leaves the caller's entries.
    db->exec("DROP TABLE SMSnapShotEngine");
    // With the table gone the call returns 259 and m_errorString is filled with the error text.
    EXPECT_EQ(259, lister.getSnapShotEngineList(engines, 0));
    EXPECT_EQ(3u, engines.size());
    EXPECT_NE(std::string(lister.m_errorString), "");
    EXPECT_TRUE(log.contains("Failed to get list of snapshot engine info due to error[259]"));
}

TEST_F(SnapEnginesTest, AutoEngineRequestEscapesTheVendorNames)
{
    std::string xml = "old";
    // The xml argument is overwritten, not appended to ("old" disappears), and the second argument
    // 5 appears nowhere in the request.
    EXPECT_EQ(0, facade.buildGetAutoEngineXMLString({withScsiVendor("A"), withScsiVendor("B")}, 5, xml));
    EXPECT_EQ("<MM_SMGetAutoEngine><Vendor>A</Vendor><Vendor>B</Vendor></MM_SMGetAutoEngine>", xml);
    // An empty vendor list still yields the root element, with nothing inside it.
    EXPECT_EQ(0, facade.buildGetAutoEngineXMLString({}, 0, xml));
    EXPECT_EQ("<MM_SMGetAutoEngine></MM_SMGetAutoEngine>", xml);
    // A vendor name cannot add a Vendor element of its own.
    EXPECT_EQ(0, facade.buildGetAutoEngineXMLString({withScsiVendor("X</Vendor><Vendor>HITACHI")}, 0, xml));
    // The name's < and > become &lt; and &gt;, so the whole text stays inside a single Vendor
    // element.
    EXPECT_EQ("<MM_SMGetAutoEngine><Vendor>X&lt;/Vendor&gt;&lt;Vendor&gt;HITACHI</Vendor></MM_SMGetAutoEngine>", xml);
    std::vector<SMSnapShotEngineInfo> engines {withScsiVendor("X</Vendor><Vendor>HITACHI")};
    // Sent as that escaped name, the vendor matches no engine, so 100 comes back and the list is
    // emptied.
    EXPECT_EQ(100, facade.getAutoSnapShotEngine(engines, 0));
    EXPECT_TRUE(engines.empty());
}

TEST_F(SnapEnginesTest, AutoEngineReplacesTheListByTheChosenEngines)
{
    // "O'Brien" carries a single quote and matches no engine, yet the call still succeeds with the
    // engines of the other two vendors.
    std::vector<SMSnapShotEngineInfo> engines {withScsiVendor("netapp"), withScsiVendor("O'Brien"),
                                               withScsiVendor("HITACHI")};
    // The three requested vendors are replaced by the chosen engines, here 3, 5 and 9 in id order,
    // each filled from the columns of its row.
    ASSERT_EQ(0, facade.getAutoSnapShotEngine(engines, 0));
    ASSERT_EQ(3u, engines.size());
    EXPECT_EQ(3, engines[0].getSnapShotEngineId());
    EXPECT_EQ("NetApp", engines[0].getSnapVendorName());
    EXPECT_EQ("ONTAP", engines[0].getSnapEngineName());
    EXPECT_EQ("libontap.so", engines[0].getSnapEngineDLL());
    EXPECT_EQ("9.1", engines[0].getVersion());
    EXPECT_EQ((1LL << 32) | 1, engines[0].getCapabilities());
    EXPECT_EQ(1, engines[0].getSnapShotEngineFlags());
    EXPECT_EQ(30, engines[0].getMountCacheExpiryInterval());
    EXPECT_EQ(60, engines[0].getMountStatusUpdateExpiryInterval());
    EXPECT_EQ(2, engines[0].getSnapEngineType());
    EXPECT_EQ("/opt/ontap", engines[0].getSnapEngineExePath());
    EXPECT_EQ(7, engines[0].getReserveField1());
    EXPECT_EQ(8, engines[0].getReserveField2());
    EXPECT_EQ("spare", engines[0].getReserveFieldStr());
    // ReserveField3 was never inserted for engine 3, so it reads 0.
    EXPECT_EQ(0, engines[0].getReserveField3());
    EXPECT_EQ("NETAPP", engines[0].getSCSIVendorName());
    EXPECT_EQ("LUN", engines[0].getProductName());
    EXPECT_EQ("0x83", engines[0].getVPDPages());
    EXPECT_EQ(5, engines[1].getSnapShotEngineId());
    EXPECT_EQ(9, engines[2].getSnapShotEngineId());

    // No engine for the vendors (or none asked): 100 with a text saying so,
    // in place of what an earlier failure left; no error line.
    RecordingLogSink log;
    // An earlier failure is left on the facade first, so the checks below show that the no-engine
    // result overwrites it.
    zqLeaveStaleFailure(facade);
    std::vector<SMSnapShotEngineInfo> none {withScsiVendor("unknown")};
    EXPECT_EQ(100, facade.getAutoSnapShotEngine(none, 0));
    EXPECT_TRUE(none.empty());
    zqExpectOwnFailure(facade, 100, "No snapshot engine was chosen");
    std::vector<SMSnapShotEngineInfo> empty;
    // An empty request list ends the same way as an unmatched vendor.
    EXPECT_EQ(100, facade.getAutoSnapShotEngine(empty, 0));
    zqExpectOwnFailure(facade, 100, "No snapshot engine was chosen");
    EXPECT_TRUE(log.lines().empty());
}

// A fetch that fails part-way is no list of engines: the call fails with the
// database's code, no engine is kept, and the facade holds 259 with the
// database's diagnostic.
TEST_F(SnapEnginesTest, AutoEngineFailsWhenAFetchFails)
{
    // The rows added here are what MM_SMGetAutoEngine hands back, kept in table
    // zqfx_MM_SMGetAutoEngine: engines 4, 6 and 8, then one whose fetch fails with an integer
    // overflow.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const MM_SMGetAutoEngine_t*>(nullptr)), "MM_SMGetAutoEngine");
    for (int id : {4, 6, 8})
        rows.add({{"o_SnapShotEngineId", std::to_string(id)}});
    rows.addFailingRow();
    std::vector<SMSnapShotEngineInfo> engines {withScsiVendor("A")};
    int rc = facade.getAutoSnapShotEngine(engines, 0);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    // Engines 4, 6 and 8 were fetched before the failure, yet the list comes back empty.
    EXPECT_TRUE(engines.empty());
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("integer overflow")) << facade.m_errorString;

    // A failed first fetch likewise.
    facade.resetError();
    // Removing the three good rows leaves only the failing row, so the very first fetch fails.
    db->exec("DELETE FROM zqfx_MM_SMGetAutoEngine");
    rows.addFailingRow();
    std::vector<SMSnapShotEngineInfo> lost {withScsiVendor("A")};
    rc = facade.getAutoSnapShotEngine(lost, 0);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_TRUE(lost.empty());
    EXPECT_EQ(259, facade.getErrorCode());
}

TEST_F(SnapEnginesTest, SnapToSnapRelationsBySelector)
{
    // Each case gives a selector, the id it filters on, and the relation ids expected, in order.
    struct Case {
        int selector, id;
        std::vector<int> ids;
    };
    // Traced from SetUp: selector 0 lists all relations; 1 filters by copy (40 gives 1 and 3); 2
    // by source host (12 gives 2); 4 by target host (13 gives 2 and 3). Copy 99, selector 3 and
    // selector 8 give empty lists, still with 0.
    const Case cases[] = {
        {0, 0, {1, 2, 3}}, {1, 40, {1, 3}}, {2, 12, {2}}, {4, 13, {2, 3}}, {1, 99, {}}, {3, 40, {}}, {8, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("selector " + std::to_string(c.selector));
        // Two default entries sit in the vector before each call, and the call replaces them even
        // when the result is empty.
        std::vector<SMSnapToSnapInfo> relations(2);
        ASSERT_EQ(0, facade.getSnapToSnapList(relations, c.id, c.selector));
        ASSERT_EQ(c.ids.size(), relations.size());
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(c.ids[i], relations[i].getSnapToSnapId());
    }
    std::vector<SMSnapToSnapInfo> relations;
    // The first relation for copy 40 is relation 1, from host 11 to host 12, with the CopyType 6
    // and target path set in SetUp.
    ASSERT_EQ(0, facade.getSnapToSnapList(relations, 40, 1));
    EXPECT_EQ(11, relations[0].getSrcCtrlHostId());
    EXPECT_EQ(12, relations[0].getTgtCtrlHostId());
    EXPECT_EQ(6, relations[0].getCopyType());
    EXPECT_EQ("/tgt", relations[0].getTgtPath());

    // A failed read leaves the caller's entries and logs the id.
    RecordingLogSink log;
    db->exec("DROP TABLE SMSnapToSnap");
    EXPECT_EQ(259, facade.getSnapToSnapList(relations, 12, 2));
    EXPECT_EQ(2u, relations.size());
    EXPECT_TRUE(log.contains("Failed to get list of SnapToSnap relation info for SrcCtrlHostId[12] due to error[259]"));
}

} // namespace
