/// \file
/// Row schema base: describes one row of a table, procedure result or cursor
/// result to the database layer. Owns one typed value per column.
///
/// Each generated row schema class (_t2) fills its class-wide data once per
/// process under the schema semaphore s_semColumnVec; zqSchemaSetupOnce below
/// is the double-checked set-up (acquire/release on the class's flag).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/ZQDBDataType.h"
#include "sys/ThreadId.h" // GetCurrentThreadId

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class ZqSemaphoreH; ///< platform semaphore (sys/ZqSemaphoreH.h)

/// Counting semaphore over the platform semaphore.
class ZqSemaphore {
public:
    /// Throws "Not enough memory to initialize ZqSemaphore" (const char*) when
    /// no platform semaphore could be made.
    explicit ZqSemaphore(int units);
    ~ZqSemaphore();
    ZqSemaphore(const ZqSemaphore&) = delete;
    ZqSemaphore& operator=(const ZqSemaphore&) = delete;

    void wait();
    void release(int count);

private:
    ZqSemaphoreH* m_sem = nullptr;
};

class ZQSimpleDBSem {
public:
    explicit ZQSimpleDBSem(int units);
    ~ZQSimpleDBSem();
    ZQSimpleDBSem(const ZQSimpleDBSem&) = delete;
    ZQSimpleDBSem& operator=(const ZQSimpleDBSem&) = delete;

    void wait();
    void release(int count);

private:
    ZqSemaphore* m_sem = nullptr;
};

class ZQDBRowBase {
public:
    ZQDBRowBase();
    ZQDBRowBase(const ZQDBRowBase&) = delete;

    ///@{
    /// Take / give back one unit of the schema semaphore.
    virtual void lock();
    virtual void unLock();
    ///@}
    /// Deletes every value object once, in column order.
    virtual ~ZQDBRowBase();
    virtual std::string getColumnName(const int& index);
    /// A copy of the column vector (the object keeps ownership).
    virtual std::vector<ZQDBDataTypeBase*> getData();
    virtual int getSerialColNum() = 0;
    virtual std::string getTableName() = 0;
    virtual std::string getPrimaryWhere() = 0;
    virtual std::vector<ZQDBDataTypeBase*> getPrimaryData() = 0;
    virtual std::string getStructDef();
    virtual void setTableName(const std::string& name) = 0;
    virtual const char* getColumnName_t2(const int& index) const = 0;
    virtual void pushColumnName(const char* name) = 0;
    virtual int getHeaderType();
    virtual int searchForeignKey(const std::string& table);
    /// Copies nothing.
    virtual ZQDBRowBase& operator=(const ZQDBRowBase& other);

    /// The text with every "x" replaced by "b".
    static std::string fillForTime(const char* schema);

    /// One semaphore with one unit for the whole process; never deleted.
    static ZQSimpleDBSem* s_semColumnVec;

protected:
    /// Enters a value object (owned from now on) under a column name, at the
    /// end of the column order.
    void addColumn(const char* name, ZQDBDataTypeBase* value);

    bool m_isGenerated = false;
    std::map<std::string, ZQDBDataTypeBase*> m_columnMap;
    std::vector<ZQDBDataTypeBase*> m_columnVec;
    std::string m_serialColumn;
    std::vector<std::string> m_primaryKeys;
    ZQSimpleDBSem* m_sem = nullptr;
};

/// Double-checked schema set-up of a row schema class: runs setup() once per
/// process under the schema semaphore; the flag is read with acquire and
/// written (last) with release, so building later objects takes no lock.
template <class Setup> void zqSchemaSetupOnce(ZQDBRowBase& row, std::atomic<bool>& initialized, Setup&& setup)
{
    if (initialized.load(std::memory_order_acquire))
        return;
    row.lock();
    struct Unlock {
        ZQDBRowBase& r;
        ~Unlock() { r.unLock(); }
    } unlock {row};
    if (!initialized.load(std::memory_order_relaxed)) {
        setup();
        initialized.store(true, std::memory_order_release);
    }
}

ZQMMDB_API_END
