// Snapshot facade: what its own sources share beyond its public header,
// for every snapshot area. The step classes and file-local helpers reach the
// facade's loggers and lock flag through ZQSnapInfoAccess, escape the texts
// they put into requests, and hold the machine-wide locks of the writers
// through ZQSnapLockScope. Not installed, and nothing of it is exported:
// callers of the library never see any of it.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <memory>
#include <string>

class DBtable; // db/DBtable.h

// What the facade's own sources reach of it beyond its public operations (a
// friend of ZQMMDBSnapInfo).
class ZQSnapInfoAccess {
public:
    // The logger the facade writes on (the caller's or its own); never null.
    static MMDebug* debug(const ZQMMDBSnapInfo& facade) { return facade.m_pDebug; }
    // The base's logger (the configuration reads of the set reads log on it).
    static MMDebug& baseDebug(ZQMMDBSnapInfo& facade) { return facade.ZQMMDBbase::m_debug; }
    // Whether the writers take the machine-wide named locks (the
    // constructor's lockFlag).
    static bool lockEnabled(const ZQMMDBSnapInfo& facade) { return facade.m_bSnapLock; }
};

// text with `& < > " '` as their XML entities: element content or an
// attribute value that cannot add or end markup.
std::string escapeXmlText(const std::string& text);
// text as the inside of a JSON string: quote, backslash and control
// characters escaped.
std::string escapeJsonText(const std::string& text);

namespace zqsnap {

// Whether the site is multi-tenant (ZQMMDBSnapInfo::IsMultiSiteEnabled) into
// enabled: 0, also for no such setting (false); -1 when the setting could not
// be read, with the table's failure in the facade.
int readMultiSite(ZQMMDBSnapInfo& facade, bool& enabled);

// A procedure that answers with one row gave none (rc 100) or failed (any
// other rc) on st: 259 in the facade with the procedure's name and the
// database's diagnostic, the database-error flag set (a busy database marked
// busy); -1.
int oneRowFailed(ZQMMDBSnapInfo& facade, DBtable& st, int rc, const char* procedure);
// An error row of a procedure (or a record that carries an error): code,
// and reason as the text or, when reason is empty, the code's own text, so
// the text is never empty.
void leaveRefusal(ZQMMDBSnapInfo& facade, int code, const char* reason);
// The procedure refused the request in its row: its code and its message in
// the facade (a text naming the procedure and the code when the message is
// empty); the code.
int procedureRefused(ZQMMDBSnapInfo& facade, const char* procedure, int code, const char* message);
// A failure of an operation on a set whose cause left no error of its own in
// the facade (the set refused, or found inconsistent): it begins here, so no
// earlier call's code or text stays, as setStatusAndError records it on a
// facade that holds none: the set's error code (with its text) when it has
// one, else status (with its catalogue text), detail after the text when
// given; then setStatusAndError(set, status).
void setFailed(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, int status, const std::string& detail = std::string());
// Whether the copy or policy id of kind replicates through its array
// (isReplicationEnabled: enabled, protocol type 1) into byArray, asked by a
// set read or update that only decides with it what it reads or writes: the
// check leaves the facade's error state as it was before it (an earlier
// call's failure stays whole), but for its own failure when keepFailure is
// set. 0, or the check's code (byArray false, its text in text).
int replicatesByArray(ZQMMDBSnapInfo& facade, int id, int kind, bool& byArray, std::string& text, DBtran* tran,
                      bool keepFailure);

} // namespace zqsnap

// Holds one machine-wide lock of the snapshot writers for a scope, when the
// facade was built with its lock flag: taken in the constructor (timed: with
// snapLock and its statistics, else doLock; both wait until they have it),
// released in the destructor whatever way the scope ends. A lock object that
// cannot be made (an unsafe lock directory, say) leaves the scope without
// the lock: failed() answers true and error() says why.
class ZQSnapLockScope {
public:
    // Takes the lock name for facade (nothing without the facade's lock
    // flag); tag names the holder in the timed lock's statistics and trace.
    ZQSnapLockScope(ZQMMDBSnapInfo& facade, const char* name, const char* tag, bool timed);
    // Releases the lock if the scope still holds it.
    ~ZQSnapLockScope();
    ZQSnapLockScope(const ZQSnapLockScope&) = delete;            // Not copyable.
    ZQSnapLockScope& operator=(const ZQSnapLockScope&) = delete; // Not copyable.

    // Whether the scope holds the lock (false without the facade's lock
    // flag, after release() and when the lock object could not be made).
    bool held() const { return m_held; }
    // Whether the lock object could not be made (see error()).
    bool failed() const { return !m_error.empty(); }
    // Why the lock object could not be made; empty when it was.
    const std::string& error() const { return m_error; }
    // Releases now (the destructor then does nothing).
    void release();

private:
    ZQMMDBSnapInfo& m_facade;
    std::unique_ptr<FXTimedLockable<FXNamedMutex>> m_timed;
    std::unique_ptr<FXNamedMutex> m_plain;
    bool m_held = false;
    std::string m_error;
};

namespace zqsnap {

// text becomes the MM_SMAuxCopyUpdateDFM request of one job record (the
// records of updateDFMJobInfo), its texts XML-escaped.
void buildDFMJobInfoXmlString(const SMDFMJobInfo& job, std::string& text);

} // namespace zqsnap
