// A failing call must leave its own code and a text a caller can show,
// never an empty text or the one an earlier failure left. Give the facade
// such an earlier failure first, run the call, then check what it left:
//
//     zqLeaveStaleFailure(facade);
//     EXPECT_EQ(60254, facade.getArrayInfo(record, 0x200, 0, nullptr));
//     zqExpectOwnFailure(facade, 60254, "The storage array was not found.");
//
// or, for a table of such calls, zqExpectOwnFailures, which runs each on a
// new facade and on one holding an earlier failure.
#pragma once

#include "db/ZqDbTesting.h"
#include "log/MMS2BaseError.h"
#include "support/ZqTestDb.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

inline constexpr char kZqStaleFailureText[] = "stale text of an earlier call";

// Whether a facade sets its code and text in steps (setErrorCode, then
// setErrorString), as the snapshot and provisioning facades do.
template <class Facade, class = void> struct ZqSetsErrorInSteps : std::false_type { };
template <class Facade>
struct ZqSetsErrorInSteps<Facade, std::void_t<decltype(std::declval<Facade&>().setErrorCode(1))>> : std::true_type { };

// An earlier failure in the facade: code 1 and kZqStaleFailureText (through
// its steps where it has them, else through the error holder).
template <class Facade> void zqLeaveStaleFailure(Facade& facade)
{
    if constexpr (ZqSetsErrorInSteps<Facade>::value) {
        facade.setErrorCode(1);
        facade.setErrorString(kZqStaleFailureText);
    } else {
        facade.setError(1, kZqStaleFailureText);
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
