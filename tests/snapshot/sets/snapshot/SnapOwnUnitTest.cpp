// Operations of the snapshot sets and mounts that run a unit of their own
// (the whole-set add, update and delete, the mount reservations, the test
// clones, and the set reads under "nSnapGetTransEnabled"):
//   - inside a caller's open transaction, a failed unit undoes its own work
//     only: the caller's row and transaction stay, and the call says it
//     failed;
//   - on a database whose write lock another connection holds past the busy
//     wait, the call fails marked busy (getDBError() 5, the flag set),
//     changes nothing and leaves nothing behind: once the lock is gone the
//     same call, with the set it handed back, succeeds.
#include "SnapRecordBuilders.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"
#include "support/ZqTestLockDir.h"

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "snapmsg/SMMountRecords.h"
#include "sys/FXLocks.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines of one text of the database's contents that the other lacks,
// each marked with the text it is in ("" when both are the same).
std::string contentsDiff(const std::string& expected, const std::string& actual)
{
    auto lines = [](const std::string& text) {
        std::multiset<std::string> set;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            set.insert(line);
        return set;
    };
    const std::multiset<std::string> a = lines(expected), b = lines(actual);
    std::string diff;
    for (const std::string& line : a)
        if (b.count(line) < a.count(line) && diff.find("- " + line + "\n") == std::string::npos)
            diff += "- " + line + "\n";
    for (const std::string& line : b)
        if (a.count(line) < b.count(line) && diff.find("+ " + line + "\n") == std::string::npos)
            diff += "+ " + line + "\n";
    return diff;
}

// Another user of the database that holds its write lock while it lives.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string& path)
    {
        held = sqlite3_open(path.c_str(), &m_db) == SQLITE_OK &&
            sqlite3_exec(m_db,
                         "BEGIN IMMEDIATE; INSERT INTO SMMAStats (HostId, OpType, OperationCount) "
                         "VALUES (99, 99, 1)",
                         nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLockHolder()
    {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;

    bool held = false;

private:
    sqlite3* m_db = nullptr;
};

class SnapOwnUnitTest : public ZqDbTest {
protected:
    void SetUp() override
    {
        ZqDbTest::SetUp();
        ASSERT_FALSE(m_lockDir.path().empty());
        settings.set("nSnapGetTransEnabled", "1");
        fill();
    }

    // Job 70 stored volumes A and B on snap S (engine 9, array 3) with
    // metadata of A; mount job 80 mounted A (reserved until 8600, created
    // at 5000) and S, with a mount map of A's map.
    void fill()
    {
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 1)");
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}});
        ZQMMDBSnapInfo facade;
        stored = SMVolSnapInfo();
        stored.setJobId(70);
        stored.addVolume(newVolume(-1));
        stored.addVolume(newVolume(-2));
        SMSnapInfo snap = newSnap(-11);
        snap.setControlHostId(3);
        snap.setSnapShotEngineId(9);
        stored.addSnap(snap);
        stored.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        stored.addVolSnapMap(newMap(-1, -11));
        stored.addVolSnapMap(newMap(-2, -11));
        ASSERT_EQ(0, facade.addXDRInfoToDB(stored, nullptr)) << facade.m_errorString;
        A = stored.volumes().front().getSMVolumeId();
        S = stored.snaps().front().getSMSnapId();

        SMVolumeDB volumes(*ZQSnapInfoAccess::debug(facade));
        SMMountVolume_t mv;
        facade.createMountVolumeDbFromVolumeInfo(stored.volumes().front(), 80, 5000, 8600, mv);
        mv.MountHostId = 21;
        zqstrcpy(mv.MountPath, "/mnt/clone");
        ASSERT_EQ(0, volumes.addMountVolume(mv, MA, nullptr));
        SMSnapDB snaps(*ZQSnapInfoAccess::debug(facade));
        SMMountSnap_t ms;
        facade.createMountSnapDbFromSnapInfo(stored.snaps().front(), 80, 5000, ms);
        int MS = 0;
        ASSERT_EQ(0, snaps.addMountSnap(ms, MS, nullptr));
        SMVolSnapMapDB maps(*ZQSnapInfoAccess::debug(facade));
        SMMountMap_t mm;
        facade.createMountMapDbFromMapInfo(stored.volSnapMaps().front(), 80, {{A, MA}}, {{S, MS}}, mm);
        int MM = 0;
        ASSERT_EQ(0, maps.addMountMap(mm, MM, nullptr));
    }

    // One call of an operation: its result. What the call takes (the set
    // above all, also in set when it takes one) is kept between calls, so
    // that a call can be made again with what the last one handed back.
    struct Call {
        std::function<int(ZQMMDBSnapInfo&, DBtran*)> run;
        std::shared_ptr<SMVolSnapInfo> set;
        int operator()(ZQMMDBSnapInfo& facade, DBtran* tran) const { return run(facade, tran); }
    };
    struct Operation {
        const char* name;
        int success;                // the result of a call that did its work
        std::function<Call()> make; // a fresh call
        const char* statement;      // a statement of the call's unit, after it wrote
        int nth;                    // which one of them
    };

    std::vector<Operation> operations()
    {
        auto changed = [this] {
            SMVolSnapInfo set = stored;
            set.setSnapOpType(6);
            set.volumeListBegin()->setSourcePath("/changed");
            SMSnapInfo snap = newSnap(-7);
            snap.setControlHostId(3);
            snap.setSnapShotEngineId(9);
            set.addSnap(snap);
            set.addVolSnapMap(newMap(A, -7));
            return set;
        };
        auto onSet = [](SMVolSnapInfo given, std::function<int(ZQMMDBSnapInfo&, SMVolSnapInfo&, DBtran*)> run) {
            auto set = std::make_shared<SMVolSnapInfo>(std::move(given));
            return Call {[set, run](ZQMMDBSnapInfo& f, DBtran* t) { return run(f, *set, t); }, set};
        };
        auto mountSet = [] {
            SMVolSnapInfo set;
            set.setJobId(80);
            set.setMountJobId(80);
            set.setRetrieveValidFlags(0x400000);
            set.setSnapActionFlags(0x20000);
            return set;
        };
        auto jobSet = [] {
            SMVolSnapInfo set;
            set.setJobId(70);
            set.setSnapJobId(70);
            return set;
        };
        return {
            {"add a whole set", 0,
             [=] {
                 SMVolSnapInfo set;
                 set.setJobId(71);
                 set.addVolume(newVolume(-1, 71));
                 set.addVolume(newVolume(-2, 71));
                 set.addSnap(newSnap(-3));
                 set.addVolSnapMap(newMap(-1, -3));
                 set.addVolSnapMap(newMap(-2, -3));
                 return onSet(set,
                              [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) { return f.addXDRInfoToDB(s, t); });
             },
             "INSERT INTO \"SMSnap\"", 1},
            {"update a whole set", 0,
             [=] {
                 return onSet(changed(), [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) {
                     return f.updateXDRInfoToDB(s, true, true, true, true, t);
                 });
             },
             "INSERT INTO \"SMSnap\"", 1},
            {"delete a whole set", 0,
             [=] {
                 return onSet(stored, [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) {
                     return f.deleteXDRInfoFromDB(s, t);
                 });
             },
             "DELETE FROM \"SMMetaData\"", 1},
            {"extend mount reservations", 0,
             [this]() -> Call {
                 ISVolMountRsrvInfo entry;
                 entry.setMountJobId(80);
                 entry.setExpiryIntervalTime(30);
                 entry.setVolumeId(A);
                 entry.setMountVolumeId(MA);
                 return Call {
                     [entry](ZQMMDBSnapInfo& f, DBtran* t) { return f.extendSnapVolumeMountList({entry}, 0, t); },
                     nullptr};
             },
             "EXEC MM_SMExtendSnapMountRsrv", 1},
            {"add test clones", 1,
             []() -> Call {
                 std::vector<ISTestCloneInfo> clones(2);
                 for (ISTestCloneInfo& clone : clones) {
                     clone.setOpJobId(80);
                     clone.setSourceEntityName("db" + std::to_string(&clone - clones.data()));
                 }
                 return Call {[clones](ZQMMDBSnapInfo& f, DBtran* t) { return f.addTestCloneDetails(clones, 0, t); },
                              nullptr};
             },
             "INSERT INTO \"SMTestCloneDetails\"", 2},
            {"optimised set read", 0,
             [=] {
                 return onSet(jobSet(), [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) {
                     return f.getVolSnapInfoDBOpt(s, t);
                 });
             },
             nullptr, 0},
            {"snap-only set read", 0,
             [=] {
                 return onSet(jobSet(), [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) {
                     return f.getVolSnapInfoForActiveSnap(s, t);
                 });
             },
             nullptr, 0},
            {"optimised clone environment read", 0,
             [=] {
                 return onSet(mountSet(), [](ZQMMDBSnapInfo& f, SMVolSnapInfo& s, DBtran* t) {
                     return f.getVolSnapInfoForCloneEnvDbOpt(s, t);
                 });
             },
             nullptr, 0},
        };
    }

    // True when another holder could take the volume-snapshot lock now.
    static bool setLockFree()
    {
        FXNamedMutex probe(ZQ_RM_VOL_SNAP_LOCK);
        const bool taken = probe.TryLock();
        if (taken)
            probe.Unlock();
        return taken;
    }

    // Writes the caller's own row (metadata of set 99) on tran.
    static int writeCallersRow(DBtran* tran)
    {
        ZQMMDBSnapInfo writer;
        SMMetaDataInfo row = newMetaData(0, 5, SM_REF_SET, 99, "the caller's row");
        return writer.addXDRInfoToDB(row, tran);
    }

    ZqTestLockDir m_lockDir {"ownunit"};
    ScopedTestSettings settings;
    SMVolSnapInfo stored;
    int A = 0, S = 0, MA = 0;
};

// Inside a caller's transaction that already wrote a row: a statement of
// the call fails, the engine ends the whole transaction at one, or the
// caller's transaction is dead before the call. The call says it failed;
// the caller's row and commit survive whatever the call's unit did, and
// nothing of the failed unit stays.
TEST_F(SnapOwnUnitTest, AFailedUnitInsideACallersTransactionUndoesItselfOnly)
{
    enum class Failure { Statement, EngineEndsTransaction, DeadCaller };
    const char* const names[] = {"a statement fails", "the engine ends the transaction", "the caller is dead"};
    const std::string fixture = db->path() + ".fixture";
    db->saveCopy(fixture);
    // The database with the caller's row alone.
    std::string withCallersRow;
    {
        DBtran caller(false);
        ASSERT_EQ(0, caller.startTran());
        ASSERT_EQ(0, writeCallersRow(&caller));
        ASSERT_EQ(0, caller.commitTran());
        withCallersRow = db->contents();
    }
    for (const Operation& op : operations()) {
        if (op.statement == nullptr)
            continue; // reads on a caller's transaction run no unit of their own
        for (Failure failure : {Failure::Statement, Failure::EngineEndsTransaction, Failure::DeadCaller}) {
            SCOPED_TRACE(std::string(op.name) + ": " + names[static_cast<int>(failure)]);
            db->loadCopy(fixture);
            const std::string before = db->contents();
            ZQMMDBSnapInfo facade(true);
            DBtran caller(false);
            ASSERT_EQ(0, caller.startTran());
            ASSERT_EQ(0, writeCallersRow(&caller));
            if (failure == Failure::DeadCaller) {
                DBtran inner(false);
                ASSERT_EQ(0, inner.startTran());
                ASSERT_EQ(0, inner.rollbackTran());
            } else if (failure == Failure::Statement) {
                zqArmFault(op.statement, op.nth, SQLITE_IOERR, "disk I/O error");
            } else {
                zqDbFailStatementEndingTransaction(op.statement, op.nth, SQLITE_FULL, "database or disk is full");
            }
            Call call = op.make();
            EXPECT_NE(op.success, call(facade, &caller)) << "a failed unit reported as success";
            EXPECT_NE(0, facade.getErrorCode());
            EXPECT_NE('\0', facade.m_errorString[0]);
            EXPECT_TRUE(caller.isStarted()) << "the call ended the caller's transaction";
            zqDbClearFaults();
            const int committed = caller.commitTran();
            if (failure == Failure::Statement) {
                EXPECT_EQ(0, committed) << "the caller's transaction was lost";
                EXPECT_EQ("", contentsDiff(withCallersRow, db->contents()))
                    << "the failed unit left something, or the caller's row went";
            } else {
                EXPECT_NE(0, committed) << "a dead transaction committed";
                EXPECT_EQ("", contentsDiff(before, db->contents()));
            }
            EXPECT_TRUE(setLockFree());
        }
    }
    std::filesystem::remove(fixture);
}

// Another connection holds the write lock past the busy wait: every
// operation that starts a unit of its own fails marked busy and changes
// nothing; once the lock is gone the same call, on the same facade and with
// what the first one handed back, succeeds. A whole-set write hands its set
// back untouched and, called again, leaves no error of the first call
// behind, in the facade or the set.
TEST_F(SnapOwnUnitTest, ABusyDatabaseFailsMarkedBusyAndTheSameCallSucceedsOnceTheLockIsGone)
{
    settings.set(kZqDbBusyTimeoutSetting, "100");
    zqCloseThreadConnection();
    const std::string fixture = db->path() + ".fixture";
    db->saveCopy(fixture);
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        db->loadCopy(fixture);
        const std::string before = db->contents();
        ZQMMDBSnapInfo facade(true);
        Call call = op.make();
        const bool wholeSetWrite = call.set && op.statement != nullptr;
        std::string given, handedBack;
        if (call.set)
            call.set->dump(given);
        {
            WriteLockHolder holder(db->path());
            ASSERT_TRUE(holder.held);
            EXPECT_NE(op.success, call(facade, nullptr));
            if (wholeSetWrite) {
                call.set->dump(handedBack);
                EXPECT_EQ(given, handedBack) << "the set did not come back as given";
            }
            EXPECT_EQ(SQLITE_BUSY, facade.getDBError());
            EXPECT_TRUE(facade.m_bDBError);
            EXPECT_NE(nullptr, std::strstr(facade.m_errorString, "database is locked")) << facade.m_errorString;
            EXPECT_TRUE(setLockFree());
        }
        EXPECT_EQ("", contentsDiff(before, db->contents()));
        EXPECT_EQ(op.success, call(facade, nullptr)) << facade.getErrorCode() << ": " << facade.m_errorString;
        if (wholeSetWrite) {
            EXPECT_EQ(0, facade.getErrorCode()) << facade.m_errorString;
            EXPECT_EQ(0, facade.getDBError());
            EXPECT_EQ(0, call.set->getStatus());
            EXPECT_EQ(0, call.set->getErrorCode());
        }
        EXPECT_TRUE(setLockFree());
    }
    std::filesystem::remove(fixture);
}

} // namespace
