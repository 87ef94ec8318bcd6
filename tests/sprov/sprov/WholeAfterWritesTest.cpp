// What the provisioning facade's writes leave in its error holder: every
// write that succeeds (the procedure exchanges that write, single records,
// hosts, whole messages, the row conversions) leaves it whole, clean on a
// new facade and an earlier failure kept, also where it goes on past a
// volume record it could not delete; the whole delete, which goes on past a
// clean-up that did not succeed, reports that clean-up in the holder and
// answers 0.
#include "SProvFixture.h"

#include "db/DBtable.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqStaleFailure.h"

#include "Db/Platform/SProvArray.h"
#include "Db/Platform/SProvArrayVolume.h"
#include "Db/Platform/SProvHost.h"
#include "Db/Platform/SProvLUN.h"
#include "Db/Platform/SProvStoragePool.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>

namespace {

class WholeAfterWritesTest : public SProvTest {
protected:
    // Array 1 with pool 10 and volume 100; LUN 5 of user 3 (status 12)
    // mounted on host 8 (client 11, user 4) and known to the snapshot
    // tables.
    void SetUp() override
    {
        SProvTest::SetUp();
        array(1, 10, 100);
        lun(5, 1, 10, 100, 3, 12);
        host(8, 11, 4);
        mount(50, 5, 8);
        db->insert("SMArrayVolume", {{"Id", "100"}});
        db->insert("SMLUN", {{"Id", "5"}, {"ArrayVolumeId", "100"}});
    }

    // A request from client 11 naming LUN 5 (with flags).
    static MMSProvInfo request(long long flags = 0)
    {
        MMSProvInfo info = message(flags, 11, 3);
        setLUNs(info, {lunInfo(5, 1, 10, 100)});
        return info;
    }
    // The same with LUN 5 mounted on host 8 anew.
    static MMSProvInfo mountRequest(long long flags = 0)
    {
        MMSProvInfo info = message(flags, 11, 3);
        MMSProvLUNInfo l = lunInfo(5, 1, 10, 100);
        MMSProvMountLUNInfo m;
        sprovSetInt(m, MMSProvMountLUNInfo::kHostId, 8);
        sprovSetList(l, MMSProvLUNInfo::kMounts, std::list<MMSProvMountLUNInfo> {m});
        setLUNs(info, {l});
        return info;
    }
    // A whole delete of operation type operation over LUN 5 at status, one
    // array family of type familyType.
    static MMSProvInfo deletion(long long operation, long long status, long long familyType = 0)
    {
        MMSProvInfo info = message(0, 0, 0, operation);
        setLUNs(info, {lunInfo(5, 1, 10, 100, status)});
        MMSProvArrayFamilyInfo family;
        sprovSetInt(family, MMSProvArrayFamilyInfo::kFamilyType, familyType);
        sprovSetList(info, MMSProvInfo::kArrayFamilies, std::list<MMSProvArrayFamilyInfo> {family});
        return info;
    }
    static MMSProvHostInfo hostInfo(long long id, long long enabled = 1, long long flags = 0)
    {
        MMSProvHostInfo h;
        sprovSetInt(h, MMSProvHostInfo::kHostId, id);
        sprovSetEntityId<ClientEntity>(h, MMSProvHostInfo::kClient, 11);
        sprovSetEntityId<UserEntity>(h, MMSProvHostInfo::kUser, 4);
        sprovSetInt(h, MMSProvHostInfo::kEnabled, enabled);
        sprovSetInt(h, MMSProvHostInfo::kFlags, flags);
        return h;
    }
    // An exchange of the facade run on message.
    using Exchange = int (ZQMMDBSProvInfo::*)(MMSProvInfo&, DBtran*);
    static std::function<int(ZQMMDBSProvInfo&)> exchange(Exchange op, MMSProvInfo (*message)(long long),
                                                         long long flags = 0)
    {
        return [op, message, flags](ZQMMDBSProvInfo& f) {
            MMSProvInfo info = message(flags);
            return (f.*op)(info, nullptr);
        };
    }
};

constexpr long long kKorvid = MMSProvRequestOptions::kKorvidFlag;

TEST_F(WholeAfterWritesTest, ExchangesAndHostsThatSucceedLeaveTheHolderWhole)
{
    using F = ZQMMDBSProvInfo;
    zqExpectWholeAfterSuccesses<ZQMMDBSProvInfo>(
        {
            {"updateSProvInfo", exchange(&F::updateSProvInfo, request), 0},
            {"updateKorvidSProvInfo", exchange(&F::updateSProvInfo, request, kKorvid), 0},
            {"addMountInfo",
             [this](ZQMMDBSProvInfo& f) {
                 MMSProvInfo info = mountRequest();
                 const int rc = f.addMountInfo(info, nullptr);
                 EXPECT_EQ(2, rows("SProvMountLUN", "LUNId = 5"));
                 return rc;
             },
             0},
            {"addKorvidMountInfo", exchange(&F::addMountInfo, mountRequest, kKorvid), 0},
            {"doSProvCleanUp", exchange(&F::doSProvCleanUp, request), 0},
            {"updateSProvInfo on the caller's transaction",
             [](ZQMMDBSProvInfo& f) {
                 DBtran tran(false);
                 EXPECT_EQ(0, tran.startTran());
                 MMSProvInfo info = request();
                 const int rc = f.updateSProvInfo(info, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
            {"manageHost, add",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvHostInfo h = hostInfo(0);
                 return f.manageHost(h, 1);
             },
             0},
            {"manageHost, update",
             [this](ZQMMDBSProvInfo& f) {
                 MMSProvHostInfo h = hostInfo(8, 0, 6);
                 const int rc = f.manageHost(h, 3);
                 EXPECT_EQ(1, rows("SProvHost", "HostId = 8 AND Enabled = 0 AND Flags = 6"));
                 return rc;
             },
             0},
            {"manageHost, update to what it is",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvHostInfo h = hostInfo(8, 1, 0);
                 return f.manageHost(h, 3);
             },
             0},
            {"manageHost, delete",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvHostInfo h = hostInfo(8);
                 return f.manageHost(h, 2);
             },
             0},
            {"manageHost, no such operation",
             [](ZQMMDBSProvInfo& f) {
                 MMSProvHostInfo h = hostInfo(0);
                 return f.manageHost(h, 9);
             },
             0},
        },
        db.get());
}

TEST_F(WholeAfterWritesTest, RecordsThatAreWrittenLeaveTheHolderWhole)
{
    MMSProvArrayVolumeInfo volume;
    sprovSetInt(volume, MMSProvArrayVolumeInfo::kVolumeId, 101);
    sprovSetInt(volume, MMSProvArrayVolumeInfo::kStoragePoolId, 10);
    sprovSetInt(volume, MMSProvArrayVolumeInfo::kArrayNum, 1);
    MMSProvStoragePoolInfo pool;
    sprovSetInt(pool, MMSProvStoragePoolInfo::kStoragePoolId, 20);
    sprovSetInt(pool, MMSProvStoragePoolInfo::kArrayNum, 2);
    MMSProvArrayInfo arrayInfo;
    sprovSetInt(arrayInfo, MMSProvArrayInfo::kArrayNum, 2);
    MMSProvArrayInfo existingArray;
    sprovSetInt(existingArray, MMSProvArrayInfo::kArrayNum, 1);
    // One record of each kind: added, added where it exists already (nothing
    // written), updated, deleted, deleted by id 0 (nothing).
    const auto add = [](auto info) {
        return [info](ZQMMDBSProvInfo& f) mutable { return f.addXDRInfoToDB(info, nullptr); };
    };
    const auto remove = [](auto info) {
        return [info](ZQMMDBSProvInfo& f) mutable { return f.deleteXDRInfoFromDB(info, nullptr); };
    };
    MMSProvLUNInfo existing = lunInfo(5, 1, 10, 100);
    sprovSetInt(existing, MMSProvLUNInfo::kFlags, 6);
    zqExpectWholeAfterSuccesses<ZQMMDBSProvInfo>(
        {
            {"add a host", add(hostInfo(0)), 0},
            {"add a LUN", add(lunInfo(0, 1, 10, 100)), 0},
            {"add a LUN that exists", add(lunInfo(5, 1, 10, 100)), 0},
            {"add an array volume", add(volume), 0},
            {"add a storage pool", add(pool), 0},
            {"add an array", add(arrayInfo), 0},
            {"add an array that exists", add(existingArray), 0},
            {"update a LUN",
             [this, existing](ZQMMDBSProvInfo& f) {
                 MMSProvLUNInfo l = existing;
                 const int rc = f.updateXDRInfoToDB(l, nullptr);
                 EXPECT_EQ(1, rows("SProvLUN", "LUNId = 5 AND Flags = 6"));
                 return rc;
             },
             0},
            {"delete a host", remove(hostInfo(8)), 0},
            {"delete a LUN", remove(lunInfo(5, 1, 10, 100)), 0},
            {"delete LUN 0", remove(lunInfo(0, 1, 10, 100)), 0},
            {"delete an array volume", remove(volume), 0},
            {"delete a storage pool", remove(pool), 0},
            {"delete an array", remove(arrayInfo), 0},
            {"the row conversions",
             [&](ZQMMDBSProvInfo& f) {
                 SProvHost_t hostRow;
                 SProvLUN_t lunRow;
                 SProvArrayVolume_t volumeRow;
                 SProvStoragePool_t poolRow;
                 SProvArray_t arrayRow;
                 int rc = f.copyXDRInfoToDB(hostRow, hostInfo(8));
                 rc += f.copyXDRInfoToDB(lunRow, lunInfo(5, 1, 10, 100));
                 rc += f.copyXDRInfoToDB(volumeRow, volume);
                 rc += f.copyXDRInfoToDB(poolRow, pool);
                 rc += f.copyXDRInfoToDB(arrayRow, arrayInfo);
                 MMSProvHostInfo back;
                 f.copyDBToXDRInfo(back, hostRow);
                 MMSProvInfo status = request();
                 f.setStatusAndError(&status, 0);
                 return rc;
             },
             0},
        },
        db.get());
}

TEST_F(WholeAfterWritesTest, WholeMessagesThatAreWrittenLeaveTheHolderWhole)
{
    const auto add = static_cast<int (ZQMMDBSProvInfo::*)(MMSProvInfo&, DBtran*)>(&ZQMMDBSProvInfo::addXDRInfoToDB);
    const auto update =
        static_cast<int (ZQMMDBSProvInfo::*)(MMSProvInfo&, DBtran*)>(&ZQMMDBSProvInfo::updateXDRInfoToDB);
    const auto remove =
        static_cast<int (ZQMMDBSProvInfo::*)(MMSProvInfo&, DBtran*)>(&ZQMMDBSProvInfo::deleteXDRInfoFromDB);
    const auto whole = [](auto op, MMSProvInfo info) {
        return [op, info](ZQMMDBSProvInfo& f) mutable { return (f.*op)(info, nullptr); };
    };
    MMSProvInfo added = message();
    setLUNs(added, {lunInfo(5, 1, 10, 100), lunInfo(0, 2, 20, 200)});
    MMSProvInfo updated = message();
    setLUNs(updated, {lunInfo(5, 1, 10, 100), lunInfo(0, 1, 10, 101)});
    zqExpectWholeAfterSuccesses<ZQMMDBSProvInfo>(
        {
            {"add", whole(add, added), 0},
            {"add of no LUN", whole(add, message()), 0},
            {"update", whole(update, updated), 0},
            {"update of no LUN", whole(update, message()), 0},
            {"delete of a create, the clean-up run",
             [this, remove](ZQMMDBSProvInfo& f) {
                 MMSProvInfo info = deletion(1, 12);
                 const int rc = (f.*remove)(info, nullptr);
                 EXPECT_EQ(0, rows("SProvLUN", "LUNId = 5"));
                 return rc;
             },
             0},
            {"delete of a delete, family 3", whole(remove, deletion(2, 99, 3)), 0},
            {"delete of a map", whole(remove, deletion(3, 12)), 0},
            {"delete of an unmap", whole(remove, deletion(4, 79)), 0},
            {"delete on the caller's transaction",
             [remove](ZQMMDBSProvInfo& f) {
                 DBtran tran(false);
                 EXPECT_EQ(0, tran.startTran());
                 MMSProvInfo info = deletion(2, 99);
                 const int rc = (f.*remove)(info, &tran);
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
        },
        db.get());
}

// The whole delete goes on past a clean-up that did not succeed (the
// procedure refuses it, or its call fails): the LUN's records are deleted
// and committed, 0 is answered, and the clean-up's failure (the refusal's
// code and text, or 70007 with the database's diagnostic) is in the holder
// for a caller that reads it.
TEST_F(WholeAfterWritesTest, TheWholeDeleteReportsItsCleanUpInTheHolder)
{
    struct Case {
        const char* what;
        std::function<void()> cleanUpFails;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {"refused",
         [this] {
             db->installRoutine("SProv_CleanupOperation",
                                "SELECT '<MMSProvInfo errorCode=\"7\" errorString=\"the "
                                "array refused it\"/>' AS o_outXML");
         },
         7, "the array refused it"},
        {"its call failing", [] { zqArmFault("EXEC SProv_CleanupOperation", 1, 10, "disk I/O error (injected)"); },
         70007, "disk I/O error (injected)"},
    };
    const std::string body = db->routineBody("SProv_CleanupOperation");
    for (const Case& c : cases) {
        for (const bool used : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (used ? ", on a facade that failed before" : ""));
            c.cleanUpFails();
            ZQMMDBSProvInfo f;
            if (used)
                zqLeaveStaleFailure(f);
            MMSProvInfo info = deletion(2, 99);
            EXPECT_EQ(0, f.deleteXDRInfoFromDB(info, nullptr));
            zqDbClearFaults();
            EXPECT_EQ(0, rows("SProvLUN", "LUNId = 5"));
            zqExpectOwnFailure(f, c.code, c.text);
            db->installRoutine("SProv_CleanupOperation", body);
            lun(5, 1, 10, 100, 3, 12);
        }
    }
}

// The whole delete of a create, with statement 1, 2, ... failing in turn on
// a facade that failed before: where it goes on past the failed statement
// and answers 0, a volume record it could not delete (the clean-up's to
// remove) leaves that earlier failure whole, and a clean-up that failed is
// its report in the holder (70007 and its cause).
TEST_F(WholeAfterWritesTest, TheWholeDeleteGoesOnPastAVolumeKeepingTheHolder)
{
    int pastVolume = 0;
    int pastCleanUp = 0;
    MMS2BaseError seen; // what the run left in the holder
    zqSweepFaults(
        db, "",
        [&] {
            array(1, 10, 100);
            lun(5, 1, 10, 100, 3, 12);
            host(8, 11, 4);
            mount(50, 5, 8);
            db->insert("SMArrayVolume", {{"Id", "100"}});
            db->insert("SMLUN", {{"Id", "5"}, {"ArrayVolumeId", "100"}});
        },
        [&] {
            ZQMMDBSProvInfo f;
            zqLeaveWholeStaleFailure(f);
            MMSProvInfo info = deletion(1, 12);
            const int rc = f.deleteXDRInfoFromDB(info, nullptr);
            seen = f;
            return rc;
        },
        [&](const ZqSweepRun& run) {
            if (run.failing == 0 || run.result != 0)
                return;
            SCOPED_TRACE("went on past " + run.statement);
            if (seen.m_errorCode == SPROV_ERR_CLEANUP) {
                ++pastCleanUp;
                zqExpectOwnFailure(seen, SPROV_ERR_CLEANUP, "Failed to clean up");
                return;
            }
            ++pastVolume;
            zqExpectStaleHolder(seen);
        });
    EXPECT_GT(pastVolume, 0);
    EXPECT_GT(pastCleanUp, 0);
}

} // namespace
