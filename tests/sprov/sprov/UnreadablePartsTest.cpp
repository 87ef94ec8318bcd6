// A part of a request or of a record that cannot be read (a value that is no
// number, an element of another class) is refused with 103 and a text naming
// it before anything is read or written, on a new facade and on one that
// failed before: it is never taken for id 0.
#include "SProvFixture.h"

#include "Db/Platform/SProvHost.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class SProvUnreadablePartsTest : public SProvTest {
protected:
    void SetUp() override
    {
        SProvTest::SetUp();
        array(1, 10, 100);
        lun(5, 1, 10, 100, 3, 39);
        host(8, 11, 3);
        host(9, 12, 0); // what a request read as user 0 would find
    }
};

const char kUnreadable[] = "the provisioning message cannot be read: ";

// m with the first from of its text replaced by to, read back: the
// replaced part is held as it is and cannot be read.
template <class M> M spoiled(const M& m, const std::string& from, const std::string& to)
{
    std::string text = SProvTest::xml(m);
    const std::string::size_type at = text.find(from);
    EXPECT_NE(std::string::npos, at) << text;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    M back;
    EXPECT_EQ(0, back.unserialize(text)) << text;
    return back;
}

MMSProvHostInfo readableHost()
{
    MMSProvHostInfo h;
    sprovSetEntityId<ClientEntity>(h, MMSProvHostInfo::kClient, 11);
    sprovSetEntityId<UserEntity>(h, MMSProvHostInfo::kUser, 3);
    sprovSetEntityId<UserGroupEntity>(h, MMSProvHostInfo::kUserGroup, 4);
    MMSProvReserve reserve;
    sprovSetInt(reserve, MMSProvReserve::kNumber1, 6);
    sprovSetPart(h, MMSProvHostInfo::kReserve, reserve);
    return h;
}

MMSProvLUNInfo lunOfUser(long long lunId, long long user)
{
    MMSProvLUNInfo l = SProvTest::lunInfo(lunId, 1, 10, 100, 39);
    sprovSetEntityId<UserEntity>(l, MMSProvLUNInfo::kUser, user);
    return l;
}

// A request of user 3 with LUN 5 of user 4.
MMSProvInfo requestWithLUN()
{
    MMSProvInfo info = SProvTest::message(0, 11, 3, 1);
    SProvTest::setLUNs(info, {lunOfUser(5, 4)});
    return info;
}

// A call of the facade on a copy of message, with every statement armed to
// fail: the refusal comes before anything is read or written, so none may
// run, and the message stays as it was.
template <class M>
std::function<int(ZQMMDBSProvInfo&)> refused(const M& message, std::function<int(ZQMMDBSProvInfo&, M&)> call)
{
    return [message, call](ZQMMDBSProvInfo& f) {
        M m = message;
        const std::string before = SProvTest::xml(m);
        zqArmFault("", 0, 10, "disk I/O error (injected)");
        const int rc = call(f, m);
        std::string statement;
        EXPECT_FALSE(zqDbFaultFired(&statement)) << "a statement ran: " << statement;
        EXPECT_EQ(before, SProvTest::xml(m));
        return rc;
    };
}

using Info = std::function<int(ZQMMDBSProvInfo&, MMSProvInfo&)>;
using Host = std::function<int(ZQMMDBSProvInfo&, MMSProvHostInfo&)>;
using LUN = std::function<int(ZQMMDBSProvInfo&, MMSProvLUNInfo&)>;

const Info kHostList = [](ZQMMDBSProvInfo& f, MMSProvInfo& m) { return f.getHostList(m); };
const Host kAddHost = [](ZQMMDBSProvInfo& f, MMSProvHostInfo& h) { return f.addXDRInfoToDB(h, nullptr); };

TEST_F(SProvUnreadablePartsTest, AnUnreadablePartIsRefusedBeforeAnythingIsReadOrWritten)
{
    const MMSProvInfo request = SProvTest::message(0, 11, 3);
    const MMSProvHostInfo hostRecord = readableHost();
    const std::string userText = std::string(kUnreadable) + "the request's user is not readable";
    const std::string lunUser = std::string(kUnreadable) + "the LUN's user is not readable";
    zqExpectOwnFailures<ZQMMDBSProvInfo>(
        {
            {"host list, a user id that is no number",
             refused<MMSProvInfo>(spoiled(request, "userId=\"3\"", "userId=\"abc\""), kHostList), 103, 103,
             userText.c_str()},
            {"host list, a user of another class",
             refused<MMSProvInfo>(spoiled(request, "<UserEntity userId=\"3\"/>", "<ClientEntity clientId=\"3\"/>"),
                                  kHostList),
             103, 103, userText.c_str()},
            {"host list, options that cannot be read",
             refused<MMSProvInfo>(spoiled(request, "jobId=\"42\"", "jobId=\"4x\""), kHostList), 103, 103,
             "the request's options is not readable"},
            {"host add, a client id that is no number",
             refused<MMSProvHostInfo>(spoiled(hostRecord, "clientId=\"11\"", "clientId=\"x\""), kAddHost), 103, 103,
             "the provisioning message cannot be read: the host's client is not readable"},
            {"host add, a user of another class",
             refused<MMSProvHostInfo>(
                 spoiled(hostRecord, "<UserEntity userId=\"3\"/>", "<UserGroupEntity userGroupId=\"3\"/>"), kAddHost),
             103, 103, "the host's user is not readable"},
            {"host add, a user group id that is no number",
             refused<MMSProvHostInfo>(spoiled(hostRecord, "userGroupId=\"4\"", "userGroupId=\"g\""), kAddHost), 103,
             103, "the host's user group is not readable"},
            {"host add, a reserve that cannot be read",
             refused<MMSProvHostInfo>(spoiled(hostRecord, "reserveNumber1=\"6\"", "reserveNumber1=\"six\""), kAddHost),
             103, 103, "the host's reserve is not readable"},
            {"host added by operation, a user id that is no number",
             refused<MMSProvHostInfo>(spoiled(hostRecord, "userId=\"3\"", "userId=\"abc\""),
                                      [](ZQMMDBSProvInfo& f, MMSProvHostInfo& h) { return f.manageHost(h, 1); }),
             -1, 103, "the host's user is not readable"},
            {"host row, a user id that is no number",
             refused<MMSProvHostInfo>(spoiled(hostRecord, "userId=\"3\"", "userId=\"abc\""),
                                      [](ZQMMDBSProvInfo& f, MMSProvHostInfo& h) {
                                          SProvHost_t row {};
                                          row.UserId = 7;
                                          const int rc = f.copyXDRInfoToDB(row, h);
                                          EXPECT_EQ(7, row.UserId); // the row untouched
                                          return rc;
                                      }),
             103, 103, "the host's user is not readable"},
            {"LUN add, a user id that is no number",
             refused<MMSProvLUNInfo>(
                 spoiled(lunOfUser(0, 3), "userId=\"3\"", "userId=\"abc\""),
                 [](ZQMMDBSProvInfo& f, MMSProvLUNInfo& l) { return f.addXDRInfoToDB(l, nullptr); }),
             103, 103, lunUser.c_str()},
            {"LUN update, a user of another class",
             refused<MMSProvLUNInfo>(
                 spoiled(lunOfUser(5, 4), "<UserEntity userId=\"4\"/>", "<ClientEntity clientId=\"4\"/>"),
                 [](ZQMMDBSProvInfo& f, MMSProvLUNInfo& l) { return f.updateXDRInfoToDB(l, nullptr); }),
             103, 103, lunUser.c_str()},
            {"exchange read, a request user id that is no number",
             refused<MMSProvInfo>(spoiled(request, "userId=\"3\"", "userId=\"abc\""),
                                  [](ZQMMDBSProvInfo& f, MMSProvInfo& m) { return f.getSProvInfo(m, nullptr); }),
             -1, 103, userText.c_str()},
            {"exchange update, a LUN user id that is no number",
             refused<MMSProvInfo>(spoiled(requestWithLUN(), "userId=\"4\"", "userId=\"abc\""),
                                  [](ZQMMDBSProvInfo& f, MMSProvInfo& m) { return f.updateSProvInfo(m, nullptr); }),
             -1, 103, lunUser.c_str()},
            {"LUNs resolved to users, a LUN user id that is no number",
             refused<MMSProvInfo>(spoiled(requestWithLUN(), "userId=\"4\"", "userId=\"abc\""),
                                  [](ZQMMDBSProvInfo& f, MMSProvInfo& m) { return f.resolveLunsToUsers(m, nullptr); }),
             -1, 103, lunUser.c_str()},
        },
        db.get());
}

// The Korvid twins report a refusal into the message too, as any failure of
// theirs; nothing else of the message changes.
TEST_F(SProvUnreadablePartsTest, AKorvidTwinReportsTheRefusalIntoTheMessage)
{
    const MMSProvInfo spoilt =
        spoiled(requestWithLUN(), "<UserEntity userId=\"4\"/>", "<ClientEntity clientId=\"4\"/>");
    const std::string before = db->contents();
    MMSProvInfo info = spoilt;
    zqArmFault("", 0, 10, "disk I/O error (injected)");
    EXPECT_EQ(-1, facade.updateKorvidSProvInfo(info, nullptr));
    EXPECT_FALSE(zqDbFaultFired());
    zqDbClearFaults();
    zqExpectOwnFailure(facade, 103, "the LUN's user is not readable");
    EXPECT_EQ(103, sprovInt(info, MMSProvInfo::kErrorCode));
    EXPECT_EQ(facade.m_errorString, sprovText(info, MMSProvInfo::kErrorString));
    sprovSetInt(info, MMSProvInfo::kErrorCode, 0);
    sprovSetText(info, MMSProvInfo::kErrorString, "");
    MMSProvInfo expected = spoilt;
    sprovSetInt(expected, MMSProvInfo::kErrorCode, 0);
    sprovSetText(expected, MMSProvInfo::kErrorString, "");
    EXPECT_EQ(xml(expected), xml(info));
    EXPECT_EQ(before, db->contents());
}

} // namespace
