// The duplicate barcode list: media in slots that share a barcode (the
// procedure's rows), then every medium of a barcode several media carry with
// its location text (the cursor's rows), cut to the entry's fields.
#include "reports/report/ReportFixture.h"

#include "Db/Proc/RptGetDuplicateBarCodeForSlot.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqProcRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture whose SetUp stores both media that count as duplicates and media that do not, so each
// test reads the same set through getDuplicateBarcodeList.
class ReportBarcodesTest : public ReportTest {
protected:
    // Every medium gets export location 6, so a medium outside the library reads "Out - vault";
    // guid is stored in mediaText1.
    void add(int id, const std::string& barCode, int libraryId, int location, int typeId = 1,
             const std::string& guid = "")
    {
        db->insertRow("MMMedia",
                      {{"MediaId", id},
                       {"MediaTypeId", typeId},
                       {"BarCode", barCode},
                       {"LibraryId", libraryId},
                       {"MediaLocation", location},
                       {"ExportLocationId", 6},
                       {"mediaText1", guid}});
    }
    void inSlot(int slotId, int mediaId, int libraryId)
    {
        // The slot's own barcode is the text "slot N", and that text is what the report shows as
        // the location of a medium in the slot.
        db->exec("INSERT INTO MMSlot (SlotId, BarCode, MediaId, LibraryId) VALUES (" + n(slotId) + ", 'slot " +
                 n(slotId) + "', " + n(mediaId) + ", " + n(libraryId) + ")");
    }
    static std::vector<std::string> column(const std::vector<DuplicateBarcodeInfo>& list, int which)
    {
        std::vector<std::string> out;
        for (const DuplicateBarcodeInfo& e : list)
            out.push_back(which == 0 ? e.barCode : which == 1 ? e.library : e.location);
        return out;
    }
    void SetUp() override
    {
        ReportTest::SetUp();
        addLibrary(4, 1, "four");
        // Library 5's name is 200 characters long, so its "Alias " text comes back cut to 127
        // characters.
        addLibrary(5, 1, std::string(200, 'l'));
        addExportLocation(6, "vault");
        add(1, "DUP", 4, 1);
        inSlot(11, 1, 4);
        add(2, "DUP", 5, 1);
        inSlot(12, 2, 5);
        // Medium 3 shares "DUP" but is in no slot, so only the cursor lists it, with its export
        // location as the place.
        add(3, "DUP", 4, 3);
        add(4, "DRV", 4, 2);
        // Drive 40 holds medium 4; its 100-character name comes back cut to 63 characters.
        addDrive(40, 4, std::string(100, 'd'));
        // Medium 5's location 0 gives no place: the failure is logged and its entry still appears
        // with an empty location.
        add(5, "DRV", 4, 0);
        add(6, "UNIQUE", 4, 1);
        // Media 7 and 8 share "GUID" but differ in mediaText1, and 9 and 10 share "DISK" with type
        // 10001; none of these four is in the expected list.
        add(7, "GUID", 4, 1, 1, "g7");
        add(8, "GUID", 4, 1, 1, "g8");
        add(9, "DISK", 4, 1, 10001);
        add(10, "DISK", 4, 1, 10001);
    }
};

TEST_F(ReportBarcodesTest, SlotRowsThenEveryMediumOfADuplicatedBarcode)
{
    std::vector<DuplicateBarcodeInfo> list(1);
    zqstrcpy(list[0].barCode, "before");
    // The list starts with one entry, which stays first: the call appends and returns 1 on
    // success.
    ASSERT_EQ(1, rpt.getDuplicateBarcodeList(list)) << rpt.m_errorString;
    const std::string lib5 = ("Alias " + std::string(200, 'l')).substr(0, 127);
    // The slot rows of media 1 and 2 come first, then the cursor lists every medium of DRV and
    // DUP, DRV's two before DUP's three.
    EXPECT_EQ((std::vector<std::string> {"before", "DUP", "DUP", "DRV", "DRV", "DUP", "DUP", "DUP"}), column(list, 0));
    EXPECT_EQ((std::vector<std::string> {"", "Alias four", lib5, "Alias four", "Alias four", "Alias four", lib5,
                                         "Alias four"}),
              column(list, 1));
    EXPECT_EQ((std::vector<std::string> {"", "slot 11", "slot 12", std::string(63, 'd'), "", "slot 11", "slot 12",
                                         "Out - vault"}),
              column(list, 2));
    EXPECT_TRUE(logged("Failed to getMediaLocation for [5]"));

    // Nothing duplicated: 1 and nothing appended.
    db->exec("DELETE FROM MMMedia WHERE BarCode IN ('DUP', 'DRV')");
    list.clear();
    // With DUP and DRV gone, only the unique barcode and the two left-out pairs remain.
    ASSERT_EQ(1, rpt.getDuplicateBarcodeList(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(ReportBarcodesTest, PlacesAreReadOncePerKindWhateverTheNumberOfMedia)
{
    const auto statementsOfOneList = [&] {
        std::vector<DuplicateBarcodeInfo> list;
        // The difference between the counts taken around one call is the number of statements that
        // call runs.
        const unsigned long long before = zqDbStatementCount();
        EXPECT_EQ(1, rpt.getDuplicateBarcodeList(list)) << rpt.m_errorString;
        return zqDbStatementCount() - before;
    };
    const unsigned long long few = statementsOfOneList();
    // Twenty more duplicated barcodes, each with one medium in a slot and one in a drive, must
    // leave that number unchanged, so places are not read once per medium.
    for (int i = 0; i < 20; ++i) {
        add(100 + 2 * i, "MORE" + n(i), 4, 1);
        inSlot(100 + 2 * i, 100 + 2 * i, 4);
        add(101 + 2 * i, "MORE" + n(i), 4, 2);
        addDrive(100 + 2 * i, 101 + 2 * i, "drive " + n(i));
    }
    EXPECT_EQ(few, statementsOfOneList());
}

TEST_F(ReportBarcodesTest, AFailureKeepsWhatWasAppended)
{
    // ZqProcRows gives the procedure's rows in place of its body: one row whose 80-character
    // location is cut to 63.
    ZqProcRows rows(*db, zqRowLayout(static_cast<const RptGetDuplicateBarCodeForSlot_t*>(nullptr)),
                    "rptGetDuplicateBarCodeForSlot");
    rows.add({{"barCode", "'B1'"}, {"location", ZqProcRows::lit(std::string(80, 's'))}});
    // The fault hits a statement of the cursor's batch, so the procedure's row is already appended
    // and stays in the list.
    zqArmFault("kept AS", 1, 5, "disk I/O error");
    std::vector<DuplicateBarcodeInfo> list;
    EXPECT_EQ(0, rpt.getDuplicateBarcodeList(list));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(std::string(63, 's'), list[0].location);
    EXPECT_TRUE(logged("Error fetching duplicate barcode. Error [disk I/O error"));

    // A failing row after B1 makes the procedure itself fail: B1 is still appended and the call
    // stops with error code 259.
    rows.addFailingRow();
    list.clear();
    EXPECT_EQ(0, rpt.getDuplicateBarcodeList(list));
    EXPECT_EQ(1u, list.size()); // the cursor is not read
    EXPECT_EQ(259, rpt.m_errorCode);
}

TEST_F(ReportBarcodesTest, AReportStoppedEarlyLeavesNothingForTheNextCall)
{
    // The cursor's batch fails part-way; the next call on the same
    // connection runs it whole (no intermediate table survives the stop).
    zqArmFault("kept AS", 1, 5, "disk I/O error");
    std::vector<DuplicateBarcodeInfo> list;
    EXPECT_EQ(0, rpt.getDuplicateBarcodeList(list));
    zqDbClearFaults();
    ZQMMDBInfoForRpt again;
    list.clear();
    ASSERT_EQ(1, again.getDuplicateBarcodeList(list)) << again.m_errorString;
    // The same list as in the first test, without its leading entry.
    EXPECT_EQ((std::vector<std::string> {"DUP", "DUP", "DRV", "DRV", "DUP", "DUP", "DUP"}), column(list, 0));
}

} // namespace
