// What a failing call leaves at the call site, across facades: the code, a
// text that is never empty (the code's catalogue text at least, the
// database's diagnostic where there is one) and the database-error flag; a
// listing that fails because one of its lists failed passes that list's code
// and text up, with the code in its response header.
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"

#include "db/ZqDatabase.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDcpInfo.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBHost.h"
#include "facades/ZQMMDBMediaAgent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class CallSiteErrorsTest : public ZqDbTest {
protected:
    RecordingLogSink log;
    RecordingEventSink events;
};

struct Case {
    const char* name;
    const char* fault;  // statement made to fail with "disk I/O error", or null
    int code;           // the facade's code afterwards
    bool dbError;       // its database-error flag
    const char* detail; // a part of the text (besides the catalogue text), or null
    // Runs the failing call; gives its result and the facade it left its
    // error in (the header code, where the response has one, in header).
    std::function<int(std::unique_ptr<MMS2BaseError>& facade, int& header)> call;
};

// The whole configuration listing, every media agent.
int fullListing(std::unique_ptr<MMS2BaseError>& facade, int& header)
{
    auto* listing = new ZQMMDBConfig;
    facade.reset(listing);
    MMGetInfoForLDConfig70Resp resp;
    const int rc = listing->getInfoForLDConfig({"ma1"}, MM_LDCONFIG_MODE_FULL, resp);
    header = resp.respHdr.errorCode;
    listing->freeInfoForLDConfig(resp);
    return rc;
}

TEST_F(CallSiteErrorsTest, AFailingCallLeavesItsCodeAndANonEmptyText)
{
    char noName[] = "no-such-media-agent";
    char path[] = "/idx";
    const Case cases[] = {
        {"listing, mount path list fails", "EXEC MMConfigGetMountPathList", 262, true, "disk I/O error", fullListing},
        {"listing, library list fails", "EXEC MMConfigGetLibraryList", 259, true, "disk I/O error", fullListing},
        {"listing, device list fails", "FROM \"MMDevice\"", 259, true, "disk I/O error", fullListing},
        {"drive controller list fails", "EXEC MMS2GetDriveControllerlist", 262, false, "disk I/O error",
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* dcp = new ZQMMDBDcpInfo;
             facade.reset(dcp);
             MMGetInfoForLDConfig70Resp resp;

             const int rc = dcp->getDcpList70("", resp, 2);
             ZQMMDBConfig().freeInfoForLDConfig(resp);
             return rc;
         }},
        {"index cache location, procedure fails", "EXEC MMS2UpdateIndexCacheForInstall", 259, true, "disk I/O error",
         [&](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* host = new ZQMMDBHost;
             facade.reset(host);
             return host->setMediaAgentIndexCacheLocation(2, path, nullptr, nullptr, nullptr);
         }},
        {"index cache location, no path", nullptr, 103, false, nullptr,
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* host = new ZQMMDBHost;
             facade.reset(host);
             return host->setMediaAgentIndexCacheLocation(2, nullptr, nullptr, nullptr, nullptr);
         }},
        {"reservation limit of a host, table fails", "UPDATE \"MMHost\"", 259, false, "disk I/O error",
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* host = new ZQMMDBHost;
             facade.reset(host);
             return host->setMaxReservations(2, 5, nullptr);
         }},
        {"add a media agent without a name", nullptr, 103, false, nullptr,
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* agent = new ZQMMDBMediaAgent;
             facade.reset(agent);
             return agent->AddHost(nullptr, 0, nullptr);
         }},
        {"delete a media agent that does not exist", nullptr, 436, false, nullptr,
         [&](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* agent = new ZQMMDBMediaAgent;
             facade.reset(agent);
             return agent->DeleteHost(noName, nullptr);
         }},
        {"host of a drive pool without an id", nullptr, 923, false, nullptr,
         [](std::unique_ptr<MMS2BaseError>& facade, int&) {
             auto* pool = new ZQMMDBDrivePool;
             facade.reset(pool);
             MMGetDrivePoolHostReq req;
             MMGetDrivePoolHostResp resp;
             return pool->getHostName(req, resp);
         }},
    };
    db->insert("APP_Client", {{"id", "2"}, {"name", "'ma1'"}, {"net_hostname", "'ma1.example'"}});
    db->insert("MMHost", {{"ClientId", "2"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zqDbClearFaults();
        if (c.fault != nullptr)
            zqArmFault(c.fault, 1, 10, "disk I/O error");
        std::unique_ptr<MMS2BaseError> facade;
        int header = -12345;
        EXPECT_EQ(-1, c.call(facade, header));
        ASSERT_NE(nullptr, facade);
        EXPECT_EQ(c.code, facade->getErrorCode());
        EXPECT_EQ(c.dbError, facade->m_bDBError);
        const std::string text = facade->m_errorString;
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(std::string::npos, text.find("has no text")) << text;
        if (c.detail != nullptr) {
            EXPECT_NE(std::string::npos, text.find(c.detail)) << text;
        }
        if (header != -12345) {
            EXPECT_EQ(c.code, header);
        }
    }
}

} // namespace
