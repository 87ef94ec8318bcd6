// Every failing call of the provisioning facade leaves its own code and a
// text a caller can show, also on a facade that failed before, and changes
// no row: a whole message that cannot be read, a procedure's refusal, a work
// list's error row, a database error, an argument that does not suit.
#include "SProvFixture.h"

#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SProvOwnFailuresTest : public SProvTest {
protected:
    void SetUp() override
    {
        SProvTest::SetUp();
        array(1, 10, 100);
        lun(5, 1, 10, 100, 3, 39);
        host(8, 11, 3);
    }
};

// A message of operation type 2 with one array family whose LUN entry
// cannot be read (its id is no number): its LUN list would read as empty.
MMSProvInfo unreadableMessage()
{
    MMSProvInfo info = SProvTest::message(0, 11, 3, 2);
    MMSProvArrayFamilyInfo family;
    sprovSetInt(family, MMSProvArrayFamilyInfo::kFamilyType, 1);
    sprovSetList(info, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
    SProvTest::setLUNs(info, {SProvTest::lunInfo(5, 1, 10, 100, 99)});
    std::string text = SProvTest::xml(info);
    const std::string::size_type at = text.find("LUNId=\"5\"");
    EXPECT_NE(std::string::npos, at) << text;
    text.replace(at, 9, "LUNId=\"abc\"");
    MMSProvInfo back;
    EXPECT_EQ(0, back.unserialize(text));
    return back;
}

// A whole write of the unreadable message, which it must leave as it was.
std::function<int(ZQMMDBSProvInfo&)> wholeWrite(int (ZQMMDBSProvInfo::*write)(MMSProvInfo&, DBtran*))
{
    return [write](ZQMMDBSProvInfo& f) {
        MMSProvInfo info = unreadableMessage();
        const std::string before = SProvTest::xml(info);
        const int rc = (f.*write)(info, nullptr);
        EXPECT_EQ(before, SProvTest::xml(info));
        return rc;
    };
}

TEST_F(SProvOwnFailuresTest, AFailureLeavesItsCodeAndANewText)
{
    const auto add = static_cast<int (ZQMMDBSProvInfo::*)(MMSProvInfo&, DBtran*)>(&ZQMMDBSProvInfo::addXDRInfoToDB);
    const auto update =
        static_cast<int (ZQMMDBSProvInfo::*)(MMSProvInfo&, DBtran*)>(&ZQMMDBSProvInfo::updateXDRInfoToDB);
    const auto remove =
        static_cast<int (ZQMMDBSProvInfo::*)(MMSProvInfo&, DBtran*)>(&ZQMMDBSProvInfo::deleteXDRInfoFromDB);
    db->installRoutine("SProv_CleanupOperation",
                       "SELECT '<MMSProvInfo errorCode=\"7\" errorString=\"the array refused it\"/>' AS o_outXML");
    db->installRoutine("SProv_GetDisksToDelete",
                       "SELECT 1 AS o_ArrayNum, 2 AS o_AppId, "
                       "'<MMSProvInfo errorCode=\"12\" errorString=\"no disks today\"/>' AS o_outXML");
    zqExpectOwnFailures<ZQMMDBSProvInfo>(
        {
            {"whole add of a message that cannot be read", wholeWrite(add), 103, 103,
             "the provisioning message cannot be read: an entry of the LUN list is not readable"},
            {"whole update of a message that cannot be read", wholeWrite(update), 103, 103,
             "the provisioning message cannot be read"},
            {"whole delete of a message that cannot be read", wholeWrite(remove), 103, 103,
             "the provisioning message cannot be read"},
            {"a procedure's refusal",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvInfo info = SProvTest::message(0, 11, 3, 2);
                 return f.doSProvCleanUp(info, nullptr);
             },
             -1, 7, "the array refused it"},
            {"a work list's error row",
             [](ZQMMDBSProvInfo& f) {
                 std::list<MMSProvInfo> infos;
                 return f.getDisksToDelete(infos, nullptr);
             },
             -1, 12, "no disks today"},
            {"a database error on a single delete",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvLUNInfo lun = SProvTest::lunInfo(5, 1, 10, 100);
                 zqArmFault("DELETE FROM", 1, 10, "disk I/O error (injected)");
                 return f.deleteXDRInfoFromDB(lun, nullptr);
             },
             259, 259, "disk I/O error (injected)"},
            {"a host id that does not suit the operation",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvHostInfo host;
                 sprovSetInt(host, MMSProvHostInfo::kHostId, 8);
                 return f.manageHost(host, 1);
             },
             -1, 103, "the host id does not suit the operation"},
            {"a user id wider than its column",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvInfo info = SProvTest::message(0, 11, (1LL << 32) + 3);
                 return f.getHostList(info);
             },
             103, 103, "user id [4294967299] does not fit a 32-bit id"},
        },
        db.get());
}

} // namespace
