// Choice of the media agents and drive pools at both ends of an auxiliary
// copy (ZQMMDBVolInfo::getMediaAgentByVolumeForAuxCopy and its steps) over
// real libraries, pools, media agents, data paths, index cache paths and
// drives, with the read data path choice's own body: the destination's
// order of preference, the source chosen again, a requested pool that is
// gone, NAS filers for NDMP pools (for one call only), the reason codes of
// resources passed over, failures of the reads.
#include "VolInfoFixture.h"
#include "support/TestSettings.h"

#include "Db/Platform/MMDataPath.h"
#include "Db/Platform/MMDrivePool.h"
#include "facades/ZQMMDBVolInfo.h"
#include "tables/media/MMDataPathDB.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Volume 42 is the one SetUp places on medium 420 of library 3. Copy 60 is the copy that every
// data path added by addDataPath belongs to.
constexpr int kVolume = 42;
constexpr int kCopy = 60;
// These are data path flag values passed to addDataPath. kPreferredEnabled marks the path that
// defaultPath() and the choice read back as the copy's default, which is pool 9 in the tests
// below. A flag of 0 leaves a path not enabled.
constexpr int kEnabled = 4;
constexpr int kPreferredEnabled = 5;
constexpr int kPassedOver = 0x8;

// Members are built in declaration order, so traceLevel sets DebugLevel before facade is
// constructed. Moving facade above traceLevel would construct it before the setting exists.
class AuxCopyChoiceTest : public VolInfoTest {
protected:
    // Volume 42 on a medium of library 3 (master pool 30: pools 7 of media
    // agent 12, 8 of 13, 10 of 14); library 5 (master pool 50: pool 9 of
    // media agent 14). Everything enabled and online, each media agent with
    // an index cache path, each master pool with a usable drive. Copy 60
    // has no data path until a test adds them.
    void SetUp() override
    {
        // The base setup runs first, because every row below is written through the fixture's db.
        VolInfoTest::SetUp();
        for (int library : {3, 5}) {
            addLibrary(library);
            // Both the attribute and the master pool id are library * 10, so library 3 gets 30 and
            // library 5 gets 50. The first test reads 50 back as destination.libraryAttribute.
            db->exec("UPDATE MMLibrary SET LibraryEnabled = 1, LibrarySoftState = 1, LibraryAttribute = " +
                     n(library * 10) + " WHERE LibraryId = " + n(library));
            db->exec("INSERT INTO MMMasterPool (MasterPoolId, LibraryId, Enabled, SoftState) VALUES (" +
                     n(library * 10) + ", " + n(library) + ", 1, 1)");
            // Each master pool gets one enabled, unbroken drive: 300 in pool 30 and 500 in pool
            // 50. The "no usable drive" case marks it broken to get code 808.
            db->exec("INSERT INTO MMDrive (DriveId, MasterPoolId, DriveEnabled, DriveBroken) VALUES (" +
                     n(library * 100) + ", " + n(library * 10) + ", 1, 0)");
        }
        // Medium 420 sits in library 3, which is why the sources chosen below are always pools of
        // master pool 30.
        db->exec("INSERT INTO MMMedia (MediaId, BarCode, LibraryId, MediaTypeId) VALUES (420, 'BC0042', 3, 1)");
        addVolume(kVolume, "V42", 1, 2, 420, 0);
        for (int agent : {12, 13, 14})
            addMediaAgent(agent);
        // Pools 7, 8 and 10 share master pool 30, with one media agent each. Agent 14 also owns
        // pool 9 of master pool 50, so it is the only agent with a pool in both libraries.
        addPool(7, 30, 12);
        addPool(8, 30, 13);
        addPool(10, 30, 14);
        addPool(9, 50, 14);
        // Every call of the facade in this fixture runs in job manager context.
        facade.setJmContext();
    }

    void addMediaAgent(int clientId)
    {
        // The release id is the client id + 100, so agent 14 reports 114. The host name is
        // ma<id>.example, as the log lines expect.
        db->exec("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (" + n(clientId) + ", 'c" +
                 n(clientId) + "', 'ma" + n(clientId) + ".example', " + n(clientId + 100) + ")");
        db->exec("INSERT INTO MMHost (ClientId, MmHostSoftState, MmHostEnabled) VALUES (" + n(clientId) + ", 1, 1)");
        db->exec("INSERT INTO IdxAccessPath (idxCacheId, hostClientId, enabled, softState, priority) VALUES (1, " +
                 n(clientId) + ", 1, 1, 1)");
    }
    // The type defaults to 1 and the NDMP host to 0; only the NDMP test passes type 3 with host
    // 60. Pools start enabled and online.
    void addPool(int drivePoolId, int masterPoolId, int clientId, int type = 1, int ndmpHostId = 0)
    {
        db->exec("INSERT INTO MMDrivePool (drivePoolId, drivePoolType, enabled, softState, masterPoolId, clientId, "
                 "ndmpHostId) VALUES (" +
                 n(drivePoolId) + ", " + n(type) + ", 1, 1, " + n(masterPoolId) + ", " + n(clientId) + ", " +
                 n(ndmpHostId) + ")");
    }
    // Every path belongs to copy kCopy. Flags go into dataPathFlag unchanged, so a case can OR
    // bits in later with plain SQL.
    void addDataPath(int drivePoolId, int clientId, int flags)
    {
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId, dataPathFlag) VALUES (" + n(kCopy) + ", " +
                 n(drivePoolId) + ", " + n(clientId) + ", " + n(flags) + ")");
    }
    // A soft state of 0 takes the media agent offline but keeps its host row, unlike the host-info
    // failure case, which deletes the row.
    void setAgentOnline(int clientId, bool online)
    {
        db->exec("UPDATE MMHost SET MmHostSoftState = " + n(online ? 1 : 0) + " WHERE ClientId = " + n(clientId));
    }
    // Reads the copy's default candidate the way the choice does. A failed read is recorded by
    // EXPECT_EQ, but the row is still returned, so the calling case goes on.
    MMDataPath_t defaultPath()
    {
        MMDataPathDB table(debug);
        MMDataPath_t row;
        EXPECT_EQ(0, table.getDefaultCandidate(kCopy, row));
        return row;
    }
    // This is a substring search over the captured log, so a test can match a fragment such as
    // "Found LAN Free MA [13" without the rest of the line.
    bool logged(const std::string& fragment) const { return logs.contains(fragment); }

    // Traces up to level 8, from before the facade reads its level.
    struct TraceLevel {
        ScopedTestSettings settings;
        TraceLevel() { settings.set("DebugLevel", "8"); }
    } traceLevel;
    // This object is passed to MMDataPathDB in defaultPath.
    MMDebug debug;
    ZQMMDBVolInfo facade;
    // These are outputs of the choice, kept across calls. Looped tests reset both by default
    // construction, so fields from an earlier case are not taken for new results.
    ZQMMDBMediaAgentMedia_t source;
    ZQMMDBMediaAgentMedia_t destination;
};

// ---------------------------------------------------------------- both ends

TEST_F(AuxCopyChoiceTest, LanFreeDestinationOnTheSourcesMediaAgent)
{
    addDataPath(9, 14, kPreferredEnabled); // default: library 5, media agent 14
    addDataPath(10, 14, kEnabled);         // media agent 14 in the volume's library
    // A destination pool of 0 requests none, and canAlter is true. Library 3 holds only pool 10 of
    // agent 14, so that is the source pool expected below.
    ASSERT_EQ(0, facade.getMediaAgentByVolumeForAuxCopy(kVolume, kCopy, 0, true, 0, source, destination));
    // The source is proposed from the default data path's media agent.
    EXPECT_EQ(14, source.clientId);
    // Pool 9 belongs to master pool 50 of library 5, away from the volume's medium, so the source
    // uses agent 14's pool in library 3.
    EXPECT_EQ(10, source.drivePoolId);
    // The first enabled path of the copy on that media agent wins.
    EXPECT_EQ(14, destination.clientId);
    EXPECT_EQ(9, destination.drivePoolId);
    EXPECT_EQ(1, destination.drivePoolType);
    EXPECT_EQ(14, destination.hostId);
    EXPECT_EQ(114, destination.clientReleaseId);
    EXPECT_STREQ("ma14.example", destination.mediaAgentName);
    EXPECT_EQ(5, destination.libraryId);
    EXPECT_EQ(50, destination.libraryAttribute);
    EXPECT_EQ(-1, destination.libraryTypeId);
    EXPECT_STREQ("lib5", destination.libraryName);
    EXPECT_STREQ("Library 5", destination.libraryAliasName);
    EXPECT_TRUE(logged("Found LAN Free MA [14, ma14.example] for srcClient [14]"));
    // Both ends share agent 14, so no LAN-free warning is written.
    EXPECT_FALSE(logged("may not happen LANFREE"));
}

TEST_F(AuxCopyChoiceTest, SourceChosenAgainWithTheDestinationsMediaAgent)
{
    struct Case {
        const char* what;
        bool poolTenInLibrary;
        int sourcePool;
        bool lanFreeTraces;
    };
    // In the first case pool 10 stays in library 3, so once the destination lands on agent 14 the
    // source is read again through pool 10 and neither line is logged. In the second, pool 10
    // moves to library 5, agent 12 keeps pool 7, and both lines appear.
    const std::vector<Case> cases = {
        {"the second choice meets the destination", true, 10, false},
        {"the ends still differ", false, 7, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no paths and an empty log, so lines from the earlier case cannot
        // satisfy its checks.
        db->exec("DELETE FROM MMDataPath");
        logs.clear();
        // Requested pool 8 (media agent 13) is offline: the source is first
        // read by media agent 12 (lowest pool), the destination is the
        // copy's path on pool 9 (media agent 14).
        setAgentOnline(13, false);
        // Each case sets pool 10's master pool explicitly, so the cases do not depend on their
        // order.
        db->exec(std::string("UPDATE MMDrivePool SET masterPoolId = ") + (c.poolTenInLibrary ? "30" : "50") +
                 " WHERE drivePoolId = 10");
        addDataPath(9, 14, kPreferredEnabled);
        source = ZQMMDBMediaAgentMedia_t();
        destination = ZQMMDBMediaAgentMedia_t();
        // Pool 8 is requested with canAlter true, while its agent 13 is offline.
        ASSERT_EQ(0, facade.getMediaAgentByVolumeForAuxCopy(kVolume, kCopy, 8, true, 0, source, destination));
        EXPECT_EQ(9, destination.drivePoolId);
        EXPECT_EQ(c.sourcePool, source.drivePoolId);
        EXPECT_EQ(c.lanFreeTraces,
                  logged("Auxillary Copy may not happen LANFREE as Source Client  = "
                         "(ma12.example)12 and \tDestination Client = (ma14.example)14."));
        EXPECT_EQ(c.lanFreeTraces,
                  logged("Input: VolumeId = 42, \tdestCopyId = 60, destDrivePoolId = 8, "
                         "canAlterDestDrivePool = TRUE"));
    }
}

TEST_F(AuxCopyChoiceTest, RequestedPoolThatIsGoneIsIgnored)
{
    addDataPath(9, 14, kPreferredEnabled);
    // Pool 99 has no row, so the request is reset to 0 and the choice proceeds as if none had been
    // made, even with canAlter false.
    ASSERT_EQ(0, facade.getMediaAgentByVolumeForAuxCopy(kVolume, kCopy, 99, false, 0, source, destination));
    EXPECT_TRUE(logged("IGNORING DESTINATION DRIVEPOOL 99 AS IT IS NO LONGER PRESENT. RESETTING THIS TO 0"));
    EXPECT_EQ(9, destination.drivePoolId);
    EXPECT_EQ(14, source.clientId);
}

TEST_F(AuxCopyChoiceTest, FailuresOfTheChoice)
{
    struct Case {
        const char* what;
        std::string setup;
        int destDrivePoolId;
        const char* line;
    };
    // The cases are: no path at all; the default path pointing at pool 98, which has no row; and
    // pool 7 requested while agent 12's MMHost row is deleted.
    const std::vector<Case> cases = {
        {"copy without data path", "", 0, "Failed to get Default candidate for SP Copy Id 60"},
        {"default path on a pool that is gone", "UPDATE MMDataPath SET drivePoolId = 98", 0,
         "Failed to get Default Drivepools for SP DrivePool Id 98"},
        {"requested pool without its media agent's host", "DELETE FROM MMHost WHERE ClientId = 12", 7,
         "Failed to get Host info for  Host  12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db->exec("DELETE FROM MMDataPath");
        // The case name selects the one case that needs no default path, so renaming that case
        // changes its setup.
        if (std::string(c.what) != "copy without data path")
            addDataPath(9, 14, kPreferredEnabled);
        if (!c.setup.empty())
            db->exec(c.setup);
        logs.clear();
        // Clears the code left by the earlier case, so EXPECT_NE checks this call's own failure.
        facade.resetError();
        EXPECT_EQ(
            -1,
            facade.getMediaAgentByVolumeForAuxCopy(kVolume, kCopy, c.destDrivePoolId, true, 0, source, destination));
        EXPECT_NE(0, facade.getErrorCode());
        EXPECT_TRUE(logged(c.line));
    }
}

// ---------------------------------------------------------------- destination

TEST_F(AuxCopyChoiceTest, DestinationOrderOfPreference)
{
    struct Case {
        const char* what;
        std::vector<std::string> setup;
        int sourceClient;
        int destDrivePoolId;
        bool canAlter;
        int pool;        // chosen destination pool
        int clientId;    // its media agent (-1: offline, fields as constructed)
        const char* log; // a line that must be written ("" none)
    };
    // Worked through: source 13 finds path 8 on its own agent, even with pool 7 requested. Source
    // 12 with no request gets pool 9, the first enabled path. ORing 8 into pool 8's flag makes
    // source 13 fall through to pool 9. With agents 13 and 14 offline, the default pool 9 comes
    // back with clientId -1.
    const std::vector<Case> cases = {
        {"LAN-free on the source's media agent", {}, 13, 0, true, 8, 13, "Found LAN Free MA [13"},
        {"LAN-free wins over the requested pool", {}, 13, 7, true, 8, 13, "Found LAN Free MA [13"},
        {"requested pool when there is no LAN-free path",
         {},
         12,
         7,
         true,
         7,
         12,
         "use specified destination drivepool [7] - Return MA [12, ma12.example] for srcClient [12]"},
        {"first enabled path in list order", {}, 12, 0, true, 9, 14, ""},
        {"paths passed over by their flag",
         {"UPDATE MMDataPath SET dataPathFlag = dataPathFlag | 8 WHERE drivePoolId = 8"},
         13,
         0,
         true,
         9,
         14,
         ""},
        {"offline media agent passed over",
         {"UPDATE MMHost SET MmHostSoftState = 0 WHERE ClientId = 14"},
         12,
         0,
         true,
         8,
         13,
         ""},
        {"default pool when nothing is online",
         {"UPDATE MMHost SET MmHostSoftState = 0 WHERE ClientId IN (13, 14)"},
         12,
         0,
         true,
         9,
         -1,
         "Using default datapath since there was no LAN Free"},
        {"fixed pool taken even when offline",
         {"UPDATE MMLibrary SET LibrarySoftState = 0", "UPDATE MMHost SET MmHostSoftState = 0 WHERE ClientId = 13"},
         14,
         8,
         false,
         8,
         -1,
         "aux copy set canAlterDestDrivePool as false, destDrivePoolId 8"},
        {"fixed pool no longer a path of the copy",
         {},
         13,
         7,
         false,
         8,
         13,
         "Current destDrivePoolId 7 is no longer part of datapath list of destination CopyID 60, change "
         "canAlterDestDrivePool to true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores online hosts and libraries and rebuilds the three paths, since earlier setups
        // change them: pool 9 on agent 14 as default, pool 8 on agent 13 enabled, and pool 7 on
        // agent 12 not enabled.
        db->exec("DELETE FROM MMDataPath");
        db->exec("UPDATE MMHost SET MmHostSoftState = 1");
        db->exec("UPDATE MMLibrary SET LibrarySoftState = 1");
        addDataPath(9, 14, kPreferredEnabled);
        addDataPath(8, 13, kEnabled);
        addDataPath(7, 12, 0); // not enabled
        for (const std::string& sql : c.setup)
            db->exec(sql);
        logs.clear();
        source = ZQMMDBMediaAgentMedia_t();
        // Only the source's client id is set; the destination choice compares paths against it.
        source.clientId = c.sourceClient;
        destination = ZQMMDBMediaAgentMedia_t();
        // Reads the default path row, pool 9, after the case's own setup has run.
        MMDataPath_t path = defaultPath();
        ASSERT_EQ(0, facade.getDestinationMediaAgent(kCopy, c.destDrivePoolId, source, destination, path, c.canAlter));
        EXPECT_EQ(c.pool, destination.drivePoolId);
        EXPECT_EQ(c.clientId, destination.clientId);
        if (c.log[0] != '\0') {
            EXPECT_TRUE(logged(c.log));
        }
    }
}

// ---------------------------------------------------------------- candidates

TEST_F(AuxCopyChoiceTest, ResourceStatesAndTheirCodes)
{
    struct Case {
        const char* what;
        const char* setup;
        const char* undo;
        bool online;
        int code;
    };
    // The undo of "no index cache path" adds 11 to access path ids, so 1, 2 and 3 become 12, 13
    // and 14, the agents SetUp added in that order.
    const std::vector<Case> cases = {
        {"everything usable", "", "", true, 0},
        {"library offline", "UPDATE MMLibrary SET LibrarySoftState = 0", "UPDATE MMLibrary SET LibrarySoftState = 1",
         false, 270},
        {"master pool disabled", "UPDATE MMMasterPool SET Enabled = 0", "UPDATE MMMasterPool SET Enabled = 1", false,
         271},
        {"drive pool offline", "UPDATE MMDrivePool SET softState = 0", "UPDATE MMDrivePool SET softState = 1", false,
         256},
        {"index cache path offline", "UPDATE IdxAccessPath SET softState = 0", "UPDATE IdxAccessPath SET softState = 1",
         false, 839},
        {"no index cache path", "UPDATE IdxAccessPath SET hostClientId = 99",
         "UPDATE IdxAccessPath SET hostClientId = idxAccessPathId + 11", false, 839},
        {"no usable drive", "UPDATE MMDrive SET DriveBroken = 1", "UPDATE MMDrive SET DriveBroken = 0", false, 808},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setup[0] != '\0')
            db->exec(c.setup);
        facade.resetError();
        // The flag starts opposite to the expected answer, so the check proves the call writes it.
        bool online = !c.online;
        // Uses library 3, master pool 30 and pool 7, the objects each setup statement touches.
        EXPECT_EQ(0, facade.isResourceOnline(3, 30, 7, online));
        EXPECT_EQ(c.online, online);
        EXPECT_EQ(c.code, facade.getErrorCode());
        // Each undo restores usability, so the next case changes exactly one resource.
        if (c.undo[0] != '\0')
            db->exec(c.undo);
    }
    // A library that does not exist fails.
    bool online = true;
    // Library 77 has no row, so the call fails instead of answering offline.
    EXPECT_EQ(-1, facade.isResourceOnline(77, 30, 7, online));
    EXPECT_TRUE(logged("Failed to get Library info for Library 77"));
}

TEST_F(AuxCopyChoiceTest, CandidatesOfPools)
{
    MMDrivePool_t pools[2];
    pools[0].drivePoolId = 7;
    pools[0].masterPoolId = 30;
    pools[0].drivePoolType = 1;
    pools[1].drivePoolId = 8;
    pools[1].masterPoolId = 30;
    pools[1].drivePoolType = 1;
    // Agent 12 owns pool 7, so pool 7 is dropped when only online candidates are asked for.
    setAgentOnline(12, false);

    // Online only: the offline media agent's pool is passed over.
    std::vector<ZQMMDBMediaAgentMedia_t> candidates;
    const int two = 2;
    ASSERT_EQ(0, facade.getDrivePoolInformation(candidates, pools, two, -1, true));
    ASSERT_EQ(1u, candidates.size());
    EXPECT_EQ(8, candidates[0].drivePoolId);
    EXPECT_EQ(13, candidates[0].clientId);

    // Any state: appended with its media agent fields as constructed, 369.
    candidates.clear();
    // With online false, the offline pool is kept with its media agent fields as constructed, and
    // the error code is left at 369.
    ASSERT_EQ(0, facade.getDrivePoolInformation(candidates, pools, two, -1, false));
    ASSERT_EQ(2u, candidates.size());
    EXPECT_EQ(7, candidates[0].drivePoolId);
    EXPECT_EQ(-1, candidates[0].clientId);
    EXPECT_STREQ("", candidates[0].mediaAgentName);
    EXPECT_EQ(3, candidates[0].libraryId);
    EXPECT_EQ(369, facade.getErrorCode());

    // A recording format the pool's drives do not write: 322, still examined.
    db->exec("UPDATE MMMasterPool SET DriveTypeId = 5");
    db->exec("INSERT INTO MMDriveTypeToRecFormat (DriveTypeId, RecordingFormatId) VALUES (5, 11)");
    const int one = 1;
    for (int format : {11, 12}) {
        SCOPED_TRACE(format);
        candidates.clear();
        facade.resetError();
        // pools + 1 with a count of 1 examines pool 8 alone.
        ASSERT_EQ(0, facade.getDrivePoolInformation(candidates, pools + 1, one, format, true));
        EXPECT_EQ(1u, candidates.size());
        EXPECT_EQ(format == 11 ? 0 : 322, facade.getErrorCode());
    }
    // No row to examine.
    const int none = 0;
    candidates.clear();
    // A count of 0 returns 0 and appends nothing.
    EXPECT_EQ(0, facade.getDrivePoolInformation(candidates, pools, none, -1, true));
    EXPECT_TRUE(candidates.empty());
}

// ---------------------------------------------------------------- NAS filers

TEST_F(AuxCopyChoiceTest, NdmpPoolsNameMediaAgentsByTheirFilersForOneCall)
{
    // The default data path is on NDMP pool 11 of media agent 14 in library
    // 5, whose NDMP host 60 is filer 21.
    db->exec("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (21, 'filer', 'filer.example', 7)");
    db->exec("INSERT INTO MMNDMPHostInfo (NDMPHostId, NasClientId) VALUES (60, 21)");
    // Pool 11 is type 3 with NDMP host 60 in master pool 50; its default path makes it the
    // destination.
    addPool(11, 50, 14, 3, 60);
    addDataPath(11, 14, kPreferredEnabled);

    ASSERT_EQ(0, facade.getMediaAgentByVolumeForAuxCopy(kVolume, kCopy, 0, true, 0, source, destination));
    EXPECT_EQ(11, destination.drivePoolId);
    // Filer 21 comes from host 60's MMNDMPHostInfo row, while clientId stays 14.
    EXPECT_EQ(21, destination.nasClientId);
    EXPECT_STREQ("filer.example", destination.filerName);
    EXPECT_EQ(14, destination.clientId);

    // After the call media agents are named by their own ids again: no
    // filer is read.
    ZQMMDBMediaAgentMedia_t candidate;
    bool offline = true;
    // Pool 11, read again outside the choice, gives nasClientId -1, because filers name media
    // agents only during that one call.
    ASSERT_EQ(0, facade.getMediaAgentInfo(11, offline, candidate));
    EXPECT_FALSE(offline);
    EXPECT_EQ(-1, candidate.nasClientId);
    EXPECT_EQ(14, candidate.clientId);

    // A filer that cannot be read fails the choice.
    db->exec("DELETE FROM APP_Client WHERE id = 21");
    logs.clear();
    source = ZQMMDBMediaAgentMedia_t();
    destination = ZQMMDBMediaAgentMedia_t();
    EXPECT_EQ(-1, facade.getMediaAgentByVolumeForAuxCopy(kVolume, kCopy, 0, true, 0, source, destination));
    EXPECT_TRUE(logged("Failed APP_Client info for NAS client 21"));
    EXPECT_EQ(-1, destination.drivePoolId);
}

} // namespace
