// The mount status time of a set's volumes stamped through its procedure.
#include "snapshot/sets/snapshot/SnapRecordBuilders.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MM_SMUpdateMountStatusTime.h"

#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks that updateVolumeMountStatusTimeForLinkedVolumes sends the set's volume ids as the XML
// request built by buildXMLStrForSMVolumeMountStatusTimeUpdate and stamps MountStatusUpdateTime.
// It also checks that an unknown volume, or an error row from MM_SMUpdateMountStatusTime, fails
// with that code, set status 60257 and a text naming the request once.
class SnapMountStatusTimeTest : public ZqDbTest {
protected:
    ZQMMDBSnapInfo facade;
};

TEST_F(SnapMountStatusTimeTest, ListedVolumesAreStampedAndAnUnknownOneFailsTheSet)
{
    SMVolSnapInfo set;
    set.addVolume(newVolume(-1));
    set.addVolume(newVolume(-2));
    set.addSnap(newSnap(-11));
    set.addVolSnapMap(newMap(-1, -11));
    set.addVolSnapMap(newMap(-2, -11));
    // Stores the set; the stored volume ids are then read back from it.
    ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
    const int a = set.volumes().front().getSMVolumeId();
    const int b = set.volumes().back().getSMVolumeId();
    // Zeroed so that the count of stamped rows below shows both volumes were written.
    db->exec("UPDATE SMVolume SET MountStatusUpdateTime = 0");

    std::string text;
    // Ids appear in set order, each in its own Id element under one root element.
    EXPECT_EQ(0, facade.buildXMLStrForSMVolumeMountStatusTimeUpdate(set, text));
    EXPECT_EQ("<MM_SMUpdateSMVolumeTable><Id>" + std::to_string(a) + "</Id><Id>" + std::to_string(b) +
                  "</Id></MM_SMUpdateSMVolumeTable>",
              text);
    EXPECT_EQ(0, facade.updateVolumeMountStatusTimeForLinkedVolumes(set, 0, nullptr)) << facade.m_errorString;
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM SMVolume WHERE MountStatusUpdateTime > 0"));

    SMVolSnapInfo unknown;
    unknown.addVolume(newVolume(987654));
    // Volume 987654 has no row; the call returns 100 and marks the set's status.
    EXPECT_EQ(100, facade.updateVolumeMountStatusTimeForLinkedVolumes(unknown, 0, nullptr));
    EXPECT_EQ(60257, unknown.getStatus());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "Failed to update MountStatusTime for volumes."));
}

// The failure's text names the request once, inside its message, with the
// code and reason after it.
TEST_F(SnapMountStatusTimeTest, TheFailureTextNamesTheRequestOnce)
{
    SMVolSnapInfo unknown;
    unknown.addVolume(newVolume(987654));
    unknown.addVolume(newVolume(987655));
    std::string request;
    facade.buildXMLStrForSMVolumeMountStatusTimeUpdate(unknown, request);
    EXPECT_EQ(100, facade.updateVolumeMountStatusTimeForLinkedVolumes(unknown, 0, nullptr));
    const std::string text = facade.m_errorString;
    // The reason after "100:" is empty here, and find and rfind agreeing shows the request text
    // appears exactly once.
    EXPECT_EQ("Failed to update MountStatusTime for volumes. XmlStr[" + request + "] with error [100:].", text);
    EXPECT_EQ(text.find(request), text.rfind(request)) << text;
}

TEST_F(SnapMountStatusTimeTest, AnErrorRowOfTheProcedureFailsTheSet)
{
    // Replaces the procedure's result with one error row, code 103 with a reason, which must
    // become the return value, the facade's code, the set status and part of the text.
    ZqProcRows rows(*db, zqRowLayout(static_cast<MM_SMUpdateMountStatusTime_t*>(nullptr)),
                    "MM_SMUpdateMountStatusTime");
    rows.add({{"o_ErrorCode", "103"}, {"o_ErrorStr", ZqProcRows::lit("the request is not its document")}});
    SMVolSnapInfo set;
    set.addVolume(newVolume(5));
    EXPECT_EQ(103, facade.updateVolumeMountStatusTimeForLinkedVolumes(set, 0, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    EXPECT_EQ(60257, set.getStatus());
    EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "with error [103:the request is not its document]"));
}

} // namespace
