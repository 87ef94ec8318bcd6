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

    /// Takes one unit, waiting until one is free.
    void wait();
    /// Gives back count units.
    void release(int count);

private:
    ZqSemaphoreH* m_sem = nullptr;
};

/// Counting semaphore of the row schema classes, over ZqSemaphore.
class ZQSimpleDBSem {
public:
    /// A semaphore with units free; throws as ZqSemaphore does, or
    /// std::bad_alloc.
    explicit ZQSimpleDBSem(int units);
    ~ZQSimpleDBSem();
    ZQSimpleDBSem(const ZQSimpleDBSem&) = delete;
    ZQSimpleDBSem& operator=(const ZQSimpleDBSem&) = delete;

    /// Takes one unit, waiting until one is free.
    void wait();
    /// Gives back count units.
    void release(int count);

private:
    ZqSemaphore* m_sem = nullptr;
};

/// Base of the generated row schema classes (_t2): the typed value objects
/// of one row, by column name and in column order, and the questions the
/// database layer asks about the row's table. Generated classes answer the
/// pure members from class-wide data set up once (zqSchemaSetupOnce).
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
    /// Name of the column at index in the class-wide column order; empty when
    /// index is outside it.
    virtual std::string getColumnName(const int& index);
    /// A copy of the column vector (the object keeps ownership).
    virtual std::vector<ZQDBDataTypeBase*> getData();
    /// Position of the serial (identity) column in the column order; -1 when
    /// the table has none.
    virtual int getSerialColNum() = 0;
    /// Name of the table, procedure or cursor the row belongs to.
    virtual std::string getTableName() = 0;
    /// Condition on the primary key, "Key1 = ? AND Key2 = ?"; empty when the
    /// row has no primary key (procedure and cursor rows).
    virtual std::string getPrimaryWhere() = 0;
    /// The value objects of the primary key columns, in key order (owned by
    /// this object).
    virtual std::vector<ZQDBDataTypeBase*> getPrimaryData() = 0;
    /// Type codes of the columns, each followed by '|', a 64-bit time shown as
    /// 'b'; empty in the base.
    virtual std::string getStructDef();
    /// Sets the class-wide name returned by getTableName.
    virtual void setTableName(const std::string& name) = 0;
    /// Name of the column at index in the class-wide column order; null when
    /// index is outside it.
    virtual const char* getColumnName_t2(const int& index) const = 0;
    /// Appends a name to the class-wide column order (null: an empty name).
    virtual void pushColumnName(const char* name) = 0;
    /// Kind of the row: 1 table, 2 procedure, 3 cursor; -1 in the base.
    virtual int getHeaderType();
    /// Always 0: the base keeps no foreign keys (a generated class hands its
    /// own out through getForeignKeyMap).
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

    bool m_isGenerated = false;                           ///< set true by every generated constructor
    std::map<std::string, ZQDBDataTypeBase*> m_columnMap; ///< value objects by column name (owned)
    std::vector<ZQDBDataTypeBase*> m_columnVec;           ///< the same value objects in column order
    std::string m_serialColumn;                           ///< name of the serial column; empty when none
    std::vector<std::string> m_primaryKeys;               ///< primary key column names in key order
    /// A one-unit semaphore of this object, made by the constructor and
    /// deleted by the destructor; lock and unLock use the class-wide one. Null
    /// when there was no memory for it: nothing takes it, and the
    /// constructor throws nothing.
    ZQSimpleDBSem* m_sem = nullptr;
};

/// Double-checked schema set-up of a row schema class: runs setup() once per
/// process under the schema semaphore; the flag is read with acquire and
/// written (last) with release, so building later objects takes no lock.
template <class Setup> inline void zqSchemaSetupOnce(ZQDBRowBase& row, std::atomic<bool>& initialized, Setup&& setup)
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
