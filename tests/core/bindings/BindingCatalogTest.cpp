// The generated bindings against their descriptions, all of them in one
// table-driven walk, plus what the bindings do with a real database: a full
// row of every table written and read back, procedure inputs reaching the
// routine in both database bases, a failed registration, the cursor.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Db/BindingCatalog.h"
#include "Db/Cursor/MMS2GetMaxEntityIdForLDConfig.h"
#include "Db/Proc/MMGetListOfMountPathStatusForCopy.h"
#include "Db/Proc/MMS2getArchGrpNCopyListByLibId.h"
#include "Db/Proc/ZqTestEcho.h"
#include "Db/Tbl/MMConfigs.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "db/ZqDbTesting.h"
#include "db/ZqTableFunction.h"
#include "support/RecordingSink.h"
#include "support/ZqTestDb.h"
#include "sys/FXLocks.h"

namespace {

// Sets the database base for one scope.
class ScopedBase {
public:
    // Same save-and-restore as in the other binding tests: b_newDBBase is global, so every test
    // restores it on leaving.
    explicit ScopedBase(bool newBase) : m_saved(DBtable::b_newDBBase) { DBtable::b_newDBBase = newBase; }
    ~ScopedBase() { DBtable::b_newDBBase = m_saved; }

private:
    bool m_saved;
};

// ---------------------------------------------------------------------------
// What a description implies, computed here from the catalog's data.

std::string join(const std::vector<std::string>& items, const char* sep, const char* suffix = "")
{
    // Puts sep between items and suffix after each: {"a","b"}, " AND ", " = ?" gives "a = ? AND b
    // = ?"; no items give "".
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += sep;
        out += item + suffix;
    }
    return out;
}

std::vector<std::string> columnNames(const ZqCatalogEntry& e)
{
    std::vector<std::string> names;
    for (const ZqCatalogColumn& c : e.columns)
        names.push_back(c.name);
    return names;
}

int columnIndex(const ZqCatalogEntry& e, const std::string& name)
{
    for (std::size_t i = 0; i < e.columns.size(); ++i)
        if (name == e.columns[i].name)
            return static_cast<int>(i);
    // -1 when the column is not in the entry; callers assert the index is at least 0 before using
    // it.
    return -1;
}

// The item's base letter and size ("u1021" -> 'u', 1021; "s" -> 's', 0).
char itemBase(const char* item) { return item[0]; }
int itemSize(const char* item) { return item[1] ? std::atoi(item + 1) : 0; }

// 'i' is a 32-bit int, 'b' and 'x' are 64-bit, 't' is a timestamp, and every other letter, 'u' and
// 's' included, is a string.
int typeCodeOf(const char* item)
{
    switch (itemBase(item)) {
    case 'i': return ZQDB_TYPE_INT;
    case 'b':
    case 'x': return ZQDB_TYPE_INT64;
    case 't': return ZQDB_TYPE_DATETIME;
    default: return ZQDB_TYPE_STRING;
    }
}

// Like typeCodeOf, except that texts split by size: "u1021" is a fixed buffer inside the row, "s"
// (size 0) a heap pointer.
ZqFieldKind kindOf(const char* item)
{
    switch (itemBase(item)) {
    case 'i': return ZqFieldKind::Int32;
    case 'b':
    case 'x': return ZqFieldKind::Int64;
    case 't': return ZqFieldKind::DateTime;
    default: return itemSize(item) ? ZqFieldKind::FixedText : ZqFieldKind::HeapText;
    }
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// 1 is Tbl, 2 is Proc, any other value Cursor; the catalog test asserts that the type lies in
// 1..3.
const char* headerDir(int headerType) { return headerType == 1 ? "Tbl" : headerType == 2 ? "Proc" : "Cursor"; }

// ---------------------------------------------------------------------------
// Rows handled through their layout.

template <class T> T& at(void* row, const ZqRowField& f)
{
    // Reinterprets the bytes at the field's offset as T, so T must match the field's kind.
    return *reinterpret_cast<T*>(static_cast<char*>(row) + f.offset);
}
template <class T> const T& at(const void* row, const ZqRowField& f)
{
    return *reinterpret_cast<const T*>(static_cast<const char*>(row) + f.offset);
}

// The longest text a field holds: width-1 bytes; Unicode columns get
// two-byte characters (and one ASCII byte when the count is odd), the others
// ASCII with quotes in it.
std::string longestText(const ZqCatalogColumn& c, int width, int seed)
{
    std::string text;
    // width - 1 leaves room for the terminator. For a Unicode field of width 8, n is 7: three
    // two-byte "ü" give 6 bytes, then one 'a'.
    const std::size_t n = static_cast<std::size_t>(width - 1);
    if (itemBase(c.item) == 'u') {
        while (text.size() + 2 <= n)
            text += "\xC3\xBC"; // u with diaeresis
        if (text.size() < n)
            text += 'a';
    } else {
        // Quotes, a double dash and a semicolon, so any text that is spliced into SQL instead of
        // bound would break the round trip; the seed makes rows with different seeds differ.
        const std::string pattern = "O'Brien \"" + std::to_string(seed) + "\" -- ; ";
        while (text.size() < n)
            text += pattern[text.size() % pattern.size()];
    }
    return text;
}

std::string heapText(const ZqCatalogColumn& c, int seed)
{
    // Starts with the column name so each heap text differs, holds a three-byte euro sign and
    // quotes, and is padded to at least 5000 bytes.
    std::string text = std::string(c.name) + " heap text 'quoted' \xE2\x82\xAC " + std::to_string(seed) + ": ";
    while (text.size() < 5000)
        text += "0123456789abcdefghijklmnopqrstuvwxyz";
    return text;
}

void setHeap(void* row, const ZqRowField& f, const std::string& text)
{
    char*& p = at<char*>(row, f);
    // Copies before freeing the old text, so refilling a field does not leak; the row then holds
    // an array-new buffer.
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    delete[] p;
    p = copy;
}

// Fills every field: 32-bit values near the top of their range, 64-bit values
// above 2^32, longest texts, heap texts, a full timestamp.
void fillRow(const ZqCatalogEntry& e, void* row, int seed)
{
    // Values depend on seed and column index. Int32 gives INT_MAX - seed*1000 - i, so seed 7,
    // column 2 is 2147476645. Int64 gives 2^40 + seed*1000003 + i, so seed 1, column 0 is
    // 1099512627779, which only a 64-bit field keeps.
    const ZqRowLayout& layout = e.layout();
    for (int i = 0; i < layout.count; ++i) {
        const ZqRowField& f = layout.fields[i];
        const ZqCatalogColumn& c = e.columns[static_cast<std::size_t>(i)];
        switch (f.kind) {
        case ZqFieldKind::Int32: at<int>(row, f) = INT_MAX - seed * 1000 - i; break;
        case ZqFieldKind::Int64: at<long long>(row, f) = (1LL << 40) + seed * 1000003LL + i; break;
        case ZqFieldKind::FixedText: {
            const std::string text = longestText(c, f.width, seed);
            // Copies the terminator too; text.size() + 1 is at most width, so the write stays
            // inside the buffer.
            std::memcpy(&at<char>(row, f), text.c_str(), text.size() + 1);
            break;
        }
        case ZqFieldKind::HeapText: setHeap(row, f, heapText(c, seed)); break;
        case ZqFieldKind::DateTime: {
            DB_DATETIME& t = at<DB_DATETIME>(row, f);
            // The year follows the seed: seed 7 gives 2026.
            t.year = static_cast<std::int16_t>(2024 + seed % 5);
            t.month = 12;
            t.day = 31;
            t.hour = 23;
            t.minute = 59;
            t.second = 58;
            t.fraction = 123000000;
            break;
        }
        case ZqFieldKind::Float32: break; // bindings have no float columns
        }
    }
}

// Empty row: numbers 0, texts empty, heap texts null, timestamps cleared.
::testing::AssertionResult rowIsEmpty(const ZqCatalogEntry& e, const void* row)
{
    // Fails on the first non-empty field and names it; timestamps must also have both text buffers
    // empty.
    const ZqRowLayout& layout = e.layout();
    for (int i = 0; i < layout.count; ++i) {
        const ZqRowField& f = layout.fields[i];
        bool empty = true;
        switch (f.kind) {
        case ZqFieldKind::Int32: empty = at<int>(row, f) == 0; break;
        case ZqFieldKind::Int64: empty = at<long long>(row, f) == 0; break;
        case ZqFieldKind::FixedText: empty = at<char>(row, f) == '\0'; break;
        case ZqFieldKind::HeapText: empty = at<char*>(row, f) == nullptr; break;
        case ZqFieldKind::DateTime: {
            const DB_DATETIME& t = at<DB_DATETIME>(row, f);
            empty = t.year == 0 && t.month == 0 && t.day == 0 && t.hour == 0 && t.minute == 0 && t.second == 0 &&
                t.fraction == 0 && t.text[0] == '\0' && t.text2[0] == '\0';
            break;
        }
        case ZqFieldKind::Float32: break; // bindings have no float columns
        }
        if (!empty)
            return ::testing::AssertionFailure() << e.name << "." << f.column << " is not empty";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult rowsEqual(const ZqCatalogEntry& e, const void* a, const void* b)
{
    // Compares field by field and reports the first difference with both values shown. Heap texts
    // match when both are null or both hold the same bytes; timestamps compare their numeric parts
    // only.
    const ZqRowLayout& layout = e.layout();
    for (int i = 0; i < layout.count; ++i) {
        const ZqRowField& f = layout.fields[i];
        bool same = true;
        std::string shown;
        switch (f.kind) {
        case ZqFieldKind::Int32:
            same = at<int>(a, f) == at<int>(b, f);
            shown = std::to_string(at<int>(a, f)) + " vs " + std::to_string(at<int>(b, f));
            break;
        case ZqFieldKind::Int64:
            same = at<long long>(a, f) == at<long long>(b, f);
            shown = std::to_string(at<long long>(a, f)) + " vs " + std::to_string(at<long long>(b, f));
            break;
        case ZqFieldKind::FixedText:
            same = std::strcmp(&at<char>(a, f), &at<char>(b, f)) == 0;
            shown = std::string(&at<char>(a, f)) + " vs " + &at<char>(b, f);
            break;
        case ZqFieldKind::HeapText: {
            const char* x = at<char*>(a, f);
            const char* y = at<char*>(b, f);
            same = (x == nullptr) == (y == nullptr) && (x == nullptr || std::strcmp(x, y) == 0);
            shown = std::string(x ? "text" : "null") + " vs " + (y ? "text" : "null");
            break;
        }
        case ZqFieldKind::DateTime: {
            const DB_DATETIME& x = at<DB_DATETIME>(a, f);
            const DB_DATETIME& y = at<DB_DATETIME>(b, f);
            same = x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
                x.minute == y.minute && x.second == y.second && x.fraction == y.fraction;
            break;
        }
        case ZqFieldKind::Float32: break; // bindings have no float columns
        }
        if (!same)
            return ::testing::AssertionFailure() << e.name << "." << f.column << " differs: " << shown;
    }
    return ::testing::AssertionSuccess();
}

// Frees a row through its catalog entry, so each row type releases its own heap texts.
struct RowDeleter {
    const ZqCatalogEntry* entry;
    void operator()(void* row) const { entry->deleteRow(row); }
};
using RowPtr = std::unique_ptr<void, RowDeleter>;
RowPtr newRow(const ZqCatalogEntry& e) { return RowPtr(e.newRow(), RowDeleter {&e}); }

// ---------------------------------------------------------------------------

TEST(BindingCatalog, EveryBindingMatchesItsDescription)
{
    // One pass over every catalog entry, in the new base, checking the statement, the row layout,
    // the row schema object, keys and foreign keys against the entry's own data.
    const std::vector<ZqCatalogEntry>& all = ZqDbgenCatalog::entries();
    ASSERT_FALSE(all.empty());
    ScopedBase newBase(true);
    for (const ZqCatalogEntry& e : all) {
        SCOPED_TRACE(e.name);
        const std::vector<std::string> names = columnNames(e);
        const int type = e.headerType;
        ASSERT_TRUE(type >= 1 && type <= 3);
        // Type 2 entry "Foo" must live at "Db/Proc/Foo.h".
        EXPECT_EQ(std::string("Db/") + headerDir(type) + "/" + e.name + ".h", e.headerPath);
        // Header path of the failure report: the binding's folder, then its
        // binding or database name.
        const std::string reg = e.registrationHeader;
        const std::string folder = std::string("/Db/") + headerDir(type) + "/";
        EXPECT_TRUE(endsWith(reg, folder + e.name) || endsWith(reg, folder + e.dbName)) << reg;

        // Statement fields.
        std::unique_ptr<DBtable> stmt(e.newStatement(nullptr));
        const ZqStatementFields fx = e.fields(stmt.get());
        const char* prefix = type == 1 ? "Table " : type == 2 ? "Procedure " : "Cursor ";
        EXPECT_STREQ((prefix + std::string(e.name)).c_str(), fx.description);
        EXPECT_EQ(type, fx.headerType);
        EXPECT_EQ(join(names, ", "), fx.columnList);
        EXPECT_STREQ(e.dbName, stmt->getObjectName());
        if (type == 1) {
            ASSERT_NE(nullptr, fx.keyColumn);
            EXPECT_STREQ(e.generatedKey, fx.keyColumn);
            // The key row is the statement's row only when the table has a generated key column;
            // otherwise it is null.
            EXPECT_EQ(*e.generatedKey ? fx.row : nullptr, fx.keyRow);
            EXPECT_STREQ(e.revision, fx.revision);
            ASSERT_NE(nullptr, fx.revision);
            EXPECT_NE('\0', fx.revision[0]);
        } else {
            EXPECT_EQ(nullptr, fx.keyColumn);
            EXPECT_EQ(nullptr, fx.keyRow);
            EXPECT_EQ(nullptr, fx.revision);
        }
        EXPECT_EQ(nullptr, fx.keyRow2);
        // The stamp is always 21 bytes ending in a NUL; procedures carry the catalog stamp of at
        // most 20 characters, and the others are all NUL.
        ASSERT_EQ(21u, fx.stamp.size());
        EXPECT_EQ('\0', fx.stamp[20]);
        if (type == 2) {
            EXPECT_STREQ(e.stamp, fx.stamp.c_str());
            EXPECT_LE(std::strlen(e.stamp), 20u);
        } else {
            EXPECT_EQ(std::string(21, '\0'), fx.stamp);
        }
        EXPECT_NE(nullptr, fx.rowSchema);
        // One indicator per column, and the statement's indicator array must be the one its
        // connection object hands out.
        EXPECT_EQ(names.size(), fx.indicatorCount);
        ASSERT_NE(nullptr, stmt->getConnObject());
        EXPECT_EQ(fx.indicators, stmt->getConnObject()->getExtIndicatorArray());
        // For each sized Unicode column of a table, the expected buffer size is (size - 1) / 4 +
        // 1: "u1021" gives 1020 / 4 + 1 = 256.
        std::vector<std::size_t> unicode;
        if (type == 1)
            for (const ZqCatalogColumn& c : e.columns)
                if (itemBase(c.item) == 'u' && itemSize(c.item) > 0)
                    unicode.push_back(static_cast<std::size_t>((itemSize(c.item) - 1) / 4 + 1));
        EXPECT_EQ(unicode, fx.unicodeBufferSizes);
        EXPECT_TRUE(rowIsEmpty(e, fx.row));

        // Row layout: one field per column, in column order, of the column's kind.
        const ZqRowLayout& layout = e.layout();
        EXPECT_STREQ(e.dbName, layout.table);
        EXPECT_EQ(join(names, ", "), layout.columnList);
        ASSERT_EQ(static_cast<int>(names.size()), layout.count);
        for (int i = 0; i < layout.count; ++i) {
            const ZqRowField& f = layout.fields[i];
            const ZqCatalogColumn& c = e.columns[static_cast<std::size_t>(i)];
            EXPECT_STREQ(c.name, f.column);
            EXPECT_EQ(kindOf(c.item), f.kind) << c.name;
            EXPECT_EQ(kindOf(c.item) == ZqFieldKind::FixedText ? itemSize(c.item) : 0, f.width) << c.name;
            EXPECT_EQ(c.secret, f.secret) << c.name;
            if (i > 0) {
                EXPECT_GT(f.offset, layout.fields[i - 1].offset) << c.name;
            }
            EXPECT_LT(f.offset, e.rowSize);
        }

        // Row schema object, built twice: class-wide data filled once.
        std::unique_ptr<ZQDBRowBase> first(e.newSchema());
        std::unique_ptr<ZQDBRowBase> schema(e.newSchema());
        EXPECT_EQ(names, e.staticColumns());
        EXPECT_EQ(e.name, schema->getTableName());
        EXPECT_EQ(type, schema->getHeaderType());
        std::string declared;
        for (const ZqCatalogColumn& c : e.columns)
            declared += std::string(c.item) + "|";
        std::string expectedSchema = declared;
        // Items joined with a trailing "|", with 'x' shown as 'b': "i|x|s|" becomes "i|b|s|";
        // fillForTime must turn the declared string into the same text.
        for (char& ch : expectedSchema)
            if (ch == 'x')
                ch = 'b';
        EXPECT_EQ(expectedSchema, schema->getStructDef());
        EXPECT_EQ(expectedSchema, ZQDBRowBase::fillForTime(declared.c_str()));
        for (int i = 0; i < static_cast<int>(names.size()); ++i) {
            ASSERT_NE(nullptr, schema->getColumnName_t2(i));
            EXPECT_EQ(names[static_cast<std::size_t>(i)], schema->getColumnName_t2(i));
            EXPECT_EQ(names[static_cast<std::size_t>(i)], schema->getColumnName(i));
        }
        // Indexes outside 0..count-1 give null.
        EXPECT_EQ(nullptr, schema->getColumnName_t2(-1));
        EXPECT_EQ(nullptr, schema->getColumnName_t2(static_cast<int>(names.size())));
        const std::vector<ZQDBDataTypeBase*> values = schema->getData();
        ASSERT_EQ(names.size(), values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Each value carries its column's type code, starts null and is marked not updated.
            EXPECT_EQ(typeCodeOf(e.columns[i].item), values[i]->getDataType()) << e.columns[i].name;
            EXPECT_TRUE(values[i]->isNull());
            EXPECT_EQ(ZQDB_NOT_UPDATED, values[i]->getUpdated());
        }

        // Keys: tables only.
        const std::vector<std::string> keys = type == 1 ? e.primaryKey : std::vector<std::string>();
        EXPECT_EQ(join(keys, " AND ", " = ?"), schema->getPrimaryWhere());
        const std::vector<ZQDBDataTypeBase*> keyData = schema->getPrimaryData();
        ASSERT_EQ(keys.size(), keyData.size());
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int idx = columnIndex(e, keys[k]);
            ASSERT_GE(idx, 0) << keys[k];
            // The key values are the same objects as the column values, compared as pointers.
            EXPECT_EQ(values[static_cast<std::size_t>(idx)], keyData[k]) << keys[k];
        }
        // -1 unless a table names a serial column.
        EXPECT_EQ(type == 1 && *e.serial ? columnIndex(e, e.serial) : -1, schema->getSerialColNum());

        // Foreign keys: each referenced table with its column pairs.
        std::map<std::string, std::map<std::string, std::string>> fks;
        // Grouped as referenced table, then column, then referenced column, the shape
        // foreignKeyMap returns.
        for (const ZqCatalogForeignKey& fk : e.foreignKeys)
            fks[fk.table][fk.column] = fk.referenced;
        EXPECT_EQ(fks, e.foreignKeyMap(schema.get()));

        // The old database base has no row schema object.
        {
            // In the old base a statement has neither a row schema object nor a connection object.
            ScopedBase oldBase(false);
            std::unique_ptr<DBtable> old(e.newStatement(nullptr));
            EXPECT_EQ(nullptr, e.fields(old.get()).rowSchema);
            EXPECT_EQ(nullptr, old->getConnObject());
        }
    }
}

TEST(BindingCatalog, RowCopiesAreDeepOrAbsent)
{
    for (const ZqCatalogEntry& e : ZqDbgenCatalog::entries()) {
        SCOPED_TRACE(e.name);
        // A copy function exists exactly when the entry declares a copy constructor or copy
        // assignment.
        EXPECT_EQ(e.copyConstructor, e.copyRow != nullptr);
        EXPECT_EQ(e.copyAssignment, e.assignRow != nullptr);
        RowPtr empty = newRow(e);
        EXPECT_TRUE(rowIsEmpty(e, empty.get()));
        if (e.copyRow) {
            RowPtr source = newRow(e);
            fillRow(e, source.get(), 1);
            RowPtr copy(e.copyRow(source.get()), RowDeleter {&e});
            RowPtr reference = newRow(e);
            fillRow(e, reference.get(), 1);
            // The source is destroyed before comparing; the copy must still equal a row filled
            // with the same seed, which a copy sharing heap texts with its source would fail to
            // do.
            source.reset(); // the copy owns its own texts
            EXPECT_TRUE(rowsEqual(e, reference.get(), copy.get()));
            RowPtr emptyCopy(e.copyRow(empty.get()), RowDeleter {&e});
            EXPECT_TRUE(rowIsEmpty(e, emptyCopy.get()));
        }
        if (e.assignRow) {
            RowPtr target = newRow(e);
            fillRow(e, target.get(), 2);
            RowPtr source = newRow(e);
            fillRow(e, source.get(), 3);
            e.assignRow(target.get(), source.get());
            EXPECT_TRUE(rowsEqual(e, source.get(), target.get()));
            // Assigning a row to itself keeps every field.
            e.assignRow(target.get(), target.get()); // self-assignment keeps the row
            EXPECT_TRUE(rowsEqual(e, source.get(), target.get()));
            // Assigning an empty row must clear the target, heap texts included.
            e.assignRow(target.get(), empty.get()); // heap texts back to null
            EXPECT_TRUE(rowIsEmpty(e, target.get()));
        }
    }
}

TEST(BindingCatalog, EveryTableRoundTripsAFullRow)
{
    // Each table starts empty in the fresh database, so the single insert is the only row the
    // unconditioned read can return.
    ZqTestDatabase db;
    int tables = 0;
    for (const ZqCatalogEntry& e : ZqDbgenCatalog::entries()) {
        if (e.headerType != 1)
            continue;
        SCOPED_TRACE(e.name);
        ++tables;
        std::unique_ptr<DBtable> writer(e.newStatement(nullptr));
        void* written = e.fields(writer.get()).row;
        fillRow(e, written, 7);
        ASSERT_EQ(0, writer->rowInsert()) << writer->getErrorStr(writer->getLastErrorCode());

        // Read back the only row of the table.
        {
            // The read without a condition is done inside the scope of a ZqAllowFullScans object.
            ZqAllowFullScans wholeTable;
            std::unique_ptr<DBtable> reader(e.newStatement(nullptr));
            ASSERT_EQ(0, getOneRow(reader.get())) << reader->getErrorStr(reader->getLastErrorCode());
            EXPECT_TRUE(rowsEqual(e, written, e.fields(reader.get()).row));
        }

        // And by its first key column, through a bound condition.
        if (!e.primaryKey.empty()) {
            const int idx = columnIndex(e, e.primaryKey[0]);
            const ZqRowField& f = e.layout().fields[idx];
            std::unique_ptr<DBtable> keyed(e.newStatement(nullptr));
            switch (f.kind) {
            // The condition is printf-formatted from the written value of the first key column.
            case ZqFieldKind::Int32: keyed->setWhere("%s = %d", f.column, at<int>(written, f)); break;
            case ZqFieldKind::Int64: keyed->setWhere("%s = %lld", f.column, at<long long>(written, f)); break;
            case ZqFieldKind::FixedText: keyed->setWhere("%s = '%s'", f.column, &at<char>(written, f)); break;
            case ZqFieldKind::HeapText: keyed->setWhere("%s = '%s'", f.column, at<char*>(written, f)); break;
            // This continue skips to the next entry, so tables keyed by a timestamp have no keyed
            // read.
            case ZqFieldKind::DateTime: continue;
            case ZqFieldKind::Float32: continue; // bindings have no float columns
            }
            ASSERT_EQ(0, getOneRow(keyed.get())) << keyed->getErrorStr(keyed->getLastErrorCode());
            EXPECT_TRUE(rowsEqual(e, written, e.fields(keyed.get()).row));
        }
    }
    EXPECT_GT(tables, 0);
}

// Each table gets a row first so the UPDATEs touch something; every plain "i" column must reject
// values outside the signed 32-bit range and text, while accepting both bounds.
TEST(BindingCatalog, ThirtyTwoBitColumnsHoldOnlyThirtyTwoBitNumbers)
{
    ZqTestDatabase db;
    int columns = 0;
    for (const ZqCatalogEntry& e : ZqDbgenCatalog::entries()) {
        if (e.headerType != 1)
            continue;
        SCOPED_TRACE(e.name);
        std::unique_ptr<DBtable> writer(e.newStatement(nullptr));
        fillRow(e, e.fields(writer.get()).row, 7);
        ASSERT_EQ(0, writer->rowInsert()) << writer->getErrorStr(writer->getLastErrorCode());
        for (const ZqCatalogColumn& c : e.columns) {
            if (std::string(c.item) != "i")
                continue;
            ++columns;
            const std::string set = std::string("UPDATE \"") + e.dbName + "\" SET \"" + c.name + "\" = ";
            for (const char* bad : {"2147483648", "-2147483649", "4294967296", "'seven'"})
                EXPECT_THROW(db.exec(set + bad), std::runtime_error) << c.name << " = " << bad;
            for (const char* good : {"2147483647", "-2147483648"})
                EXPECT_NO_THROW(db.exec(set + good)) << c.name << " = " << good;
        }
    }
    EXPECT_GT(columns, 0);
}

TEST(BindingCatalog, NewDatabaseHoldsEveryIndexAndRoutineBodyItsDescriptionsDeclare)
{
    ZqTestDatabase db;
    int indexes = 0;
    for (const ZqCatalogEntry& e : ZqDbgenCatalog::entries()) {
        SCOPED_TRACE(e.name);
        for (const std::vector<std::string>& ix : e.indexes) {
            ++indexes;
            // An index of the table whose columns are exactly these, in order.
            const std::string columns = join(ix, ",");
            // Looks for an index of the table whose column names, in seqno order and joined by
            // commas, equal the declared list; an empty result means there is none.
            const std::string found = db.queryText(
                "SELECT l.name FROM pragma_index_list('" + std::string(e.dbName) +
                "') l WHERE (SELECT group_concat(name, ',') FROM (SELECT i.name FROM pragma_index_info(l.name) i "
                "ORDER BY i.seqno)) = '" +
                columns + "'");
            EXPECT_FALSE(found.empty()) << columns;
        }
        if (e.headerType == 2) {
            // A procedure's stored body must equal the catalog text exactly.
            EXPECT_EQ(std::string(e.routineBody),
                      db.queryText("SELECT body FROM zq_routine WHERE name = '" + std::string(e.dbName) + "'"));
            if (*e.native) { // a C++ routine the library registers
                EXPECT_NE(nullptr, zqdb::findTableFunction(e.native)) << e.native;
            }
        }
    }
    EXPECT_GT(indexes, 0);
}

TEST(BindingCatalog, NoBodyLeavesATableBehindOnTheConnection)
{
    // A cursor's query or a procedure's body is one call's work: what it
    // keeps between statements lives in the statement (a WITH clause), never
    // in a table it creates, which a call stopped early would leave on the
    // connection for the next call to trip over. The printed T-SQL batches
    // are never run.
    int bodies = 0;
    for (const ZqCatalogEntry& e : ZqDbgenCatalog::entries()) {
        for (const char* text : {e.sqliteQuery, e.routineBody}) {
            // Null or empty texts are skipped.
            if (text == nullptr || *text == '\0')
                continue;
            ++bodies;
            // Upper-cased, so lower-case spellings of the banned words are caught as well.
            std::string upper(text);
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (const char* word : {"CREATE ", "TEMP.", "DROP "})
                EXPECT_EQ(std::string::npos, upper.find(word)) << e.name << " holds " << word;
        }
    }
    EXPECT_GT(bodies, 0);
}

// ---------------------------------------------------------------------------

struct EchoCase {
    const char* text;
    int number;
    // Printed as an N'' literal in the old base, as the check at the end of the next test shows.
    const char* ntext;
    long long big;
};

TEST(ProcedureBinding, InputsReachTheRoutineUnchangedInBothBases)
{
    ZqTestDatabase db;
    // Returns its four inputs as the four outputs, so any change to an input shows in the row.
    db.installRoutine("ZqTestEcho", "SELECT ?1 AS o_text, ?2 AS o_number, ?3 AS o_ntext, ?4 AS o_big");
    // Quotes, a statement-breaking text, lone and doubled quotes, printf directives, empty text,
    // multibyte characters, and the int and long long extremes.
    const EchoCase cases[] = {
        {"O'Brien", 7, "l'\xC3\xA9t\xC3\xA9", 1LL << 40},
        {"'; DROP TABLE MMConfigs; --", -1, "N'x'", -(1LL << 35)},
        {"''", INT_MAX, "'", LLONG_MIN},
        {"%s %d \"quoted\"", INT_MIN, "", 0},
        {"", 0, "\xE2\x82\xAC '", LLONG_MAX},
    };
    for (bool newBase : {true, false}) {
        ScopedBase base(newBase);
        for (const EchoCase& c : cases) {
            SCOPED_TRACE(std::string(newBase ? "new base: " : "old base: ") + c.text);
            ZqTestEcho stmt(nullptr);
            ASSERT_EQ(0, stmt.setValues(c.text, c.number, c.ntext, c.big));
            ASSERT_EQ(0, getOneRow(&stmt)) << stmt.getErrorStr(stmt.getLastErrorCode());
            const ZqTestEcho_t* row = stmt.getDataPtr();
            ASSERT_NE(nullptr, row->o_text);
            EXPECT_STREQ(c.text, row->o_text);
            EXPECT_EQ(c.number, row->o_number);
            EXPECT_STREQ(c.ntext, row->o_ntext);
            EXPECT_EQ(c.big, row->o_big);
        }
    }
    // The T-SQL statement of the old base: quotes of every text doubled.
    ScopedBase oldBase(false);
    ZqTestEcho stmt(nullptr);
    ASSERT_EQ(0, stmt.setValues("O'Brien", 7, "it's", 1LL << 40));
    // Texts quoted with each quote doubled, the second text N-prefixed, and the numbers bare: 1 <<
    // 40 prints as 1099511627776.
    EXPECT_STREQ("'O''Brien',7,N'it''s',1099511627776", stmt.getPrintedText());
}

TEST(ProcedureBinding, SharedProceduresBindTheirInputsInOrder)
{
    ZqTestDatabase db;
    // Gives two rows, n = 1 and 2: with inputs 12 and 1, o_MountPathId is 12*100 + n (1201, 1202)
    // and the status is 1.
    db.installRoutine("MMGetListOfMountPathStatusForCopy",
                      "SELECT ?1 * 100 + n AS o_MountPathId, ?2 AS o_Status, n AS o_reserveParam "
                      "FROM (SELECT 1 AS n UNION ALL SELECT 2) ORDER BY n");
    // Copy 4 of storage policy 3 writes through drive pool "g" of library 3.
    db.exec("INSERT INTO archGroup (id, name) VALUES (3, 'SP \xC3\xBC');"
            "INSERT INTO archGroupCopy (id, archGroupId, name) VALUES (4, 3, 'copy ''1''');"
            "INSERT INTO MMMasterPool (MasterPoolId, LibraryId) VALUES (6, 3);"
            "INSERT INTO MMDrivePool (drivePoolId, drivePoolName, masterPoolId) VALUES (7, 'g', 6);"
            "INSERT INTO MMDataPath (copyId, drivePoolId) VALUES (4, 7);");
    for (bool newBase : {true, false}) {
        ScopedBase base(newBase);
        SCOPED_TRACE(newBase ? "new base" : "old base");
        MMGetListOfMountPathStatusForCopy paths(nullptr);
        paths.setIsolationType(4);
        ASSERT_EQ(0, paths.setValues(12, 1));
        if (!newBase) {
            EXPECT_STREQ("12,1", paths.getPrintedText());
        }
        int counter = 0;
        std::vector<std::vector<int>> rows;
        int rc;
        // getNextRow gives 0 for each row and 100 at the end, carrying its position in counter.
        while ((rc = getNextRow(&paths, &counter)) == 0) {
            const MMGetListOfMountPathStatusForCopy_t* r = paths.getDataPtr();
            rows.push_back({r->o_MountPathId, r->o_Status, r->o_reserveParam});
        }
        EXPECT_EQ(100, rc);
        EXPECT_EQ((std::vector<std::vector<int>> {{1201, 1, 1}, {1202, 1, 2}}), rows);

        MMS2getArchGrpNCopyListByLibId groups(nullptr);
        ASSERT_EQ(0, groups.setValues(3));
        if (!newBase) {
            EXPECT_STREQ("3", groups.getPrintedText());
        }
        ASSERT_EQ(0, getOneRow(&groups)) << groups.getErrorStr(groups.getLastErrorCode());
        const MMS2getArchGrpNCopyListByLibId_t* g = groups.getDataPtr();
        EXPECT_EQ(3, g->groupId);
        EXPECT_STREQ("SP \xC3\xBC", g->groupName);
        EXPECT_EQ(4, g->copyId);
        // The doubled quote stored in SQL comes back as one quote.
        EXPECT_STREQ("copy '1'", g->copyName);
        EXPECT_STREQ("g", g->gName);
    }
}

TEST(ProcedureBinding, CopyConstructorCopiesTheRow)
{
    MMGetListOfMountPathStatusForCopy_t a;
    a.o_MountPathId = 5;
    a.o_Status = 6;
    a.o_reserveParam = 7;
    MMGetListOfMountPathStatusForCopy_t b(a);
    EXPECT_EQ(5, b.o_MountPathId);
    EXPECT_EQ(6, b.o_Status);
    EXPECT_EQ(7, b.o_reserveParam);
}

// ---------------------------------------------------------------------------

TEST(BindingRegistration, StatementOnATransactionIsRolledBackWithIt)
{
    ZqTestDatabase db;
    {
        // The insert is bound to this transaction, so the rollback must remove its row too.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        MMConfigs insert(&tran);
        zqdbgen::copyText(insert.getDataPtr()->name, sizeof insert.getDataPtr()->name, "rolled back");
        ASSERT_EQ(0, insert.rowInsert());
        ASSERT_EQ(0, tran.rollbackTran());
    }
    ZqAllowFullScans wholeTable;
    MMConfigs read(nullptr);
    // 100: the rolled-back row is gone.
    EXPECT_EQ(100, getOneRow(&read));
}

TEST(BindingRegistration, EveryConstructionTakesTheRegistrationLock)
{
    const std::vector<ZqCatalogEntry>& all = ZqDbgenCatalog::entries();
    std::atomic<int> built {0};
    // While this thread holds the lock, constructing any binding on the other thread must block,
    // so nothing may be counted after 100 ms; once the lock is released, every entry is built.
    DBtable::DBCriticalSection.Lock();
    std::thread builder([&] {
        for (const ZqCatalogEntry& e : all) {
            std::unique_ptr<DBtable> stmt(e.newStatement(nullptr)); // no transaction
            ++built;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(0, built.load()); // waiting on the lock this thread holds
    DBtable::DBCriticalSection.Unlock();
    builder.join();
    EXPECT_EQ(static_cast<int>(all.size()), built.load());
}

TEST(BindingRegistration, FailureIsLoggedAndTheStatementThenFails)
{
    ZqTestDatabase db;
    db.exec("INSERT INTO MMConfigs (name, value) VALUES ('a', 1)");
    db.installRoutine("MMGetListOfMountPathStatusForCopy",
                      "SELECT 1 AS o_MountPathId, 2 AS o_Status, 3 AS o_reserveParam");
    RecordingLogSink log;
    for (const ZqCatalogEntry& e : ZqDbgenCatalog::entries()) {
        SCOPED_TRACE(e.name);
        log.clear();
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Makes the next "addObject <dbName>" fail once with ZQDB_ERR_NOT_JOINED during
        // construction; the fault is cleared right after, so it affects only this statement.
        zqDbFailStatement((std::string("addObject ") + e.dbName).c_str(), 1, ZQDB_ERR_NOT_JOINED, "cannot join");
        std::unique_ptr<DBtable> stmt(e.newStatement(&tran));
        zqDbClearFaults();

        char address[16];
        // The statement's address, as logged: the low 32 bits as eight hex digits in brackets.
        std::snprintf(address, sizeof address, "[0x%08x]",
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(stmt.get())));
        EXPECT_TRUE(log.contains(e.registrationHeader));
        if (e.registrationLine > 0) {
            EXPECT_TRUE(
                log.contains(std::string(e.registrationHeader) + ":" + std::to_string(e.registrationLine) + ":"));
        }
        EXPECT_TRUE(log.contains(std::string(e.name) + " Constructor " + address + ", caught an exception"));

        // The statement never runs outside its caller's transaction.
        const int rc = getOneRow(stmt.get());
        // Neither a row (0) nor no row (100): the statement reports an error.
        EXPECT_NE(0, rc);
        EXPECT_NE(100, rc);
        // Rolled back on each pass so the next entry starts a new transaction.
        tran.rollbackTran();
    }
    // Without a fault the same statements join and run.
    ZqAllowFullScans wholeTable;
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    MMConfigs ok(&tran);
    // MMConfigs holds the row 'a' inserted above, and the stub procedure returns its single row.
    EXPECT_EQ(0, getOneRow(&ok));
    MMGetListOfMountPathStatusForCopy proc(&tran);
    ASSERT_EQ(0, proc.setValues(1, 0));
    EXPECT_EQ(0, getOneRow(&proc));
    EXPECT_EQ(0, tran.commitTran());
}

// ---------------------------------------------------------------------------

TEST(CursorBinding, MaxEntityIdForEachEntityType)
{
    ZqTestDatabase db;
    for (bool newBase : {true, false}) {
        ScopedBase base(newBase);
        SCOPED_TRACE(newBase ? "new base" : "old base");
        // No controllers yet: no row for types 1 and 2, the fixed row otherwise.
        for (int type : {1, 2}) {
            MMS2GetMaxEntityIdForLDConfig cursor(nullptr);
            ASSERT_EQ(0, cursor.setValues(type));
            // With both controller tables empty, types 1 and 2 give no row at all.
            EXPECT_EQ(100, getOneRow(&cursor)) << cursor.getErrorStr(cursor.getLastErrorCode());
        }
    }
    // Drive controllers 3 and 9; library controllers 5, 8 and 2 with types 1, 4 and NULL.
    db.exec("INSERT INTO MMDriveController (DriveControllerId, DriveControllerName) VALUES (3, 'dc3'), (9, 'dc''9');"
            "INSERT INTO MMLibraryController (LibraryControllerId, LibraryControllerName, LibraryControllerType) "
            "VALUES (5, 'lc5', 1), (8, 'lc8', 4), (2, 'lc2', NULL);");
    struct Case {
        int type;
        int id;
        const char* name;
    } const cases[] = {{1, 9, "dc'9"}, {2, 5, "lc5"}, {3, -1, "N/A"}, {0, -1, "N/A"}, {-7, -1, "N/A"}};
    for (bool newBase : {true, false}) {
        ScopedBase base(newBase);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(newBase ? "new base, type " : "old base, type ") + std::to_string(c.type));
            MMS2GetMaxEntityIdForLDConfig cursor(nullptr);
            cursor.setIsolationType(4);
            ASSERT_EQ(0, cursor.setValues(c.type));
            ASSERT_EQ(0, getOneRow(&cursor)) << cursor.getErrorStr(cursor.getLastErrorCode());
            EXPECT_EQ(c.id, cursor.getDataPtr()->o_maxEntityId);
            EXPECT_STREQ(c.name, cursor.getDataPtr()->o_entityName);
        }
    }
    // The batch is the system's T-SQL text with the entity type printed in.
    MMS2GetMaxEntityIdForLDConfig cursor(nullptr);
    ASSERT_EQ(0, cursor.setValues(2));
    const std::string printed = cursor.getPrintedText();
    // The printed batch starts with the header that sets @entityType to 2.
    EXPECT_EQ(0u, printed.find("SET NOCOUNT ON \n\tDeclare @entityType\tinteger \n\tselect @entityType = 2 \n"));
    // The printed text is one character shorter than s_batch, so printing in the one-digit type
    // shortens the template by exactly one character.
    EXPECT_EQ(std::strlen(MMS2GetMaxEntityIdForLDConfig::s_batch) - 1, printed.size());
}

} // namespace

// A condition in different case, 'mms2_config_WAKE', finds 'MMS2_CONFIG_Wake', and the stored name
// comes back in its stored case.
TEST(TableBinding, TextConditionsIgnoreCaseLikeTheManagementDatabase)
{
    ZqTestDatabase db;
    db.exec("INSERT INTO MMConfigs (name, value) VALUES ('MMS2_CONFIG_Wake', 7);");
    MMConfigs configs(nullptr);
    configs.setIsolationType(4);
    ASSERT_EQ(0, configs.setWhere("name = '%s'", "mms2_config_WAKE"));
    ASSERT_EQ(0, getOneRow(&configs)) << configs.getErrorStr(configs.getLastErrorCode());
    EXPECT_EQ(7, configs.getDataPtr()->value);
    EXPECT_STREQ("MMS2_CONFIG_Wake", configs.getDataPtr()->name);
}
