// What the report facade's files share: the failure of a read through a
// binding, the loops over a binding's rows and the packed reads of the
// lists.
#pragma once

#include "facades/ZqFacadeSupport.h"
#include "tables/MMTableBase.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace zqrpt {

// What eachRow gives when an entry could not be stored.
constexpr int kNoMemory = -105;

// A read through a binding failed with rc (100 on a single-row read: no
// row; kNoMemory: an entry could not be stored). The debug line is format
// with args and the database's text last; the facade gets 262 (no row) or
// 259 with that text after the catalogue text, or 105 and the out-of-memory
// event. Returns 0, the report's failure.
template <class... Args>
int readFailed(MMS2BaseError& facade, MMDebug& debug, DBtable& st, int rc, const char* tag, const char* format,
               Args... args)
{
    if (rc == kNoMemory) {
        debug.Debug(tag, format, args..., "out of memory");
        zqNoMemory(facade, debug);
        return 0;
    }
    const char* text = st.getErrorStr(rc);
    debug.Debug(tag, format, args..., text);
    zqSetCode(facade, rc == MM_DB_NO_ROW ? MM_ERR_NO_ROW : MM_ERR_DATABASE, false, text);
    return 0;
}

// A table object's call failed: its code and text into the facade and the
// error line (format ends with the code and the text, after args, which
// start with ZQ_FILE, __LINE__). Returns 0.
template <class... Args>
int tableFailed(MMS2BaseError& facade, MMDebug& debug, const MMS2BaseError& table, const char* tag, const char* format,
                Args... args)
{
    zqTableFailed(facade, debug, table, tag, format, args...);
    return 0;
}

// A list or text buffer handed in as a null pointer: 103 with the text
// naming the argument (zqNullArgument) and true; the operation returns 0.
inline bool noList(MMS2BaseError& facade, const void* list, const char* argument)
{
    if (list != nullptr)
        return false;
    zqNullArgument(facade, argument);
    return true;
}

// An id or count for a 32-bit column or binding that does not fit it
// (zqRefuseWideId: 103, its text naming what): true, with the report's debug
// line; false when it may be used.
template <class Int>
inline bool refuseWideId(MMS2BaseError& facade, MMDebug& debug, const char* tag, Int value, const char* what)
{
    if (!zqRefuseWideId(facade, value, what))
        return false;
    debug.Debug(tag, "%s", facade.m_errorString);
    return true;
}

// Allocation failed: 105 and the out-of-memory event (zqNoMemory). Returns
// 0.
inline int noMemory(MMS2BaseError& facade, MMDebug& debug)
{
    zqNoMemory(facade, debug);
    return 0;
}

// The location text of a medium (ZQMMDBInfoForRpt::getMediaLocation): 1, or
// 0 with an empty text and the facade's code and text. missing tells a 0
// that is only the medium's place not there (its slot or drive has no row,
// or its location is none of slot, drive and outside) from one where the
// place could not be read (a database error, no memory).
int mediaLocation(MMS2BaseError& facade, MMDebug& debug, int mediaId, int location, const char* exportLocation,
                  char* text, std::size_t size, bool& missing);

// Room for one more entry, grown as push_back would grow it: lists that
// must grow in step reserve first, so the push_backs after cannot throw.
template <class List> void roomForOne(List& list)
{
    if (list.size() == list.capacity())
        list.reserve(list.size() * 2 + 16);
}

// Reads every row of st, each(row) for each: 0 at the end of the rows, the
// code of the fetch that failed, or kNoMemory when each threw
// std::bad_alloc (the read is then ended).
template <class Statement, class Each> int eachRow(Statement& st, Each each)
{
    try {
        return zqReadRows(st, each, [](int code) { return code; });
    } catch (const std::bad_alloc&) {
        st.closeCursor();
        return kNoMemory;
    }
}

// Reads every row of st into rows (the columns of rows' MMColumns, texts at
// their length), as eachRow does: the report lists read their rows packed,
// then make room in the caller's list once for all of them and fill it in
// order, so the list grows once rather than by doubling and no row is kept
// at its full declared width.
template <class Statement, class Row> int packRows(Statement& st, MMPackedRows<Row>& rows)
{
    return eachRow(st, [&](const Row& row) { rows.add(row); });
}

// Room in list for count more entries (throws std::bad_alloc).
template <class List> void roomFor(List& list, std::size_t count) { list.reserve(list.size() + count); }

} // namespace zqrpt
