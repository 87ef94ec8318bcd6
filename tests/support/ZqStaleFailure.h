// A failing call must leave its own code and a text a caller can show,
// never an empty text or the one an earlier failure left. Give the facade
// such an earlier failure first, run the call, then check what it left:
//
//     zqLeaveStaleFailure(facade);
//     EXPECT_EQ(60254, facade.getArrayInfo(record, 0x200, 0, nullptr));
//     zqExpectOwnFailure(facade, 60254, "The storage array was not found.");
//
// or, for a table of such calls, zqExpectOwnFailures, which runs each on a
// new facade and on one holding an earlier failure. A call that succeeds
// leaves such an earlier failure whole, or a clean holder where it clears the
// error when it starts: zqExpectWholeAfterSuccesses (below).
#pragma once

#include "db/ZqDbTesting.h"
#include "log/MMS2BaseError.h"
#include "support/ZqTestDb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

inline constexpr char kZqStaleFailureText[] = "stale text of an earlier call";

// Whether Facade sets its code and text in steps (setErrorCode, then
// setErrorString), as the snapshot and provisioning facades do.
template <class Facade, class = void> struct ZqSetsErrorInSteps : std::false_type { };
template <class Facade>
struct ZqSetsErrorInSteps<Facade, std::void_t<decltype(std::declval<Facade&>().setErrorCode(1))>> : std::true_type { };

// An earlier failure in the facade: code 1 and kZqStaleFailureText, set the
// way the facade sets its own (in steps, or code and text at once).
template <class Facade> void zqLeaveStaleFailure(Facade& facade)
{
    if constexpr (ZqSetsErrorInSteps<Facade>::value) {
        facade.setErrorCode(1);
        facade.setErrorString(kZqStaleFailureText);
    } else {
        static_cast<MMS2BaseError&>(facade).setError(1, kZqStaleFailureText);
    }
}

// The facade holds code, and a text that is not empty, contains part and
// none of the earlier failure's.
inline void zqExpectOwnFailure(const MMS2BaseError& facade, int code, const char* part)
{
    EXPECT_EQ(code, facade.m_errorCode);
    EXPECT_NE(0, facade.m_errorCode);
    const std::string text = facade.m_errorString;
    EXPECT_FALSE(text.empty());
    EXPECT_NE(std::string::npos, text.find(part)) << text;
    EXPECT_EQ(std::string::npos, text.find(kZqStaleFailureText)) << text;
}

// One failing call of a table: run on a facade of its own, its result, the
// code it leaves and a part of its text.
template <class Facade> struct ZqFailureCase {
    const char* what;
    std::function<int(Facade&)> run;
    int result, code;
    const char* text;
};

// Runs each case twice, each time on a facade of its own: a new one, then one
// holding an earlier failure; checks its result and what it left (the code,
// a text with part in it, never empty nor the earlier one). Given db, each
// run must also leave every row of it as it was. Faults a run armed are
// cleared after it.
template <class Facade>
void zqExpectOwnFailures(const std::vector<ZqFailureCase<Facade>>& cases, ZqTestDatabase* db = nullptr)
{
    for (const ZqFailureCase<Facade>& c : cases) {
        for (const bool used : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (used ? ", on a facade that failed before" : ", on a new facade"));
            const std::string before = db != nullptr ? db->contents() : std::string();
            Facade facade;
            if (used)
                zqLeaveStaleFailure(facade);
            EXPECT_EQ(c.result, c.run(facade));
            zqDbClearFaults();
            zqExpectOwnFailure(facade, c.code, c.text);
            if (db != nullptr) {
                EXPECT_EQ(before, db->contents()) << "the failing call changed rows";
            }
        }
    }
}

// ---------------------------------------------------------------- successes
//
// A call that succeeds leaves the holder whole: as an earlier failure left
// it (the rule), or clean as resetError() leaves it where the operation
// clears the error when it starts (its header says so). Never a mix of the
// two, never a failure code of its own:
//
//     zqExpectWholeAfterSuccesses<ZQMMDBVolInfo>({
//         {"incrNumFiles", [](ZQMMDBVolInfo& f) { f.setVolumeId(7); return f.incrNumFiles(1, nullptr); }, 0},
//         {"a read that clears first", ..., 0, ZqAfterSuccess::Cleared},
//     }, db.get());

// What a call that succeeds leaves of an earlier failure.
enum class ZqAfterSuccess { Kept, Cleared };

// The database code of the earlier failure a success must keep: one no
// failure of these tests leaves (10, an input/output error).
inline constexpr int kZqStaleDbError = 10;

// An earlier failure in every field: code 1 and kZqStaleFailureText (set as
// zqLeaveStaleFailure sets them), the database-error flag and
// kZqStaleDbError.
template <class Facade> void zqLeaveWholeStaleFailure(Facade& facade)
{
    zqLeaveStaleFailure(facade);
    MMS2BaseError& holder = facade;
    holder.m_bDBError = true;
    holder.m_dbErrorCode = kZqStaleDbError;
}

// The holder is clean (code 0, empty text, flag clear, database code 0), or
// holds the whole earlier failure of zqLeaveWholeStaleFailure.
inline void zqExpectCleanHolder(const MMS2BaseError& holder)
{
    EXPECT_EQ(0, holder.m_errorCode);
    EXPECT_STREQ("", holder.m_errorString);
    EXPECT_FALSE(holder.m_bDBError);
    EXPECT_EQ(0, holder.m_dbErrorCode);
}
inline void zqExpectStaleHolder(const MMS2BaseError& holder)
{
    EXPECT_EQ(1, holder.m_errorCode);
    EXPECT_STREQ(kZqStaleFailureText, holder.m_errorString);
    EXPECT_TRUE(holder.m_bDBError);
    EXPECT_EQ(kZqStaleDbError, holder.m_dbErrorCode);
}

// One call of a table that succeeds: run on a facade of its own, the result
// it gives, and what it leaves of an earlier failure. The run may check what
// the call did (rows written, the response) before it returns.
template <class Facade> struct ZqSuccessCase {
    const char* what;
    std::function<int(Facade&)> run;
    int result;
    ZqAfterSuccess after = ZqAfterSuccess::Kept;
};

// Runs each case twice, each time on a facade of its own: a new one, which
// must be clean after it, then one holding a whole earlier failure, which
// must hold it still (Kept) or be clean (Cleared). Given db, every run
// starts from the database as it was when this was called (a copy of it is
// loaded before each run but the first), so writes may be run again.
template <class Facade>
void zqExpectWholeAfterSuccesses(const std::vector<ZqSuccessCase<Facade>>& cases, ZqTestDatabase* db = nullptr)
{
    const std::string copy = db != nullptr ? db->path() + ".before-successes" : std::string();
    if (db != nullptr)
        db->saveCopy(copy);
    bool first = true;
    for (const ZqSuccessCase<Facade>& c : cases) {
        for (const bool used : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (used ? ", on a facade that failed before" : ", on a new facade"));
            if (db != nullptr && !first)
                db->loadCopy(copy);
            first = false;
            Facade facade;
            if (used)
                zqLeaveWholeStaleFailure(facade);
            EXPECT_EQ(c.result, c.run(facade));
            if (used && c.after == ZqAfterSuccess::Kept)
                zqExpectStaleHolder(facade);
            else
                zqExpectCleanHolder(facade);
        }
    }
    if (db != nullptr) {
        db->loadCopy(copy);
        std::remove(copy.c_str());
    }
}
