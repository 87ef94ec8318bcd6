// Reading whole volume-snapshot sets back: the plain and the optimised read
// over real tables and the listing's real body, the snap-only read, the
// choice among them, and what each does on a failure.
#include "SnapRecordBuilders.h"
#include "support/TestSettings.h"
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBSnapInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Tests compare against the ids the set holds after addXDRInfoToDB, and cannedListing swaps the
// listing body for rows of the test's own.
class SnapSetReadTest : public ZqDbTest {
protected:
    // Job 70 (operation type 1): volumes A and B on snap S1 (engine 9,
    // array 3) and volume D on snap S2 (engine 3, array 3, DFM host 5);
    // metadata of A (on A's map), of S1 and of the job; two metadata items
    // of array 3, one of DFM host 5.
    void SetUp() override
    {
        ZqDbTest::SetUp();
        // Job 70 gets a statistics row because the reads look it up before the listing; job 71 is
        // left without one.
        db->exec("INSERT INTO JMJobStats (jobId, kelVaneId, opType) VALUES (70, 2, 1)");
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "9"}, {"SnapEngineName", "'engine nine'"}});
        db->insert("SMSnapShotEngine", {{"SnapShotEngineId", "3"}, {"SnapEngineName", "'engine three'"}});
        db->insert("SMControlHost", {{"ControlHostId", "3"}, {"SMHostName", "'array3'"}});
        db->insert("SMControlHost", {{"ControlHostId", "5"}, {"SMHostName", "'dfm5'"}});
        SMVolSnapInfo hosts;
        // Types 128 and 129 go on host 3 and type 130 on host 5, and each item is stored on its
        // own.
        hosts.addMetaData(newMetaData(-1, 128, SM_REF_CONTROL_HOST, 3, "array one"));
        hosts.addMetaData(newMetaData(-2, 129, SM_REF_CONTROL_HOST, 3, "array two"));
        hosts.addMetaData(newMetaData(-3, 130, SM_REF_CONTROL_HOST, 5, "dfm"));
        for (auto it = hosts.metaDataListBegin(); it != hosts.metaDataListEnd(); ++it)
            ASSERT_EQ(0, facade.addXDRInfoToDB(*it, nullptr));
        // arrayMd1 is array 3's first item, which later serves as a metadata-only listing row.
        arrayMd1 = hosts.metaData().front().getMetaDataId();
        dfmMd = hosts.metaData().back().getMetaDataId();

        SMVolSnapInfo set;
        set.setJobId(70);
        set.addVolume(newVolume(-1, 70));
        set.addVolume(newVolume(-2, 70));
        set.addVolume(newVolume(-3, 70));
        SMSnapInfo s1 = newSnap(-11);
        s1.setControlHostId(3);
        s1.setSnapShotEngineId(9);
        set.addSnap(s1);
        SMSnapInfo s2 = newSnap(-12);
        s2.setControlHostId(3);
        s2.setSnapShotEngineId(3);
        // Reserve field 1 of S2 names host 5, which makes dfm5 the set's second control host.
        s2.setReserveField1(5);
        set.addSnap(s2);
        set.addMetaData(newMetaData(-21, 6, SM_REF_VOLUME, -1, "of A"));
        set.addMetaData(newMetaData(-22, 99, SM_REF_SNAP, -11, "of S1"));
        set.addMetaData(newMetaData(-23, 2, SM_REF_SET, 70, "of job 70"));
        // Only A's map carries metadata; B's and D's maps name none.
        set.addVolSnapMap(newMap(-1, -11, -21));
        set.addVolSnapMap(newMap(-2, -11, 0));
        set.addVolSnapMap(newMap(-3, -12, 0));
        ASSERT_EQ(0, facade.addXDRInfoToDB(set, nullptr));
        // The ids are read in the set's order (A, B, D and mapA, mapB, mapD), matching the order
        // the tests expect the reads to keep.
        auto v = set.volumes().begin();
        A = (v++)->getSMVolumeId();
        B = (v++)->getSMVolumeId();
        D = v->getSMVolumeId();
        S1 = set.snaps().front().getSMSnapId();
        S2 = set.snaps().back().getSMSnapId();
        auto m = set.volSnapMaps().begin();
        mapA = (m++)->getSMVolSnapMapId();
        mapB = (m++)->getSMVolSnapMapId();
        mapD = m->getSMVolSnapMapId();
        mdA = set.metaData().front().getMetaDataId();
    }

    // The set a service asks for: the snaps of job 70.
    static SMVolSnapInfo jobSet()
    {
        SMVolSnapInfo set;
        set.setJobId(70);
        set.setSnapJobId(70);
        return set;
    }

    // Listing rows of the test's own, in place of the real body:
    // (map, volume, snap, metadata, mark, error code, error text).
    void cannedListing(const std::string& values)
    {
        // seq is an integer primary key that grows with each insert, so ORDER BY seq returns the
        // rows in the order written.
        db->exec("CREATE TABLE IF NOT EXISTS t_listing (seq INTEGER PRIMARY KEY, m INTEGER, v INTEGER, s INTEGER, "
                 "md INTEGER, mark INTEGER, err INTEGER, txt TEXT)");
        // The table is emptied on each call, so a second cannedListing replaces the rows instead
        // of adding to them.
        db->exec("DELETE FROM t_listing");
        if (!values.empty())
            db->exec("INSERT INTO t_listing (m, v, s, md, mark, err, txt) VALUES " + values);
        // The installed body reads the canned rows, with both reserve columns fixed at 0.
        db->installRoutine("MM_SMGetVolSnaps",
                           "SELECT m AS o_SMVolSnapMapId, v AS o_SMVolumeId, s AS o_SMSnapId, md AS o_MetaDataId, "
                           "mark AS o_IsValidAF, err AS o_ErrorCode, txt AS o_ErrorStr, 0 AS o_ReserveParam1, "
                           "0 AS o_ReserveParam2 FROM t_listing ORDER BY seq");
    }

    // Each helper keeps the set's order, so the tests check ordering as well as content.
    static std::vector<int> volumeIds(const SMVolSnapInfo& s)
    {
        std::vector<int> ids;
        for (const auto& v : s.volumes())
            ids.push_back(v.getSMVolumeId());
        return ids;
    }
    static std::vector<int> snapIds(const SMVolSnapInfo& s)
    {
        std::vector<int> ids;
        for (const auto& x : s.snaps())
            ids.push_back(x.getSMSnapId());
        return ids;
    }
    static std::vector<int> mapIds(const SMVolSnapInfo& s)
    {
        std::vector<int> ids;
        for (const auto& x : s.volSnapMaps())
            ids.push_back(x.getSMVolSnapMapId());
        return ids;
    }
    static std::vector<std::string> metaTexts(const SMVolSnapInfo& s)
    {
        std::vector<std::string> texts;
        for (const auto& x : s.metaData())
            texts.push_back(x.getMetaData());
        return texts;
    }

    ZQMMDBSnapInfo facade;
    ScopedTestSettings settings;
    int A = 0, B = 0, D = 0, S1 = 0, S2 = 0, mapA = 0, mapB = 0, mapD = 0, mdA = 0, arrayMd1 = 0, dfmMd = 0;
};

TEST_F(SnapSetReadTest, BothReadsGiveTheWholeSetEachRecordOnceInListingOrder)
{
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = jobSet();
        // Volume 999 is in the set before the read, and its absence afterwards shows the read
        // replaced what the caller held.
        set.addVolume(newVolume(999)); // what the caller held goes
        ASSERT_EQ(0, (f.*reader.read)(set, nullptr)) << reader.name << ": " << f.m_errorString;
        EXPECT_EQ((std::vector<int> {mapA, mapB, mapD}), mapIds(set)) << reader.name;
        EXPECT_EQ((std::vector<int> {A, B, D}), volumeIds(set)) << reader.name;
        // S1 has two maps but appears once; snaps and volumes are each taken once, in first-seen
        // order.
        EXPECT_EQ((std::vector<int> {S1, S2}), snapIds(set)) << reader.name;
        // Engines also come in first-seen order: 9 from S1, then 3 from S2.
        ASSERT_EQ(2, set.numOfSnapShotEngine()) << reader.name;
        EXPECT_EQ(9, set.snapEngines().front().getSnapShotEngineId());
        EXPECT_EQ("engine three", set.snapEngines().back().getSnapEngineName());
        ASSERT_EQ(2, set.numOfControlHost()) << reader.name;
        EXPECT_EQ("array3", set.controlHosts().front().getSMHostName());
        EXPECT_EQ("dfm5", set.controlHosts().back().getSMHostName());
        // A's map metadata, the array's two items once (though two snaps
        // name the array), the DFM host's, then the rows of further
        // metadata: S1's and the job's.
        EXPECT_EQ((std::vector<std::string> {"of A", "array one", "array two", "dfm", "of S1", "of job 70"}),
                  metaTexts(set))
            << reader.name;
        // A's valid arch file flag is 1, taken from the listing's mark.
        EXPECT_EQ(1, set.volumes().front().getIsValidArchFile());
        EXPECT_EQ(0, set.getStatus());
    }
}

TEST_F(SnapSetReadTest, TheChoiceFollowsTheFlagThenTheSetting)
{
    // Without the switch the plain read runs: a clone-environment flag goes
    // to the clone-environment read there only.
    {
        SMVolSnapInfo set = jobSet();
        ASSERT_EQ(0, facade.getVolSnapInfo(set, nullptr)) << facade.m_errorString;
        // Without the optimisation setting the plain read runs and gives all three volumes.
        EXPECT_EQ(3, set.numOfVolume());
    }
    settings.set("nSnapDbOptimizationEnabled", "1");
    {
        SMVolSnapInfo set = jobSet();
        ASSERT_EQ(0, facade.getVolSnapInfo(set, nullptr)) << facade.m_errorString;
        EXPECT_EQ(3, set.numOfVolume());
        EXPECT_EQ(SM_OPMODE_DEFAULT, set.getOpMode());
    }
    // Retrieve flag 0x1000 wins over the switch: the snap-only read, in
    // hardware-only mode.
    cannedListing("(0, 0, " + n(S1) + ", 0, 1, 0, NULL)");
    SMVolSnapInfo set = jobSet();
    set.setRetrieveValidFlags(0x1000);
    ASSERT_EQ(0, facade.getVolSnapInfo(set, nullptr)) << facade.m_errorString;
    EXPECT_EQ(SM_OPMODE_HW_ONLY, set.getOpMode());
    EXPECT_EQ((std::vector<int> {S1}), snapIds(set));
    // The snap-only read ends with one empty volume of id 0, which is why the list is {0} rather
    // than empty.
    EXPECT_EQ((std::vector<int> {0}), volumeIds(set));
}

TEST_F(SnapSetReadTest, AJobWithoutStatisticsFailsBeforeTheListing)
{
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set;
        set.setJobId(71);
        set.setSnapJobId(70);
        set.addVolume(newVolume(999));
        // 261 comes before any listing, so the volume 999 the caller added stays.
        EXPECT_EQ(261, (f.*reader.read)(set, nullptr)) << reader.name;
        EXPECT_EQ(60258, set.getStatus());
        EXPECT_EQ(261, set.getErrorCode());
        // The text says which record is missing: the table and the job.
        for (const std::string& text : {std::string(f.m_errorString), set.getErrorString()}) {
            EXPECT_NE(std::string::npos, text.find("No statistics row of job [71] in table JMJobStats")) << text;
        }
        EXPECT_EQ(1, set.numOfVolume()) << reader.name << ": nothing listed, nothing reset";

        // A read of the row that fails names them with the database's text.
        zqArmFault("FROM \"JMJobStats\"", 1, 10, "disk I/O error (injected)");
        ZQMMDBSnapInfo g;
        SMVolSnapInfo other;
        other.setJobId(70);
        EXPECT_EQ(261, (g.*reader.read)(other, nullptr)) << reader.name;
        EXPECT_STREQ("Failed to read the statistics row of job [70] from table JMJobStats: disk I/O error (injected)",
                     g.m_errorString);
    }
}

TEST_F(SnapSetReadTest, AnEmptyListingFailsUnlessSharedSnapsOrChecksAreSkipped)
{
    struct Case {
        int retrieveFlags, actionFlags, result;
    } cases[] = {{0, 0, 60307}, {0x800000, 0, 0}, {0, 0x100, 0}};
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        for (const Case& c : cases) {
            ZQMMDBSnapInfo f;
            SMVolSnapInfo set;
            set.setSnapJobId(72);
            set.setRetrieveValidFlags(c.retrieveFlags);
            set.setSnapActionFlags(c.actionFlags);
            EXPECT_EQ(c.result, (f.*reader.read)(set, nullptr)) << reader.name << " " << c.retrieveFlags;
            EXPECT_EQ(c.result == 0 ? 0 : 60258, set.getStatus());
            if (c.result != 0) {
                EXPECT_NE(nullptr, std::strstr(f.m_errorString, "returns no data for XmlStr [<MM_SMGetVolSnaps>"));
            }
        }
    }
}

TEST_F(SnapSetReadTest, AnErrorRowKeepsEarlierRecordsOnlyInThePlainRead)
{
    // Two good rows come before an error row (code 4711, text 'refused here') that has no map.
    cannedListing("(" + n(mapA) + ", 0, 0, 0, 1, 0, NULL), (" + n(mapB) + ", 0, 0, 0, 1, 0, NULL), " +
                  "(0, 0, 0, 0, 0, 4711, 'refused here')");
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = jobSet();
        EXPECT_EQ(60258, (f.*reader.read)(set, nullptr)) << reader.name;
        EXPECT_EQ(60258, set.getStatus());
        EXPECT_EQ(4711, set.getErrorCode());
        EXPECT_EQ("refused here", set.getErrorString());
        const bool plain = std::string(reader.name) == "plain";
        // The plain read keeps the two maps and volumes read before the error row, while the
        // optimised read keeps nothing.
        EXPECT_EQ(plain ? 2 : 0, set.numOfVolSnapMap()) << reader.name;
        EXPECT_EQ(plain ? 2 : 0, set.numOfVolume()) << reader.name;
    }
}

TEST_F(SnapSetReadTest, MarksRepeatsAndMetaDataOnlyRows)
{
    // D's map, volume and snap moved to the history tables.
    SMVolSnapInfo gone;
    SMVolumeInfo vd = newVolume(D);
    vd.setDbOpMode(MMSM_DBOP_STORED);
    gone.addVolume(vd);
    SMSnapInfo sd = newSnap(S2);
    sd.setDbOpMode(MMSM_DBOP_STORED);
    gone.addSnap(sd);
    SMVolSnapMapInfo md = newMap(D, S2, 0, MMSM_DBOP_STORED);
    md.setSMVolSnapMapId(mapD);
    gone.addVolSnapMap(md);
    // Deleting D's records as stored moves them to the history tables, and the reads below must
    // still find them there.
    ASSERT_EQ(0, facade.deleteXDRInfoFromDB(gone, nullptr)) << facade.m_errorString;
    // A repeated map, a map whose volume is left out (mark 3), a deleted map
    // (mark 2), a row of metadata only, twice.
    cannedListing("(" + n(mapA) + ", 0, 0, 0, 1, 0, NULL), (" + n(mapA) + ", 0, 0, 0, 1, 0, NULL), (" + n(mapB) +
                  ", 0, 0, 0, 3, 0, NULL), (" + n(mapD) + ", 0, 0, 0, 2, 0, NULL), (0, 0, 0, " + n(arrayMd1) +
                  ", 1, 0, NULL), (0, 0, 0, " + n(arrayMd1) + ", 1, 0, NULL)");
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = jobSet();
        // B's map without B would fail the consistency check, which the
        // hardware-only mode skips.
        set.setOpMode(SM_OPMODE_HW_ONLY);
        ASSERT_EQ(0, (f.*reader.read)(set, nullptr)) << reader.name << ": " << f.m_errorString;
        // Maps are not made unique: the repeated mapA row gives mapA twice, while volumes and
        // snaps are each taken once.
        EXPECT_EQ((std::vector<int> {mapA, mapA, mapB, mapD}), mapIds(set)) << reader.name;
        // Mark 3 leaves B out although B's map stays; D is read although it was deleted.
        EXPECT_EQ((std::vector<int> {A, D}), volumeIds(set)) << reader.name << ": B left out";
        // D's volume carries its row's mark 2.
        EXPECT_EQ(2, set.volumes().back().getIsValidArchFile());
        EXPECT_EQ((std::vector<int> {S1, S2}), snapIds(set)) << reader.name;
        // The deleted snap's engine and hosts come from the live tables.
        EXPECT_EQ(2, set.numOfSnapShotEngine());
        EXPECT_EQ(2, set.numOfControlHost());
        // Both metadata-only rows name arrayMd1, which is already present as array 3's item, so
        // they add nothing.
        EXPECT_EQ((std::vector<std::string> {"of A", "array one", "array two", "dfm"}), metaTexts(set))
            << reader.name << ": the metadata-only rows add nothing new";
    }
}

TEST_F(SnapSetReadTest, AMissingRecordFailsWithTheTablesCode)
{
    // The second row names map 987654, which does not exist.
    cannedListing("(" + n(mapA) + ", 0, 0, 0, 1, 0, NULL), (987654, 0, 0, 0, 1, 0, NULL)");
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = jobSet();
        // The missing map fails the read with 259 after the first row's map was kept.
        EXPECT_EQ(259, (f.*reader.read)(set, nullptr)) << reader.name;
        EXPECT_EQ(60258, set.getStatus());
        EXPECT_EQ(1, set.numOfVolSnapMap()) << reader.name << ": the first row's records stay";
    }
}

TEST_F(SnapSetReadTest, MountedVmGuidOfApplicationAwareVolumes)
{
    // VolumeFlags 131072 together with an ArchFileId and a CopyId sends the read to
    // ArchVSAAppAFLink for the mounted VM GUID; A links to guid-500 and B to an empty GUID.
    db->exec("UPDATE SMVolume SET VolumeFlags = 131072, ArchFileId = 500, CopyId = 6 WHERE SMVolumeId = " + n(A));
    db->exec("UPDATE SMVolume SET VolumeFlags = 131072, ArchFileId = 501, CopyId = 6 WHERE SMVolumeId = " + n(B));
    db->insert("ArchVSAAppAFLink", {{"archFileId", "500"}, {"copyId", "6"}, {"mountVMGUID", "'guid-500'"}});
    db->insert("ArchVSAAppAFLink", {{"archFileId", "501"}, {"copyId", "6"}, {"mountVMGUID", "''"}});
    // A stored type-87 item of A with another text is updated in place.
    SMMetaDataInfo stale = newMetaData(-1, 87, SM_REF_VOLUME, A, "old guid");
    ASSERT_EQ(0, facade.addXDRInfoToDB(stale, nullptr));
    // The stale type-87 item takes the place of A's metadata on A's map.
    db->exec("UPDATE SMVolSnapMap SET MetaDataId = " + n(stale.getMetaDataId()) + " WHERE SMVolSnapMapId = " + n(mapA));
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = jobSet();
        ASSERT_EQ(0, (f.*reader.read)(set, nullptr)) << reader.name << ": " << f.m_errorString;
        int guidsOfA = 0, guidsOfB = 0;
        for (const SMMetaDataInfo& m : set.metaData()) {
            if (m.getMetaDataType() != 87)
                continue;
            if (m.getRefId() == A) {
                ++guidsOfA;
                EXPECT_EQ("guid-500", m.getMetaData());
                // The stale item keeps its id and gets the new text, so A has exactly one GUID
                // item.
                EXPECT_EQ(stale.getMetaDataId(), m.getMetaDataId());
            }
            if (m.getRefId() == B) {
                ++guidsOfB;
                // B's GUID item, when the optimised read adds one, is transient with empty text.
                EXPECT_EQ(MMSM_DBOP_TRANSIENT, m.getDbOpMode());
                EXPECT_EQ("", m.getMetaData());
            }
        }
        EXPECT_EQ(1, guidsOfA) << reader.name;
        // An empty GUID adds nothing in the plain read; the optimised read
        // stores it like any other text.
        EXPECT_EQ(std::string(reader.name) == "plain" ? 0 : 1, guidsOfB) << reader.name;
    }
}

TEST_F(SnapSetReadTest, OfflineReplicationTimeoutComesFromTheConfigurationOrIs48)
{
    SMVolSnapInfo set = jobSet();
    // Flag 0x100000 makes both reads append a transient type-109 item with reference type 4 as the
    // last metadata.
    set.setRetrieveValidFlags(0x100000);
    ASSERT_EQ(0, facade.getVolSnapInfoWithoutDbOpt(set, nullptr)) << facade.m_errorString;
    const SMMetaDataInfo& timeout = set.metaData().back();
    EXPECT_EQ(109, timeout.getMetaDataType());
    EXPECT_EQ(4, timeout.getRefType());
    // With no MMConfigs row the value is "48".
    EXPECT_EQ("48", timeout.getMetaData());
    EXPECT_EQ(MMSM_DBOP_TRANSIENT, timeout.getDbOpMode());

    // Once the setting holds 12, the item reads "12" and appears exactly once.
    db->exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_VOLSNAP_TIMEOUT_FOR_OFFLINE_REPL_HOURS', 12)");
    SMVolSnapInfo again = jobSet();
    again.setRetrieveValidFlags(0x100000);
    ASSERT_EQ(0, facade.getVolSnapInfoDBOpt(again, nullptr)) << facade.m_errorString;
    int timeouts = 0;
    for (const SMMetaDataInfo& m : again.metaData())
        if (m.getMetaDataType() == 109) {
            ++timeouts;
            EXPECT_EQ("12", m.getMetaData());
        }
    EXPECT_EQ(1, timeouts);

    // A setting that could not be read is no default: the read fails.
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        SCOPED_TRACE(reader.name);
        ZQMMDBSnapInfo f;
        SMVolSnapInfo failed = jobSet();
        failed.setRetrieveValidFlags(0x100000);
        // The fault on the MMConfigs read must fail each read with a nonzero code and the
        // database's text, instead of falling back to 48.
        zqArmFault("FROM \"MMConfigs\"", 1, 5, "disk I/O error");
        EXPECT_NE(0, (f.*reader.read)(failed, nullptr));
        EXPECT_NE(0, f.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("disk I/O error")) << f.m_errorString;
        zqDbClearFaults();
    }
}

TEST_F(SnapSetReadTest, AuxiliaryCopyJobsAskWhetherTheCopyIsReplicated)
{
    db->exec("UPDATE JMJobStats SET opType = 13 WHERE jobId = 70");
    db->exec("UPDATE SMVolume SET CopyId = 41 WHERE JobId = 70");
    db->exec("INSERT INTO archGroup (id, name) VALUES (40, 'sp')");
    db->exec("INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (41, 40, 'Primary')");
    // Group 40 has a row on host 3 with protocol 1; 41 is a copy of group 40, and the lookups
    // below reach that row.
    db->exec("INSERT INTO ArchGroupControlHost (ArchGroupId, ControlHostId, SMReplicationProtocolType) "
             "VALUES (40, 3, 1)");
    bool enabled = false;
    int protocol = -1;
    std::string text;
    // The facade holds code 254 beforehand, yet the successful lookups still return 0.
    facade.setErrorCode(254);
    EXPECT_EQ(0, facade.isReplicationEnabled(41, 2, enabled, protocol, text, nullptr));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(1, protocol);
    EXPECT_EQ(0, facade.isReplicationEnabled(40, 3, enabled, protocol, text, nullptr));
    EXPECT_TRUE(enabled);
    // Id 77 reaches no group, so the answer is 0 with replication off and protocol 0.
    EXPECT_EQ(0, facade.isReplicationEnabled(77, 1, enabled, protocol, text, nullptr));
    EXPECT_FALSE(enabled);
    EXPECT_EQ(0, protocol);
    db->exec("INSERT INTO APP_Application (id, dataArchGrpID) VALUES (12, 40)");
    // Application 12 has data group 40, so this lookup also answers enabled.
    EXPECT_EQ(0, facade.isReplicationEnabled(12, 0, enabled, protocol, text, nullptr));
    EXPECT_TRUE(enabled);

    SMVolSnapInfo set = jobSet();
    // With opType 13 the set read goes through the replication check for copy 41 and still gives
    // all three volumes.
    ASSERT_EQ(0, facade.getVolSnapInfoWithoutDbOpt(set, nullptr)) << facade.m_errorString;
    EXPECT_EQ(3, set.numOfVolume());

    zqArmFault("ArchGroupControlHost", 1, 5, "disk I/O error");
    // The failed lookup returns 60902, turns enabled off and writes a text naming id 41 into both
    // the out text and the facade.
    EXPECT_EQ(60902, facade.isReplicationEnabled(41, 2, enabled, protocol, text, nullptr));
    EXPECT_FALSE(enabled);
    EXPECT_NE(std::string::npos, text.find("Failed to get ArchGroupControlHost info for Id[41] with Err[60902]"));
    EXPECT_STREQ(text.c_str(), facade.m_errorString);

    // A check that could not be read fails the set read with its code; a
    // policy without an array does not.
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        SCOPED_TRACE(reader.name);
        ZQMMDBSnapInfo f;
        SMVolSnapInfo failed = jobSet();
        zqArmFault("ArchGroupControlHost", 1, 5, "disk I/O error");
        EXPECT_NE(0, (f.*reader.read)(failed, nullptr));
        EXPECT_EQ(60902, f.getErrorCode());
        EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("disk I/O error")) << f.m_errorString;
        zqDbClearFaults();
    }
    // With no rows left in ArchGroupControlHost the check finds no array, and the read succeeds.
    db->exec("DELETE FROM ArchGroupControlHost");
    SMVolSnapInfo without = jobSet();
    EXPECT_EQ(0, facade.getVolSnapInfoWithoutDbOpt(without, nullptr)) << facade.m_errorString;
}

TEST_F(SnapSetReadTest, ACallersTransactionCarriesTheReadAndStaysOpen)
{
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        ZQMMDBSnapInfo f;
        // The caller's transaction is started before the read, which must use it and leave it
        // started.
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        SMVolSnapInfo set = jobSet();
        ASSERT_EQ(0, (f.*reader.read)(set, &tran)) << reader.name << ": " << f.m_errorString;
        EXPECT_EQ(3, set.numOfVolume());
        EXPECT_TRUE(tran.isStarted()) << reader.name;
        // The commit returns 0, showing that the transaction was still usable after the read.
        EXPECT_EQ(0, tran.commitTran());
    }
}

TEST_F(SnapSetReadTest, TheOptimisedReadsOwnTransactionFollowsTheSettings)
{
    // These settings make the optimised read open a transaction of its own, with read-uncommitted.
    settings.set("nSnapGetTransEnabled", "1");
    settings.set("nSnapGetReadUncommitted", "1");
    SMVolSnapInfo set = jobSet();
    ASSERT_EQ(0, facade.getVolSnapInfoDBOpt(set, nullptr)) << facade.m_errorString;
    EXPECT_EQ(3, set.numOfVolume());

    zqArmFault("BEGIN", 1, 5, "cannot begin");
    SMVolSnapInfo failed = jobSet();
    // A failed BEGIN gives 290 in the return value and the set's error code, with status 60258.
    EXPECT_EQ(290, facade.getVolSnapInfoDBOpt(failed, nullptr));
    EXPECT_EQ(60258, failed.getStatus());
    EXPECT_EQ(290, failed.getErrorCode());
}

// ---------------------------------------------------------------- snap-only read

TEST_F(SnapSetReadTest, SnapOnlyReadTakesSnapEntriesAndTheirMetaDataOnly)
{
    // Type 77 metadata references S2 as a mount snap; it is the only row the snap-only read takes
    // metadata from.
    SMMetaDataInfo ofMountSnap = newMetaData(-1, 77, SM_REF_MOUNT_SNAP, S2, "mount snap side");
    ASSERT_EQ(0, facade.addXDRInfoToDB(ofMountSnap, nullptr));
    cannedListing("(0, 0, " + n(S1) + ", 0, 1, 0, NULL), " +            // snap
                  "(0, 0, " + n(S1) + ", 0, 1, 0, NULL), " +            // repeated
                  "(0, " + n(A) + ", " + n(S2) + ", 0, 1, 0, NULL), " + // has a volume: skipped
                  "(0, 0, 987654, 0, 1, 0, NULL), " +                   // no such snap: skipped
                  "(0, 0, " + n(S2) + ", -4, 1, 0, NULL), " +           // negative metadata: skipped
                  "(0, 0, " + n(S2) + ", " + n(ofMountSnap.getMetaDataId()) + ", 1, 0, NULL), " + "(0, 0, " + n(S2) +
                  ", 0, 1, 0, NULL)");
    SMVolSnapInfo set = jobSet();
    set.setRetrieveValidFlags(0x1000);
    set.addVolume(newVolume(999));
    // The caller's volume 999 is dropped along with the skipped rows.
    ASSERT_EQ(0, facade.getVolSnapInfoForActiveSnap(set, nullptr)) << facade.m_errorString;
    EXPECT_EQ(SM_OPMODE_HW_ONLY, set.getOpMode());
    EXPECT_EQ((std::vector<int> {S1, S2}), snapIds(set));
    ASSERT_EQ(1, set.numOfMetaData());
    EXPECT_EQ(SM_REF_SNAP, set.metaData().front().getRefType()) << "reference type 12 handed out as 2";
    EXPECT_EQ(2, set.numOfSnapShotEngine());
    // Both engines are read, but only array 3 is counted, because S2's reserve field host is not
    // taken here.
    EXPECT_EQ(1, set.numOfControlHost()) << "no DFM host, one array";
    // One empty map and one empty volume at the end, nothing else.
    EXPECT_EQ((std::vector<int> {0}), volumeIds(set));
    EXPECT_EQ((std::vector<int> {0}), mapIds(set));

    // An error row fails the read before any snap is read.
    cannedListing("(0, 0, " + n(S1) + ", 0, 1, 0, NULL), (0, 0, 0, 0, 0, 33, 'no')");
    SMVolSnapInfo refused = jobSet();
    EXPECT_EQ(60258, facade.getVolSnapInfoForActiveSnap(refused, nullptr));
    EXPECT_EQ(0, refused.numOfSnap());
    EXPECT_EQ(33, refused.getErrorCode());
}

TEST_F(SnapSetReadTest, MountJobMetaDataList)
{
    // Mount volume 40 is A's in job 80, and 41 is B's in job 81.
    db->insert("SMMountVolume", {{"SMMountVolumeId", "40"}, {"SMVolumeId", n(A)}, {"JobId", "80"}});
    db->insert("SMMountVolume", {{"SMMountVolumeId", "41"}, {"SMVolumeId", n(B)}, {"JobId", "81"}});
    SMVolSnapInfo md;
    md.addMetaData(newMetaData(-1, 39, SM_REF_MOUNT_VOLUME, 40, "env of 40"));
    md.addMetaData(newMetaData(-2, 38, SM_REF_MOUNT_VOLUME, 40, "other type"));
    md.addMetaData(newMetaData(-3, 39, SM_REF_MOUNT_VOLUME, 41, "env of 41"));
    for (auto it = md.metaDataListBegin(); it != md.metaDataListEnd(); ++it)
        ASSERT_EQ(0, facade.addXDRInfoToDB(*it, nullptr));
    std::list<SMMetaDataInfo> list;
    // Only "env of 40" matches: the type-38 item has the wrong type, and 41 belongs to job 81.
    ASSERT_EQ(0, facade.getMetaDataListByRefTypeMDTypeMountJobId(list, SM_REF_MOUNT_VOLUME, 39, 80, nullptr));
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("env of 40", list.front().getMetaData());
    // Job 99 matches nothing, and the list that held one item comes back empty, so the call clears
    // it before filling.
    ASSERT_EQ(0, facade.getMetaDataListByRefTypeMDTypeMountJobId(list, SM_REF_MOUNT_VOLUME, 39, 99, nullptr));
    EXPECT_TRUE(list.empty());
}

} // namespace

namespace {

// A lookup of the mounted VM GUID that fails fails the read with the table's
// code and text; a volume without a link is read whole, without a GUID (the
// optimised read stores the empty one).
TEST_F(SnapSetReadTest, AFailedVmGuidLookupFailsTheRead)
{
    // A now looks application-aware, but no link row exists for it, so the first read must still
    // succeed whole.
    db->exec("UPDATE SMVolume SET VolumeFlags = 131072, ArchFileId = 500, CopyId = 6 WHERE SMVolumeId = " + n(A));
    for (const NamedSnapSetReader& reader : kSnapSetReaders) {
        {
            ZQMMDBSnapInfo f;
            SMVolSnapInfo set = jobSet();
            ASSERT_EQ(0, (f.*reader.read)(set, nullptr)) << reader.name << ": " << f.m_errorString;
            EXPECT_EQ((std::vector<int> {S1, S2}), snapIds(set)) << reader.name;
            for (const SMMetaDataInfo& m : set.metaData())
                if (m.getMetaDataType() == 87) {
                    // Any GUID item a read adds has empty text; only the optimised read stores
                    // one.
                    EXPECT_EQ("", m.getMetaData()) << reader.name;
                }
        }
        // A failed link lookup fails the read with status 60258 and keeps the database's text in
        // the facade.
        zqArmFault("FROM \"ArchVSAAppAFLink\"", 1, 10, "disk I/O error");
        ZQMMDBSnapInfo f;
        SMVolSnapInfo set = jobSet();
        EXPECT_NE(0, (f.*reader.read)(set, nullptr)) << reader.name;
        zqDbClearFaults();
        EXPECT_EQ(60258, set.getStatus()) << reader.name;
        EXPECT_NE(0, f.getErrorCode()) << reader.name;
        EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("disk I/O error")) << f.m_errorString;
    }
}

} // namespace
