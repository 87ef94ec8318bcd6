/// \file
/// Rows of a list in memory: blocks that never move, and rows found by a key.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Db/DbgenSupport.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Moves the fields of one row into another of the same structure, field by
/// field after its layout: numbers and sized texts copied, heap texts handed
/// over (the source's pointer left null, the target's old text freed, wiped
/// first when its column is secret).
void mmMoveRowFields(const ZqRowLayout& layout, void* to, void* from);

/// Rows read one after another into blocks that never move, so a long list
/// is never copied as it grows. Blocks are sized by bytes rather than rows:
/// the first holds up to 16 rows in at most 16 KB (one row when a row is
/// wider), each next one twice the rows of the one before, up to 1 MB (and
/// at least one row), so a few rows of a table whose rows are declared some
/// 40 KB wide make a few rows, not a block of sixteen.
template <class Row> class MMRowBlocks {
public:
    /// Bytes the first block holds at most (unless one row is wider).
    static constexpr std::size_t kFirstBytes = 16 * 1024;
    /// Bytes a block holds at most (unless one row is wider).
    static constexpr std::size_t kMostBytes = 1024 * 1024;
    /// Rows of the first block: up to 16 within kFirstBytes, at least one.
    static constexpr int kFirstRows =
        sizeof(Row) >= kFirstBytes ? 1 : static_cast<int>(std::min<std::size_t>(16, kFirstBytes / sizeof(Row)));
    /// Rows of a block at most: those within kMostBytes, at least kFirstRows.
    static constexpr int kMostRows =
        sizeof(Row) * kFirstRows >= kMostBytes ? kFirstRows : static_cast<int>(kMostBytes / sizeof(Row));

    /// The number of rows kept (committed).
    int size() const { return m_used; }
    /// A fresh row at the end (throws std::bad_alloc); kept by commit(). A
    /// second call before commit() gives the same row again.
    Row& next()
    {
        if (m_used == m_capacity) {
            const int rows = m_blocks.empty() ? kFirstRows : std::min(kMostRows, 2 * (m_capacity - m_starts.back()));
            m_blocks.emplace_back(new Row[rows]);
            m_starts.push_back(m_capacity);
            m_capacity += rows;
        }
        return m_blocks.back()[m_used - m_starts.back()];
    }
    /// Keeps the row next() gave.
    void commit() { ++m_used; }
    /// Row i (0 <= i < size()).
    const Row& at(int i) const
    {
        const std::size_t b =
            static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), i) - m_starts.begin()) - 1;
        return m_blocks[b][i - m_starts[b]];
    }
    /// Row i (0 <= i < size()), to change.
    Row& at(int i) { return const_cast<Row&>(static_cast<const MMRowBlocks&>(*this).at(i)); }
    /// Calls each(row) for every row kept, in order.
    template <class Each> void each(Each each) const
    {
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            const int end = b + 1 < m_blocks.size() ? m_starts[b + 1] : m_used;
            for (int i = m_starts[b]; i < end; ++i)
                each(m_blocks[b][i - m_starts[b]]);
        }
    }
    /// The rows as one new[] array (the caller's, released with delete[] or
    /// MMTableBase::DeleteList) of exactly their number, or the first block
    /// as it is when there is only one; null when no row is kept. The blocks
    /// are emptied as their rows move. Throws std::bad_alloc (the rows then
    /// stay here).
    Row* release(const ZqRowLayout& layout)
    {
        if (m_used == 0)
            return nullptr;
        if (m_blocks.size() == 1) {
            Row* rows = m_blocks.front().release();
            clear();
            return rows;
        }
        std::unique_ptr<Row[]> rows(new Row[m_used]);
        for (std::size_t b = 0; b < m_blocks.size(); ++b) {
            const int end = b + 1 < m_blocks.size() ? m_starts[b + 1] : m_used;
            for (int i = m_starts[b]; i < end; ++i)
                mmMoveRowFields(layout, &rows[i], &m_blocks[b][i - m_starts[b]]);
            m_blocks[b].reset();
        }
        clear();
        return rows.release();
    }
    /// Drops every row and block.
    void clear()
    {
        m_blocks.clear();
        m_starts.clear();
        m_used = 0;
        m_capacity = 0;
    }

private:
    std::vector<std::unique_ptr<Row[]>> m_blocks;
    std::vector<int> m_starts; // index of each block's first row
    int m_capacity = 0;
    int m_used = 0;
};

/// Rows of one table read for a whole list at once and found by a key of
/// theirs: a list operation looks its entries' rows up here rather than
/// reading each with a statement of its own.
/// @code
///     MMRowMap<MMMasterPool_t> masters;
///     if (table.getListByIds(ids, masters) == 0)
///         masters.index([](const MMMasterPool_t& r) { return r.MasterPoolId; });
///     const MMMasterPool_t* master = masters.find(pool.masterPoolId);
/// @endcode
template <class Row> class MMRowMap {
public:
    /// The rows read (index() must be called again after they change).
    MMRowBlocks<Row> rows;

    /// Indexes the rows by key(row); of rows with one key the first wins.
    /// Throws std::bad_alloc.
    template <class Key> void index(Key key)
    {
        m_index.clear();
        m_index.reserve(static_cast<std::size_t>(rows.size()));
        rows.each([&](const Row& row) { m_index.emplace(static_cast<long long>(key(row)), &row); });
    }
    /// The row of key, or null.
    const Row* find(long long key) const
    {
        const auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<long long, const Row*> m_index;
};

ZQMMDB_API_END
