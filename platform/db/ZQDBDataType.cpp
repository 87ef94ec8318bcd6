// Layer-side members of the typed bind values.
#include "db/ZQDBDataType.h"
#include "sys/ZqString.h"

#include <cstdio>

const char* const ZQDB_int_format = "%d";
const char* const ZQDB___int64_format = "%lld";

std::string ZQDBDataTypeBase::toString(int asLiteral) const
{
    if (asLiteral && m_isNull)
        return "NULL";
    // Rebuilds m_str on every call, whatever m_strCurrent says, so the text matches the value as
    // it is now.
    setString();
    if (!asLiteral)
        return m_str;
    const int type = getDataType();
    // Integers go out bare, because they never contain a quote.
    if (type == ZQDB_TYPE_INT || type == ZQDB_TYPE_INT64)
        return m_str;
    std::string out;
    out.reserve(m_str.size() + 2);
    out += '\'';
    // Each single quote is doubled, so O'Brien becomes 'O''Brien'.
    for (char c : m_str) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

ZQDB_string::~ZQDB_string()
{
    // Overwrites the text's bytes before the string frees them.
    if (!m_value.empty())
        zqWipe(&m_value[0], m_value.size());
}

int ZQDB_string::setData(const void* bytes, int offset, int length, bool /*flag*/)
{
    // An offset equal to the current length appends and a larger one is refused. For example, with
    // "abc", offset 3 gives "abc" plus the bytes, while offset 1 gives "a" plus the bytes.
    if (offset < 0 || length < 0 || static_cast<std::size_t>(offset) > m_value.size())
        return 0;
    if (length > 0 && bytes == nullptr)
        return 0;
    // Cuts the text at offset first, so a length of 0 just truncates it. Whether the value is null
    // stays unchanged.
    m_value.resize(static_cast<std::size_t>(offset));
    if (length > 0)
        m_value.append(static_cast<const char*>(bytes), static_cast<std::size_t>(length));
    m_strCurrent = false;
    return 1;
}

void ZQDB_string::setString() const
{
    m_str = m_value;
    m_strCurrent = true;
}

void ZQDB_string::setValue(const char* text)
{
    // A null pointer still counts as an update, unlike the null pointer given to the constructor.
    if (text == nullptr) {
        setInternalNull(true);
        setUpdated(ZQDB_UPDATED);
        return;
    }
    m_value = text;
    m_strCurrent = false;
    setInternalNull(false);
    setUpdated(ZQDB_UPDATED);
}

int ZQDB_datetime::setData(const void* bytes, int offset, int length, bool /*flag*/)
{
    // The sum is taken in size_t, so large ints cannot overflow past the size check.
    if (offset < 0 || length < 0 ||
        static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > sizeof(ZQTIMESTAMP_STRUCT))
        return 0;
    if (length > 0 && bytes == nullptr)
        return 0;
    if (length > 0)
        std::memcpy(reinterpret_cast<unsigned char*>(&m_value) + offset, bytes, static_cast<std::size_t>(length));
    m_strCurrent = false;
    return 1;
}

void ZQDB_datetime::setString() const
{
    char buf[64];
    // fraction holds nanoseconds, so dividing by 1000000 keeps only milliseconds: 123456789 prints
    // as 123.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u %02u:%02u:%02u.%03u", static_cast<int>(m_value.year),
                  static_cast<unsigned>(m_value.month), static_cast<unsigned>(m_value.day),
                  static_cast<unsigned>(m_value.hour), static_cast<unsigned>(m_value.minute),
                  static_cast<unsigned>(m_value.second), static_cast<unsigned>(m_value.fraction / 1000000u));
    m_str = buf;
    m_strCurrent = true;
}
