// Kills the process at an exact point of what it writes, as SIGKILL from
// outside may find it.
//
// zqKillAtFileChange(n) puts a file system layer of SQLite's (a VFS) over the
// default one and makes it the default, for every connection opened after
// it: it counts each call of any connection that changes a file (an open
// that may create one, a write, a truncation, a sync, a removal) and raises
// SIGKILL in place of the nth. n 0 only counts. For a forked child that is to
// die at the nth change of, say, an upgrade; the parent then looks at what
// the files hold (zqFileChangeTrace tells, from a run that is not killed,
// which change wrote which file):
//
//     pid_t pid = fork();
//     if (pid == 0) {
//         zqKillAtFileChange(n);
//         ... the work ...
//         _exit(0);
//     }
//
// The process's own file calls outside SQLite are not counted; the state
// between two of them is the state at SQLite's next change.
#pragma once

#include <string>
#include <vector>

void zqKillAtFileChange(long n);

// The changes counted since zqKillAtFileChange.
long zqFileChanges();

// The file of each change counted, in order: its path as SQLite names it
// ("" for a temporary file of its own). Where the phases of the work lie.
const std::vector<std::string>& zqFileChangeTrace();
