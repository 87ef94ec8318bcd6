// For the snapshot reads' sweeps (zqSweepRead): a read whose statements run
// in a unit or read scope of their own also meets the fault hook's failure
// of a statement joining that unit ("addObject <name>"), which the database
// layer tells as 20001 (the statement could not join its transaction), not
// as a busy database, and which a facade passes on as a table's failure
// (code and text, the flag as its operation defines it). zqJoinFailureSeen
// checks such a run itself (a failure with a code and the text saying so)
// and hands it on as the busy failure the sweep checks every failed
// statement for; any other run it leaves as it is. Call it in the read,
// right after take().
#pragma once

#include "support/ZqReadSweep.h"

#include "db/ZqDbTesting.h"

#include <gtest/gtest.h>

#include <string>

inline void zqJoinFailureSeen(ZqReadSeen& seen)
{
    std::string statement;
    if (!zqDbFaultFired(&statement) || statement.rfind("addObject ", 0) != 0)
        return;
    EXPECT_NE(0, seen.result) << "a statement that could not join its unit answered 0";
    EXPECT_NE(0, seen.code);
    EXPECT_NE(std::string::npos, seen.text.find("could not join")) << seen.code << ": " << seen.text;
    seen.dbFlag = true;
    seen.dbError = 5;
}
