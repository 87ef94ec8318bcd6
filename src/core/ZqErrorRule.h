// The error rule of the library's calls: the codes facades set themselves
// and what a failing call leaves in its error holder (a code and a text that
// is never empty). Used by the facade base and by every facade (through
// facades/ZqFacadeSupport.h), so it lives below both. The codes and the rule
// of a database the thread could not open (zqMarkOpenFailure,
// zqTableOpenFailure), which the table layer keeps too, are in
// db/ZqFailureRule.h, below the table layer, and come with this header.
//
// Private to the library: include it as "core/ZqErrorRule.h" from a source
// file of the library, never from a public header.
#pragma once

#include <cstdio>

#include "db/ZqDbFailure.h"
#include "db/ZqFailureRule.h"
#include "log/MMDebug.h"
#include "log/MMS2BaseError.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

// ---------------------------------------------------------------- errors
//
// The one rule of what a failing call leaves in its facade (the error
// fields a caller reads at the call site; docs/errors.md):
//   - a code of the facade's own (zqSetCode): the code, the database-error
//     flag as the operation defines it, and the code's catalogue text,
//     followed by ": " and the database's diagnostic when there is one;
//   - a failure of a table object or of another facade passed up
//     (zqPassError): that object's code and text, its text never empty (the
//     code's catalogue text when it had none); the database-error flag stays
//     as the operation defines it;
//   - a response with a header that carries a code: the same code
//     (zqSetHeaderCode);
//   - over all of these, a failure caused by a busy database is marked busy
//     (zqMarkBusy), and one caused by a database the thread could not open
//     becomes that failure, code and text (zqMarkOpenFailure).
// The text is never empty after either of them.

// A failure whose cause is a busy database (another connection held a lock
// past the busy wait) is told the same way by every facade, whatever its own
// rule for the flag: the database-error flag set and getDBError() the
// database's busy code, 5, so a caller tells it apart without reading text.
inline void zqMarkBusy(MMS2BaseError& facade)
{
    facade.m_bDBError = true;
    facade.m_dbErrorCode = zqdb::kBusyCode;
}

// The code just set by a facade that sets code and text in steps
// (setErrorCode): a failure caused by a busy database is marked as zqSetCode
// marks it (its text is the caller's, given next); one caused by a database
// the thread could not open becomes that failure, code and text
// (zqMarkOpenFailure), and the texts the caller gives next are not added to
// it (zqFailureText).
inline void zqMarkCodeCause(MMS2BaseError& facade)
{
    if (!zqDatabaseMayCause(facade.m_errorCode))
        return;
    if (zqdb::busyFailure())
        zqMarkBusy(facade);
    zqMarkOpenFailure(facade);
}

// The catalogue text of code into the facade's text.
inline void zqCatalogueText(MMS2BaseError& facade, int code)
{
    MMS2BaseError::getErrorStringForCode(code, facade.m_errorString, static_cast<int>(sizeof facade.m_errorString), 0);
}

// Sets a code of the facade's own: the code, the database-error flag and the
// code's catalogue text, with ": <detail>" after it when detail (the
// database's diagnostic) is given and not empty. A database failure (the flag
// or a diagnostic given, with a code the database may cause: not 103, 104 or
// 105) caused by a busy database is marked busy; one caused by a database the
// thread could not open becomes that failure (zqMarkOpenFailure).
inline void zqSetCode(MMS2BaseError& facade, int code, bool dbError, const char* detail = nullptr)
{
    facade.m_errorCode = code;
    facade.m_bDBError = dbError;
    zqCatalogueText(facade, code);
    const bool diagnostic = detail != nullptr && detail[0] != '\0';
    if (diagnostic) {
        facade.appendError(": ");
        facade.appendError(detail);
    }
    // A bad argument or no memory is never the database's doing, whatever
    // the thread's last statement met (zqDatabaseMayCause).
    const bool databaseFailure = (dbError || diagnostic) && zqDatabaseMayCause(code);
    if (databaseFailure && zqdb::busyFailure())
        zqMarkBusy(facade);
    if (databaseFailure)
        zqMarkOpenFailure(facade);
}

// Passes the failure of a table object or another facade up: its code and
// text, an empty text replaced by the code's catalogue text. The
// database-error flag is the operation's to set, but for a failure caused by
// a busy database (marked busy) or by one the thread could not open (that
// failure, zqMarkOpenFailure).
inline void zqPassError(MMS2BaseError& facade, const MMS2BaseError& from)
{
    if (&facade == &from)
        return;
    facade.getErrCodeAndString(from);
    if (facade.m_errorString[0] == '\0')
        zqCatalogueText(facade, facade.m_errorCode);
    if (zqdb::isBusyCode(from.m_dbErrorCode))
        zqMarkBusy(facade);
    zqMarkOpenFailure(facade);
}

// A failure's text given in parts, by the facades that set their code and
// text in two steps (setErrorCode, then setErrorString): part is the
// failure's first text when begun is false (the code was just set), and then
// replaces whatever an earlier step or call left; any later part of the same
// failure follows it (a cause after the code's text). A null part, or any part
// of a failure that is the thread's database not opened (its text is
// complete: zqMarkCodeCause), changes nothing.
inline void zqFailureText(MMS2BaseError& facade, bool& begun, const char* part)
{
    if (part == nullptr || zqHoldsOpenFailure(facade))
        return;
    if (!begun) {
        begun = true;
        facade.m_errorString[0] = '\0';
    }
    facade.appendError(part);
}

// Runs a step whose failure is not the call's own (an alert sent once the
// call's work is done, a check that only steers what a call reads, a request
// the call answers without): the holder is left as it was before the step,
// whatever the step wrote in it, unless keepsFailure(result) says that the
// step's failure is the call's own after all. Returns the step's result. So a
// call that goes on past such a step and succeeds leaves an earlier failure
// whole.
template <class Step, class KeepsFailure>
auto zqKeepingHolder(MMS2BaseError& holder, Step step, KeepsFailure keepsFailure) -> decltype(step())
{
    const MMS2BaseError before = holder;
    auto result = step();
    if (!keepsFailure(result))
        holder = before;
    return result;
}
template <class Step> auto zqKeepingHolder(MMS2BaseError& holder, Step step) -> decltype(step())
{
    return zqKeepingHolder(holder, step, [](const auto&) { return false; });
}

// The code of a response header that carries one: the facade's code.
template <class Header> void zqSetHeaderCode(Header& header, const MMS2BaseError& facade)
{
    header.errorCode = facade.m_errorCode;
}

// A pointer argument the operation needs (its request, a name it reads or a
// buffer or list it fills) is null: code 103 with the catalogue text and
// "argument <name> is null" after it, the database-error flag clear, nothing
// else done. Returns -1, the failure of the facades' operations (the report
// facade, whose failure is 0, returns 0 in its place).
inline int zqNullArgument(MMS2BaseError& facade, const char* argument)
{
    char detail[128];
    std::snprintf(detail, sizeof detail, "argument %s is null", argument);
    zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false, detail);
    return -1;
}

// A response allocation failed: the out-of-memory event, code 105 with its
// text (and the database-error flag as given); -1.
inline int zqNoMemory(MMS2BaseError& facade, MMDebug& debug, bool dbError = false)
{
    debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
    zqSetCode(facade, MM_ERR_NO_MEMORY, dbError);
    return -1;
}

// ---------------------------------------------------------------- ids
//
// Ids and counts the database keeps in 32-bit columns and bindings. One
// given wider (a 64-bit job, client, copy or policy id) is refused, never
// narrowed: 2^32 + 5 cut to 32 bits is 5, and would read or write the row of
// id 5. An operation that takes such a value checks it first, through
// zqRefuseWideId, before it reads or writes anything.

// True when value fits a 32-bit signed id column.
template <class Int> constexpr bool zqFitsId32(Int value)
{
    static_assert(std::is_integral_v<Int>, "an id is a whole number");
    if constexpr (std::is_signed_v<Int>)
        return value >= static_cast<Int>(INT32_MIN) && value <= static_cast<Int>(INT32_MAX);
    else
        return value <= static_cast<std::make_unsigned_t<std::int32_t>>(INT32_MAX);
}

// Refuses value when it does not fit a 32-bit id: code 103 with its catalogue
// text and ": <what> [<value>] does not fit a 32-bit id" (the database-error
// flag clear); true when refused, false when value may be used.
//     if (zqRefuseWideId(*this, jobId, "job id"))
//         return -1;
template <class Int> bool zqRefuseWideId(MMS2BaseError& facade, Int value, const char* what)
{
    if (zqFitsId32(value))
        return false;
    char detail[128] = {};
    if constexpr (std::is_signed_v<Int>)
        std::snprintf(detail, sizeof detail, "%s [%lld] does not fit a 32-bit id", what, static_cast<long long>(value));
    else
        std::snprintf(detail, sizeof detail, "%s [%llu] does not fit a 32-bit id", what,
                      static_cast<unsigned long long>(value));
    zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false, detail);
    return true;
}
