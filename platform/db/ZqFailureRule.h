// The part of the library's error rule that the table layer keeps as the
// facades do: the codes the library's calls set themselves, and a failure
// caused by a database the thread could not open, which becomes that failure
// whoever holds it. It lives here, below the table classes and the facades;
// the facades reach it through core/ZqErrorRule.h (the rest of the rule),
// which includes it.
//
// Internal to the library: included by its sources and by no public header.
#pragma once

#include "db/ZqDbFailure.h"
#include "log/MMS2BaseError.h"

#include <string>

// ---------------------------------------------------------------- codes

// Error codes that facades set themselves. Which one an operation sets, and
// with or without the database-error flag, is the operation's own choice.
constexpr int MM_ERR_LIBRARY = 1;              // a routine of the library failed (the text says which)
constexpr int MM_ERR_BAD_ARGUMENT = 103;       // an argument that cannot be used
constexpr int MM_ERR_NO_MEMORY_LIST = 104;     // out of memory (some configuration listing lists)
constexpr int MM_ERR_NO_MEMORY = 105;          // out of memory
constexpr int MM_ERR_COMMIT = 254;             // the commit failed
constexpr int MM_ERR_DATABASE = 259;           // a procedure or cursor read failed
constexpr int MM_ERR_RECORD_NOT_FOUND = 261;   // a record the operation needs was not found or could not be read
constexpr int MM_ERR_NO_ROW = 262;             // a procedure returned no row at all (or a listing list failed)
constexpr int MM_ERR_TRAN_NOT_STARTED = 290;   // the transaction did not start
constexpr int MM_EVENT_NO_MEMORY = 0x20000001; // critical event: an allocation failed

// ---------------------------------------------------------------- the open

// Whether a failure with code may have a database failure for its cause: not
// for no failure, a bad argument or no memory.
inline bool zqDatabaseMayCause(int code)
{
    return code != 0 && code != MM_ERR_BAD_ARGUMENT && code != MM_ERR_NO_MEMORY_LIST && code != MM_ERR_NO_MEMORY;
}

// A failure whose cause is a database the thread could not open (no
// database configured, a missing file, one that is no management database or
// of a table version this library does not open, a folder or file it cannot
// write) is told the same way by every facade, whatever the operation's own
// code and text: the open's code (what zqOpenDatabase returns) in
// getErrorCode() and getDBError(), the database-error flag set, and the text
// "The management database could not be opened: <the open's text>" (the
// text zqOpenDatabase gives, which names the file) in place of the
// operation's. A read's or a row's code and text would send the caller
// looking for a missing row. Codes no database failure causes (a bad
// argument, no memory) are never taken for one. True when the failure was
// one.
constexpr const char* kZqOpenFailureText = "The management database could not be opened";

inline bool zqMarkOpenFailure(MMS2BaseError& facade)
{
    if (!zqDatabaseMayCause(facade.m_errorCode))
        return false;
    std::string text;
    const int openCode = zqdb::openFailure(&text);
    if (openCode == 0)
        return false;
    text = std::string(kZqOpenFailureText) + ": " + text;
    facade.setError(openCode, text.c_str());
    facade.m_bDBError = true;
    facade.m_dbErrorCode = openCode;
    return true;
}

// A database call of a table object failed with dbCode (its code, text and
// flag set): when the call stopped on the thread's database that could not be
// opened, the object holds that failure instead (zqMarkOpenFailure), so a
// facade that passes it up in any way passes the open failure.
inline void zqTableOpenFailure(MMS2BaseError& table, int dbCode)
{
    if (dbCode != 0 && dbCode == zqdb::openFailure())
        zqMarkOpenFailure(table);
}

// Whether the holder holds the failure of the thread's database that could
// not be opened (zqMarkOpenFailure): its text is then complete.
inline bool zqHoldsOpenFailure(const MMS2BaseError& facade)
{
    return facade.m_errorCode != 0 && facade.m_bDBError && facade.m_dbErrorCode == facade.m_errorCode &&
        zqdb::openFailure() == facade.m_errorCode;
}
