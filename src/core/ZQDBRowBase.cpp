#include "core/ZQDBRowBase.h"

#include <new>

#include "sys/ZqSemaphoreH.h"

ZqSemaphore::ZqSemaphore(int units)
{
    m_sem = new (std::nothrow) ZqSemaphoreH(units);
    if (m_sem == nullptr)
        throw "Not enough memory to initialize ZqSemaphore";
}

ZqSemaphore::~ZqSemaphore()
{
    delete m_sem;
    m_sem = nullptr;
}

void ZqSemaphore::wait() { m_sem->wait(); }

void ZqSemaphore::release(int count) { m_sem->release(count); }

ZQSimpleDBSem::ZQSimpleDBSem(int units) : m_sem(new ZqSemaphore(units)) { }

ZQSimpleDBSem::~ZQSimpleDBSem()
{
    delete m_sem;
    m_sem = nullptr;
}

void ZQSimpleDBSem::wait() { m_sem->wait(); }

void ZQSimpleDBSem::release(int count) { m_sem->release(count); }

namespace {
// Made on first use, so it holds its unit before any row schema object of
// any translation unit is built; lives for the whole process.
ZQSimpleDBSem* schemaSemaphore()
{
    static ZQSimpleDBSem* sem = new ZQSimpleDBSem(1);
    return sem;
}
} // namespace

ZQSimpleDBSem* ZQDBRowBase::s_semColumnVec = schemaSemaphore();

// The row's own semaphore is taken by no operation, so a row left without one
// (no memory for it: ZqSemaphore throws its text, or new its bad_alloc) works
// the same; the failure stays here rather than leave the statement's
// constructor, and so the facade call that built it.
ZQDBRowBase::ZQDBRowBase()
{
    try {
        m_sem = new ZQSimpleDBSem(1);
    } catch (...) {
        m_sem = nullptr;
    }
}

ZQDBRowBase::~ZQDBRowBase()
{
    for (ZQDBDataTypeBase* value : m_columnVec)
        delete value;
    m_columnVec.clear();
    m_columnMap.clear();
    delete m_sem;
    m_sem = nullptr;
}

void ZQDBRowBase::lock() { schemaSemaphore()->wait(); }

void ZQDBRowBase::unLock() { schemaSemaphore()->release(1); }

std::string ZQDBRowBase::getColumnName(const int& index)
{
    const char* name = getColumnName_t2(index);
    return name ? std::string(name) : std::string();
}

std::vector<ZQDBDataTypeBase*> ZQDBRowBase::getData() { return m_columnVec; }

std::string ZQDBRowBase::getStructDef() { return std::string(); }

int ZQDBRowBase::getHeaderType() { return -1; }

int ZQDBRowBase::searchForeignKey(const std::string&) { return 0; }

ZQDBRowBase& ZQDBRowBase::operator=(const ZQDBRowBase&) { return *this; }

std::string ZQDBRowBase::fillForTime(const char* schema)
{
    std::string out = schema ? schema : "";
    for (char& c : out)
        if (c == 'x')
            c = 'b';
    return out;
}

void ZQDBRowBase::addColumn(const char* name, ZQDBDataTypeBase* value)
{
    if (value == nullptr)
        return;
    std::string key = name ? name : "";
    auto it = m_columnMap.find(key);
    if (it != m_columnMap.end()) {
        // One value object per column name: the newer one replaces the older.
        for (auto& v : m_columnVec)
            if (v == it->second)
                v = value;
        delete it->second;
        it->second = value;
        return;
    }
    try {
        m_columnVec.push_back(value);
    } catch (...) {
        delete value;
        throw;
    }
    try {
        m_columnMap.emplace(std::move(key), value);
    } catch (...) {
        m_columnVec.pop_back();
        delete value;
        throw;
    }
}
