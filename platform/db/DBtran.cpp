// Transactions on the calling thread's connection.
//
// The first start on a thread runs BEGIN IMMEDIATE; further starts (of the same
// or another DBtran) are counted in the innermost open unit, and only the end
// of a unit's last start ends it: the transaction's commits, a unit of its own
// (startUnit inside an open transaction) is released into the transaction it
// was begun in. A rollback at any depth rolls the innermost unit back at once:
// the whole transaction, or a unit of its own back to where it began, leaving
// the work before it alive. A unit rolled back stays open but dead until its
// last start ends; meanwhile no statement of the thread runs and its commits
// report failure.
#include <atomic>
#include <stdexcept>

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbInternal.h"
#include "db/ZqReadScope.h"

namespace {
std::atomic<unsigned long long> g_unitIds {0};

constexpr const char* kRolledBack = "the transaction was rolled back";
constexpr const char* kNothingCommitted = "the transaction was rolled back; nothing was committed";
// A connection is only ever used by its own thread: a transaction is ended
// there too.
constexpr const char* kOtherThread = "the transaction belongs to another thread";
} // namespace

DBtran::DBtran(bool startNow) : m_impl(new Impl)
{
    if (startNow)
        startTran();
}

DBtran::~DBtran()
{
    while (m_impl->starts > 0)
        rollbackTran();
    for (DBtable* member : m_impl->members) {
        member->m_impl->tran = nullptr;
        member->m_impl->join = DBtable::Impl::Join::None;
    }
    delete m_impl;
}

int DBtran::Impl::begin(bool ownUnit, DBtran* within)
{
    zqdb::clearBusyFailure(); // a transaction of the caller starts
    static const std::string kLabel = "transaction start";
    zqdb::WaitLabel label(kLabel);
    if (starts > 0 && owner != std::this_thread::get_id())
        return fail(ZQDB_ERR_WRONG_THREAD, kOtherThread);
    if (within != nullptr && within->m_impl->starts > 0 && within->m_impl->owner != std::this_thread::get_id())
        return fail(ZQDB_ERR_WRONG_THREAD, "the caller's transaction belongs to another thread");
    if (starts > 0) {
        // Started already: one more start of its own unit.
        zqdb::Connection::Unit* u = conn->unit(unitId);
        if (u == nullptr)
            return fail(ZQDB_ERR_TRAN_ABORTED, kRolledBack);
        ++u->starts;
        ++conn->depth;
        ++starts;
        return 0;
    }
    int code = 0;
    std::string text;
    std::shared_ptr<zqdb::Connection> c = zqdb::threadConnection(code, text);
    if (!c)
        return fail(code, text);
    if (within != nullptr && within->m_impl->starts > 0 &&
        (within->m_impl->conn != c || c->unit(within->m_impl->unitId) == nullptr))
        return fail(ZQDB_ERR_TRAN_ABORTED, kRolledBack);
    zqdb::Connection::Unit unit;
    if (c->units.empty()) {
        c->endReadTransaction(); // a read scope's snapshot cannot become a write
        code = c->run("BEGIN IMMEDIATE", text);
        if (code != 0)
            return fail(code, text);
        unit.id = ++g_unitIds;
    } else if (ownUnit) {
        if (c->unitDead())
            return fail(ZQDB_ERR_TRAN_ABORTED, kRolledBack);
        unit.id = ++g_unitIds;
        unit.savepoint = true;
        code = c->run(zqdb::savepointSql("SAVEPOINT", zqdb::unitSavepointName(unit.id)).c_str(), text);
        if (code != 0) {
            c->unitDead(); // a failure of the engine may have ended the transaction
            return fail(code, text);
        }
    }
    if (unit.id != 0)
        c->units.push_back(unit);
    zqdb::Connection::Unit& u = c->units.back();
    ++u.starts;
    ++c->depth;
    starts = 1;
    conn = std::move(c);
    unitId = u.id;
    owner = std::this_thread::get_id();
    lastCode = 0;
    lastText.clear();
    return 0;
}

int DBtran::startTran() { return m_impl->begin(false, nullptr); }

int DBtran::startUnit(DBtran* within) { return m_impl->begin(true, within); }

// One start of this transaction ends: its unit, the innermost open one once
// units begun after it are closed; null when the unit has ended already.
zqdb::Connection::Unit* DBtran::Impl::endOneStart(std::shared_ptr<zqdb::Connection>& c)
{
    c = conn;
    if (--starts == 0)
        conn.reset();
    zqdb::Connection::Unit* u = c->closeUnitsAbove(unitId);
    if (u == nullptr)
        return nullptr;
    --u->starts;
    --c->depth;
    c->unitDead(); // notes a transaction the engine ended
    return u;
}

int DBtran::commitTran(bool /*keepOpen*/)
{
    Impl& t = *m_impl;
    if (t.starts == 0)
        return 0; // never started: nothing to do
    if (t.owner != std::this_thread::get_id())
        return t.fail(ZQDB_ERR_WRONG_THREAD, kOtherThread);
    std::shared_ptr<zqdb::Connection> conn;
    zqdb::Connection::Unit* u = t.endOneStart(conn);
    if (u == nullptr)
        return t.fail(ZQDB_ERR_COMMIT_ROLLED_BACK, kNothingCommitted);
    if (u->starts > 0)
        return u->aborted ? t.fail(ZQDB_ERR_COMMIT_ROLLED_BACK, kNothingCommitted) : 0;
    const zqdb::Connection::Unit ended = *u;
    conn->units.pop_back();
    if (ended.aborted) // its work is undone (a unit of its own: its savepoint too)
        return t.fail(ZQDB_ERR_COMMIT_ROLLED_BACK, kNothingCommitted);
    std::string text;
    if (ended.savepoint) {
        const int code = conn->run(zqdb::savepointSql("RELEASE", zqdb::unitSavepointName(ended.id)).c_str(), text);
        if (code != 0) {
            conn->rollbackSavepoint(ended);
            return t.fail(code, text);
        }
        return 0;
    }
    const int code = conn->run("COMMIT", text);
    if (code != 0) {
        conn->backend->exec("ROLLBACK");
        return t.fail(code, text);
    }
    return 0;
}

int DBtran::rollbackTran()
{
    Impl& t = *m_impl;
    if (t.starts == 0)
        return 0; // never started: nothing to do
    if (t.owner != std::this_thread::get_id())
        return t.fail(ZQDB_ERR_WRONG_THREAD, kOtherThread);
    std::shared_ptr<zqdb::Connection> conn;
    zqdb::Connection::Unit* u = t.endOneStart(conn);
    if (u == nullptr)
        return 0; // ended with the unit it was begun in
    int code = 0;
    if (!u->aborted) {
        if (u->savepoint) {
            // Its work and its savepoint go; the unit stays open, dead,
            // until its last start ends.
            conn->rollbackSavepoint(*u);
        } else {
            std::string text;
            code = conn->run("ROLLBACK", text);
            if (code != 0) {
                // The unit must not survive: make sure nothing of it is kept.
                conn->backend->exec("ROLLBACK");
                t.fail(code, text);
            }
        }
        u->aborted = true;
    }
    const bool savepoint = u->savepoint;
    if (u->starts == 0)
        conn->units.pop_back();
    // A unit of its own undoes its work only; when what it was begun in is
    // dead as well (the engine ended the transaction, or it could not be
    // rolled back alone), its caller has lost its work too and is told so.
    if (code == 0 && savepoint && conn->deadBelow(t.unitId))
        code = t.fail(ZQDB_ERR_TRAN_ABORTED, "the transaction the unit was begun in was rolled back");
    return code;
}

bool DBtran::isStarted() const { return m_impl->starts > 0; }

void DBtran::addObject(DBtable* statement)
{
    if (statement == nullptr)
        return;
    DBtable::Impl& s = *statement->m_impl;
    s.join = DBtable::Impl::Join::Pending; // stays so if anything below throws
    s.tran = this;
    int code = 0;
    std::string text;
    if (zqdb::faultsArmed() && zqdb::faultFor("addObject " + s.objectName, code, text))
        throw std::runtime_error(text);
    if (m_impl->starts > 0 && m_impl->owner != std::this_thread::get_id())
        throw std::runtime_error("the transaction belongs to another thread");
    for (DBtable* member : m_impl->members)
        if (member == statement) {
            s.join = DBtable::Impl::Join::Joined;
            return;
        }
    m_impl->members.push_back(statement);
    s.join = DBtable::Impl::Join::Joined;
}

int DBtran::getLastErrorCode() const { return m_impl->lastCode; }

void DBtran::setIsolationType(int type) { m_impl->isolation = type; }

int DBtran::getIsolationType() const { return m_impl->isolation; }

void DBtran::setWholeOrNothing(bool on) { m_impl->wholeOrNothing = on; }

bool DBtran::isWholeOrNothing() const { return m_impl->wholeOrNothing; }

const char* DBtran::getErrorStr(int code) const
{
    if (code == m_impl->lastCode && code != 0 && !m_impl->lastText.empty())
        return m_impl->lastText.c_str();
    return zqdb::genericCodeText(code);
}

// ---------------------------------------------------------------- read scope

ZqReadScope::ZqReadScope(DBtran* tran)
{
    if (tran != nullptr && tran->isStarted())
        return;
    int code = 0;
    std::string text;
    std::shared_ptr<zqdb::Connection> conn = zqdb::threadConnection(code, text);
    if (!conn)
        return; // the reads report the failure themselves
    conn->enterReadScope();
    m_conn = std::move(conn);
}

ZqReadScope::~ZqReadScope()
{
    if (m_conn)
        m_conn->leaveReadScope();
}
