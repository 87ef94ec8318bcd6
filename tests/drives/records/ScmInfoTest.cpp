// SCM records: the three ways of looking a record up, client resolution by
// name, failures, and removal.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBScmInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Records 401 and 402 both belong to client 4 with unique id 'u1' and differ only in the fourth
// number (5 against 6), so a lookup for client 4 has to use that number to land on 402.
class ScmInfoTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        db->exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (9, 'alpha', 'alpha.example'), "
                 "(4, 'beta', 'beta.example')");
        // scmValue1 client, scmText1 key, scmText2 unique id, scmValue2 id kind,
        // scmValue3/scmValue4 lookup numbers; scmValue5 tells the records apart.
        db->exec("INSERT INTO MMScmInfo (scmValue1, scmValue2, scmText1, scmText2, scmValue3, scmValue4, scmValue5, "
                 "scmText3, scmValue6, scmValue7, scmValue8, scmValue9, scmValue10) VALUES "
                 "(9, 2, 'k9', 'u1', 3, 5, 901, 't', 6, 7, 8, 9, 10), "
                 "(4, 2, '', 'u1', 3, 5, 401, '', 0, 0, 0, 0, 0), "
                 "(4, 2, '', 'u1', 3, 6, 402, '', 0, 0, 0, 0, 0), "
                 "(0, 2, '', 'u2', 3, 1, 1, '', 0, 0, 0, 0, 0)");
    }

    // Each text is copied with strcpy, so callers pass only short strings that fit the request
    // fields.
    MMGetScmInfoReq request(int clientId, const char* name, const char* key, const char* uniqueId, int v1, int v2)
    {
        MMGetScmInfoReq req;
        req.clientId = clientId;
        std::strcpy(req.clientName, name);
        std::strcpy(req.scmKey, key);
        std::strcpy(req.uniqueId, uniqueId);
        req.uniqueIdType = static_cast<MMUniqueIdType>(2);
        req.lookupValue1 = v1;
        req.lookupValue2 = v2;
        return req;
    }

    RecordingLogSink log;
    ZQMMDBScmInfo facade;
};

struct LookupCase {
    const char* what;
    int clientId;
    const char* name;
    const char* key;
    const char* uniqueId;
    int v1, v2;
    // This is the value req.clientId holds after the call, because getScmInfo writes the resolved
    // client back into the request.
    int expectedClientId;
    int expectedRecord; // scmValue5
};

TEST_F(ScmInfoTest, LookupPaths)
{
    // Worked cases: 'alpha' and 'alpha.example' both resolve 0 to 9 and find 901 by key. 'nobody'
    // resolves to no client, stays 0 and finds the client 0 record 1. Client 4 with an empty key
    // uses numbers 3 and 6 and finds 402.
    const LookupCase cases[] = {
        {"name resolves to client 9, read by key", 0, "alpha", "k9", "", 0, 0, 9, 901},
        {"name resolves by host name", 0, "alpha.example", "k9", "", 0, 0, 9, 901},
        {"name resolves nowhere: by unique id and first number", 0, "nobody", "k9", "u2", 3, 99, 0, 1},
        {"client 4 without key: both numbers and client", 4, "", "", "u1", 3, 6, 4, 402},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        MMGetScmInfoReq req = request(c.clientId, c.name, c.key, c.uniqueId, c.v1, c.v2);
        MMGetScmInfoResp resp;
        ASSERT_EQ(0, facade.getScmInfo(req, resp));
        // For 'nobody' the id stays 0 and no failure is returned.
        EXPECT_EQ(c.expectedClientId, req.clientId);
        EXPECT_EQ(c.expectedRecord, resp.scmInfo.scmValue5);
        facade.freeGetScmInfoResp(resp);
    }
}

TEST_F(ScmInfoTest, CopyFillsEveryFieldAndCutsTexts)
{
    MMScmInfo_t row;
    row.scmValue1 = 1;
    row.scmValue2 = 2;
    row.scmValue3 = 3;
    row.scmValue4 = 4;
    row.scmValue5 = 5;
    row.scmValue6 = 6;
    row.scmValue7 = 7;
    row.scmValue8 = 8;
    row.scmValue9 = 9;
    row.scmValue10 = 10;
    // 256 'a's plus a terminator at index 256 fill scmText1 through index 256. The message keeps
    // only 255 of them.
    std::memset(row.scmText1, 'a', 256);
    row.scmText1[256] = '\0';
    std::strcpy(row.scmText2, "two");
    std::strcpy(row.scmText3, "three");
    MMScmInfoMsg msg;
    facade.copyScmInfo(msg, row);
    // The values are gathered into an array so that one loop can check 1 to 10 in order.
    const int values[] = {msg.scmValue1, msg.scmValue2, msg.scmValue3, msg.scmValue4, msg.scmValue5,
                          msg.scmValue6, msg.scmValue7, msg.scmValue8, msg.scmValue9, msg.scmValue10};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i + 1, values[i]);
    EXPECT_EQ(std::string(255, 'a'), std::string(msg.scmText1));
    EXPECT_STREQ("two", msg.scmText2);
    EXPECT_STREQ("three", msg.scmText3);
}

TEST_F(ScmInfoTest, MissingRecordFailsAndLeavesTheResponse)
{
    MMGetScmInfoReq req = request(9, "", "nokey", "", 0, 0);
    MMGetScmInfoResp resp;
    // The preset 1234 shows that a failed lookup leaves the response untouched.
    resp.scmInfo.scmValue5 = 1234;
    EXPECT_EQ(-1, facade.getScmInfo(req, resp));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(1234, resp.scmInfo.scmValue5);
    EXPECT_TRUE(log.contains("Failed to get SCM INFOdue to error 259"));
    facade.freeGetScmInfoResp(resp);
}

TEST_F(ScmInfoTest, DeleteRemovesTheClientsRecords)
{
    // Client 4 owned two of the four rows, so 4 - 2 = 2 rows remain: those of clients 9 and 0.
    ASSERT_EQ(0, facade.deleteScmInfo(4, nullptr));
    EXPECT_EQ(0, db->queryInt("SELECT COUNT(*) FROM MMScmInfo WHERE scmValue1 = 4"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM MMScmInfo"));

    // With the DELETE faulted, the removal of client 9 fails and the count stays at 2, so no row
    // went.
    zqArmFault("DELETE FROM", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.deleteScmInfo(9, nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(log.contains("Failed to deletedue to error 259"));
    EXPECT_EQ(2, db->queryInt("SELECT COUNT(*) FROM MMScmInfo"));
}

} // namespace
