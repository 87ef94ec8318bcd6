/// @file
/// Text class of the platform's shared utilities: a text held in an
/// automatic memory block.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// A memory block that releases itself: its elements and their number.
template <class T> class CAutoMemory {
public:
    /// An empty block (size 0).
    CAutoMemory() = default;
    /// A block of size value-initialised elements.
    explicit CAutoMemory(std::size_t size) : m_data(size) { }
    /// Number of elements.
    std::size_t size() const { return m_data.size(); }
    /// The block, or null when its size is 0.
    T* Ptr() { return m_data.empty() ? nullptr : m_data.data(); }
    /// The block, or null when its size is 0.
    const T* Ptr_const() const { return m_data.empty() ? nullptr : m_data.data(); }

private:
    std::vector<T> m_data;
};

/// A text held in a memory block of its own (a copy of the text given).
class CZyString {
public:
    /// Holds nothing (c_str gives the empty text).
    CZyString() = default;
    /// An empty or null text holds nothing (a block of size 0).
    CZyString(const char* text)
    {
        const std::size_t length = text != nullptr ? std::strlen(text) : 0;
        if (length == 0)
            return;
        m_buffer = CAutoMemory<char>(length + 1);
        std::memcpy(m_buffer.Ptr(), text, length + 1);
    }
    /// The text held, or a static empty text when the string holds none;
    /// never null.
    const char* c_str() const
    {
        const char* text = m_buffer.Ptr_const();
        return text != nullptr ? text : "";
    }

private:
    CAutoMemory<char> m_buffer;
};

ZQMMDB_API_END
