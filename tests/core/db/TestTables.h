// Hand-made statements over small test tables, built the way the generated
// bindings build theirs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "db/DBtable.h"
#include "db/ZQDBDataType.h"
#include "sys/FXLocks.h"

// Item(id generated, big, name char[8], note heap text, whenAt timestamp)
constexpr const char* kItemDdl =
    "CREATE TABLE Item(id INTEGER PRIMARY KEY AUTOINCREMENT, big INTEGER, name TEXT, note TEXT, whenAt TEXT);"
    "CREATE TABLE Counter(id INTEGER PRIMARY KEY, value INTEGER NOT NULL);"
    "INSERT INTO Counter VALUES (1, 0);"
    "CREATE TABLE Log(msg TEXT);";

// The bound fields below locate these members by offsetof, so their types and sizes must match the
// field table.
struct Item_t {
    int id;
    long long big;
    // Eight bytes including the terminator: at most seven characters fit.
    char name[8];
    // Owned heap text. It is freed by the destructor and by setNote, and null means no note.
    char* note;
    DB_DATETIME whenAt;

    Item_t() : id(0), big(0), note(nullptr) { name[0] = '\0'; }
    ~Item_t()
    {
        delete[] note;
        note = nullptr;
    }
    // Copying is deleted because a copy would share note and free it twice.
    Item_t(const Item_t&) = delete;
    Item_t& operator=(const Item_t&) = delete;
    // Replaces the note with a copy of text. A null text leaves note null.
    void setNote(const char* text)
    {
        delete[] note;
        note = nullptr;
        if (text) {
            note = new char[std::strlen(text) + 1];
            std::strcpy(note, text);
        }
    }
};

// Registers with the transaction the way generated constructors do.
inline void registerStatement(DBtable* statement, DBtran* tran, const char* name)
{
    // The lock is held across addObject. Exceptions are caught inside it, so the Unlock below is
    // always reached.
    DBtable::DBCriticalSection.Lock();
    if (tran) {
        try {
            // If addObject throws, the error is only logged and the statement stays unjoined. The
            // transaction tests then expect its statements to fail with ZQDB_ERR_NOT_JOINED.
            tran->addObject(statement);
        } catch (...) {
            log_error("tests/core/db/TestTables.h", __LINE__, "%s Constructor [0x%08x], caught an exception", name,
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(statement)));
        }
    }
    DBtable::DBCriticalSection.Unlock();
}

class ItemTable : public DBtable {
public:
    explicit ItemTable(DBtran* tran = nullptr) : DBtable("Item", 0, tran)
    {
        m_headerType = 1;
        m_columnList = "id, big, name, note, whenAt";
        m_keyColumn = "id";
        // The key row is this statement's own row buffer.
        m_keyRow = &m_row;
        m_description = "Table Item";
        setOrderBy("id");
        // The fields are bound before registration, so the statement is complete when it joins a
        // transaction.
        dataBindClearFirstTime();
        registerStatement(this, tran, "Item");
    }
    ~ItemTable() override { dataBindClear(); }
    void dataBindClearFirstTime() override
    {
        // The table is static and shared by every ItemTable. The size 8 on name must equal the
        // char array's length.
        static const ZqRowField fields[] = {
            {"id", offsetof(Item_t, id), ZqFieldKind::Int32, 0, false},
            {"big", offsetof(Item_t, big), ZqFieldKind::Int64, 0, false},
            {"name", offsetof(Item_t, name), ZqFieldKind::FixedText, 8, false},
            {"note", offsetof(Item_t, note), ZqFieldKind::HeapText, 0, false},
            {"whenAt", offsetof(Item_t, whenAt), ZqFieldKind::DateTime, 0, false},
        };
        // The count 5 must equal the number of entries in fields.
        bindRowFields(fields, 5, &m_row);
    }
    Item_t* getDataPtr() { return &m_row; }

private:
    Item_t m_row;
};

struct Counter_t {
    int id = 0;
    int value = 0;
};

class CounterTable : public DBtable {
public:
    explicit CounterTable(DBtran* tran = nullptr) : DBtable("Counter", 0, tran)
    {
        m_headerType = 1;
        m_columnList = "id, value";
        // Counter has no key column set, unlike Item.
        m_keyColumn = "";
        dataBindClearFirstTime();
        registerStatement(this, tran, "Counter");
    }
    ~CounterTable() override { dataBindClear(); }
    void dataBindClearFirstTime() override
    {
        static const ZqRowField fields[] = {
            {"id", offsetof(Counter_t, id), ZqFieldKind::Int32, 0, false},
            {"value", offsetof(Counter_t, value), ZqFieldKind::Int32, 0, false},
        };
        bindRowFields(fields, 2, &m_row);
    }
    Counter_t* getDataPtr() { return &m_row; }

private:
    Counter_t m_row;
};

// Result row of the test procedures and cursors: a number and a text.
struct Pair_t {
    int num = 0;
    // The 64 bytes must match the FixedText size in the field tables of PairProc and ItemCursor.
    char text[64] = {};
};

// Procedure with an int and a text input (values clause "%d,'%s'").
class PairProc : public DBtable {
public:
    PairProc(const char* name, DBtran* tran = nullptr) : DBtable(name, 0, tran)
    {
        m_headerType = 2;
        m_columnList = "num, text";
        std::strcpy(m_stamp, "00010003027400100000");
        dataBindClearFirstTime();
        registerStatement(this, tran, name);
    }
    void dataBindClearFirstTime() override
    {
        static const ZqRowField fields[] = {
            {"num", offsetof(Pair_t, num), ZqFieldKind::Int32, 0, false},
            {"text", offsetof(Pair_t, text), ZqFieldKind::FixedText, 64, false},
        };
        bindRowFields(fields, 2, &m_row);
    }
    void setValues(int num, const char* text)
    {
        // There are two paths. The new base gets typed input values bound in order (num, then
        // text). The other path formats them into the values clause.
        if (b_newDBBase) {
            ClearBoundInputs();
            BindInput(new ZQDBInt(num));
            BindInput(new ZQDB_string(text));
            m_inputsBound = true;
        } else {
            // The space reserved is the format's 7 characters, plus 14 for the number, plus the
            // text length, plus 2. For text "abc" that is 7+14+3+2 = 26.
            valuesClauseCheck(static_cast<int>(std::strlen("%d,'%s'")) + 14 + static_cast<int>(std::strlen(text)) + 2);
            CallDBsprintfWrapper("%d,'%s'", num, text);
        }
    }
    Pair_t* getDataPtr() { return &m_row; }

private:
    Pair_t m_row;
};

// Cursor over Item: a T-SQL batch with an int and a text placeholder, and the
// SQLite query that runs in its place.
class ItemCursor : public DBtable {
public:
    // The T-SQL batch is only formatted. The SQLite query set in the constructor is what runs,
    // with ?1 and ?2 in place of %d and '%s'.
    static constexpr const char* kBatch =
        "SET NOCOUNT ON \n\tselect id, note from Item where id >= %d and note <> '%s' order by id \n\tSET NOCOUNT OFF";
    explicit ItemCursor(DBtran* tran = nullptr) : DBtable("ItemCursor", 0, tran)
    {
        m_headerType = 3;
        m_columnList = "num, text";
        setCursorQuery("SELECT id AS num, note AS text FROM Item WHERE id >= ?1 AND note <> ?2 ORDER BY id");
        dataBindClearFirstTime();
        registerStatement(this, tran, "ItemCursor");
    }
    void dataBindClearFirstTime() override
    {
        static const ZqRowField fields[] = {
            {"num", offsetof(Pair_t, num), ZqFieldKind::Int32, 0, false},
            {"text", offsetof(Pair_t, text), ZqFieldKind::FixedText, 64, false},
        };
        bindRowFields(fields, 2, &m_row);
    }
    void setValues(int id, const char* note)
    {
        // The size reserved is twice the batch length plus the note length plus 12. For note "x"
        // that is 2*(len(kBatch)+1+12).
        querySizeCheck(2 * (static_cast<int>(std::strlen(kBatch)) + static_cast<int>(std::strlen(note)) + 12), false);
        CallDBsprintfWrapper(kBatch, id, note);
    }
    Pair_t* getDataPtr() { return &m_row; }

private:
    Pair_t m_row;
};
