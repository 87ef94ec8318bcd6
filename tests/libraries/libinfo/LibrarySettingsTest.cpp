// Library settings of the library facade over real tables: the one-column
// setters, shelf media, the extended attribute arithmetic, export
// cancellation, the storage policy copy pairs of a library and the library
// list of the local deployment domain, from the procedures' bodies; their
// failures (a missing library, a bad argument, a database error mid-list);
// and the error holder each call that succeeds leaves whole.
#include "support/RecordingSink.h"
#include "support/ZqProcRows.h"
#include "support/ZqStaleFailure.h"
#include "support/ZqTestDb.h"

#include "Db/Proc/MMS2GetLibListForER.h"
#include "Db/Proc/MMS2getArchGrpNCopyListByLibId.h"
#include "db/DBtable.h"
#include "facades/ZQMMDBLibInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Fixture over the test database that ZqDbTest exposes as db. The helpers write rows straight into
// the tables and read columns back, so each test checks the facade against what the tables hold,
// not only against what the facade returns.
class LibrarySettingsTest : public ZqDbTest {
protected:
    RecordingEventSink events;
    // Shared facade for tests that check one run of calls. Tests that need a clean error holder
    // for each case build their own ZQMMDBLibInfo instead.
    ZQMMDBLibInfo facade;

    // Name and alias come from the id, so id 3 gives LibraryName 'lib3' and AliasName 'alias3'.
    // Attributes default to 0 and the type to 1.
    void addLibrary(int id, int extendedAttributes = 0, int type = 1)
    {
        db->insert("MMLibrary",
                   {{"LibraryId", n(id)},
                    {"LibraryName", ZqTestDatabase::lit("lib" + n(id))},
                    {"AliasName", ZqTestDatabase::lit("alias" + n(id))},
                    {"LibraryTypeId", n(type)},
                    {"ExtendedAttributes", n(extendedAttributes)}});
    }
    // The column text is pasted into the SELECT as given, so it may be an SQL expression as well
    // as a plain column name.
    long long libraryValue(int id, const std::string& column)
    {
        return db->queryInt("SELECT " + column + " FROM MMLibrary WHERE LibraryId = " + n(id));
    }
    // Text form of the same read. The setter cases pass the expression VMSDirection || '/' ||
    // StartVMSElementAddress through it, which checks two columns in one comparison, for example
    // "2/1030".
    std::string libraryText(int id, const std::string& column)
    {
        return db->queryText("SELECT " + column + " FROM MMLibrary WHERE LibraryId = " + n(id));
    }
    // Every export row starts in Phase 2 with PhaseError 5. A cancel then shows as a changed
    // Phase, and for some cancel calls also as a changed PhaseError.
    void addExport(int requestId, int mediaId, int library, int address)
    {
        db->insert("MMMediaExport",
                   {{"RequestId", n(requestId)},
                    {"MediaId", n(mediaId)},
                    {"LibraryId", n(library)},
                    {"SrcElementAddress", n(address)},
                    {"Phase", "2"},
                    {"PhaseError", "5"}});
    }
    long long phaseOfMedium(int mediaId)
    {
        return db->queryInt("SELECT Phase FROM MMMediaExport WHERE MediaId = " + n(mediaId));
    }
    // Copy copyId of policy policyId writes through drive pool "pool" of
    // library library.
    void addCopyInLibrary(int policyId, int copyId, int library, const std::string& pool)
    {
        // INSERT OR IGNORE lets several copies share one policy, and several data paths share one
        // copy, without a duplicate-key failure. Only the first call's names stay.
        db->exec("INSERT OR IGNORE INTO archGroup (id, name) VALUES (" + n(policyId) + ", 'sp" + n(policyId) + "')");
        db->exec("INSERT OR IGNORE INTO archGroupCopy (id, archGroupId, name) VALUES (" + n(copyId) + ", " +
                 n(policyId) + ", 'copy" + n(copyId) + "')");
        // The master pool id is library * 10, so every pool added for library 1 hangs off master
        // pool 10, and library 2's pools hang off 20.
        db->exec("INSERT OR IGNORE INTO MMMasterPool (MasterPoolId, MasterPoolName, LibraryId) VALUES (" +
                 n(library * 10) + ", 'mp', " + n(library) + ")");
        // Unlike the rows above, this is a plain INSERT, so each call adds a new drive pool. That
        // lets one copy collect several data paths.
        db->exec("INSERT INTO MMDrivePool (drivePoolName, masterPoolId) VALUES (" + ZqTestDatabase::lit(pool) + ", " +
                 n(library * 10) + ")");
        // The largest drivePoolId is the row just inserted, because nothing else adds pool rows
        // between this insert and this read.
        const long long poolId = db->queryInt("SELECT max(drivePoolId) FROM MMDrivePool");
        // The data path links the copy to the new drive pool. Through that pool's master pool, the
        // copy belongs to the library.
        db->exec("INSERT INTO MMDataPath (copyId, drivePoolId) VALUES (" + n(copyId) + ", " + n(poolId) + ")");
    }
};

// Each case runs on a new facade, so the code and text checked belong to that call alone. All
// cases use library 1, and the table keeps the values earlier cases wrote.
TEST_F(LibrarySettingsTest, SettersWriteTheirColumnOrFailWithTheTablesError)
{
    addLibrary(1);
    // 513 characters, one more than a 512-character limit. The alias is expected to be refused
    // with code 103, leaving the column unchanged.
    const std::string longAlias(513, 'a');
    struct Case {
        const char* what;
        std::function<int(ZQMMDBLibInfo&)> call;
        const char* column;
        std::string expected; // "" with result -1: the column is unchanged
        int result;
        // The value getErrorCode() must report after the call; 0 for the cases that succeed.
        int code;
    };
    // Case order matters. "no such library" targets id 9 yet expects library 1's threshold still
    // at 85 from the case before it. Both alias failures expect "front rack", written by the first
    // case.
    const std::vector<Case> cases = {
        {"alias", [](ZQMMDBLibInfo& f) { return f.setAliasName(1, "front rack", nullptr); }, "AliasName", "front rack",
         0, 0},
        {"description", [](ZQMMDBLibInfo& f) { return f.setDescription(1, "the long one", nullptr); }, "Descript",
         "the long one", 0, 0},
        {"virtual mail slot", [](ZQMMDBLibInfo& f) { return f.setVMSForLib(1, 2, 1030, nullptr); },
         "VMSDirection || '/' || StartVMSElementAddress", "2/1030", 0, 0},
        {"threshold", [](ZQMMDBLibInfo& f) { return f.setThresholdPercentage(1, 85, nullptr); }, "ThresholdPercentage",
         "85", 0, 0},
        {"PNP minimum disk size", [](ZQMMDBLibInfo& f) { return f.setPNPMinDiskSize(1, 2048, nullptr); },
         "LowWaterMarkMB", "2048", 0, 0},
        {"no such library", [](ZQMMDBLibInfo& f) { return f.setThresholdPercentage(9, 85, nullptr); },
         "ThresholdPercentage", "85", -1, 259},
        {"no alias", [](ZQMMDBLibInfo& f) { return f.setAliasName(1, nullptr, nullptr); }, "AliasName", "front rack",
         -1, 103},
        {"an alias longer than its column",
         [&](ZQMMDBLibInfo& f) { return f.setAliasName(1, longAlias.c_str(), nullptr); }, "AliasName", "front rack", -1,
         103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZQMMDBLibInfo f;
        EXPECT_EQ(c.result, c.call(f));
        EXPECT_EQ(c.code, f.getErrorCode());
        // A failure must leave non-empty text. Successes are checked for a whole holder in the
        // last test.
        if (c.result != 0) {
            EXPECT_STRNE("", f.m_errorString);
        }
        // Read after every case, failures included. This proves a refused call wrote nothing.
        EXPECT_EQ(c.expected, libraryText(1, c.column));
    }
}

TEST_F(LibrarySettingsTest, ExtendedAttributesChangeOnlyTheBitsAsked)
{
    struct Case {
        const char* what;
        int stored;
        bool byMask;
        int a, b; // bits to set and to clear, or value and mask
        int written;
    };
    // Worked examples of set-then-clear. From 0x10, set 0x5 gives 0x15, and clearing 0x4 gives
    // 0x11. From 0x0, set 0x3 and clear 0x1 gives 0x2, so clear wins. By mask, the result is
    // (stored & ~mask) | (value & mask): 0xF0 with mask 0x03 and value 0x0F gives 0xF3; 0xFF with
    // mask 0x30 and value 0 gives 0xCF.
    const Case cases[] = {
        {"set 0x5, clear 0x4", 0x10, false, 0x5, 0x4, 0x11},
        {"a negative set is skipped", 0x10, false, -1, 0x10, 0x0},
        {"a negative clear is skipped", 0x10, false, 0x1, -1, 0x11},
        {"a bit named in both ends cleared", 0x0, false, 0x3, 0x1, 0x2},
        {"by mask", 0xF0, true, 0x0F, 0x03, 0xF3},
        {"by mask, bits outside the mask ignored", 0xFF, true, 0x00, 0x30, 0xCF},
    };
    // Each case gets its own library, ids 1 to 6, so one case's stored value never reaches the
    // next.
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addLibrary(++id, c.stored);
        ZQMMDBLibInfo f;
        EXPECT_EQ(0,
                  c.byMask ? f.setLibExtendedAttributeByMask(id, c.a, c.b, nullptr)
                           : f.setLibExtendedAttribute(id, c.a, c.b, nullptr));
        EXPECT_EQ(c.written, libraryValue(id, "ExtendedAttributes"));
        // The -7 sentinel shows that getExtendedAttributes actually wrote the out-parameter.
        int read = -7;
        EXPECT_EQ(0, f.getExtendedAttributes(id, read));
        EXPECT_EQ(c.written, read);
    }

    // A library that does not exist: the read fails and nothing is written.
    EXPECT_EQ(-1, facade.setLibExtendedAttribute(99, 1, 0, nullptr));
    // The shared facade keeps the code from the failed read of id 99.
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_EQ(-1, facade.setLibExtendedAttributeByMask(99, 1, 1, nullptr));
    // The sentinel must survive both failing reads, so a failed getter leaves its output
    // untouched.
    int untouched = -7;
    EXPECT_EQ(-1, facade.getExtendedAttributes(99, untouched));
    EXPECT_EQ(-1, facade.getThresholdPercentage(99, untouched));
    EXPECT_EQ(-7, untouched);
    // Neither setter created a row for the missing id.
    EXPECT_EQ(0, db->queryInt("SELECT count(*) FROM MMLibrary WHERE LibraryId = 99"));
}

TEST_F(LibrarySettingsTest, ThresholdIsReadBack)
{
    addLibrary(1);
    ASSERT_EQ(0, facade.setThresholdPercentage(1, 70, nullptr));
    int percentage = 0;
    EXPECT_EQ(0, facade.getThresholdPercentage(1, percentage));
    // The value written by the setter comes back through the getter.
    EXPECT_EQ(70, percentage);
}

TEST_F(LibrarySettingsTest, ShelfMediaAreAddedOneOrAllOrNone)
{
    addLibrary(4);
    int mediaId = 0;
    // Arguments: library 4, media type 8, barcode, spare group 3, container 12. The expected row
    // below shows the barcode also stored as UniqueId, and MediaLocation as 0.
    ASSERT_EQ(0, facade.createMediaForShelf(4, 8, "SH0001", 3, 12, mediaId, nullptr));
    EXPECT_GT(mediaId, 0);
    EXPECT_EQ("SH0001|SH0001|8|4|3|12|0",
              db->queryText("SELECT BarCode || '|' || UniqueId || '|' || MediaTypeId || '|' || LibraryId || '|' || "
                            "SpareGroupId || '|' || ContainerId || '|' || MediaLocation FROM MMMedia WHERE MediaId = " +
                            n(mediaId)));

    int created = -1;
    // The list form reports how many media it created, here 2. Library 4 then holds 3 media.
    ASSERT_EQ(0, facade.createMediaForShelf(4, 8, {"SH0002", "SH0003"}, 3, created, nullptr));
    EXPECT_EQ(2, created);
    EXPECT_EQ(3, db->queryInt("SELECT count(*) FROM MMMedia WHERE LibraryId = 4"));

    // A bad barcode in the middle: none of the list is added.
    EXPECT_EQ(-1, facade.createMediaForShelf(4, 8, {"SH0004", "", "SH0006"}, 3, created, nullptr));
    // The empty barcode is refused with code 103.
    EXPECT_EQ(103, facade.getErrorCode());
    // The count is reset to 0, not 1 for SH0004. Together with the unchanged total of 3, this
    // shows the whole list was rolled back.
    EXPECT_EQ(0, created);
    EXPECT_EQ(3, db->queryInt("SELECT count(*) FROM MMMedia WHERE LibraryId = 4"));

    // On the caller's transaction the caller decides.
    {
        // With a transaction passed in, both calls work inside it. The rollback removes SH0007 and
        // SH0008, so the count stays 3.
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        EXPECT_EQ(0, facade.createMediaForShelf(4, 8, {"SH0007"}, 3, created, &tran));
        EXPECT_EQ(0, facade.createMediaForShelf(4, 8, "SH0008", 3, 0, mediaId, &tran));
        tran.rollbackTran();
    }
    EXPECT_EQ(3, db->queryInt("SELECT count(*) FROM MMMedia WHERE LibraryId = 4"));

    // A null barcode is refused with code 103.
    EXPECT_EQ(-1, facade.createMediaForShelf(4, 8, nullptr, 3, 0, mediaId, nullptr));
    EXPECT_EQ(103, facade.getErrorCode());
    // An empty list succeeds and reports 0 created.
    EXPECT_EQ(0, facade.createMediaForShelf(4, 8, std::list<std::string> {}, 3, created, nullptr));
    EXPECT_EQ(0, created);
}

TEST_F(LibrarySettingsTest, ExportCancellationStopsAtTheFirstFailure)
{
    // Arguments: request, medium, library, element address. Media 5 and 7 are in library 2; media
    // 8 and 9 are in library 3. Address 1000 exists in both libraries.
    addExport(1, 5, 2, 1000);
    addExport(2, 7, 2, 1001);
    addExport(3, 8, 3, 1000);
    addExport(0x76543210, 9, 3, 1002);

    // Medium 6 has no export row. Medium 5 is cancelled, the call fails on 6 with code 259, and 7
    // is never tried. The cancel of 5 is not undone.
    EXPECT_EQ(-1, facade.cancelExportForMediaId({5, 6, 7}, nullptr));
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_STRNE("", facade.m_errorString);
    // A cancel by media id sets Phase to 16 and PhaseError to 0.
    EXPECT_EQ(16, phaseOfMedium(5));
    EXPECT_EQ(0, db->queryInt("SELECT PhaseError FROM MMMediaExport WHERE MediaId = 5"));
    EXPECT_EQ(2, phaseOfMedium(7)); // not attempted

    // Element addresses are those of the library given.
    ZQMMDBLibInfo byAddress;
    // In library 2, addresses 1001 and 1000 pick media 7 and 5. Medium 8 sits at address 1000 in
    // library 3 and stays at phase 2.
    EXPECT_EQ(0, byAddress.cancelExportForElementAddress({1001, 1000}, 2, nullptr));
    EXPECT_EQ(16, phaseOfMedium(7));
    EXPECT_EQ(2, phaseOfMedium(8));

    // A request id above 32 bits is refused before any request is
    // cancelled: cut to 32 bits it would name another request.
    ZQMMDBLibInfo byRequest;
    // (5 << 32) | 0x76543210 has the same low 32 bits as the first id. The whole list is refused
    // with code 103, so medium 9 is untouched even though the first id is valid.
    EXPECT_EQ(-1, byRequest.cancelExportForRequestId({0x76543210, (5LL << 32) | 0x76543210}, nullptr));
    EXPECT_EQ(103, byRequest.getErrorCode());
    EXPECT_EQ(2, phaseOfMedium(9));
    EXPECT_EQ(0, byRequest.cancelExportForRequestId({0x76543210}, nullptr));
    EXPECT_EQ(16, phaseOfMedium(9));
    EXPECT_EQ(5, db->queryInt("SELECT PhaseError FROM MMMediaExport WHERE MediaId = 9")); // by request: kept

    // An empty list succeeds. Request 12345 has no row, so that call fails.
    EXPECT_EQ(0, byRequest.cancelExportForRequestId({}, nullptr));
    EXPECT_EQ(-1, byRequest.cancelExportForRequestId({12345}, nullptr));

    // The caller's transaction decides what stays.
    {
        // The caller's rollback undoes the cancel of medium 8, which the assertion after the block
        // checks.
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        ZQMMDBLibInfo inTran;
        EXPECT_EQ(0, inTran.cancelExportForElementAddress({1000}, 3, &tran));
        tran.rollbackTran();
    }
    EXPECT_EQ(2, phaseOfMedium(8));
}

TEST_F(LibrarySettingsTest, CopyPairsOfALibraryInPolicyAndCopyOrder)
{
    // Rows are added out of policy and copy order, so the order checked below comes from the call:
    // policy first, then copy.
    addCopyInLibrary(2, 21, 1, "pool A");
    addCopyInLibrary(1, 12, 1, "pool B");
    addCopyInLibrary(1, 11, 1, "pool C");
    addCopyInLibrary(1, 11, 1, "pool D"); // a second data path of copy 11
    // Copy 31 belongs to library 2 and must not appear for library 1.
    addCopyInLibrary(3, 31, 2, "pool E"); // another library's copy

    MMStoragePolicyPair* pairs = nullptr;
    int count = -1;
    ASSERT_EQ(0, facade.getStoragePolicyCopyPair(1, pairs, count));
    // Four entries, because copy 11 appears once for each of its two data paths.
    ASSERT_EQ(4, count);
    ASSERT_NE(nullptr, pairs);
    const char* expected[][3] = {{"sp1", "copy11", "pool C"},
                                 {"sp1", "copy11", "pool D"},
                                 {"sp1", "copy12", "pool B"},
                                 {"sp2", "copy21", "pool A"}};
    const int ids[][2] = {{1, 11}, {1, 11}, {1, 12}, {2, 21}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ids[i][0], pairs[i].groupId);
        EXPECT_EQ(ids[i][1], pairs[i].copyId);
        EXPECT_STREQ(expected[i][0], pairs[i].groupName);
        EXPECT_STREQ(expected[i][1], pairs[i].copyName);
        EXPECT_STREQ(expected[i][2], pairs[i].gName);
    }
    // deletePair frees the array and resets the pointer to null and the count to 0.
    facade.deletePair(pairs, count);
    EXPECT_EQ(nullptr, pairs);
    EXPECT_EQ(0, count);
    count = 4;
    // With a null array the call changes nothing, and the count stays at 4.
    facade.deletePair(pairs, count);
    EXPECT_EQ(4, count);

    // No copy in the library, and no library id: nothing, and for the id
    // nothing is asked of the database.
    zqSpyOnProcedure(*db, "MMS2getArchGrpNCopyListByLibId");
    EXPECT_EQ(0, facade.getStoragePolicyCopyPair(9, pairs, count));
    EXPECT_EQ(nullptr, pairs);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, facade.getStoragePolicyCopyPair(0, pairs, count));
    EXPECT_EQ(std::vector<std::string> {"MMS2getArchGrpNCopyListByLibId|9"}, zqProcCalls(*db));
}

TEST_F(LibrarySettingsTest, ADatabaseErrorMidListIsAFailureNotAShortList)
{
    // ZqProcRows supplies the rows the named procedure returns. The typed null pointer only
    // selects the row struct whose layout is used.
    ZqProcRows pairRows(*db, zqRowLayout(static_cast<MMS2getArchGrpNCopyListByLibId_t*>(nullptr)),
                        "MMS2getArchGrpNCopyListByLibId");
    pairRows.add({{"groupId", "1"}, {"copyId", "2"}});
    // A good row followed by a failing row. The call must fail instead of returning a one-entry
    // list.
    pairRows.addFailingRow();
    ZqProcRows libraryRows(*db, zqRowLayout(static_cast<MMS2GetLibListForER_t*>(nullptr)), "MMS2GetLibListForER");
    libraryRows.add({{"LibraryId", "1"}});
    libraryRows.addFailingRow();

    MMStoragePolicyPair* pairs = nullptr;
    int count = -1;
    EXPECT_EQ(-1, facade.getStoragePolicyCopyPair(1, pairs, count));
    // On failure nothing is handed out: the pointer stays null and the count is 0, along with code
    // 259, the database-error flag, and the row's diagnostic.
    EXPECT_EQ(nullptr, pairs);
    EXPECT_EQ(0, count);
    EXPECT_EQ(259, facade.getErrorCode());
    EXPECT_TRUE(facade.m_bDBError);
    EXPECT_NE(std::string::npos, std::string(facade.m_errorString).find("integer overflow")) << facade.m_errorString;

    // A new facade, so the checks below see only the library-list call's error.
    ZQMMDBLibInfo f;
    MMLibInfo2* libraries = nullptr;
    EXPECT_EQ(-1, f.fetchLibraryListForER(libraries, count));
    EXPECT_EQ(nullptr, libraries);
    EXPECT_EQ(0, count);
    EXPECT_EQ(259, f.getErrorCode());
    EXPECT_NE(std::string::npos, std::string(f.m_errorString).find("integer overflow")) << f.m_errorString;
}

// A list whose procedure fails leaves 259 with the database's diagnostic and
// the database-error flag; a busy database is marked busy.
TEST_F(LibrarySettingsTest, AFailedListReadCarriesTheDatabasesDiagnostic)
{
    addCopyInLibrary(1, 11, 1, "pool A");
    addLibrary(3, 0, 3);
    // Builds a case that arms one fault on the procedure's EXEC with the given code and text, then
    // reads. deletePair on the null result is the same no-op shown earlier.
    auto copyPairs = [](int code, const char* text) {
        return [=](ZQMMDBLibInfo& f) {
            zqArmFault("EXEC MMS2getArchGrpNCopyListByLibId", 1, code, text);
            MMStoragePolicyPair* pairs = nullptr;
            int count = -1;
            const int rc = f.getStoragePolicyCopyPair(1, pairs, count);
            EXPECT_EQ(nullptr, pairs);
            f.deletePair(pairs, count);
            return rc;
        };
    };
    // Same pattern for the library list. The caller releases the returned array with std::free.
    auto entityReport = [](int code, const char* text) {
        return [=](ZQMMDBLibInfo& f) {
            zqArmFault("EXEC MMS2GetLibListForER", 1, code, text);
            MMLibInfo2* libraries = nullptr;
            int count = -1;
            const int rc = f.fetchLibraryListForER(libraries, count);
            EXPECT_EQ(nullptr, libraries);
            std::free(libraries);
            return rc;
        };
    };
    const char* io = "disk I/O error (injected)";
    // Each read must give -1 and code 259, with the injected text in the message.
    zqExpectOwnFailures<ZQMMDBLibInfo>(
        {
            {"storage policy copy pairs", copyPairs(10, io), -1, 259, io},
            {"library list of the entity report", entityReport(10, io), -1, 259, io},
        },
        db.get());

    // Database code 5 with "database is locked" is the busy case. Each read gets a new facade.
    for (const std::function<int(ZQMMDBLibInfo&)>& read :
         {std::function<int(ZQMMDBLibInfo&)>(copyPairs(5, "database is locked")),
          std::function<int(ZQMMDBLibInfo&)>(entityReport(5, "database is locked"))}) {
        ZQMMDBLibInfo busy;
        EXPECT_EQ(-1, read(busy));
        // Clears the armed faults, so none is left to reach a later statement.
        zqDbClearFaults();
        EXPECT_EQ(259, busy.getErrorCode());
        EXPECT_TRUE(busy.m_bDBError);
        // getDBError reports the database code that was injected, 5.
        EXPECT_EQ(5, busy.getDBError());
    }
}

TEST_F(LibrarySettingsTest, LibraryListForTheEntityReport)
{
    MMLibInfo2* libraries = nullptr;
    int count = -1;
    // With no libraries the call still succeeds, returning a null array and a count of 0.
    EXPECT_EQ(0, facade.fetchLibraryListForER(libraries, count));
    EXPECT_EQ(nullptr, libraries);
    EXPECT_EQ(0, count);

    // Library 3 is added before library 1, yet entry 0 is library 1, so the list comes back in id
    // order.
    addLibrary(3, 0, 3);
    addLibrary(1, 0, 1);
    // A 300-character alias. The list entry keeps only its first 127 characters.
    db->exec("UPDATE MMLibrary SET AliasName = '" + std::string(300, 'x') + "' WHERE LibraryId = 3");
    ASSERT_EQ(0, facade.fetchLibraryListForER(libraries, count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(1, libraries[0].libraryId);
    EXPECT_STREQ("lib1", libraries[0].libraryName);
    EXPECT_STREQ("alias1", libraries[0].aliasName);
    EXPECT_EQ(1, libraries[0].libraryTypeId);
    EXPECT_EQ(3, libraries[1].libraryId);
    EXPECT_EQ(3, libraries[1].libraryTypeId);
    EXPECT_EQ(std::string(127, 'x'), libraries[1].aliasName);
    // The reserved field comes back as 0.
    EXPECT_EQ(0, libraries[1].reserved);
    std::free(libraries);
}

// Every setting, shelf medium, attribute, export cancellation and list that
// succeeds leaves the error holder whole: clean on a new facade, an earlier
// failure kept.
TEST_F(LibrarySettingsTest, CallsThatSucceedLeaveTheHolderWhole)
{
    // These rows give every case below something to succeed on: libraries 1 and 4, three exports,
    // and one copy with one data path.
    addLibrary(1, 0x10);
    addLibrary(4);
    addExport(1, 5, 2, 1000);
    addExport(2, 7, 2, 1001);
    addExport(0x76543210, 9, 3, 1002);
    addCopyInLibrary(1, 11, 1, "pool A");
    // Checks that the medium's export reached phase 16.
    auto phaseCancelled = [this](int mediaId) { EXPECT_EQ(16, phaseOfMedium(mediaId)) << "medium " << mediaId; };
    zqExpectWholeAfterSuccesses<ZQMMDBLibInfo>(
        {
            {"setAliasName",
             [this](ZQMMDBLibInfo& f) {
                 const int rc = f.setAliasName(1, "front rack", nullptr);
                 EXPECT_EQ("front rack", libraryText(1, "AliasName"));
                 return rc;
             },
             0},
            {"setDescription", [](ZQMMDBLibInfo& f) { return f.setDescription(1, "the long one", nullptr); }, 0},
            {"setVMSForLib", [](ZQMMDBLibInfo& f) { return f.setVMSForLib(1, 2, 1030, nullptr); }, 0},
            {"setThresholdPercentage", [](ZQMMDBLibInfo& f) { return f.setThresholdPercentage(1, 85, nullptr); }, 0},
            {"setPNPMinDiskSize", [](ZQMMDBLibInfo& f) { return f.setPNPMinDiskSize(1, 2048, nullptr); }, 0},
            {"createMediaForShelf, one medium",
             [](ZQMMDBLibInfo& f) {
                 int mediaId = 0;
                 const int rc = f.createMediaForShelf(4, 8, "SH0001", 3, 12, mediaId, nullptr);
                 EXPECT_GT(mediaId, 0);
                 return rc;
             },
             0},
            {"createMediaForShelf, a list",
             [](ZQMMDBLibInfo& f) {
                 int created = -1;
                 const int rc = f.createMediaForShelf(4, 8, {"SH0002", "SH0003"}, 3, created, nullptr);
                 EXPECT_EQ(2, created);
                 return rc;
             },
             0},
            {"createMediaForShelf, an empty list",
             [](ZQMMDBLibInfo& f) {
                 int created = -1;
                 return f.createMediaForShelf(4, 8, std::list<std::string> {}, 3, created, nullptr);
             },
             0},
            {"createMediaForShelf on the caller's transaction",
             [](ZQMMDBLibInfo& f) {
                 DBtran tran(false);
                 EXPECT_EQ(0, tran.startTran());
                 int created = -1;
                 const int rc = f.createMediaForShelf(4, 8, {"SH0007"}, 3, created, &tran);
                 // The commit keeps the medium added on the caller's transaction.
                 EXPECT_EQ(0, tran.commitTran());
                 return rc;
             },
             0},
            {"setLibExtendedAttribute",
             [this](ZQMMDBLibInfo& f) {
                 const int rc = f.setLibExtendedAttribute(1, 0x5, 0x4, nullptr);
                 // From 0x10, set 0x5 and clear 0x4 gives 0x11, as in the attribute arithmetic
                 // test.
                 EXPECT_EQ(0x11, libraryValue(1, "ExtendedAttributes"));
                 return rc;
             },
             0},
            {"setLibExtendedAttributeByMask",
             [](ZQMMDBLibInfo& f) { return f.setLibExtendedAttributeByMask(1, 0x0F, 0x03, nullptr); }, 0},
            {"getExtendedAttributes",
             [](ZQMMDBLibInfo& f) {
                 int attributes = -1;
                 return f.getExtendedAttributes(1, attributes);
             },
             0},
            {"cancelExportForElementAddress",
             [&](ZQMMDBLibInfo& f) {
                 const int rc = f.cancelExportForElementAddress({1001, 1000}, 2, nullptr);
                 phaseCancelled(5);
                 phaseCancelled(7);
                 return rc;
             },
             0},
            {"cancelExportForMediaId",
             [&](ZQMMDBLibInfo& f) {
                 const int rc = f.cancelExportForMediaId({5, 7}, nullptr);
                 phaseCancelled(7);
                 return rc;
             },
             0},
            {"cancelExportForRequestId",
             [&](ZQMMDBLibInfo& f) {
                 const int rc = f.cancelExportForRequestId({0x76543210}, nullptr);
                 phaseCancelled(9);
                 return rc;
             },
             0},
            {"cancelExportForRequestId, no id",
             [](ZQMMDBLibInfo& f) { return f.cancelExportForRequestId({}, nullptr); }, 0},
            {"getStoragePolicyCopyPair",
             [](ZQMMDBLibInfo& f) {
                 MMStoragePolicyPair* pairs = nullptr;
                 int count = 0;
                 const int rc = f.getStoragePolicyCopyPair(1, pairs, count);
                 // Library 1 has one copy with one data path, pool A, so there is exactly one
                 // pair.
                 EXPECT_EQ(1, count);
                 f.deletePair(pairs, count);
                 return rc;
             },
             0},
            {"getStoragePolicyCopyPair, no library",
             [](ZQMMDBLibInfo& f) {
                 MMStoragePolicyPair* pairs = nullptr;
                 int count = -1;
                 // Id 0 succeeds without a database call, as the spy test showed.
                 return f.getStoragePolicyCopyPair(0, pairs, count);
             },
             0},
            {"fetchLibraryListForER",
             [](ZQMMDBLibInfo& f) {
                 MMLibInfo2* libraries = nullptr;
                 int count = 0;
                 const int rc = f.fetchLibraryListForER(libraries, count);
                 // The library array is released with std::free, as in the other list tests.
                 std::free(libraries);
                 return rc;
             },
             0},
        },
        db.get());
}

} // namespace
