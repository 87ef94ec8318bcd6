// Shared pieces of the facades' source files: the error rule
// (core/ZqErrorRule.h: the codes facades set themselves), owned-text copies,
// releases of response arrays and pairs, the one wipe, the copy of a table object's error with the facade's log line,
// and the loop over a list whose first row announces the count.
//
// Private to the library: include it as "facades/ZqFacadeSupport.h" from a
// facade's source file, never from a public header.
#pragma once

#include "core/ZqErrorRule.h"
#include "db/DBtable.h"
#include "log/MMDebug.h"
#include "log/MMS2BaseError.h"
#include "sys/ZqString.h"
#include "tables/MMTableBase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// ---------------------------------------------------------------- transactions

// A unit of a facade's work: the one way a facade starts and ends work of its
// own (docs/database-layer.md, "Units of their own").
//   - no transaction open on the thread: a transaction of its own, begun
//     IMMEDIATE and committed by commit();
//   - the caller's transaction given, or one open on the thread: a savepoint
//     inside it, released into it by commit(). Its failure undoes this unit
//     only: the caller's work and transaction stay alive, and the caller's
//     transaction is never ended or rolled back here.
// A unit still open when the object goes is rolled back. Statements of the
// unit join get(). A unit is refused on a caller's transaction that is dead
// already (or belongs to another thread).
//     ZqUnit unit(tran);
//     if (unit.start(*this, [&] { m_debug.Error(kTag, "..."); }) != 0)
//         return -1;                         // 290, the database's text, the line
//     if (table.write(..., unit.get()) != 0)
//         return failed(...);                // the unit is rolled back as it goes
//     if (unit.commit(*this, [&] { ... }) != 0)
//         return -1;                         // 254, the database's text, the line
class ZqUnit {
public:
    explicit ZqUnit(DBtran* caller) : m_caller(caller) { }
    ZqUnit(const ZqUnit&) = delete;
    ZqUnit& operator=(const ZqUnit&) = delete;

    // The transaction the unit's statements join.
    DBtran* get() { return &m_own; }
    bool isStarted() const { return m_own.isStarted(); }

    // Starts the unit: 0, or the database's code (its text: errorText).
    int start() { return m_own.startUnit(m_caller); }
    // Starts the unit: 0; otherwise code (290 unless given) with the
    // database's text in the facade (zqSetCode: the database-error flag set, a
    // busy database marked busy), then line() (the facade's log line), and
    // the database's code.
    template <class Line> int start(MMS2BaseError& facade, Line&& line, int code = MM_ERR_TRAN_NOT_STARTED)
    {
        const int rc = start();
        if (rc != 0) {
            zqSetCode(facade, code, true, errorText(rc));
            line();
        }
        return rc;
    }
    int start(MMS2BaseError& facade, int code = MM_ERR_TRAN_NOT_STARTED)
    {
        return start(
            facade, [] {}, code);
    }

    // Ends the unit keeping its work: 0, or (its work undone) the database's
    // code. A unit not started: 0.
    int commit() { return m_own.commitTran(); }
    // As commit(), a failure setting code (254 unless given) with the
    // database's text in the facade, then line().
    template <class Line> int commit(MMS2BaseError& facade, Line&& line, int code = MM_ERR_COMMIT)
    {
        const int rc = commit();
        if (rc != 0) {
            zqSetCode(facade, code, true, errorText(rc));
            line();
        }
        return rc;
    }
    int commit(MMS2BaseError& facade, int code = MM_ERR_COMMIT)
    {
        return commit(
            facade, [] {}, code);
    }

    // Undoes the unit's work (a unit not started: nothing). 0 when the work
    // it was begun in (the caller's) is alive; the database's code
    // (ZQDB_ERR_TRAN_ABORTED, its text: errorText) when that is dead too, so
    // a call that goes on after a failed unit knows its caller's work is gone.
    int rollback() { return m_own.rollbackTran(); }

    // The database's text of a failed start or commit.
    const char* errorText(int rc) const { return m_own.getErrorStr(rc); }

private:
    DBtran* m_caller;
    DBtran m_own;
};

// ---------------------------------------------------------------- texts

// A new[] copy of text (null: the empty text), or null when no memory is
// left. The caller owns it (delete[]).
inline char* zqOwnedText(const char* text)
{
    if (text == nullptr)
        text = "";
    const std::size_t size = std::strlen(text) + 1;
    char* copy = new (std::nothrow) char[size];
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

// ---------------------------------------------------------------- releases

// Releases an array of a response whatever its count says: delete[], null
// pointer, count 0. Harmless on a null array and a second time.
template <class Entry, class Count> void zqReleaseArray(Entry*& array, Count& count)
{
    delete[] array;
    array = nullptr;
    count = 0;
}

// Releases a pair (count, array) whose entries own data: releaseEntry on the
// first count entries, then the array (whose destructors free whatever else
// the entries own); null array, count 0. A pair without an array is left as
// it is.
template <class Count, class Entry, class ReleaseEntry>
void zqReleasePair(Count& count, Entry*& array, ReleaseEntry releaseEntry)
{
    if (array == nullptr)
        return;
    for (Count i = 0; i < count; ++i)
        releaseEntry(array[i]);
    delete[] array;
    array = nullptr;
    count = 0;
}

template <class Count, class Entry> void zqReleasePair(Count& count, Entry*& array)
{
    zqReleasePair(count, array, [](Entry&) {});
}

// Secrets: zqWipe(buffer, size) clears a buffer, zqWipeAndDelete(text) a heap
// text (sys/ZqString.h); nothing else wipes.

// ---------------------------------------------------------------- table errors

// Passes a table object's failure up (zqPassError) and writes
// the facade's error line. format's last two conversions take the copied code
// and text, after args (which start with ZQ_FILE, __LINE__). Returns -1.
//     return zqTableFailed(*this, m_debug, table, kTag,
//                          ":%s:%d: Failed to get drive %d due to error %d, string: %s",
//                          ZQ_FILE, __LINE__, driveId);
template <class... Args>
int zqTableFailed(MMS2BaseError& facade, MMDebug& debug, const MMS2BaseError& table, const char* tag,
                  const char* format, Args... args)
{
    zqPassError(facade, table);
    debug.Error(tag, format, args..., facade.m_errorCode, facade.m_errorString);
    return -1;
}

// The result of one table call for a facade that writes no line: 0 when rc
// is 0; otherwise the table object's code and text copied into the facade
// and -1.
//     return zqTableResult(*this, groups, groups.setAttributes(id, value, tran));
inline int zqTableResult(MMS2BaseError& facade, const MMS2BaseError& table, int rc)
{
    if (rc == 0)
        return 0;
    zqPassError(facade, table);
    return -1;
}

// ---------------------------------------------------------------- announced lists

// Takes every row: the screen of a list whose rows carry no verdict of their
// own.
struct ZqEveryRow {
    template <class Row> int operator()(const Row&) const { return 1; }
};

namespace zqdetail {

// The loop of the announced lists: countRowOnly says whether the first row
// only announces the count (it is then no entry itself).
template <class Statement, class CountOf, class Begin, class Fill, class Failed, class Screen>
int readAnnounced(Statement& st, bool countRowOnly, CountOf countOf, Begin begin, Fill fill, Failed failed,
                  Screen screen)
{
    int rowNumber = 0;
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;
    for (;;) {
        const int rc = getNextRow(&st, &rowNumber, -1, 0);
        if (rc == MM_DB_NO_ROW)
            return 0;
        if (rc != 0)
            return failed(rc);
        const auto& row = *st.getDataPtr();
        const int verdict = screen(row);
        if (verdict != 1)
            return verdict;
        if (rowNumber == 1) {
            const auto announced = countOf(row);
            capacity = announced > 0 ? static_cast<std::uint32_t>(announced) : 0u;
            if (begin(row, capacity) != 0)
                return -1;
            if (countRowOnly)
                continue;
        }
        if (used >= capacity)
            continue; // more rows than the first row announced: dropped
        if (fill(used++, row) != 0)
            return -1;
    }
}

} // namespace zqdetail

// Reads a procedure or cursor whose first row announces how many rows follow
// (itself included). The facade keeps its own codes, texts and field copies
// in the hooks:
//   countOf(row)        the count the first row announces (0 or less: none);
//   begin(row, count)   on the first row, with that count: allocates the
//                       entries (none for 0) and hands them to the response;
//                       0, or -1 with the facade's error set;
//   fill(index, row)    copies a row into entry index (below count); 0, or
//                       -1 with the facade's error set;
//   failed(rc)          a database error rc on a fetch: sets the facade's
//                       error, writes its line and gives the result;
//   screen(row)         (optional) before anything else on every row: 1 to
//                       take it, otherwise the result to end with.
// Rows beyond the announced count are dropped. Returns 0 at the end of the
// rows. Entries filled before a failure stay with the response.
template <class Statement, class CountOf, class Begin, class Fill, class Failed, class Screen = ZqEveryRow>
int zqReadAnnouncedList(Statement& st, CountOf countOf, Begin begin, Fill fill, Failed failed, Screen screen = Screen())
{
    return zqdetail::readAnnounced(st, false, countOf, begin, fill, failed, screen);
}

// As zqReadAnnouncedList for a procedure whose first row is a count row only:
// it announces how many rows follow and is no entry itself (fill gets the
// rows after it).
template <class Statement, class CountOf, class Begin, class Fill, class Failed>
int zqReadCountRowList(Statement& st, CountOf countOf, Begin begin, Fill fill, Failed failed)
{
    return zqdetail::readAnnounced(st, true, countOf, begin, fill, failed, ZqEveryRow());
}

// Reads every row of a procedure or cursor: each(row) for each, 0 at the end
// of the rows (100), failed(rc) on any other fetch result rc (its result is
// returned). The end of the rows is never taken for a failure, nor a failure
// for the end. each may give nothing, or an int: 0 to go on, any other value
// to stop the read there (the cursor closed) with that value.
template <class Statement, class Each, class Failed> int zqReadRows(Statement& st, Each each, Failed failed)
{
    for (;;) {
        const int rc = getNextRow(&st, nullptr, -1, 0);
        if (rc == MM_DB_NO_ROW)
            return 0;
        if (rc != 0)
            return failed(rc);
        if constexpr (std::is_void_v<decltype(each(*st.getDataPtr()))>) {
            each(*st.getDataPtr());
        } else {
            const int stop = each(*st.getDataPtr());
            if (stop != 0) {
                st.closeCursor();
                return stop;
            }
        }
    }
}

// A fetch that gave neither a row nor the end of the rows: the read failed.
// Sets code (259 unless the operation has its own) with the database's
// diagnostic of st and the database-error flag as given; -1.
inline int zqFetchFailed(MMS2BaseError& facade, DBtable& st, int rc, int code = MM_ERR_DATABASE, bool dbError = true)
{
    zqSetCode(facade, code, dbError, st.getErrorStr(rc));
    return -1;
}
