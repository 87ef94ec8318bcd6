/*
 * Stores each event argument as a copy of its bytes and reads integer arguments back, either in
 * host byte order or as little-endian bytes. Every reader returns 0 when the stored size differs
 * from the integer's size.
 */
#include "event/ArgumentInfo.h"

#include <cstring>
#include <utility>

std::int32_t EvArgument::int32Native() const
{
    std::int32_t v = 0;
    // The copy happens only when the size matches exactly, so a text argument or a wrong-sized
    // buffer reads as 0 and is never read past its end.
    if (bytes.size() == sizeof v)
        std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

std::uint64_t EvArgument::uint64Native() const
{
    std::uint64_t v = 0;
    if (bytes.size() == sizeof v)
        std::memcpy(&v, bytes.data(), sizeof v);
    return v;
}

std::int32_t EvArgument::int32LittleEndian() const
{
    std::uint32_t v = 0;
    // Bytes are folded from the highest index down, so the bytes 01 00 00 00 give 1 on any host.
    if (bytes.size() == 4)
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

std::uint64_t EvArgument::uint64LittleEndian() const
{
    std::uint64_t v = 0;
    if (bytes.size() == 8)
        for (int i = 7; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    return v;
}

int ArgumentInfo::AddArgument(const void* value, int type)
{
    EvArgument arg;
    arg.type = type;
    switch (type) {
    case EV_ARG_INT32:
        if (!value)
            return -1;
        // Copies exactly 4 bytes, so value must point at that many readable bytes.
        arg.bytes.assign(static_cast<const char*>(value), 4);
        break;
    case EV_ARG_UINT64:
        if (!value)
            return -1;
        arg.bytes.assign(static_cast<const char*>(value), 8);
        break;
    case EV_ARG_TEXT:
        // A null text leaves bytes empty; otherwise the copy stops at the terminator.
        if (value)
            arg.bytes.assign(static_cast<const char*>(value));
        break;
    default: return -1;
    }
    m_args.push_back(std::move(arg));
    return 0;
}
