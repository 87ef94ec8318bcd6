// Transactions on the calling thread's connection.
//
// The first start on a thread runs BEGIN IMMEDIATE; further starts (of the same
// or another DBtran) are counted. Only the end of the outermost start commits.
// A rollback at any depth rolls the whole unit back at once; the unit then
// stays open but dead until its outermost end, its statements fail, and its
// commits report failure.
#include <atomic>
#include <stdexcept>

#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbInternal.h"
#include "db/ZqReadScope.h"

namespace {
std::atomic<unsigned long long> g_unitIds {0};
}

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

int DBtran::startTran()
{
    Impl& t = *m_impl;
    zqdb::clearBusyFailure(); // a transaction of the caller starts
    static const std::string kLabel = "transaction start";
    zqdb::WaitLabel label(kLabel);
    if (t.starts > 0 && t.owner != std::this_thread::get_id())
        return t.fail(ZQDB_ERR_WRONG_THREAD, "the transaction belongs to another thread");
    std::shared_ptr<zqdb::Connection> conn = t.conn;
    if (!conn) {
        int code = 0;
        std::string text;
        conn = zqdb::threadConnection(code, text);
        if (!conn)
            return t.fail(code, text);
    }
    if (conn->depth == 0) {
        conn->endReadTransaction(); // a read scope's snapshot cannot become a write
        std::string text;
        int code = conn->run("BEGIN IMMEDIATE", text);
        if (code != 0)
            return t.fail(code, text);
        conn->unitId = ++g_unitIds;
        conn->aborted = false;
    }
    ++conn->depth;
    ++t.starts;
    t.conn = conn;
    t.unitId = conn->unitId;
    t.owner = std::this_thread::get_id();
    t.lastCode = 0;
    t.lastText.clear();
    return 0;
}

int DBtran::commitTran(bool /*keepOpen*/)
{
    Impl& t = *m_impl;
    if (t.starts == 0)
        return 0; // never started: nothing to do
    std::shared_ptr<zqdb::Connection> conn = t.conn;
    --t.starts;
    --conn->depth;
    if (t.starts == 0)
        t.conn.reset();
    if (conn->depth > 0) {
        if (conn->aborted && conn->unitId == t.unitId)
            return t.fail(ZQDB_ERR_COMMIT_ROLLED_BACK, "the transaction was rolled back; nothing was committed");
        return 0;
    }
    if (conn->aborted) {
        conn->aborted = false;
        return t.fail(ZQDB_ERR_COMMIT_ROLLED_BACK, "the transaction was rolled back; nothing was committed");
    }
    std::string text;
    int code = conn->run("COMMIT", text);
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
    std::shared_ptr<zqdb::Connection> conn = t.conn;
    --t.starts;
    --conn->depth;
    if (t.starts == 0)
        t.conn.reset();
    int code = 0;
    if (!conn->aborted) {
        std::string text;
        code = conn->run("ROLLBACK", text);
        if (code != 0) {
            // The unit must not survive: make sure nothing of it is kept.
            conn->backend->exec("ROLLBACK");
            t.fail(code, text);
        }
        conn->aborted = conn->depth > 0;
    } else if (conn->depth == 0) {
        conn->aborted = false;
    }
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
