// Vendor lists: drive vendors named by their drive type, library and copy
// manager vendors with their texts, empty tables, failures and releases.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMLibraryVendorInfo.h"
#include "facades/ZQMMDBVendorInfo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tables start empty; each test inserts only the rows it needs.
class VendorListTest : public ZqDbTest {
protected:
    RecordingLogSink log;
    ZQMMDBVendorInfo facade;
};

TEST_F(VendorListTest, DriveVendorsNamedByTheirDriveType)
{
    // Drive type 4's name and the third vendor's name are 16 characters each, and both come back
    // cut to 15.
    db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName) VALUES (3, 'LTO-9'), (4, 'abcdefghijklmnop')");
    // Drive type 77 has no row. Its vendor is still listed, with an empty type name.
    db->exec("INSERT INTO MMDriveVendorInfo (vendor, model, driveTypeId) VALUES "
             "('ACME', 'm1', 3), ('ACME', 'm2', 77), ('VENDORNAME16CHRS', 'm3', 4)");
    MMGetDriveVendorInfoListReq req;
    MMGetDriveVendorInfoListResp resp;
    ASSERT_EQ(0, facade.getDriveVendorList(req, resp));
    ASSERT_EQ(3u, resp.numVendors);
    ASSERT_NE(nullptr, resp.vendors);
    // Entries come back in the order the rows were inserted.
    EXPECT_STREQ("ACME", resp.vendors[0].vendor);
    EXPECT_STREQ("m1", resp.vendors[0].model);
    EXPECT_STREQ("LTO-9", resp.vendors[0].driveTypeName);
    EXPECT_STREQ("", resp.vendors[1].driveTypeName); // drive type 77 unknown
    EXPECT_STREQ("VENDORNAME16CHR", resp.vendors[2].vendor);
    EXPECT_STREQ("abcdefghijklmno", resp.vendors[2].driveTypeName);
    facade.freeDriveVendorInfoResp(resp);
    // Releasing the list nulls the array and zeroes the count. A second release of the released
    // response still leaves the array null.
    EXPECT_EQ(nullptr, resp.vendors);
    EXPECT_EQ(0u, resp.numVendors);
    facade.freeDriveVendorInfoResp(resp);
    EXPECT_EQ(nullptr, resp.vendors);
}

TEST_F(VendorListTest, EmptyTablesGiveNoArray)
{
    // With nothing in the tables, each of the three reads returns 0 with a count of 0 and no
    // array.
    MMGetDriveVendorInfoListReq dreq;
    MMGetDriveVendorInfoListResp dresp;
    EXPECT_EQ(0, facade.getDriveVendorList(dreq, dresp));
    EXPECT_EQ(0u, dresp.numVendors);
    EXPECT_EQ(nullptr, dresp.vendors);

    MMGetLibraryVendorInfoListReq lreq;
    MMGetLibraryVendorInfoListResp lresp;
    EXPECT_EQ(0, facade.getLibraryVendorList(lreq, lresp));
    EXPECT_EQ(0u, lresp.numVendors);
    EXPECT_EQ(nullptr, lresp.vendors);

    MMGetCopyMgrVendorInfoListReq creq;
    MMGetCopyMgrVendorInfoListResp cresp;
    EXPECT_EQ(0, facade.getCopyMgrVendorList(creq, cresp));
    EXPECT_EQ(0u, cresp.numVendors);
    EXPECT_EQ(nullptr, cresp.vendors);
}

TEST_F(VendorListTest, LibraryAndCopyManagerTexts)
{
    // A 2000-character library text comes back cut to 1023 characters, and a NULL text comes back
    // as an empty string.
    const std::string longText(2000, 't');
    db->exec("INSERT INTO MMLibraryVendorInfo (vendor, model, vendorText) VALUES ('A', 'a1', NULL), ('B', 'b1', '" +
             longText + "')");
    // A 256-character copy manager text comes back cut to 255.
    db->exec("INSERT INTO MMCopyMgrVendorInfo (vendor, model, vendorText) VALUES ('C', 'c1', '" +
             std::string(256, 'c') + "')");

    MMGetLibraryVendorInfoListReq lreq;
    MMGetLibraryVendorInfoListResp lresp;
    ASSERT_EQ(0, facade.getLibraryVendorList(lreq, lresp));
    ASSERT_EQ(2u, lresp.numVendors);
    EXPECT_STREQ("", lresp.vendors[0].vendorText);
    EXPECT_EQ(longText.substr(0, 1023), std::string(lresp.vendors[1].vendorText));
    EXPECT_STREQ("b1", lresp.vendors[1].model);
    facade.freeLibraryVendorInfoResp(lresp);
    // The second release runs on an already released response; afterwards the array is null and
    // the count 0.
    facade.freeLibraryVendorInfoResp(lresp);
    EXPECT_EQ(nullptr, lresp.vendors);
    EXPECT_EQ(0u, lresp.numVendors);

    MMGetCopyMgrVendorInfoListReq creq;
    MMGetCopyMgrVendorInfoListResp cresp;
    ASSERT_EQ(0, facade.getCopyMgrVendorList(creq, cresp));
    ASSERT_EQ(1u, cresp.numVendors);
    EXPECT_EQ(std::string(255, 'c'), std::string(cresp.vendors[0].vendorText));
    facade.freeCopyMgrVendorInfoResp(cresp);
    facade.freeCopyMgrVendorInfoResp(cresp);
    EXPECT_EQ(nullptr, cresp.vendors);
}

TEST_F(VendorListTest, LibraryRowWithoutTextLeavesTheEntry)
{
    // The row's text is never set. The copy returns 0, keeps the entry's earlier text and copies
    // only the vendor.
    MMLibraryVendorInfo_t row;
    zqstrcpy(row.vendor, "V");
    MMLibraryVendorInfoMsg entry;
    zqstrcpy(entry.vendorText, "kept");
    EXPECT_EQ(0, facade.copyDBLibraryVendorToXDR(entry, row));
    EXPECT_STREQ("kept", entry.vendorText);
    EXPECT_STREQ("V", entry.vendor);
}

// fault is the statement text the armed failure matches, and line is the log message the failure
// must leave.
struct FailCase {
    const char* what;
    const char* fault;
    const char* line;
};

TEST_F(VendorListTest, FailedReadsLeaveNoList)
{
    db->exec("INSERT INTO MMDriveType (DriveTypeId, DriveTypeName) VALUES (3, 'LTO-9')");
    db->exec("INSERT INTO MMDriveVendorInfo (vendor, model, driveTypeId) VALUES ('ACME', 'm1', 3)");
    db->exec("INSERT INTO MMLibraryVendorInfo (vendor, model) VALUES ('A', 'a1')");
    // Both statements behind the drive vendor list are faulted in turn: the drive type read and
    // the drive vendor read.
    const FailCase cases[] = {
        {"drive types", "FROM \"MMDriveType\"", "Failed to retrieve DriveType List due to error 259"},
        {"drive vendors", "FROM \"MMDriveVendorInfo\"", "Failed to retrieve DriveVendor List due to error 259"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        MMGetDriveVendorInfoListReq req;
        MMGetDriveVendorInfoListResp resp;
        ASSERT_EQ(0, facade.getDriveVendorList(req, resp)); // an earlier list is dropped by the next read
        zqArmFault(c.fault, 1, 10, "disk I/O error");
        EXPECT_EQ(-1, facade.getDriveVendorList(req, resp));
        EXPECT_EQ(259, facade.getErrorCode());
        // Just before, resp held a list from the successful read. The failed read must still leave
        // no array and a zero count.
        EXPECT_EQ(nullptr, resp.vendors);
        EXPECT_EQ(0u, resp.numVendors);
        EXPECT_TRUE(log.contains(c.line));
    }

    MMGetLibraryVendorInfoListReq lreq;
    MMGetLibraryVendorInfoListResp lresp;
    // The library read has no earlier successful read; it fails on its own statement and must
    // still leave the array null.
    zqArmFault("FROM \"MMLibraryVendorInfo\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getLibraryVendorList(lreq, lresp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(nullptr, lresp.vendors);
    EXPECT_TRUE(log.contains("Failed to retrieve Library Vendor List due to error 259"));
}

} // namespace
