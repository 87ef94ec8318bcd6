// Library procedure bindings with behaviour of their own: procedures that
// return no columns (their bodies over real tables), and the in-list text
// input of the listing procedures in both database bases (a body of the
// test's own that hands the text back, which no real body does).
#include "support/ZqTestDb.h"

#include "Db/Proc/MMConfigGetLibraryList.h"
#include "Db/Proc/MMSetVolumesFullUsingLibId.h"
#include "Db/Proc/MM_GUIAuditHybridCloudOp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    // Library 12 has an active volume on its medium 1 and one on its mount
    // path's side 2, an aged volume, and library 13 an active volume.
    db->insert("MMMedia", {{"MediaId", "1"}, {"LibraryId", "12"}});
    db->insert("MMMedia", {{"MediaId", "3"}, {"LibraryId", "13"}});
    db->insert("MMMountPath", {{"MountPathId", "5"}, {"LibraryId", "12"}, {"MediaSideId", "2"}});
    const int volumes[][4] = {{21, 1, 0, 1}, {22, 0, 2, 1}, {23, 1, 0, 3}, {24, 3, 0, 1}}; // id, medium, side, flags
    for (bool newBase : {true, false}) {
        SCOPED_TRACE(newBase ? "new base" : "old base");
        BaseMode base(newBase);
        db->exec("DELETE FROM MMHybridCloudAudit");
        db->exec("DELETE FROM MMVolume");
        for (const auto& v : volumes)
            db->insert("MMVolume",
                       {{"VolumeId", std::to_string(v[0])},
                        {"MediaId", std::to_string(v[1])},
                        {"MediaSideId", std::to_string(v[2])},
                        {"VolumeFlags", std::to_string(v[3])}});
        MM_GUIAuditHybridCloudOp audit(nullptr);
        ASSERT_EQ(0, audit.setValues(7, 1, 12, 15, 0));
        if (!newBase) {
            EXPECT_STREQ("7,1,12,15,0", audit.getPrintedText());
        }
        EXPECT_EQ(100, getOneRow(&audit)) << audit.getErrorStr(audit.getLastErrorCode());
        EXPECT_EQ("7|1|12|15|0",
                  db->queryText("SELECT userId || '|' || operation || '|' || cloudLibraryId || '|' || diskLibraryId || "
                                "'|' || oldDiskLibraryId FROM MMHybridCloudAudit"));
        EXPECT_GT(db->queryInt("SELECT auditTime FROM MMHybridCloudAudit"), 0); // stamped
        MMSetVolumesFullUsingLibId full(nullptr);
        ASSERT_EQ(0, full.setValues(12));
        EXPECT_EQ(100, getOneRow(&full));
        // The active volumes of library 12 are full (2) now, the others as
        // they were.
        EXPECT_EQ("21:2 22:2 23:3 24:1",
                  db->queryText("SELECT group_concat(VolumeId || ':' || VolumeFlags, ' ') FROM "
                                "(SELECT VolumeId, VolumeFlags FROM MMVolume ORDER BY VolumeId)"));
        EXPECT_GT(db->queryInt("SELECT VolumeFullTime FROM MMVolume WHERE VolumeId = 21"), 0);
    }
}

TEST_F(LibraryProcedureBindingTest, InListTextReachesTheProcedureAsDataInBothBases)
{
    // A row of the binding's columns: the library 1, the text as its name.
    const ZqRowLayout& layout = zqRowLayout(static_cast<MMConfigGetLibraryList_t*>(nullptr));
    std::string body = "SELECT ";
    for (int i = 0; i < layout.count; ++i) {
        const std::string column = layout.fields[i].column;
        const std::string value = column == "o_LibraryName" ? "?1" : column == "o_LibraryId" ? "1" : "NULL";
        body += (i ? ", " : "") + value + " AS " + column;
    }
    db->installRoutine("MMConfigGetLibraryList", body);
    const char* texts[] = {"", "()", "('ma1','ma2')", "('o''neil')", "'); DROP TABLE MMLibrary; --"};
    for (bool newBase : {true, false}) {
        BaseMode base(newBase);
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(newBase ? "new base: " : "old base: ") + text);
            MMConfigGetLibraryList st(nullptr);
            st.setIsolationType(4);
            ASSERT_EQ(0, st.setValues("first"));
            ASSERT_EQ(0, st.setValues(text)); // only the second set stays bound
            ASSERT_EQ(0, getOneRow(&st)) << st.getErrorStr(st.getLastErrorCode());
            EXPECT_STREQ(text, st.getDataPtr()->o_LibraryName);
        }
    }
    BaseMode oldBase(false);
    MMConfigGetLibraryList st(nullptr);
    ASSERT_EQ(0, st.setValues(""));
    EXPECT_STREQ("N''", st.getPrintedText());
    ASSERT_EQ(0, st.setValues("('a')"));
    EXPECT_STREQ("N'(''a'')'", st.getPrintedText());
    EXPECT_EQ(1, db->queryInt("SELECT count(*) FROM sqlite_master WHERE name = 'MMLibrary'"));
}

} // namespace
