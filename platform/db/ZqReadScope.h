/// @file
/// ZqReadScope: one read transaction for the reads of one call.
///
/// A facade call that reads several times without a transaction of its
/// caller enters a read scope first: its reads then share one snapshot of the
/// database (no write of another connection between two of them shows) and
/// one transaction's begin and end. Scopes nest per thread; only the
/// outermost one begins and ends the read transaction.
///
/// Writes are not held back by it: a write transaction started inside a
/// scope, or a statement that writes without one, ends the scope's read
/// transaction first and commits as it would outside (the reads after it run
/// each in its own transaction). With a started transaction of the caller, or
/// while a transaction of the thread is open, a scope does nothing: the reads
/// belong to that transaction.
///
///     ZqReadScope reads(tran); // tran may be null
///     ... table reads ...
#pragma once

#include <memory>

#include "core/ZqExport.h"

// The database layer's connection stays inside the library.
namespace zqdb {
struct Connection;
}

ZQMMDB_API_BEGIN

class DBtran;

/// One read transaction for the reads of one call, from its construction to
/// its end (see the file's description).
class ZqReadScope {
public:
    /// Enters a scope on the calling thread's connection; does nothing when
    /// tran is a started transaction, or when the connection cannot be opened
    /// (the reads then report that themselves).
    explicit ZqReadScope(DBtran* tran = nullptr);
    /// Leaves the scope; the outermost one ends the read transaction.
    ~ZqReadScope();
    ZqReadScope(const ZqReadScope&) = delete;
    ZqReadScope& operator=(const ZqReadScope&) = delete;

private:
    std::shared_ptr<zqdb::Connection> m_conn; // null when the scope does nothing
};

ZQMMDB_API_END
