// Statement base and transaction of the management database layer.
//
// Every generated binding derives DBtable; facades and table classes read and
// write through it. Values are always bound: printf-style conditions and
// updates are turned into '?' parameters, never printed into SQL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class FXCriticalSection;
class ZQDBRowBase;
class ZQDBDataTypeBase;
class DBtable;
class ZQSimpleDBConnObject;

// How a generated binding describes one field of its row structure to the layer.
enum class ZqFieldKind : std::uint8_t {
    Int32,     // "i"
    Int64,     // "b" and "x"
    FixedText, // "sN" / "uN": char[width], cut to width-1 bytes and terminated
    HeapText,  // "s" / "u" without a size: char* owned by the row (new[])
    DateTime   // "t": DB_DATETIME
};

struct ZqRowField {
    const char* column;   // column name as the database knows it
    std::size_t offset;   // offset of the field inside the row structure
    ZqFieldKind kind;
    int width;            // bytes of a FixedText field; 0 otherwise
    bool secret;          // never logged, masked in dumps
};

// Transaction on the calling thread's connection. Starts nest per thread:
// only the outermost commit commits, a rollback at any depth rolls the whole
// unit back.
class DBtran {
public:
    explicit DBtran(bool startNow = false);
    ~DBtran();
    DBtran(const DBtran&) = delete;
    DBtran& operator=(const DBtran&) = delete;

    int startTran();                    // 0 = started
    int commitTran(bool keepOpen = false);
    int rollbackTran();
    bool isStarted() const;
    void addObject(DBtable* statement); // joins a statement; may throw

    // Last failure of this transaction.
    int getLastErrorCode() const;
    const char* getErrorStr(int code) const;

private:
    struct Impl;
    Impl* m_impl;
};

class DBtable {
public:
    DBtable(const char* objectName, int flags, DBtran* tran);
    virtual ~DBtable();
    DBtable(const DBtable&) = delete;
    DBtable& operator=(const DBtable&) = delete;

    static bool b_newDBBase;                 // typed inputs (true, the default) or printed values clause
    static FXCriticalSection DBCriticalSection; // statement registration lock

    // Per binding, generated: bind the row fields / release that binding.
    virtual void dataBindClearFirstTime();
    virtual void dataBindClear();

    void setOrderBy(const char* columns);
    void setExtIndicatorArray(std::int64_t* indicators);
    void setIsolationType(int type);

    int setWhere(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int rowUpdate(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    int rowInsert(bool returnKey = true);
    int rowDelete();
    int getRowsInTable(int& error, bool useWhere = true);
    int closeCursor();

    int valuesClauseCheck(int estimatedLength);
    int querySizeCheck(int length, bool flag);
    int CallDBsprintfWrapper(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

    void ClearBoundInputs();                 // deletes the inputs it owns
    void BindInput(ZQDBDataTypeBase* value); // takes ownership

    const char* getErrorStr(int code) const;
    const char* getObjectName() const;
    ZQSimpleDBConnObject* getConnObject() const;

protected:
    // Called by generated dataBindClearFirstTime: the row structure's layout.
    void bindRowFields(const ZqRowField* fields, int count, void* row);
    // Cursors: the SQLite query that runs here in place of the T-SQL batch;
    // the batch's %d/%s placeholders become its ?1..?N in order.
    void setCursorQuery(const char* sqliteQuery);

    // Fixed fields written by the generated constructors.
    const char* m_description = nullptr;
    int m_headerType = 0;                    // 1 table, 2 procedure, 3 cursor
    const char* m_columnList = nullptr;
    const char* m_keyColumn = nullptr;       // generated key column of a table
    void* m_keyRow = nullptr;                // row that receives the generated key
    void* m_keyRow2 = nullptr;
    char m_stamp[21] = {};
    ZQDBRowBase* m_rowSchema = nullptr;      // owned by the statement class
    bool m_inputsBound = false;

private:
    friend int getOneRow(DBtable*, bool, int, int);
    friend int getNextRow(DBtable*, int*, int, int);
    friend class DBtran;
    struct Impl;
    Impl* m_impl;
};

// 0 a row is in the row structure, 100 no (more) data, other: database error.
int getOneRow(DBtable* statement, bool flag = false, int timeout = -1, int reserved = 0);
int getNextRow(DBtable* statement, int* counter, int timeout = -1, int reserved = 0);

void log_error(const char* file, int line, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
