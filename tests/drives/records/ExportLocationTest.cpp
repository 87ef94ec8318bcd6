// Export locations: add, read, change and remove through the facade, and the
// table's failures in the facade's error holder.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "Db/Platform/MMExportLocation.h"
#include "facades/ZQMMDBExportLocation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Fixture holding one facade that each test reuses across its calls, so later checks see the error
// holder the earlier calls left.
class ExportLocationTest : public ZqDbTest {
protected:
    RecordingLogSink log;
    ZQMMDBExportLocation facade;
};

TEST_F(ExportLocationTest, AddReadUpdateRemove)
{
    std::int32_t id = 0;
    // id is filled with the new row's id; a second add must get a different one.
    ASSERT_EQ(0, facade.addExportLocation(id, "vault", 5, "offsite", nullptr));
    ASSERT_GT(id, 0);
    std::int32_t second = 0;
    // A null fourth argument is accepted when adding.
    ASSERT_EQ(0, facade.addExportLocation(second, "shelf", 6, nullptr, nullptr));
    EXPECT_NE(id, second);

    MMExportLocation_t row;
    ASSERT_EQ(0, facade.getInfo(id, row, nullptr));
    EXPECT_EQ(id, row.ExportLocationId);
    EXPECT_STREQ("vault", row.ExportLocationName);
    EXPECT_EQ(5, row.Reserved1);
    EXPECT_STREQ("offsite", row.ReservedText1);

    ASSERT_EQ(0, facade.updateExportLocation(id, "vault2", 7, "elsewhere", nullptr));
    MMExportLocation_t changed;
    ASSERT_EQ(0, facade.getInfo(id, changed, nullptr));
    EXPECT_STREQ("vault2", changed.ExportLocationName);
    EXPECT_EQ(7, changed.Reserved1);
    EXPECT_STREQ("elsewhere", changed.ReservedText1);

    ASSERT_EQ(0, facade.removeExportLocation(id, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM MMExportLocation WHERE ExportLocationId = " + std::to_string(id)));
    // After removing vault, only shelf remains in the table.
    EXPECT_EQ(1, db->queryInt("SELECT COUNT(*) FROM MMExportLocation"));
}

TEST_F(ExportLocationTest, LongNameIsCutToItsColumn)
{
    // A 400-character name is cut to its first 256 characters when stored.
    const std::string name(400, 'n');
    std::int32_t id = 0;
    ASSERT_EQ(0, facade.addExportLocation(id, name.c_str(), 0, "", nullptr));
    MMExportLocation_t row;
    ASSERT_EQ(0, facade.getInfo(id, row, nullptr));
    EXPECT_EQ(name.substr(0, 256), std::string(row.ExportLocationName));
}

TEST_F(ExportLocationTest, TableFailuresReachTheFacade)
{
    std::int32_t id = 42;
    // A null name fails with code 103, leaves id at 42 and adds no row.
    EXPECT_EQ(-1, facade.addExportLocation(id, nullptr, 0, "", nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(42, id);
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM MMExportLocation"));

    MMExportLocation_t row;
    // Reading missing id 9 gives -1, code 259 and a non-empty error text.
    EXPECT_EQ(-1, facade.getInfo(9, row, nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_NE('\0', facade.m_errorString[0]);

    // Updating the missing row also gives 259 and creates nothing.
    EXPECT_EQ(-1, facade.updateExportLocation(9, "x", 1, "y", nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM MMExportLocation"));
}

} // namespace
