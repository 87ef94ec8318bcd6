// Bad chunks: reported lists handed over in documents of at most 1000
// chunks (one transaction each, checked commit, rollback on every failure),
// the jobs of those chunks marked bad on their copies, the document read as
// data only; the recorded bad chunks of a store; archive files to recopy
// with the mount path state of their copy, and their clearing.
#include "indexcache/sidbstore/SidbFixture.h"

#include "support/ZqProcRows.h"

#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "support/ZqStaleFailure.h"

#include "Db/Proc/MMProcessBadChunkInfoList.h"

namespace {

// Fixture for bad chunk calls on store 5 of media agent 10. Archive files 71 and 72 carry
// deployment 2 and file 73 carries -1, so the marking tests can tell a chunk whose job is marked
// from one whose job is skipped.
class BadChunkTest : public SidbTest {
protected:
    // The base setup runs first. The rows below then build on media agent 10 and store 5, and each
    // chunk names an archive file inserted before it.
    void SetUp() override
    {
        SidbTest::SetUp();
        mediaAgent(10, "ma10");
        store(5, 1, 1, 10);
        // Chunks 1..4 of archive files 71..73 (jobs 700, 701 and 702 of
        // deployments 2, 2 and -1) on copy 50.
        archFile(71, 700, 2);
        archFile(72, 701, 2);
        archFile(73, 702, -1);
        chunk(1, 71);
        chunk(2, 71);
        chunk(3, 72);
        chunk(4, 73);
    }
    // Every archive file gets appId 30. The deployment goes in as kelVaneId, and file 73's -1 is
    // the value the marking test expects never to produce an ArchJobBadOnCopy row.
    void archFile(int id, int jobId, int kelVane)
    {
        db->exec("INSERT INTO archFile (id, appId, jobId, kelVaneId) VALUES (" + n(id) + ", 30, " + n(jobId) + ", " +
                 n(kelVane) + ")");
    }
    // Every chunk sits on store 5, volume 9 and mount path 3. The copy defaults to 50, the copy
    // the marking checks look for.
    void chunk(long long id, int archFileId, int copyId = 50)
    {
        db->exec("INSERT INTO archChunk (id, archFileId, copyId, SIDBStoreId, volumeId, mountPathId) VALUES (" + n(id) +
                 ", " + n(archFileId) + ", " + n(copyId) + ", 5, 9, 3)");
    }
    // ListsGoInDocumentsOfAtMostAThousandChunks relies on these ids running consecutively from
    // firstId: with the default, document d starts at 1000 + 1000·d.
    static std::vector<MMBadChunkInfo> chunks(int count, long long firstId = 1000)
    {
        return reportedBadChunks(count, firstId);
    }
    // Wraps the list in a request for job 900 and returns the facade's result, 0 on success. An
    // empty list passes nullptr with a count of 0, which is accepted, unlike a count above 0 with
    // nullptr (see ACountWithoutItsChunksIsRefused).
    int report(std::vector<MMBadChunkInfo>& list, const char* clientName = nullptr)
    {
        MMCreateBadChunkInfoReq req;
        req.numEntries = static_cast<std::uint32_t>(list.size());
        req.entries = list.empty() ? nullptr : list.data();
        req.jobId = 900;
        MMCreateBadChunkInfoResp resp;
        return facade.createBadChunkInfoList(req, resp, clientName);
    }
    // Counts ArchJobBadOnCopy rows matching a WHERE fragment. The default "1" matches every row.
    // The scan guard is held only for this one query.
    long long marked(const std::string& where = "1")
    {
        ZqAllowFullScans all;
        return value("SELECT COUNT(*) FROM ArchJobBadOnCopy WHERE " + where);
    }
    // Counts every recorded bad chunk. The tests use it to count how many documents committed,
    // 1000 per full document.
    long long recorded()
    {
        ZqAllowFullScans all;
        return value("SELECT COUNT(*) FROM MMBadChunk");
    }
};

// Splits reported lists into procedure calls and checks each call's size, order and tail.
TEST_F(BadChunkTest, ListsGoInDocumentsOfAtMostAThousandChunks)
{
    // The expected split follows from the 1000 cap. For example, 2500 chunks give 1000, 1000 and
    // 500, and 0 chunks give no call at all.
    struct Case {
        int chunks;
        std::vector<int> documents; // chunks per procedure call, in order
    } cases[] = {
        {0, {}}, {1, {1}}, {1000, {1000}}, {1001, {1000, 1}}, {2500, {1000, 1000, 500}},
    };
    zqSpyOnProcedure(*db, "MMProcessBadChunkInfoList", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunks);
        // Recorded rows and spied calls are cleared for each case, so the counts below belong to
        // this case alone.
        db->exec("DELETE FROM MMBadChunk");
        zqClearProcCalls(*db);
        std::vector<MMBadChunkInfo> list = chunks(c.chunks);
        ASSERT_EQ(0, report(list));
        const std::vector<std::string> calls = zqProcCalls(*db);
        ASSERT_EQ(c.documents.size(), calls.size());
        long long first = 1000;
        for (std::size_t d = 0; d < calls.size(); ++d) {
            std::size_t elements = 0;
            // Each entry of a document begins "<h ", so counting that text counts the chunks the
            // document carries.
            for (std::size_t at = calls[d].find("<h "); at != std::string::npos; at = calls[d].find("<h ", at + 1))
                ++elements;
            EXPECT_EQ(static_cast<std::size_t>(c.documents[d]), elements);
            // In request order: each document starts where the one before ended.
            EXPECT_NE(std::string::npos, calls[d].find("<r><h chunk=\"" + n(first) + "\""));
            // A spied call is recorded as procedure name, document, job and client joined by '|',
            // as the exact text in the next test shows.
            EXPECT_EQ("|900|0", calls[d].substr(calls[d].size() - 6)); // job id, no client
            first += c.documents[d];
        }
        EXPECT_EQ(c.chunks, recorded()); // every document committed
    }
}

TEST_F(BadChunkTest, DocumentTextAndTheReportingClient)
{
    mediaAgent(12, "reporter");
    zqSpyOnProcedure(*db, "MMProcessBadChunkInfoList", 3);
    std::vector<MMBadChunkInfo> list(2);
    // This value needs more than 32 bits, so the document must print the chunk id in full.
    list[0].chunkId = 9000000000LL;
    list[0].chunkCCId = 2;
    list[0].SIDBStoreId = 5;
    list[0].mountPathId = 3;
    list[0].volumeId = 9;
    list[0].reportTime = 77; // never written into a document
    list[0].flags = 4;
    list[0].archFileId = 71;
    list[0].copyId = 50;
    // The second entry leaves mount path, volume, archive file, copy and flags unset; the expected
    // document shows 0 for each.
    list[1].chunkId = -1;
    // Written as a sum because the literal 2147483648 would not be an int. This checks that the
    // smallest 32-bit value prints as -2147483648.
    list[1].chunkCCId = -2147483647 - 1;
    list[1].SIDBStoreId = 5;
    ASSERT_EQ(0, report(list, "reporter"));
    const std::vector<std::string> calls = zqProcCalls(*db);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("MMProcessBadChunkInfoList|<r>"
              "<h chunk=\"9000000000\" chunkCCId=\"2\" mpId=\"3\" StoreId=\"5\" volId=\"9\" afId=\"71\" copyId=\"50\" "
              "flags=\"4\" />"
              "<h chunk=\"-1\" chunkCCId=\"-2147483648\" mpId=\"0\" StoreId=\"5\" volId=\"0\" afId=\"0\" copyId=\"0\" "
              "flags=\"0\" />"
              "</r>|900|12",
              calls[0]);
    // The client name "reporter" resolves to media agent 12, registered at the start of this test.
    EXPECT_EQ(12, value("SELECT clientId FROM MMBadChunk WHERE SIDBStoreId = 5 AND chunkId = 9000000000"));
    EXPECT_EQ(900, value("SELECT jobId FROM MMBadChunk WHERE SIDBStoreId = 5 AND chunkId = -1"));
    // An unknown client name reports as client 0.
    ASSERT_EQ(0, report(list, "nobody"));
    // Reporting the same chunk again under an unknown name leaves its row with client 0.
    EXPECT_EQ(0, value("SELECT clientId FROM MMBadChunk WHERE SIDBStoreId = 5 AND chunkId = 9000000000"));
}

TEST_F(BadChunkTest, JobsOfTheChunksAreMarkedBadWhenConfigured)
{
    struct Case {
        const char* name;
        int config; // -1: no entry
        long long expected;
    } cases[] = {{"no entry", -1, 0}, {"entry 0", 0, 0}, {"entry 1", 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM MMConfigs");
        db->exec("DELETE FROM ArchJobBadOnCopy");
        if (c.config >= 0)
            config("MMS2_CONFIG_STRING_MARK_JOBS_BAD", c.config);
        // Chunks 1 and 2 (job 700), 3 (job 701) and 4 (job 702 of deployment
        // -1, which names nothing to mark).
        std::vector<MMBadChunkInfo> list = chunks(4, 1);
        ASSERT_EQ(0, report(list));
        EXPECT_EQ(c.expected, marked());
        EXPECT_EQ(c.expected > 0 ? 1 : 0, marked("jobId = 700 AND kelVaneId = 2 AND copyId = 50"));
        EXPECT_EQ(0, marked("jobId = 702"));
    }
    // The same rule for a document sent during the walk (1000 chunks) and
    // for the last one; a copy named in the document wins over the chunk's.
    db->exec("DELETE FROM ArchJobBadOnCopy");
    // Chunks 10000 upward match no archChunk row. Only the entries overwritten with 3 and 4 name
    // jobs.
    std::vector<MMBadChunkInfo> list = chunks(1000, 10000);
    list[10].chunkId = 4;
    list[999].chunkId = 3;
    std::vector<MMBadChunkInfo> tail = chunks(1, 1);
    tail[0].chunkId = 4;
    tail[0].copyId = 51;
    list.push_back(tail[0]);
    // Chunk 4 appears twice (index 10, and the tail on copy 51) but its job has deployment -1. So
    // the single row comes from chunk 3 at index 999, the last entry of the first document, on
    // copy 50.
    ASSERT_EQ(0, report(list));
    EXPECT_EQ(1, marked());
    EXPECT_EQ(1, marked("jobId = 701 AND copyId = 50"));
}

// Each case fails the second document at a different step and checks that the first stays
// committed.
TEST_F(BadChunkTest, AFailedDocumentIsRolledBackAndEndsTheCall)
{
    config("MMS2_CONFIG_STRING_MARK_JOBS_BAD", 1);
    struct Case {
        const char* name;
        const char* fault;
        int nth;
        const char* line;
    } cases[] = {
        {"marking fails in the second document", "INSERT INTO \"ArchJobBadOnCopy\"", 2,
         "Unable to mark job bad for input provided jobId[701], ccId[2], copy[50]"},
        {"procedure fails in the second document", "EXEC MMProcessBadChunkInfoList", 2,
         "Failed to process the bad chunk list due to error [10]"},
        {"second commit fails", "COMMIT", 2, "Unable to commit transaction Err["},
        {"second start fails", "BEGIN", 2, "Unable to start transaction Err["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db->exec("DELETE FROM MMBadChunk");
        db->exec("DELETE FROM ArchJobBadOnCopy");
        // 1500 chunks make documents of 1000 and 500. Index 0 lies in the first (job 700) and
        // index 1200 in the second (job 701).
        std::vector<MMBadChunkInfo> list = chunks(1500, 10000);
        list[0].chunkId = 1;    // job 700 in the first document
        list[1200].chunkId = 3; // job 701 in the second
        // Armed for the second matching statement, so the first document's statements succeed. The
        // 10 and its text reappear in the logged lines, such as "error [10]".
        zqArmFault(c.fault, c.nth, 10, "disk I/O error");
        EXPECT_EQ(-1, report(list));
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_EQ(1000, recorded()); // the first document stays committed
        // Only job 700 is marked, because the second document's marking of job 701 was rolled back
        // with it.
        EXPECT_EQ(1, marked());
        EXPECT_EQ(1, marked("jobId = 700"));
        EXPECT_NE(0, facade.m_errorCode); // the failure's code and text stay
        EXPECT_NE('\0', facade.m_errorString[0]);
        // The error state and armed faults are cleared before the next report; otherwise it would
        // meet the same fault. 1001 is the kept 1000 plus this one chunk.
        facade.resetError();
        zqDbClearFaults();
        // The next report is not held up by the failed one.
        std::vector<MMBadChunkInfo> again = chunks(1, 50000);
        EXPECT_EQ(0, report(again));
        EXPECT_EQ(1001, recorded());
    }
}

// The marking setting and the reporting client decide what is recorded: one
// that cannot be read (not one that is not there) fails the call with 259 and
// the database's text before any document is sent.
TEST_F(BadChunkTest, ASettingOrClientThatCannotBeReadSendsNothing)
{
    config("MMS2_CONFIG_STRING_MARK_JOBS_BAD", 1);
    mediaAgent(12, "reporter");
    // The outer lambda returns one callable per case. Each callable arms a fault on the first
    // statement matching the given text, then reports one chunk for job 900.
    const auto reportWith = [](const char* fault, const char* clientName) {
        return [fault, clientName](ZQMMDBIdxSIDBStoreInfo& f) {
            zqArmFault(fault, 1, 10, "disk I/O error");
            std::vector<MMBadChunkInfo> list = reportedBadChunks(1, 1);
            MMCreateBadChunkInfoReq req;
            req.numEntries = 1;
            req.entries = list.data();
            req.jobId = 900;
            MMCreateBadChunkInfoResp resp;
            return f.createBadChunkInfoList(req, resp, clientName);
        };
    };
    // Each case gives a name, the call, the return value -1, code 259 and the expected error text.
    // The client case passes "reporter" so that a client lookup takes place.
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"the setting", reportWith("FROM \"MMConfigs\"", nullptr), -1, 259,
             "A database read or write failed, or found no row.: disk I/O error"},
            {"the reporting client", reportWith("FROM \"APP_Client\"", "reporter"), -1, 259, ": disk I/O error"},
        },
        db.get());
}

// A request that announces chunks it does not carry is refused as its
// sibling lists refuse one: 103 saying so, nothing read, sent or written.
TEST_F(BadChunkTest, ACountWithoutItsChunksIsRefused)
{
    // Three entries are announced with a null list. The call must return -1 with code 103 and the
    // text naming the count.
    zqExpectOwnFailures<ZQMMDBIdxSIDBStoreInfo>(
        {
            {"three announced, none carried",
             [](ZQMMDBIdxSIDBStoreInfo& f) {
                 MMCreateBadChunkInfoReq req;
                 req.numEntries = 3;
                 req.entries = nullptr;
                 req.jobId = 900;
                 MMCreateBadChunkInfoResp resp;
                 return f.createBadChunkInfoList(req, resp, "ma10");
             },
             -1, 103, "Invalid arguments.: the request announces 3 bad chunks and carries none"},
        },
        db.get());
    // No document trace and no read failure is logged, showing the request was refused before any
    // database work.
    EXPECT_FALSE(log.contains("XML BadChunk Marker"));
    EXPECT_FALSE(log.contains("Unable to read"));
}

// 1000 entries make a document far longer than the logged line may be. The logged line must stay
// under 1200 characters and carry a "bytes)" note.
TEST_F(BadChunkTest, TheDocumentTraceIsCapped)
{
    std::vector<MMBadChunkInfo> list = chunks(1000);
    ASSERT_EQ(0, report(list));
    bool seen = false;
    for (const RecordedLogLine& line : log.lines())
        if (line.text.find("XML BadChunk Marker[") != std::string::npos) {
            seen = true;
            EXPECT_LT(line.text.size(), 1200u);
            EXPECT_NE(std::string::npos, line.text.find("bytes)"));
        }
    EXPECT_TRUE(seen);
}

// Feeds documents straight to the procedure object, with job 900 and client 0, bypassing the
// facade's document building.
TEST_F(BadChunkTest, TheDocumentIsReadAsDataOnly)
{
    struct Case {
        const char* name;
        const char* document;
    } cases[] = {
        {"document type", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r><h chunk=\"1\" /></r>"},
        {"another root", "<x><h chunk=\"1\" /></x>"},
        {"another element", "<r><h chunk=\"1\" /><k /></r>"},
        {"text in an element", "<r><h chunk=\"1\">x</h></r>"},
        {"unknown attribute", "<r><h chunk=\"1\" sql=\"1\" /></r>"},
        {"SQL in a value", "<r><h chunk=\"1; DELETE FROM MMBadChunk\" /></r>"},
        {"not a number", "<r><h chunk=\"1\" volId=\"x\" /></r>"},
        {"out of range", "<r><h chunk=\"1\" volId=\"2147483648\" /></r>"},
        {"SQL as the document", "SELECT 1, 0, 0, 0, 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMProcessBadChunkInfoList st(nullptr);
        st.setValues(c.document, 900, 0);
        // Each refusal must come back as a code other than 0 and 100, with error text naming the
        // refused document.
        const int rc = getNextRow(&st, nullptr, -1, 0);
        EXPECT_NE(0, rc);
        EXPECT_NE(100, rc);
        EXPECT_NE(std::string::npos, std::string(st.getErrorStr(rc)).find("bad-chunk document refused"))
            << st.getErrorStr(rc);
    }
    // Not one refused document, including the one carrying a DELETE in a value, wrote a row.
    EXPECT_EQ(0, recorded());
}

TEST_F(BadChunkTest, RecordedBadChunksOfAStoreByPage)
{
    store(6, 1, 1, 10);
    // Store 5 holds chunks 30, 10 and 20, reported at times 100, 200 and 300. Store 6's chunk 15
    // must never appear in store 5's lists.
    db->exec("INSERT INTO MMBadChunk (SIDBStoreId, chunkId, chunkCCId, mountPathId, volumeId, reportTime, flags, "
             "archFileId, copyId) VALUES (5, 30, 2, 3, 9, 100, 1, 71, 50), (5, 10, 2, 3, 8, 200, 2, 71, 50), "
             "(5, 20, 2, 4, 9, 300, 3, 72, 50), (6, 15, 2, 3, 9, 100, 0, 0, 0)");
    // Results come in ascending chunk id. "next page" after 20 gives only 30. "reported since" 200
    // keeps chunk 10 (time 200) and chunk 20 (time 300), so the bound is inclusive. A maxRecords
    // of 0 lists everything.
    struct Case {
        const char* name;
        int maxRecords, timeStamp;
        unsigned long long after;
        std::vector<long long> ids;
    } cases[] = {
        {"all", 0, 0, 0, {10, 20, 30}},    {"first page", 2, 0, 0, {10, 20}},
        {"next page", 2, 0, 20, {30}},     {"reported since", 0, 200, 0, {10, 20}},
        {"beyond the last", 0, 0, 30, {}}, {"beyond any id", 0, 0, 0xffffffffffffffffULL, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMGetBadChunkInfoV2Req req;
        req.SIDBStoreId = 5;
        req.maxRecords = c.maxRecords;
        req.timeStamp = c.timeStamp;
        req.chunkId = c.after;
        MMGetBadChunkInfoResp resp;
        ASSERT_EQ(0, facade.getBadChunkInfoListForStore(req, resp)) << facade.m_errorString;
        ASSERT_EQ(static_cast<int>(c.ids.size()), resp.numEntries);
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(c.ids[i], resp.entries[i].chunkId);
        if (c.ids.empty()) {
            // An empty result leaves no entries array, not an empty one.
            EXPECT_EQ(nullptr, resp.entries);
        }
        facade.freeGetBadChunkInfoList(resp);
    }
    MMGetBadChunkInfoV2Req req;
    req.SIDBStoreId = 5;
    req.maxRecords = 1;
    MMGetBadChunkInfoResp resp;
    ASSERT_EQ(0, facade.getBadChunkInfoListForStore(req, resp));
    // With maxRecords 1 the first entry is chunk 10, the smallest id, and every field is checked
    // against its row.
    const MMBadChunkInfo& e = resp.entries[0];
    EXPECT_EQ(10, e.chunkId);
    EXPECT_EQ(2, e.chunkCCId);
    EXPECT_EQ(5, e.SIDBStoreId);
    EXPECT_EQ(3, e.mountPathId);
    EXPECT_EQ(8, e.volumeId);
    EXPECT_EQ(200, e.reportTime);
    EXPECT_EQ(2, e.flags);
    EXPECT_EQ(0, e.archFileId); // not part of the list
    EXPECT_EQ(0, e.copyId);
    // With an error string set in the header, the free call returns nonzero yet still empties the
    // entries and the count.
    resp.hdr.errorString = zqOwnedTextForTest("old");
    EXPECT_NE(0, facade.freeGetBadChunkInfoList(resp));
    EXPECT_EQ(nullptr, resp.entries);
    EXPECT_EQ(0, resp.numEntries);

    // A store awaiting bad chunk review: logged, listed all the same.
    db->exec("UPDATE IdxSIDBStore SET ExtendedFlags = 16 WHERE SIDBStoreId = 5");
    ASSERT_EQ(0, facade.getBadChunkInfoListForStore(req, resp));
    EXPECT_EQ(1, resp.numEntries);
    EXPECT_TRUE(log.contains("SIDBStoreId[5] is marked for pending bad chunk review"));
    facade.freeGetBadChunkInfoList(resp);

    // An unknown store fails with 259 before any bad chunks are read.
    req.SIDBStoreId = 99;
    EXPECT_EQ(-1, facade.getBadChunkInfoListForStore(req, resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to get store info for SIDBStoreId[99] error[259,"));
    req.SIDBStoreId = 5;
    // A failed read of MMBadChunk returns -1 and leaves the count at 0.
    zqArmFault("FROM \"MMBadChunk\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getBadChunkInfoListForStore(req, resp));
    EXPECT_TRUE(log.contains("Failed to retrive BadChunk info list for SIDBStoreId[5] maxRecs[1]"));
    EXPECT_EQ(0, resp.numEntries);
}

// Adds archive files marked for recopy and mount paths reached through a copy's data path.
class RecopyTest : public BadChunkTest {
protected:
    // Job 700, app 30, deployment 2 and state 6 are fixed here, and the listing test expects each
    // back unchanged.
    void recopy(int copyId, int archFileId, int markTime)
    {
        db->exec("INSERT INTO archFileToRecopy (archFileId, copyId, jobId, appId, kelVaneId, markTime, recopyState) "
                 "VALUES (" +
                 n(archFileId) + ", " + n(copyId) + ", 700, 30, 2, " + n(markTime) + ", 6)");
    }
    // A data path of the copy to library copyId, and a mount path in it.
    void mountPath(int id, int copyId, int enabled, int offline)
    {
        // The two mount paths of copy 52 share one master pool and one drive pool. INSERT OR
        // IGNORE lets the second call reuse them, and each pool id equals the copy id.
        db->exec("INSERT OR IGNORE INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (" + n(copyId) + ", " +
                 n(copyId) + ")");
        db->exec("INSERT OR IGNORE INTO MMDrivePool (drivePoolId, masterPoolId) VALUES (" + n(copyId) + ", " +
                 n(copyId) + ")");
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId, hostClientId) VALUES (" + n(copyId) + ", " + n(copyId) +
                 ", 10)");
        db->exec("INSERT INTO MMMountPath (MountPathId, LibraryId, IsEnabled, IsOffline) VALUES (" + n(id) + ", " +
                 n(copyId) + ", " + n(enabled) + ", " + n(offline) + ")");
    }
};

TEST_F(RecopyTest, ArchiveFilesToRecopyAndTheMountPathState)
{
    recopy(50, 72, 100);
    recopy(50, 71, 200);
    recopy(51, 73, 100);
    mountPath(1, 51, 0, 0); // copy 51: its only mount path disabled
    mountPath(2, 52, 0, 0); // copy 52: one disabled, one usable
    mountPath(3, 52, 1, 0);
    struct Case {
        int copyId;
        std::vector<int> files;
        std::uint32_t flags;
    } cases[] = {{50, {71, 72}, 1}, {51, {73}, 0}, {52, {}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copyId);
        MMGetArchFilesToRecopyReq req;
        req.copyId = c.copyId;
        MMGetArchFilesToRecopyResp resp;
        // Pre-set so that a call leaving the flags untouched would fail the check.
        resp.mountPathFlags = 0xf0;
        ASSERT_EQ(0, facade.getAFsToRecopyForCopy(req, resp)) << facade.m_errorString;
        ASSERT_EQ(static_cast<int>(c.files.size()), resp.numEntries);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            EXPECT_EQ(c.files[i], resp.entries[i].archFileId);
            EXPECT_EQ(c.copyId, resp.entries[i].copyId);
            EXPECT_EQ(700, resp.entries[i].jobId);
            EXPECT_EQ(30, resp.entries[i].appId);
            EXPECT_EQ(2, resp.entries[i].kelVaneId);
            EXPECT_EQ(6, resp.entries[i].recopyState);
        }
        EXPECT_EQ(c.flags, resp.mountPathFlags);
        EXPECT_EQ(0, resp.readState);
        facade.freeGetAFsToRecopyList(resp);
        EXPECT_EQ(nullptr, resp.entries);
    }

    // The mount path state cannot be read: the entries stay for the release.
    MMGetArchFilesToRecopyReq req;
    req.copyId = 50;
    MMGetArchFilesToRecopyResp resp;
    // When the mount path status cannot be read, the call fails with readState 2 but keeps both
    // entries, and the free call must then release them.
    zqArmFault("EXEC MMGetListOfMountPathStatusForCopy", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.getAFsToRecopyForCopy(req, resp));
    EXPECT_EQ(2, resp.readState);
    EXPECT_EQ(2, resp.numEntries);
    EXPECT_TRUE(log.contains("Encountered a DB error copyId [50]"));
    facade.freeGetAFsToRecopyList(resp);
    EXPECT_EQ(nullptr, resp.entries);
    EXPECT_EQ(0, resp.numEntries);

    // When the recopy list itself cannot be read, the call fails with 259 and readState stays 0.
    zqArmFault("FROM \"archFileToRecopy\"", 1, 10, "disk I/O error");
    MMGetArchFilesToRecopyResp failed;
    EXPECT_EQ(-1, facade.getAFsToRecopyForCopy(req, failed));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to retrive AFsToRecopy info list for copyId[50] error[259,"));
    EXPECT_EQ(0, failed.readState);
}

// Copy 50 marks files at 100, 200 and 300. Clearing up to 200 removes 71 and 72 and keeps 73,
// while copy 51's mark at 100 stays.
TEST_F(RecopyTest, ClearingRemovesTheMarksUpToTheMarkTime)
{
    recopy(50, 71, 100);
    recopy(50, 72, 200);
    recopy(50, 73, 300);
    recopy(51, 71, 100);
    MMClearArchFilesToRecopyReq req;
    req.copyId = 50;
    req.markTime = 200;
    MMClearArchFilesToRecopyResp resp;
    ASSERT_EQ(0, facade.clearAFsToRecopyInfoForCopy(req, resp));
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM archFileToRecopy WHERE copyId = 50"));
    EXPECT_EQ(73, value("SELECT archFileId FROM archFileToRecopy WHERE copyId = 50"));
    EXPECT_EQ(1, value("SELECT COUNT(*) FROM archFileToRecopy WHERE copyId = 51"));
    // A second clear with nothing left to remove still returns 0; only the armed DELETE fault
    // after it fails, with 259.
    ASSERT_EQ(0, facade.clearAFsToRecopyInfoForCopy(req, resp)); // nothing left to clear
    zqArmFault("DELETE FROM \"archFileToRecopy\"", 1, 10, "disk I/O error");
    EXPECT_EQ(-1, facade.clearAFsToRecopyInfoForCopy(req, resp));
    EXPECT_EQ(259, facade.m_errorCode);
    EXPECT_TRUE(log.contains("Failed to clear AFsToRecopy info list for copyId[50] markTime[200] error[259,"));
}

} // namespace
