/*
 * Gives a test a stored procedure whose rows it controls: the constructor starts the spy, creates
 * table zqfx_<name> with a zq_seq column plus one column per layout field, then stores a routine
 * body that selects those fields from it. add() and addFailingRow() insert into that table through
 * the test database's side connection, and the free functions pass straight through to that
 * database's call log.
 */
#include "support/ZqProcRows.h"

#include <stdexcept>

namespace {

std::string quoteIdent(const std::string& name) { return "\"" + name + "\""; }

} // namespace

std::string ZqProcRows::lit(const std::string& text) { return ZqTestDatabase::lit(text); }

ZqProcRows::ZqProcRows(ZqTestDatabase& db, const ZqRowLayout& layout, const std::string& name)
    : m_db(db), m_layout(layout), m_table("zqfx_" + name)
{
    // The spy is registered before the body exists, so every call of the procedure from the first
    // read on is noted with its first input.
    db.spyOn(name, 1);
    std::string columns;
    std::string create = "CREATE TABLE " + quoteIdent(m_table) + " (zq_seq INTEGER";
    for (int i = 0; i < layout.count; ++i) {
        create += ", " + quoteIdent(layout.fields[i].column);
        columns += (i ? ", " : "") + quoteIdent(layout.fields[i].column);
    }
    create += ")";
    db.exec(create);
    // The filter holds for every ordinary row; it is there so abs() runs on each row read, which
    // is what makes the row of addFailingRow fail.
    db.installRoutine(name, "SELECT " + columns + " FROM " + quoteIdent(m_table) + " WHERE abs(zq_seq) >= 0");
}

void ZqProcRows::add(const std::map<std::string, std::string>& values)
{
    std::string names = "zq_seq";
    // Sequence numbers start at 1 and grow with each add, so the failing row's negative value
    // never meets an ordinary one.
    std::string literals = std::to_string(++m_seq);
    for (int i = 0; i < m_layout.count; ++i) {
        const ZqRowField& f = m_layout.fields[i];
        const auto it = values.find(f.column);
        std::string value;
        if (it != values.end())
            value = it->second;
        else
            value = (f.kind == ZqFieldKind::FixedText || f.kind == ZqFieldKind::HeapText) ? "''" : "0";
        names += ", " + quoteIdent(f.column);
        literals += ", " + value;
    }
    m_db.exec("INSERT INTO " + quoteIdent(m_table) + " (" + names + ") VALUES (" + literals + ")");
}

void ZqProcRows::addFailingRow()
{
    // abs() of the smallest 64-bit integer overflows when the row is read.
    m_db.exec("INSERT INTO " + quoteIdent(m_table) + " (zq_seq) VALUES (-9223372036854775807 - 1)");
}

void zqSpyOnProcedure(ZqTestDatabase& db, const std::string& name, int inputs)
{
    // A missing row and an empty body both read as "", so either one throws here.
    if (db.routineBody(name).empty())
        throw std::runtime_error("zqSpyOnProcedure: no body stored for " + name);
    db.spyOn(name, inputs);
}

std::vector<std::string> zqProcCalls(ZqTestDatabase& db) { return db.procCalls(); }

void zqNoteCall(ZqTestDatabase& db, const std::string& name, const std::string& arg) { db.noteCall(name + "|" + arg); }

void zqClearProcCalls(ZqTestDatabase& db) { db.clearProcCalls(); }
