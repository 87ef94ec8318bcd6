// Statements of the routines written in C++ (platform/db/routines): one
// statement with bound parameters on the calling statement's connection.
// Internal to platform/db.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/ZqTableFunction.h"

namespace zqdb {

// The columns of the row a statement stands on, as values in column order,
// into row (emptied first).
inline void routineRowParams(const BackendStmt& st, std::vector<Param>& row)
{
    row.clear();
    for (int i = 0; i < st.columnCount(); ++i) {
        switch (st.columnType(i)) {
        case ColumnType::Null: row.push_back(Param::null()); break;
        case ColumnType::Integer: row.push_back(Param::integer(st.columnInt64(i))); break;
        case ColumnType::Float: row.push_back(Param::real(st.columnDouble(i))); break;
        default: {
            std::size_t length = 0;
            const char* text = st.columnText(i, &length);
            row.push_back(Param::text(text != nullptr ? std::string(text, length) : std::string()));
        }
        }
    }
}

// Runs one statement with params; with rowOut, the first row's columns are
// read into it (empty when there is none). 0, or the database code with its
// text in error.
inline int runRoutineStatement(BackendConn& conn, const char* sql, const std::vector<Param>& params, std::string& error,
                               std::vector<Param>* rowOut = nullptr)
{
    std::unique_ptr<BackendStmt> st;
    int rc = conn.prepare(sql, st);
    if (rc == 0)
        rc = bindParams(*st, params);
    if (rc != 0) {
        error = conn.errorText();
        return rc;
    }
    rc = st->step();
    if (rc == kStepRow && rowOut != nullptr) {
        routineRowParams(*st, *rowOut);
    } else if (rc == kStepDone && rowOut != nullptr) {
        rowOut->clear();
    }
    if (rc != kStepRow && rc != kStepDone) {
        error = conn.errorText();
        return rc;
    }
    return 0;
}

// Runs sql with params and hands each row, as the statement positioned on
// it, to onRow (called with a const BackendStmt&). 0, or the database code
// with its text in error.
template <class OnRow>
int forEachRoutineStatementRow(BackendConn& conn, const std::string& sql, const std::vector<Param>& params,
                               std::string& error, OnRow onRow)
{
    std::unique_ptr<BackendStmt> st;
    int rc = conn.prepare(sql, st);
    if (rc == 0)
        rc = bindParams(*st, params);
    while (rc == 0) {
        const int step = st->step();
        if (step == kStepDone)
            return 0;
        if (step != kStepRow) {
            rc = step;
            break;
        }
        onRow(static_cast<const BackendStmt&>(*st));
    }
    error = conn.errorText();
    return rc;
}

// Runs sql with params and hands the integer columns of each row, in order,
// to onRow (a std::vector<long long>). 0, or the database code with its text
// in error.
template <class OnRow>
int forEachRoutineRow(BackendConn& conn, const std::string& sql, const std::vector<Param>& params, std::string& error,
                      OnRow onRow)
{
    return forEachRoutineStatementRow(conn, sql, params, error, [&](const BackendStmt& st) {
        std::vector<long long> row;
        for (int i = 0; i < st.columnCount(); ++i)
            row.push_back(st.columnInt64(i));
        onRow(row);
    });
}

// Checks that every id names a row of sql (one id parameter, a row when it
// exists); reason then names the first that does not ("<what> <id> does not
// exist"). -1 for a missing one, else 0 or the database code with its text
// in error.
inline int routineAllExist(BackendConn& conn, const char* sql, const char* what, const std::vector<long long>& ids,
                           std::string& reason, std::string& error)
{
    for (long long id : ids) {
        std::vector<Param> row;
        const int rc = runRoutineStatement(conn, sql, {Param::integer(id)}, error, &row);
        if (rc != 0)
            return rc;
        if (row.empty()) {
            reason = std::string(what) + " " + std::to_string(id) + " does not exist";
            return -1;
        }
    }
    return 0;
}

// "(1,2,3)": numbers as an in-list text for zq_inlist.
inline std::string routineInList(const std::vector<long long>& ids)
{
    std::string text = "(";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(ids[i]);
    }
    return text + ")";
}

} // namespace zqdb
