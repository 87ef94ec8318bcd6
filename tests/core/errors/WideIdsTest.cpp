// Ids wider than their column, across facades: an id or count given in 64
// bits for a 32-bit column or binding is refused with 103 (its text naming the
// argument) before anything is read or written. Narrowed, 2^32 + 5 would be
// 5: each case has a record of id 5 that the call must neither read nor
// change, and every procedure the call would run is watched.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqTestDb.h"

#include "facades/ZQMMDBIdxSIDBStoreInfo.h"
#include "facades/ZQMMDBInfoForRpt.h"
#include "facades/ZQMMDBLibInfo.h"
#include "facades/ZQMMDBMediaInfo.h"
#include "facades/ZQMMDBReserveMount.h"
#include "facades/ZQMMDBSProvInfo.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "xml/DDBMessages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace StorageProvisioning;

namespace {

// 2^32 + 5 is 4294967301. Cut to its low 32 bits it is 5, the id of every record SetUp makes, so a
// facade that narrowed the id instead of refusing it would read or change those records.
constexpr long long kWide = (1LL << 32) + 5; // 5 once narrowed

class WideIdsTest : public ZqDbTest {
protected:
    // Records of id 5 that a narrowed id would name.
    void SetUp() override
    {
        // The base set-up runs first because the inserts below go through db.
        ZqDbTest::SetUp();
        db->exec("INSERT INTO JMJobInfo (jobId, kelVaneId, state) VALUES (5, 2, 1)");
        // The log sequence that a narrowed getDDBSnapLogSeq would read. The case that reads it
        // checks that its output keeps "unchanged" instead.
        db->exec("INSERT INTO JMMisc (jobId, kelvaneId, itemType, data) VALUES (5, 2, 73, 'seq-5')");
        // The one clone that getTestCloneDetails(5) counts in the second test.
        db->insert("SMTestCloneDetails", {{"OpJobId", "5"}, {"OpStatus", "1"}, {"Flags", "0"}});
        db->insert("MMMediaExport", {{"RequestId", "5"}, {"MediaId", "6"}, {"Phase", "2"}});
        db->insert("SProvHost", {{"HostId", "5"}, {"ClientId", "11"}, {"UserId", "5"}, {"Enabled", "1"}});
    }

    RecordingLogSink log;
};

struct WideCase {
    const char* name;
    const char* what;                    // the argument the text names
    std::vector<const char*> procedures; // procedures the call would run
    // The call: true when it reported failure; the facade it left its
    // error in.
    std::function<bool(std::unique_ptr<MMS2BaseError>& facade)> call;
};

// The holder takes ownership as soon as the facade exists, so the loop can read the error code
// through the base class whatever the call returns. A facade already in the holder is deleted by
// reset.
template <class Facade> Facade& makeFacade(std::unique_ptr<MMS2BaseError>& holder)
{
    auto* facade = new Facade;
    holder.reset(facade);
    return *facade;
}

// Enabled 0 differs from host 5's stored 1, so any write that reached host 5 would change a value
// a check reads.
MMSProvHostInfo hostWithId(long long id)
{
    MMSProvHostInfo info;
    sprovSetInt(info, MMSProvHostInfo::kHostId, id);
    sprovSetInt(info, MMSProvHostInfo::kEnabled, 0);
    return info;
}

TEST_F(WideIdsTest, AnIdWiderThanItsColumnIsRefusedAndNothingIsReadOrWritten)
{
    const WideCase cases[] = {
        {"replication config, application",
         "application id",
         {"MM_SMGetAppReplConfig"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             SMControlHostInfo host;
             SMAppReplConfigInfo config;
             std::string text;
             // Failure is a non-zero return. The refusal must also leave the config's archive
             // group copy id at 0 and put a text in the string.
             return makeFacade<ZQMMDBSnapInfo>(f).getAppReplicationConfig(kWide, 5, 0, host, config, text, nullptr) !=
                 0 &&
                 config.getArchGroupCopyId() == 0 && !text.empty();
         }},
        {"replication config, policy",
         "storage policy id",
         {"MM_SMGetAppReplConfig"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             SMControlHostInfo host;
             SMAppReplConfigInfo config;
             std::string text;
             return makeFacade<ZQMMDBSnapInfo>(f).getAppReplicationConfig(5, kWide, 0, host, config, text, nullptr) !=
                 0;
         }},
        {"snapshot job running",
         "job id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) { return !makeFacade<ZQMMDBSnapInfo>(f).isJobRunning(kWide); }},
        {"client access control, privileged client",
         "privileged client id",
         {"App_UpdateClientAccessControl"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             return !makeFacade<ZQMMDBSnapInfo>(f).UpdateClientAccessControl(kWide, 7, 0, false, nullptr);
         }},
        {"client access control, access client",
         "access client id",
         {"App_UpdateClientAccessControl"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             return !makeFacade<ZQMMDBSnapInfo>(f).UpdateClientAccessControl(7, kWide, 0, false, nullptr);
         }},
        {"client access control, running job",
         "running job id",
         {"App_UpdateClientAccessControl"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             return !makeFacade<ZQMMDBSnapInfo>(f).UpdateClientAccessControl(7, 8, kWide, true, nullptr);
         }},
        {"test clones of a job",
         "clone job id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             std::vector<ISTestCloneInfo> list;
             // The return counts the clones found (1 for id 5 in the second test), so 0 with an
             // empty list means nothing was read.
             return makeFacade<ZQMMDBSnapInfo>(f).getTestCloneDetails(static_cast<long>(kWide), list, 0, nullptr) ==
                 0 &&
                 list.empty();
         }},
        {"test clones made permanent",
         "clone job id",
         {"MM_SMConvertOracleTestCloneToPerm"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             // This call and addTestCloneDetails report failure as 0, unlike the calls above that
             // report it as non-zero.
             return makeFacade<ZQMMDBSnapInfo>(f).convertOracleTestCloneToPermClone(static_cast<long>(kWide),
                                                                                    nullptr) == 0;
         }},
        {"test clones stored",
         "test clone job id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             ISTestCloneInfo clone;
             clone.setOpJobId(kWide);
             return makeFacade<ZQMMDBSnapInfo>(f).addTestCloneDetails({clone}, 0, nullptr) == 0;
         }},
        {"host volume sizes",
         "job id",
         {"MM_SMGetHostVolumeSizeDetails"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             // Both outputs start at 1, so the check shows the refusal clears them to 0.
             unsigned long long total = 1;
             unsigned long long used = 1;
             std::string text;
             return makeFacade<ZQMMDBSnapInfo>(f).getHostVolumeSizeDetails(kWide, 0, total, used, text, nullptr) != 0 &&
                 total == 0 && used == 0;
         }},
        {"array lookup for a client",
         "client id",
         {"MM_SMGetArrayInfo"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             SMControlHostInfo record;
             record.setControlHostId(5);
             // The record's control host id 5 fits. Only the client id, the third argument, is
             // wide.
             return makeFacade<ZQMMDBSnapInfo>(f).getArrayInfo(record, 1, static_cast<unsigned long>(kWide), nullptr) !=
                 0;
         }},
        {"report, data paths of a copy",
         "copy id",
         {"MMS2getCopyFailOverConfig"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             std::vector<MMS2getCopyFailOverConfig_t> paths;
             return makeFacade<ZQMMDBInfoForRpt>(f).getDataPathByCopy(kWide, &paths) == 0 && paths.empty();
         }},
        {"report, jobs of a medium",
         "media id",
         {"getJobListByMediaId"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             std::vector<std::int64_t> jobs;
             return makeFacade<ZQMMDBInfoForRpt>(f).getJobListByMediaId(kWide, &jobs, nullptr, nullptr) == 0;
         }},
        {"report, controllers of a library",
         "library id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             std::vector<RptGetLibControllersByLibId_t> rows;
             return makeFacade<ZQMMDBInfoForRpt>(f).getLibControllersByLibId(kWide, &rows) == 0;
         }},
        {"report, export candidates of a copy",
         "copy id",
         {"getExportMediaList"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             std::vector<MMExportedMediaInfo> media;
             // The first two ids, 5 and 5, fit. Only the copy id is wide.
             return makeFacade<ZQMMDBInfoForRpt>(f).getExportMediaList(5, 5, kWide, 0, 0, 0, &media) == 0;
         }},
        {"report, drives of a job",
         "job id",
         {"RptGetDrivesByJob"},
         [](std::unique_ptr<MMS2BaseError>& f) {
             std::string drives;
             return makeFacade<ZQMMDBInfoForRpt>(f).getDriveByJobId(kWide, drives, false) == 0;
         }},
        {"reservation job running",
         "job id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             bool running = true;
             // running starts true, so the check shows the refusal clears it.
             return makeFacade<ZQMMDBReserveMount>(f).isJobRunning(kWide, running) != 0 && !running;
         }},
        {"export requests cancelled",
         "export request id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             return makeFacade<ZQMMDBLibInfo>(f).cancelExportForRequestId({6, kWide}, nullptr) != 0;
         }},
        {"media moved between libraries",
         "media id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             return makeFacade<ZQMMDBMediaInfo>(f).moveMediaBetweenLibraries({6, kWide}, 3, 4, nullptr) != 0;
         }},
        {"deduplication log sequence",
         "job id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             return makeFacade<ZQMMDBIdxSIDBStoreInfo>(f).updateDDBSnapLogSeq(kWide, 2, "seq", nullptr) != 0;
         }},
        {"deduplication log sequence read",
         "job id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             // Preset so the check can tell that the refusal left the output alone, neither
             // reading 'seq-5' nor clearing it.
             std::string seq = "unchanged";
             const int rc = makeFacade<ZQMMDBIdxSIDBStoreInfo>(f).getDDBSnapLogSeq(kWide, 2, seq, nullptr);
             EXPECT_EQ("unchanged", seq);
             return rc != 0;
         }},
        {"finished database backup job (reads the log sequence first)",
         "job id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             JobManager::DDBBackupJob job;
             JobManager::BkpJobDetailsXml root;
             std::string details;
             // The details must build and serialize cleanly, so that the failure can only come
             // from the wide job id.
             EXPECT_EQ(0,
                       root.setobject(12, 12, job, JobManager::BkpJobDetailsXml::kClassNumber,
                                      JobManager::BkpJobDetailsXml::kDDBBackupJobField));
             EXPECT_EQ(0, root.serialize(details, true));
             return makeFacade<ZQMMDBIdxSIDBStoreInfo>(f).setLastSnapTimeForDDB(details, 2, kWide, nullptr) != 0;
         }},
        {"provisioning host deleted",
         "host id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             MMSProvHostInfo info = hostWithId(kWide);
             return makeFacade<ZQMMDBSProvInfo>(f).deleteXDRInfoFromDB(info, nullptr) != 0;
         }},
        {"provisioning host updated",
         "host id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             MMSProvHostInfo info = hostWithId(kWide);
             return makeFacade<ZQMMDBSProvInfo>(f).manageHost(info, 3) != 0;
         }},
        {"provisioning hosts of a user",
         "user id",
         {},
         [](std::unique_ptr<MMS2BaseError>& f) {
             MMSProvRequestOptions options;
             // The wide user id is nested in options, inside the request, inside info. Refused,
             // the host list must stay empty.
             sprovSetEntityId<UserEntity>(options, MMSProvRequestOptions::kUser, kWide);
             MMSProvRequest request;
             sprovSetPart(request, MMSProvRequest::kOptions, options);
             MMSProvInfo info;
             sprovSetPart(info, MMSProvInfo::kRequest, request);
             return makeFacade<ZQMMDBSProvInfo>(f).getHostList(info) != 0 &&
                 sprovList<MMSProvHostInfo>(info, MMSProvInfo::kHosts).empty();
         }},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* procedure : c.procedures)
            zqSpyOnProcedure(*db, procedure);
        // Taken after the spies are set and before the call, so any row the call writes shows as a
        // difference.
        const std::string before = db->contents();
        std::unique_ptr<MMS2BaseError> facade;
        EXPECT_TRUE(c.call(facade)) << "the call reports its refusal";
        // ASSERT rather than EXPECT, because the checks below dereference the facade.
        ASSERT_NE(nullptr, facade);
        EXPECT_EQ(103, facade->getErrorCode());
        EXPECT_NE(std::string::npos, std::string(facade->m_errorString).find(c.what)) << facade->m_errorString;
        // The text must carry the id as given, 4294967301, not the narrowed 5.
        EXPECT_NE(std::string::npos, std::string(facade->m_errorString).find(std::to_string(kWide)));
        EXPECT_TRUE(zqProcCalls(*db).empty()) << "no procedure ran for the wide id";
        EXPECT_EQ(before, db->contents()) << "nothing was written";
    }
    // The records of id 5 are what they were.
    EXPECT_EQ(1, db->queryInt("SELECT state FROM JMJobInfo WHERE jobId = 5"));
    EXPECT_EQ(2, db->queryInt("SELECT Phase FROM MMMediaExport WHERE RequestId = 5"));
    EXPECT_EQ(1, db->queryInt("SELECT Enabled FROM SProvHost WHERE HostId = 5"));
}

// Ids that fit are used as they are: the same calls with the id of the
// record reach it.
TEST_F(WideIdsTest, IdsThatFitStillReachTheirRecords)
{
    ZQMMDBSnapInfo snap;
    EXPECT_TRUE(snap.isJobRunning(5));
    std::vector<ISTestCloneInfo> clones;
    // Returns the number of clones found: the one row SetUp made for job 5.
    EXPECT_EQ(1, snap.getTestCloneDetails(5L, clones, 0, nullptr)) << snap.m_errorString;
    EXPECT_EQ(1u, clones.size());
    ZQMMDBReserveMount reservations;
    bool running = false;
    // 0 is success here, and running is set from job 5 as seeded.
    EXPECT_EQ(0, reservations.isJobRunning(5, running));
    EXPECT_TRUE(running);
    ZQMMDBLibInfo libraries;
    EXPECT_EQ(0, libraries.cancelExportForRequestId({5}, nullptr)) << libraries.m_errorString;
    // Phase goes from 2 to 16, which shows the call with id 5 reached request 5.
    EXPECT_EQ(16, db->queryInt("SELECT Phase FROM MMMediaExport WHERE RequestId = 5"));
}

} // namespace
