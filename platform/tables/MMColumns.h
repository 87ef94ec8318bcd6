/// \file
/// Some columns of a table's rows: the layout of a read that fills only them,
/// and rows kept packed with only those columns.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Db/DbgenSupport.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Some columns of a table's row structure: the layout of a read that fills
/// only them (the row's other fields keep what they hold), for a list that
/// takes a few columns of a wide row, or a query of a table class's own that
/// reads only what its caller takes of a row (readColumnsByKey; its select
/// list is layout().columnList). Names match without regard to case and keep
/// the whole row's order. Made once where it is used (a static of the
/// function): statements keep their text by it.
/// @code
///     static const MMColumns kHosts(zqRowLayout(static_cast<const APP_Client_t*>(nullptr)), {"id", "net_hostname"});
/// @endcode
class MMColumns {
public:
    /// The columns of whole named in columns (a name given twice counts
    /// once); whole must outlive the object. A name whole lacks is kept as
    /// unknown().
    MMColumns(const ZqRowLayout& whole, std::initializer_list<const char*> columns);
    MMColumns(const MMColumns&) = delete;
    MMColumns& operator=(const MMColumns&) = delete;

    /// The columns named, in the order of the whole row's.
    const ZqRowLayout& layout() const { return m_layout; }
    /// The layout of the whole row.
    const ZqRowLayout& whole() const { return m_whole; }
    /// The first name given that the row does not have (null: none); a read
    /// over these columns then fails as a bad argument.
    const char* unknown() const { return m_unknown; }

private:
    const ZqRowLayout& m_whole;
    std::vector<ZqRowField> m_fields;
    std::string m_columnList;
    const char* m_unknown = nullptr;
    ZqRowLayout m_layout;
};

/// Rows of one table kept for a list with only some columns (an MMColumns'),
/// packed one after another (numbers as they are, texts at their length) in
/// blocks that never move (1 KB, growing to 64 KB): a long list keeps the few bytes a row
/// its entries take rather than whole rows of some KB each. Secret columns are
/// wiped when the rows go.
class MMPackedStore {
public:
    /// An empty store of the columns of columns, which must outlive it.
    explicit MMPackedStore(const MMColumns& columns) : m_columns(columns) { }
    ~MMPackedStore() { clear(); }
    MMPackedStore(const MMPackedStore&) = delete;
    MMPackedStore& operator=(const MMPackedStore&) = delete;

    /// The columns the store keeps.
    const MMColumns& columns() const { return m_columns; }
    /// The number of rows stored.
    int size() const { return static_cast<int>(m_starts.size()); }
    /// Packs the columns' fields of row at the end (throws std::bad_alloc).
    void add(const void* row);
    /// Writes the columns' fields of stored row i (0 <= i < size()) into row
    /// (a heap text the row held there freed, wiped first when its column is
    /// secret); its other fields are left as they are (throws std::bad_alloc
    /// for a heap text).
    void get(int i, void* row) const;
    /// Drops every row (their bytes wiped first when a column is secret).
    void clear();

private:
    const MMColumns& m_columns;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<std::size_t> m_blockSizes;
    std::vector<const char*> m_starts; // where each row begins
    std::size_t m_used = 0;            // bytes used of the last block
};

/// An MMPackedStore of rows of the structure Row (columns must be some of
/// Row's table).
template <class Row> class MMPackedRows : public MMPackedStore {
public:
    /// An empty store of the columns of columns, which must outlive it.
    explicit MMPackedRows(const MMColumns& columns) : MMPackedStore(columns) { }
    /// Packs the columns' fields of row at the end (throws std::bad_alloc).
    void add(const Row& row) { MMPackedStore::add(&row); }
    /// Writes the columns' fields of stored row i (0 <= i < size()) into row
    /// (a heap text the row held there freed, wiped first when its column is
    /// secret); its other fields are left as they are (throws std::bad_alloc
    /// for a heap text).
    void get(int i, Row& row) const { MMPackedStore::get(i, &row); }
};

ZQMMDB_API_END
