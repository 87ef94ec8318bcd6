// Writes of the snapshot facade on a caller's transaction: every statement
// of the write runs on it, so the caller's rollback undoes the whole write,
// and a write on a transaction already rolled back (the unit dead until its
// outermost end) changes nothing at all, rather than running its statements
// outside the transaction where they would stay.
#include "SnapRecordBuilders.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "snapmsg/SMJobRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// fill rebuilds the database for each write, so a write committed in one pass cannot affect the
// next.
class SnapCallerTransactionTest : public ZqDbTest {
protected:
    // A fresh database in which job 70 wrote volumes A and B on snap S
    // (array 5, engine 2), with metadata of A, and job 80 cloned them on
    // host 21; client 9, array 5 and a dangling map exist.
    void fill()
    {
        // The old database is released before the new one is made, so the two never exist at once.
        db.reset();
        db.reset(new ZqTestDatabase());
        // fill runs again for every write and must not reuse the previous pass's records, whose
        // ids came from the discarded database.
        stored = SMVolSnapInfo();
        clone = SMVolSnapInfo();
        // Engine 2, control host 5 on array "arr5" and client 9 are the rows that the snap,
        // updateArrayClientId, updateMAStats and addClientToJMMiscTable refer to.
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "2"}, {"SnapEngineName", "'engine-2'"}});
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SnapShotEngineId", "2"}, {"SMArrayId", "'arr5'"}});
        db->insert("APP_Client", {{"id", "9"}, {"name", "'client9'"}});
        stored.setJobId(70);
        stored.addVolume(newVolume(-1, 70));
        stored.addVolume(newVolume(-2, 70));
        SMSnapInfo snap = newSnap(-11);
        snap.setControlHostId(5);
        snap.setSnapShotEngineId(2);
        stored.addSnap(snap);
        stored.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        stored.addVolSnapMap(newMap(-1, -11));
        stored.addVolSnapMap(newMap(-2, -11));
        // Stored with no transaction. From here on, the records in stored carry the database's
        // ids, which the writes below use.
        ASSERT_EQ(0, ZQMMDBSnapInfo().addXDRInfoToDB(stored, nullptr));

        clone.setJobId(80);
        // Each volume is copied before setMountHostId, so stored keeps its volumes unchanged.
        for (SMVolumeInfo volume : stored.volumes()) {
            volume.setMountHostId(21);
            clone.addVolume(volume);
        }
        for (const SMSnapInfo& s : stored.snaps())
            clone.addSnap(s);
        for (const SMVolSnapMapInfo& m : stored.volSnapMaps())
            clone.addVolSnapMap(m);
        // The mount is committed on its own transaction, so it is part of the starting contents
        // every test compares with.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ZQMMDBSnapInfo mounting;
        ASSERT_EQ(0, mounting.addMountVolSnaps(clone, &tran)) << mounting.m_errorString;
        ASSERT_EQ(0, tran.commitTran());
        // The dangling map gives cleanupDanglingSnapEntries something to remove. Without it, that
        // write would change nothing and fail the committed check.
        db->insert("SMVolSnapMap", {{"SMVolumeId", "999"}, {"SMSnapId", "999"}});
    }

    // A set of the stored volumes and snap, as a job hands it back.
    SMVolSnapInfo storedSet(int snapOpType = 0) const
    {
        // Working on a copy means setting the op type and source client never changes stored
        // itself.
        SMVolSnapInfo set = stored;
        set.setSnapOpType(snapOpType);
        set.setSourceClientId(9);
        return set;
    }

    struct Write {
        const char* name;
        std::function<bool(ZQMMDBSnapInfo&, DBtran*)> run; // true: the write reports success
    };

    // Each run builds its inputs afresh and turns the method's return into success. Most methods
    // report success as 0. updateArrayClientId, setActiveSnaps, addClientToJMMiscTable and
    // addTestCloneDetails count as successful only on 1.
    std::vector<Write> writes()
    {
        return {
            {"add a metadata item",
             [](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMMetaDataInfo item = newMetaData(0, 7, SM_REF_SNAP, 1, "added");
                 return f.addXDRInfoToDB(item, t) == 0;
             }},
            {"update a volume",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 // front is volume A, with the id the database gave it in fill.
                 SMVolumeInfo volume = stored.volumes().front();
                 volume.setSourcePath("/changed");
                 return f.updateXDRInfoToDB(volume, t) == 0;
             }},
            {"add a whole set",
             [](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set;
                 set.setJobId(71);
                 set.addVolume(newVolume(-1, 71));
                 set.addSnap(newSnap(-2));
                 set.addVolSnapMap(newMap(-1, -2));
                 return f.addXDRInfoToDB(set, t) == 0;
             }},
            {"delete a whole set",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = storedSet();
                 return f.deleteXDRInfoFromDB(set, t) == 0;
             }},
            {"record a mount",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = storedSet();
                 // Job 81 records a second mount of the stored volumes, next to job 80's.
                 set.setJobId(81);
                 return f.addMountVolSnaps(set, t) == 0;
             }},
            {"update mount details",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = clone;
                 // Only the first volume's mount status changes; the rest of the clone goes back
                 // as it was stored.
                 set.volumeListBegin()->setMountStatus(1);
                 return f.updateMountDetails(set, t) == 0;
             }},
            {"add volume actions",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = storedSet(1);
                 return f.addVolAction(&set, t) == 0;
             }},
            {"raise retry counts",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = storedSet();
                 return f.increaseRetryCount(&set, t) == 0;
             }},
            {"set prune flags",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = storedSet();
                 return f.updatePruneFlags(&set, 1, t) == 0;
             }},
            {"age volumes",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = storedSet();
                 return f.ageVolumes(&set, t) == 0;
             }},
            {"set the client of an array",
             [](ZQMMDBSnapInfo& f, DBtran* t) { return f.updateArrayClientId(5, "arr5", 9, t) == 1; }},
            {"set active snaps",
             [](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMActiveSnapInfoMsg msg;
                 msg.setJobId(70);
                 SMActiveSnapInfo info;
                 info.setSMSnapId(1);
                 info.setArrayName("arr5");
                 info.setSourceDevice("/dev/a");
                 info.setTargetDevice("/dev/b");
                 msg.getActiveSnapInfoList().push_back(info);
                 return f.setActiveSnaps(msg, 0, t) == 1;
             }},
            {"count a media agent's operation",
             [this](ZQMMDBSnapInfo& f, DBtran* t) {
                 SMVolSnapInfo set = storedSet(4);
                 return f.updateMAStats(9, set, t) == 0;
             }},
            {"add a job's client",
             [](ZQMMDBSnapInfo& f, DBtran* t) { return f.addClientToJMMiscTable(2, 70, 9, t) == 1; }},
            {"add test clones",
             [](ZQMMDBSnapInfo& f, DBtran* t) {
                 ISTestCloneInfo record;
                 record.setOpJobId(80);
                 return f.addTestCloneDetails({record}, 0, t) == 1;
             }},
            {"clean up dangling entries",
             [](ZQMMDBSnapInfo& f, DBtran* t) { return f.cleanupDanglingSnapEntries(t) == 0; }},
        };
    }

    SMVolSnapInfo stored;
    SMVolSnapInfo clone;
};

TEST_F(SnapCallerTransactionTest, TheCallersRollbackUndoesTheWrite)
{
    for (const Write& write : writes()) {
        SCOPED_TRACE(write.name);
        // Every write starts from a freshly filled database.
        fill();
        const std::string before = db->contents();
        {
            // The scope ends tran right after its rollback, before the committed pass opens
            // another.
            DBtran tran;
            ASSERT_EQ(0, tran.startTran());
            ZQMMDBSnapInfo facade;
            EXPECT_TRUE(write.run(facade, &tran)) << facade.getErrorCode() << ": " << facade.m_errorString;
            EXPECT_EQ(0, tran.rollbackTran());
        }
        // Comparing the full contents catches any single statement that ran outside tran.
        EXPECT_EQ(before, db->contents()) << "the caller's rollback left part of the write";
        // The same write committed does change the database.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ZQMMDBSnapInfo facade;
        // Committing the same write must change the contents, so the equality above cannot pass
        // merely because the write did nothing.
        EXPECT_TRUE(write.run(facade, &tran)) << facade.getErrorCode() << ": " << facade.m_errorString;
        EXPECT_EQ(0, tran.commitTran());
        EXPECT_NE(before, db->contents()) << "the write wrote nothing";
    }
}

TEST_F(SnapCallerTransactionTest, AWriteOnARolledBackTransactionChangesNothing)
{
    for (const Write& write : writes()) {
        SCOPED_TRACE(write.name);
        fill();
        const std::string before = db->contents();
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Something inside the caller's unit rolled it back: it refuses
        // further work until the caller ends it.
        DBtran inner;
        // inner opens inside tran's unit. Its rollback leaves that unit refusing further work
        // until tran ends.
        ASSERT_EQ(0, inner.startTran());
        ASSERT_EQ(0, inner.rollbackTran());
        ZQMMDBSnapInfo facade;
        // The write's own result is ignored: it may fail or report success, as long as it leaves
        // no row behind.
        write.run(facade, &tran);
        // Ends the outer unit; whatever the write did must go with it.
        tran.rollbackTran();
        EXPECT_EQ(before, db->contents()) << "the write ran outside the caller's transaction";
    }
}

} // namespace
