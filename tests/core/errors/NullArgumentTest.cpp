// A null pointer where an operation needs its request, a name it reads or a
// buffer or list it fills is refused the same way by every facade: the
// operation's failure (-1; the report facade's 0; the facade's code, 103,
// from the snapshot facade's volume bookkeeping, which answers every failure
// with it), code 103, the flag of a bad argument, a text that names the
// argument, and nothing written.
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDcpInfo.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBExportLocation.h"
#include "facades/ZQMMDBHost.h"
#include "facades/ZQMMDBIdxInfo.h"
#include "facades/ZQMMDBIdxSIDBStoreInfo.h"
#include "facades/ZQMMDBInfoForRpt.h"
#include "facades/ZQMMDBLibInfo.h"
#include "facades/ZQMMDBMasterPoolInfo.h"
#include "facades/ZQMMDBMediaAgent.h"
#include "facades/ZQMMDBSlot.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/ZQMMDBSpareGroup.h"
#include "facades/ZQMMDBVolInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Adds nothing to ZqDbTest; the test uses the fixture's db only to read its contents before and
// after every refusal.
class NullArgumentTest : public ZqDbTest { };

// One row of the table: the refusing operation, the argument its text must name, its exact return
// value, and a call that builds its own facade into the holder it is given.
struct NullCase {
    const char* what;     // Facade::operation
    const char* argument; // the argument the text names
    // The value differs by facade: the snapshot facade's set operations return 103, the report
    // facade returns 0, and the rest return -1. The loop compares it exactly, so "anything but
    // success" would not pass.
    int failure;          // what the operation returns when it refuses
    // The call must leave its facade in the holder even when it refuses, because the loop reads
    // the code and text from that facade afterwards.
    std::function<int(std::unique_ptr<MMS2BaseError>& facade)> call;
};

// Gives the holder ownership of a new facade before any operation runs, then returns a reference
// for the call. The facade therefore lives until the loop iteration's holder goes out of scope.
// Facade must derive from MMS2BaseError for reset to accept it.
template <class Facade> Facade& make(std::unique_ptr<MMS2BaseError>& holder)
{
    auto* facade = new Facade;
    holder.reset(facade);
    return *facade;
}

TEST_F(NullArgumentTest, EveryFacadeRefusesANullArgumentAlike)
{
    using F = std::unique_ptr<MMS2BaseError>;
    // id, buffer and ids are out-parameters shared by the [&] lambdas; they stay valid because the
    // table is used only inside this test. They supply the non-null arguments, so in each case
    // only the one named argument is null.
    int id = 0;
    // A real 64-byte buffer, passed with sizeof buffer (64) where a call needs a second buffer
    // besides the null one.
    char buffer[64] = "";
    // Passed twice to getJobListByMediaId as its other list arguments, so that only the jobIds
    // list is null.
    std::vector<std::uint64_t> ids;
    const NullCase cases[] = {
        // requests
        {"ZQMMDBSnapInfo::addVolAction", "set", 103,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).addVolAction(nullptr, nullptr); }},
        {"ZQMMDBSnapInfo::deleteVolAction", "set", 103,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).deleteVolAction(nullptr, nullptr); }},
        {"ZQMMDBSnapInfo::clearRetryCount", "set", 103,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).clearRetryCount(nullptr, nullptr); }},
        {"ZQMMDBSnapInfo::increaseRetryCount", "set", 103,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).increaseRetryCount(nullptr, nullptr); }},
        {"ZQMMDBSnapInfo::updatePruneFlags", "set", 103,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).updatePruneFlags(nullptr, 1, nullptr); }},
        {"ZQMMDBSnapInfo::addSnapResource", "set", -1,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).addSnapResource(nullptr, nullptr); }},
        {"ZQMMDBSnapInfo::deleteSnapResource", "set", -1,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).deleteSnapResource(nullptr, nullptr); }},
        {"ZQMMDBSnapInfo::ageVolumes", "set", -1,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).ageVolumes(nullptr, nullptr); }},
        {"ZQMMDBSnapInfo::deleteVolumes", "set", -1,
         [](F& f) { return make<ZQMMDBSnapInfo>(f).deleteVolumes(nullptr, nullptr); }},
        // names an operation reads
        {"ZQMMDBIdxInfo::createIndexPool", "poolName", -1,
         [&](F& f) { return make<ZQMMDBIdxInfo>(f).createIndexPool(nullptr, id); }},
        {"ZQMMDBIdxInfo::createIndexCache", "cacheName", -1,
         [&](F& f) { return make<ZQMMDBIdxInfo>(f).createIndexCache(1, nullptr, 1, id); }},
        {"ZQMMDBIdxInfo::createIndexPoolAndCache", "cacheName", -1,
         [&](F& f) {
             // The cache id out-parameter; the pool name "pool" is given, so cacheName alone is
             // null.
             int cache = 0;
             return make<ZQMMDBIdxInfo>(f).createIndexPoolAndCache(1, "pool", nullptr, id, cache);
         }},
        {"ZQMMDBIdxInfo::updateIndexPoolName", "poolName", -1,
         [](F& f) { return make<ZQMMDBIdxInfo>(f).updateIndexPoolName(1, nullptr); }},
        {"ZQMMDBIdxInfo::updateIndexCacheName", "cacheName", -1,
         [](F& f) { return make<ZQMMDBIdxInfo>(f).updateIndexCacheName(1, nullptr); }},
        {"ZQMMDBIdxInfo::getCatalogServerDetails", "clientName", -1,
         [](F& f) {
             // A real result object, so the only null is the client name.
             MMCatalogServerInfo info;
             return make<ZQMMDBIdxInfo>(f).getCatalogServerDetails(nullptr, info);
         }},
        {"ZQMMDBDcpInfo::getHostIdFromHostName", "hostName", -1,
         [&](F& f) { return make<ZQMMDBDcpInfo>(f).getHostIdFromHostName(nullptr, id); }},
        {"ZQMMDBDrivePool::setDrivepoolName", "name", -1,
         [](F& f) { return make<ZQMMDBDrivePool>(f).setDrivepoolName(1, nullptr, nullptr); }},
        {"ZQMMDBMasterPoolInfo::setMasterpoolName", "name", -1,
         [](F& f) { return make<ZQMMDBMasterPoolInfo>(f).setMasterpoolName(1, nullptr, nullptr); }},
        {"ZQMMDBSpareGroup::setSpareGroupName", "name", -1,
         [](F& f) { return make<ZQMMDBSpareGroup>(f).setSpareGroupName(1, nullptr, nullptr); }},
        {"ZQMMDBExportLocation::addExportLocation", "name", -1,
         [](F& f) {
             // The out-parameter for the new location's id, with "x" filling the other text
             // argument, so the null name is the only refused input.
             std::int32_t location = 0;
             return make<ZQMMDBExportLocation>(f).addExportLocation(location, nullptr, 0, "x", nullptr);
         }},
        {"ZQMMDBExportLocation::updateExportLocation", "name", -1,
         [](F& f) { return make<ZQMMDBExportLocation>(f).updateExportLocation(1, nullptr, 0, "x", nullptr); }},
        {"ZQMMDBConfig::getMMConfigsParam", "name", -1,
         [](F& f) {
             // A real response, so only the parameter name is null.
             MMGetMMConfigsParamResp resp;
             return make<ZQMMDBConfig>(f).getMMConfigsParam(nullptr, resp);
         }},
        {"ZQMMDBSlot::setCAPForAction", "capName", -1,
         [](F& f) { return make<ZQMMDBSlot>(f).setCAPForAction(1, nullptr, 1, nullptr); }},
        {"ZQMMDBLibInfo::createMediaForShelf", "barCode", -1,
         [&](F& f) { return make<ZQMMDBLibInfo>(f).createMediaForShelf(1, 1, nullptr, 1, 0, id, nullptr); }},
        {"ZQMMDBMediaAgent::AddHost", "clientName", -1,
         [](F& f) { return make<ZQMMDBMediaAgent>(f).AddHost(nullptr, 0, nullptr); }},
        {"ZQMMDBMediaAgent::DeleteHost", "clientName", -1,
         [](F& f) { return make<ZQMMDBMediaAgent>(f).DeleteHost(nullptr, nullptr); }},
        {"ZQMMDBHost::setMediaAgentIndexCacheLocation", "path", -1,
         [](F& f) {
             // The same call as the no-path case in CallSiteErrorsTest, where it is also expected
             // to leave code 103.
             return make<ZQMMDBHost>(f).setMediaAgentIndexCacheLocation(2, nullptr, nullptr, nullptr, nullptr);
         }},
        {"ZQMMDBIdxSIDBStoreInfo::getSiloVolRecallInfo", "sourcePath", -1,
         [](F& f) {
             // A real response, with ids 1, 2 and 1. The text is expected to name sourcePath among
             // the two trailing nulls.
             MMRecallSiloVolResp resp;
             return make<ZQMMDBIdxSIDBStoreInfo>(f).getSiloVolRecallInfo(resp, 1, 2, 1, nullptr, nullptr);
         }},
        // buffers and lists an operation fills
        {"ZQMMDBDrivePool::getMANameForDrivePool", "hostName", -1,
         [](F& f) { return make<ZQMMDBDrivePool>(f).getMANameForDrivePool(1, nullptr, 64); }},
        {"ZQMMDBHost::getMediaAgentIdxCacheLocationUserNameAndPasswd", "userName", -1,
         [&](F& f) {
             // The password buffer is real and sized, as is buffer; the null in between is the one
             // the text must name as userName.
             char password[64] = "";
             return make<ZQMMDBHost>(f).getMediaAgentIdxCacheLocationUserNameAndPasswd(
                 2, buffer, sizeof buffer, nullptr, 64, password, sizeof password, nullptr);
         }},
        {"ZQMMDBVolInfo::getMagneticVolPath", "path", -1,
         [](F& f) {
             // Out-parameters the path read would fill; only the path buffer, with its length of
             // 64, is null.
             bool magnetic = false;
             unsigned long controller = 0;
             int mountPath = 0;
             return make<ZQMMDBVolInfo>(f).getMagneticVolPath(nullptr, 64, magnetic, controller, mountPath, nullptr);
         }},
        {"ZQMMDBInfoForRpt::getMediaTypeName", "name", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getMediaTypeName(1, nullptr); }},
        {"ZQMMDBInfoForRpt::getLocName", "name", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getLocName(1, nullptr); }},
        {"ZQMMDBInfoForRpt::getScratchPoolName", "name", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getScratchPoolName(1, nullptr); }},
        {"ZQMMDBInfoForRpt::getMediaBarCodeByVolumeId", "barCode", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getMediaBarCodeByVolumeId(1, nullptr); }},
        {"ZQMMDBInfoForRpt::getLibInfo", "aliasName", 0,
         [&](F& f) { return make<ZQMMDBInfoForRpt>(f).getLibInfo(1, nullptr, id); }},
        {"ZQMMDBInfoForRpt::getLibInfoByAGC", "aliasName", 0,
         [&](F& f) {
             // The type out-parameter; aliasName is the only null argument.
             int type = 0;
             return make<ZQMMDBInfoForRpt>(f).getLibInfoByAGC(1, id, nullptr, type);
         }},
        {"ZQMMDBInfoForRpt::getMANameByLibId", "clientName", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getMANameByLibId(1, nullptr); }},
        {"ZQMMDBInfoForRpt::getDriveSCSIId", "accessPath", 0,
         [&](F& f) { return make<ZQMMDBInfoForRpt>(f).getDriveSCSIId(1, 1, buffer, nullptr); }},
        {"ZQMMDBInfoForRpt::getSPInfoByMediaGroupId", "storagePolicyName", 0,
         [&](F& f) { return make<ZQMMDBInfoForRpt>(f).getSPInfoByMediaGroupId(1, nullptr, buffer); }},
        {"ZQMMDBInfoForRpt::getTmPolicyName", "name", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getTmPolicyName(1, nullptr); }},
        {"ZQMMDBInfoForRpt::getTmRuleName", "name", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getTmRuleName(1, nullptr); }},
        {"ZQMMDBInfoForRpt::getMediaLocation", "locationText", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getMediaLocation(1, 1, "", nullptr, 64); }},
        {"ZQMMDBInfoForRpt::getMAList", "clientIds", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getMAList(nullptr); }},
        {"ZQMMDBInfoForRpt::getLibList", "libraryIds", 0,
         [](F& f) { return make<ZQMMDBInfoForRpt>(f).getLibList(nullptr); }},
        {"ZQMMDBInfoForRpt::getJobListByMediaId", "jobIds", 0,
         [&](F& f) { return make<ZQMMDBInfoForRpt>(f).getJobListByMediaId(1, nullptr, &ids, &ids); }},
    };
    // One snapshot taken before all cases. The single comparison after the loop shows that no
    // refusal wrote anything, but not which case did if one did.
    const std::string before = db->contents();
    // Each case builds a fresh facade, so a code or text left by an earlier case cannot satisfy a
    // later case's checks.
    for (const NullCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<MMS2BaseError> facade;
        EXPECT_EQ(c.failure, c.call(facade));
        // An ASSERT returns from the whole test body, so a case that leaves no facade also stops
        // the cases after it.
        ASSERT_NE(nullptr, facade);
        EXPECT_EQ(103, facade->getErrorCode());
        // The phrase may sit anywhere in the text, which can carry more; for AddHost it must
        // contain "argument clientName is null".
        EXPECT_NE(std::string::npos,
                  std::string(facade->m_errorString).find(std::string("argument ") + c.argument + " is null"))
            << facade->m_errorString;
    }
    // Compared once every refusal has run, so any row written, changed or deleted by any case
    // makes this fail.
    EXPECT_EQ(before, db->contents()); // nothing written
}

} // namespace
