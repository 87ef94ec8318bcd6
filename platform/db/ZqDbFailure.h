// What the database layer tells the library's own callers (the table classes,
// the facades' error rule) of a failure beyond its code: whether it was busy,
// the code a caller is told, and why the thread's connection could not be
// opened. The rest of the layer's inside stays behind ZqDbBackend.h.
//
// Internal to the library: included by its sources and by no public header.
#pragma once

#include <string>

namespace zqdb {

// A statement that waits for a lock another connection holds fails with the
// engine's busy code (or one of its extended forms) when its wait runs out.
bool isBusyCode(int code);   // the engine's busy code or one of its extended forms
constexpr int kBusyCode = 5; // what a caller is told for any of them
// The database code a caller is told of a failure: kBusyCode for any busy
// code, others as they are.
inline int reportedCode(int code) { return isBusyCode(code) ? kBusyCode : code; }
// Whether the calling thread's last failure was busy; kept until the layer
// starts the thread's next statement or transaction.
bool busyFailure();
// Why the calling thread's connection could not be opened (no database
// configured, a missing file, one that is no management database or of a
// table version this library does not open), kept like a busy failure: the
// open's code (0: none) and, when text is given, its text.
int openFailure(std::string* text = nullptr);
// Whether the calling thread's open transaction is dead: one of its units
// was rolled back, or the engine ended it (a full disk, an I/O error). Until
// its caller ends it, no statement of the thread runs and nothing commits,
// so a call that went on past a failure it may ignore asks this before it
// answers success.
bool threadUnitDead();

} // namespace zqdb
