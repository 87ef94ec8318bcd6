/// @file
/// Typed argument list of an event or a message.
///
/// Each argument is copied when it is added, so callers may pass the address
/// of a temporary or a text that ends soon after. Integers are kept as the
/// bytes they had in memory (EvEvent hands over little-endian bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Type codes of event and message arguments.
enum EvArgType {
    EV_ARG_INT32 = 5,   ///< 32-bit integer, 4 bytes.
    EV_ARG_UINT64 = 10, ///< Unsigned 64-bit integer, 8 bytes.
    EV_ARG_TEXT = 11    ///< Terminated text.
};

/// One argument: its type code and a copy of its bytes.
struct EvArgument {
    int type = 0;      ///< Type code (EvArgType).
    std::string bytes; ///< 4 or 8 bytes for integers; the text without terminator.

    ///@{
    /// Integer arguments read from their bytes; byte order as stored. 0 when
    /// the argument does not have the integer's size.
    std::int32_t int32Native() const;
    std::uint64_t uint64Native() const;
    ///@}
    ///@{
    /// Integer arguments read as little-endian bytes. 0 when the argument
    /// does not have the integer's size.
    std::int32_t int32LittleEndian() const;
    std::uint64_t uint64LittleEndian() const;
    ///@}
    /// The bytes as a terminated text (a text argument's text).
    const char* text() const { return bytes.c_str(); }
};

/// The arguments of one event or message, in the order they were added.
/// Construction, copy, assignment and destruction are the members'.
class ArgumentInfo {
public:
    /// Copies the argument at value (type 5: 4 bytes, 10: 8 bytes, 11: a
    /// terminated text; a null text is taken as empty). Returns 0, or -1 for
    /// an unknown type or a null integer pointer (nothing is added).
    int AddArgument(const void* value, int type);
    /// Removes every argument.
    void Clear() { m_args.clear(); }

    /// Appends a text (type 11).
    ArgumentInfo& operator<<(const char* text)
    {
        AddArgument(text, EV_ARG_TEXT);
        return *this;
    }
    /// Appends a 32-bit integer as it lies in memory (type 5).
    ArgumentInfo& operator<<(int value)
    {
        AddArgument(&value, EV_ARG_INT32);
        return *this;
    }

    /// Number of arguments.
    std::size_t size() const { return m_args.size(); }
    /// Whether there is none.
    bool empty() const { return m_args.empty(); }
    /// Argument i (from 0; below size()).
    const EvArgument& operator[](std::size_t i) const { return m_args[i]; }
    /// Every argument, in order.
    const std::vector<EvArgument>& arguments() const { return m_args; }

private:
    std::vector<EvArgument> m_args;
};

ZQMMDB_API_END
