// Library procedure bindings with behaviour of their own: procedures that
// return no columns, and the in-list text input of the listing procedures in
// both database bases.
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetLibraryList.h"
#include "Db/Proc/MMSetVolumesFullUsingLibId.h"
#include "Db/Proc/MM_GUIAuditHybridCloudOp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sets DBtable::b_newDBBase for one scope and puts the earlier value back on destruction, so each
// loop pass, and any ASSERT that leaves the test early, hands the next test the global flag as it
// found it.
class BaseMode {
public:
    explicit BaseMode(bool newBase) : m_saved(DBtable::b_newDBBase) { DBtable::b_newDBBase = newBase; }
    ~BaseMode() { DBtable::b_newDBBase = m_saved; }

private:
    bool m_saved;
};

class LibraryProcedureBindingTest : public ZqDbTest { };

TEST_F(LibraryProcedureBindingTest, ProceduresWithoutColumnsRunAndReturnNoRow)
{
    db->exec("CREATE TABLE audit (userId, op, cloudLib, diskLib, oldDiskLib)");
    db->exec("CREATE TABLE fullLibs (libraryId)");
    db->installRoutine("MM_GUIAuditHybridCloudOp", "INSERT INTO audit VALUES (?1, ?2, ?3, ?4, ?5)");
    db->installRoutine("MMSetVolumesFullUsingLibId", "INSERT INTO fullLibs VALUES (?1)");
    for (bool newBase : {true, false}) {
        SCOPED_TRACE(newBase ? "new base" : "old base");
        BaseMode base(newBase);
        // Emptied on each base pass; otherwise the second pass would find two rows and the
        // single-value queries below would be ambiguous.
        db->exec("DELETE FROM audit");
        db->exec("DELETE FROM fullLibs");
        MM_GUIAuditHybridCloudOp audit(nullptr);
        ASSERT_EQ(0, audit.setValues(7, 1, 12, 15, 0));
        if (!newBase) {
            // The old base prints the inputs as T-SQL text, numbers unquoted and joined by commas
            // in argument order.
            EXPECT_STREQ("7,1,12,15,0", audit.getPrintedText());
        }
        EXPECT_EQ(100, getOneRow(&audit)) << audit.getErrorStr(audit.getLastErrorCode());
        EXPECT_EQ("7|1|12|15|0",
                  db->queryText("SELECT userId || '|' || op || '|' || cloudLib || '|' || diskLib || "
                                "'|' || oldDiskLib FROM audit"));
        MMSetVolumesFullUsingLibId full(nullptr);
        ASSERT_EQ(0, full.setValues(12));
        EXPECT_EQ(100, getOneRow(&full));
        EXPECT_EQ(12, db->queryInt("SELECT libraryId FROM fullLibs"));
    }
}

TEST_F(LibraryProcedureBindingTest, InListTextReachesTheProcedureAsDataInBothBases)
{
    // The routine returns its input as the second value, which lands in o_LibraryName, so the row
    // shows the bound text exactly as the procedure received it.
    db->installRoutine("MMConfigGetLibraryList", "SELECT 1, ?1");
    // Empty text, an empty list, a quoted list, an embedded doubled quote, and a text that would
    // end the statement and drop a table if spliced in as SQL.
    const char* texts[] = {"", "()", "('ma1','ma2')", "('o''neil')", "'); DROP TABLE MMLibrary; --"};
    for (bool newBase : {true, false}) {
        BaseMode base(newBase);
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(newBase ? "new base: " : "old base: ") + text);
            MMConfigGetLibraryList st(nullptr);
            st.setIsolationType(4);
            // A first value bound and then replaced: if the second call appended instead, "first"
            // would show in the returned text.
            ASSERT_EQ(0, st.setValues("first"));
            ASSERT_EQ(0, st.setValues(text)); // only the second set stays bound
            ASSERT_EQ(0, getOneRow(&st)) << st.getErrorStr(st.getLastErrorCode());
            EXPECT_STREQ(text, st.getDataPtr()->o_LibraryName);
        }
    }
    BaseMode oldBase(false);
    MMConfigGetLibraryList st(nullptr);
    ASSERT_EQ(0, st.setValues(""));
    // An old-base text becomes an N'' literal with each quote doubled: "('a')" prints as
    // N'(''a'')'.
    EXPECT_STREQ("N''", st.getPrintedText());
    ASSERT_EQ(0, st.setValues("('a')"));
    EXPECT_STREQ("N'(''a'')'", st.getPrintedText());
    // MMLibrary still exists after every text above was run in both bases, so the DROP text only
    // ever travelled as data.
    EXPECT_EQ(1, db->queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'MMLibrary'"));
}

} // namespace
