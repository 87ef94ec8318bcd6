// Stored procedure bodies for tests whose result rows come from a table of
// the test's own.
//
// ZqProcRows installs procedure `name` with a body that returns the rows of
// table zqfx_<name> in the order they were added, and notes each call (the
// procedure's name and its first input) through the layer's call trace, so
// the body only reads. The table has one column per field of the binding's
// row layout (same names). A row added with addFailingRow makes the read
// fail with a database error ("integer overflow") when the procedure reaches
// it, after the rows before it were delivered.
#pragma once

#include "Db/DbgenSupport.h"
#include "support/ZqTestDb.h"

#include <map>
#include <string>
#include <vector>

class ZqProcRows {
public:
    ZqProcRows(ZqTestDatabase& db, const ZqRowLayout& layout, const std::string& name);

    // One row; values maps a column to an SQL literal (use lit() for texts).
    // Columns not named are 0, or the empty text for text columns.
    void add(const std::map<std::string, std::string>& values);
    // A row whose read fails with a database error.
    void addFailingRow();

    // A text as an SQL literal (quotes doubled).
    static std::string lit(const std::string& text);

private:
    ZqTestDatabase& m_db;
    const ZqRowLayout& m_layout;
    std::string m_table;
    long long m_seq = 0;
};

// Notes every call of procedure `name` from now on (as ZqProcRows does, with
// its first `inputs` inputs joined by '|') while the body the database holds
// for it runs over the real tables: for tests that look at which procedures
// a facade calls, and with which inputs, while the rows come from the real
// body.
void zqSpyOnProcedure(ZqTestDatabase& db, const std::string& name, int inputs = 1);

// The procedure calls noted so far, in call order: "<name>|<first input>".
std::vector<std::string> zqProcCalls(ZqTestDatabase& db);
// Notes a call of the test's own in the same log (for placeholders).
void zqNoteCall(ZqTestDatabase& db, const std::string& name, const std::string& arg);
// Forgets the calls noted so far.
void zqClearProcCalls(ZqTestDatabase& db);
