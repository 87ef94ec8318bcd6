// Snapshot facade: the one log line that shows a whole volume-snapshot set,
// as the readers and writers of sets write it when a set turns out
// inconsistent or a write of it fails.
#pragma once

#include "log/MMDebug.h"
#include "snapmsg/SMVolSnapInfo.h"

#include <string>

namespace zqsnap {

// "SMVolSnapInfo Dump - <<[...]>>": an error line under tag when level is 0,
// else a trace line of that level for jobId.
inline void dumpSet(MMDebug& debug, const char* tag, long long jobId, const SMVolSnapInfo& set, int level)
{
    std::string text;
    set.dump(text);
    if (level == 0)
        debug.Error(tag, "SMVolSnapInfo Dump - <<[%s]>>", text.c_str());
    else
        debug.DebugMM(level, 0, tag, jobId, -1, "SMVolSnapInfo Dump - <<[%s]>>", text.c_str());
}

} // namespace zqsnap
