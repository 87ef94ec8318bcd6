// Every failing call of the media group facade leaves its own code and a text
// a caller can act on, also on a facade that failed before, and changes no
// row: the data mover type without an answer or on a database error (with
// the database's diagnostic), the media refresh settings a move of a copy
// could not read, a link that is not there, a pool of another library.
#include "media/media/MediaFixture.h"

#include "facades/ZQMMDBMediaGroupInfo.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class MediaGroupOwnFailuresTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        db->exec("INSERT INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (10, 'mp10', 1)");
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId, clientId, drivePoolType) VALUES "
                 "(100, 'dp100', 10, 7, 1)");
        db->exec("INSERT INTO MMDataPath (dataPathId, copyId, drivePoolId, spareGroupId, dataPathFlag) VALUES "
                 "(21, 11, 100, 5, 1)");
        db->exec("INSERT INTO MMMediaGroup (MediaGroupId, MediaGroupName, DrivePoolId, LibraryId, CopyId, "
                 "SpareGroupId, DataPathId) VALUES (31, 'g31', 100, 1, 11, 5, 21)");
        db->exec("INSERT INTO archCopyMediaRefreshProp VALUES (11, 12, 0, 0, 0, 0)");
    }
};

std::function<int(ZQMMDBmediaGroupInfo&)> dataMoverType(int copyId)
{
    return [copyId](ZQMMDBmediaGroupInfo& f) {
        int poolType = 0;
        int moverType = 0;
        return f.getDatamoverType(1, copyId, 0, 0, poolType, moverType, nullptr);
    };
}

TEST_F(MediaGroupOwnFailuresTest, AFailureLeavesItsCodeAndANewText)
{
    zqExpectOwnFailures<ZQMMDBmediaGroupInfo>(
        {
            {"data mover type without an answer", dataMoverType(99), -1, 259,
             "no data mover type for copy [99], volume [0], drive pool [0]"},
            {"data mover type on a database error",
             [](ZQMMDBmediaGroupInfo& f) {
                 zqArmFault("MMGetDataMoverType", 1, 10, "disk I/O error (injected)");
                 return dataMoverType(11)(f);
             },
             -1, 259, "disk I/O error (injected)"},
            {"move of a copy whose media refresh settings cannot be read",
             [](ZQMMDBmediaGroupInfo& f) {
                 zqArmFault("archCopyMediaRefreshProp", 1, 10, "disk I/O error (injected)");
                 return f.changeScratchPool(11, 6, 200, nullptr);
             },
             -1, 259, "disk I/O error (injected)"},
            {"no link of the job in the group",
             [](ZQMMDBmediaGroupInfo& f) {
                 int consumer = 0;
                 return f.getResourceConsumerId(31, 77, consumer, nullptr);
             },
             -1, 262, "The database returned no row"},
            {"a drive pool of another library",
             [](ZQMMDBmediaGroupInfo& f) {
                 MMGetMediaGroupListReq req;
                 req.libraryId = 2;
                 req.drivePoolId = 100;
                 MMGetMediaGroupListResp resp;
                 const int rc = f.getMediaGroupList(req, resp);
                 f.freeGetMediaGroupListResp(resp);
                 return rc;
             },
             -1, 103, "The Drive Pool 100 does not belong to Library 2."},
        },
        db.get());
}

} // namespace
