/// \file
/// Statements of the table layer: the read of a row structure's table, the
/// fields of a join's row, and a query of the table layer's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Db/DbgenSupport.h"
#include "db/DBtable.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Read statement over the SQLite table of a row structure, built from the
/// row's field table: SELECT (its columns) FROM (its table) [WHERE ...]
/// [ORDER BY ...]. The statement's rowUpdate, rowDelete and rowInsert work on
/// the same table.
class MMRowStatement : public DBtable {
public:
    /// row: where fetched rows go (null: nowhere yet). tran: null or the
    /// caller's transaction, which the statement joins; when joining fails
    /// the statement refuses to run and its first call reports that.
    MMRowStatement(const ZqRowLayout& layout, void* row, DBtran* tran);
    ~MMRowStatement() override;

    /// Fetches go into another row of the same structure from now on (null:
    /// nowhere).
    void bindTo(void* row);
    /// The field table of the row structure the statement reads.
    const ZqRowLayout& layout() const { return m_layout; }

    /// Binds the fields of the row given at construction or by bindTo (none
    /// while it is null).
    void dataBindClearFirstTime() override;
    /// Releases the binding of the row's fields.
    void dataBindClear() override;

private:
    const ZqRowLayout& m_layout;
    void* m_row;
};

/// The fields of a structure that holds one row of each of several tables (a
/// join read in one statement): each part's field table, moved by the part's
/// place in the structure, one part after another, then single numbers. (Some
/// columns of one row are an MMColumns: tables/MMColumns.h.)
class MMJoinedFields {
public:
    /// part lies inside whole; its fields follow those added before.
    template <class Whole, class Part> void add(const Whole& whole, const Part& part)
    {
        addLayout(
            zqRowLayout(&part),
            static_cast<std::size_t>(reinterpret_cast<const char*>(&part) - reinterpret_cast<const char*>(&whole)));
    }
    /// A 32-bit number of whole, read from the column of that name.
    template <class Whole> void addInt(const Whole& whole, const std::int32_t& field, const char* column)
    {
        m_fields.push_back(
            {column,
             static_cast<std::size_t>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&whole)),
             ZqFieldKind::Int32, 0, false});
    }
    /// A 64-bit number of whole, read from the column of that name.
    template <class Whole> void addInt64(const Whole& whole, const std::int64_t& field, const char* column)
    {
        m_fields.push_back(
            {column,
             static_cast<std::size_t>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&whole)),
             ZqFieldKind::Int64, 0, false});
    }
    /// The fields added, in order (valid until the next add).
    const ZqRowField* fields() const { return m_fields.data(); }
    /// The number of fields added.
    int count() const { return static_cast<int>(m_fields.size()); }

private:
    void addLayout(const ZqRowLayout& layout, std::size_t at);
    std::vector<ZqRowField> m_fields;
};

/// The columns of layout as a select list of the table named alias in a join:
/// alias."Column1", alias."Column2", ...
std::string mmQualifiedColumns(const ZqRowLayout& layout, const char* alias);

/// Read statement of a query of the table layer's own (a join that reads
/// several tables' rows at once): its result columns fill fields in order
/// into row; values given with bindInt and bindText are its ?1..?N, in the
/// order they are bound. name names the statement in error texts (its first
/// table).
class MMQueryStatement : public DBtable {
public:
    /// The query (SQLite's own text) reads into row through the count fields
    /// of fields, which must outlive the statement. tran: null or the
    /// caller's transaction, which the statement joins; when joining fails
    /// the statement refuses to run and its first call reports that.
    MMQueryStatement(const char* name, const std::string& query, const ZqRowField* fields, int count, void* row,
                     DBtran* tran);
    ~MMQueryStatement() override;

    /// Binds the next ?N of the query to a 64-bit number.
    void bindInt(long long value);
    /// Binds the next ?N of the query to a text (a copy of value).
    void bindText(const std::string& value);
    /// Binds the fields to the row given at construction.
    void dataBindClearFirstTime() override;
    /// Releases the binding of the fields.
    void dataBindClear() override;

private:
    const ZqRowField* m_fields;
    int m_count;
    void* m_row;
};

ZQMMDB_API_END
