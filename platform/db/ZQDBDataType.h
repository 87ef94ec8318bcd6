/// \file
/// Typed bind values: one value of one column or one procedure input, in a
/// form the database layer can fill, print and bind.
///
/// Four kinds, told apart by their type code:
///   ZQDBInt      ZQDBPrimitiveType<int, &ZQDB_int_format, 1>          "i"
///   ZQDBInt64    ZQDBPrimitiveType<long long, &ZQDB___int64_format, 4> "b", "x"
///   ZQDB_datetime  over ZQTIMESTAMP_STRUCT, code 5                     "t"
///   ZQDB_string    over std::string, code 6                            "s", "u"
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Updated status of a value: 0 not updated, 1 updated.
enum UpdatedStatus { ZQDB_NOT_UPDATED = 0, ZQDB_UPDATED = 1 };

/// Type codes of the four kinds.
enum { ZQDB_TYPE_INT = 1, ZQDB_TYPE_INT64 = 4, ZQDB_TYPE_DATETIME = 5, ZQDB_TYPE_STRING = 6 };

///@{
/// printf formats of the two integer kinds (defined with the database layer).
extern const char* const ZQDB_int_format;     ///< "%d"
extern const char* const ZQDB___int64_format; ///< "%lld"
///@}

/// Layout of the ODBC timestamp structure.
struct ZQTIMESTAMP_STRUCT {
    std::int16_t year;
    std::uint16_t month;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint32_t fraction; ///< nanoseconds
    ZQTIMESTAMP_STRUCT() : year(0), month(0), day(0), hour(0), minute(0), second(0), fraction(0) { }
};

/// Timestamp field of a row structure ("t" column).
struct DB_DATETIME {
    std::int16_t year;
    std::uint16_t month;
    std::uint16_t day;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint32_t fraction;
    char text[40]; ///< the value as text "YYYY-MM-DD HH:MM:SS.fff" after a read
    char text2[4];
    DB_DATETIME() { clear(); }
    ~DB_DATETIME() { }
    void clear()
    {
        year = 0;
        month = day = hour = minute = second = 0;
        fraction = 0;
        std::memset(text, 0, sizeof text); // empty to the last byte
        std::memset(text2, 0, sizeof text2);
    }
};

class ZQDBDataTypeBase {
public:
    ZQDBDataTypeBase() = default;
    ZQDBDataTypeBase(const ZQDBDataTypeBase&) = default;
    ZQDBDataTypeBase& operator=(const ZQDBDataTypeBase&) = default;

    /// Copies length bytes into the value, starting offset bytes into it.
    /// Returns 1, or 0 when the bytes don't fit the value.
    virtual int setData(const void* bytes, int offset, int length, bool flag) = 0;
    /// Called when the value became null.
    virtual void clearMemoryOnNULL() { }
    /// Refreshes the text form from the value.
    virtual void setString() const = 0;
    /// The text form, as last set by setString.
    virtual const std::string& getStr() const { return m_str; }
    virtual ~ZQDBDataTypeBase() = default;
    virtual int getDataType() const = 0;
    /// The value as text. With a non-zero argument, as an SQL literal: NULL,
    /// a number, or a text in single quotes with every quote doubled.
    virtual std::string toString(int asLiteral) const;

    void setInternalNull(bool isNull)
    {
        if (isNull == m_isNull)
            return;
        m_strCurrent = false;
        m_isNull = isNull;
        if (isNull)
            clearMemoryOnNULL();
    }
    void setUpdated(UpdatedStatus status) { m_updated = status; }

    bool isNull() const { return m_isNull; }
    UpdatedStatus getUpdated() const { return m_updated; }
    bool isStrCurrent() const { return m_strCurrent; }

protected:
    bool m_isNull = true;
    UpdatedStatus m_updated = ZQDB_NOT_UPDATED;
    mutable std::string m_str;
    mutable bool m_strCurrent = false;
};

/// 32-bit and 64-bit integers.
template <typename T, const char* const* FORMAT, int CODE> class ZQDBPrimitiveType : public ZQDBDataTypeBase {
public:
    ZQDBPrimitiveType() : m_value()
    {
        setInternalNull(true);
        setUpdated(ZQDB_NOT_UPDATED);
    }
    explicit ZQDBPrimitiveType(T value) : m_value(value)
    {
        setInternalNull(false);
        setUpdated(ZQDB_UPDATED);
    }

    int setData(const void* bytes, int offset, int length, bool /*flag*/) override
    {
        if (offset < 0 || length < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(length) > sizeof(T))
            return 0;
        if (length > 0 && bytes == nullptr)
            return 0;
        if (length > 0)
            std::memcpy(reinterpret_cast<unsigned char*>(&m_value) + offset, bytes, static_cast<std::size_t>(length));
        m_strCurrent = false;
        return 1;
    }
    void setString() const override
    {
        char buf[100];
        std::snprintf(buf, sizeof buf, *FORMAT, m_value);
        m_str = buf;
        m_strCurrent = true;
    }
    int getDataType() const override { return CODE; }
    static const char* getFormatString() { return *FORMAT; }

    T getValue() const { return m_value; }
    /// Sets the value: not null, updated.
    void setValue(T value)
    {
        m_value = value;
        m_strCurrent = false;
        setInternalNull(false);
        setUpdated(ZQDB_UPDATED);
    }

private:
    T m_value;
};

using ZQDBInt = ZQDBPrimitiveType<int, &ZQDB_int_format, ZQDB_TYPE_INT>;
using ZQDBInt64 = ZQDBPrimitiveType<long long, &ZQDB___int64_format, ZQDB_TYPE_INT64>;

/// Composite kinds: a value of type T.
template <typename T, int CODE> class ZQDBCompositeType : public ZQDBDataTypeBase {
public:
    ZQDBCompositeType() : m_value() { }
    explicit ZQDBCompositeType(const T& value) : m_value(value)
    {
        setInternalNull(false);
        setUpdated(ZQDB_UPDATED);
    }
    int getDataType() const override { return CODE; }
    const T& getValue() const { return m_value; }

protected:
    T m_value;
};

class ZQDB_string : public ZQDBCompositeType<std::string, ZQDB_TYPE_STRING> {
public:
    ZQDB_string()
    {
        setInternalNull(true);
        setUpdated(ZQDB_NOT_UPDATED);
    }
    /// A copy of the text; a null pointer gives a null value.
    explicit ZQDB_string(const char* text)
    {
        if (text == nullptr) {
            setInternalNull(true);
            setUpdated(ZQDB_NOT_UPDATED);
            return;
        }
        setInternalNull(false);
        setUpdated(ZQDB_UPDATED);
        m_value = text;
    }
    explicit ZQDB_string(const std::string& text) : ZQDBCompositeType(text) { }
    /// The text may be a secret bound to a statement: wiped before it goes.
    ~ZQDB_string() override;

    void clearMemoryOnNULL() override { m_value.clear(); }
    /// Places length bytes at offset (offset 0 replaces the text, a larger
    /// offset continues it); offset beyond the current length is refused.
    int setData(const void* bytes, int offset, int length, bool flag) override;
    void setString() const override;

    /// Sets the text: not null, updated. A null pointer makes the value null.
    void setValue(const char* text);
};

class ZQDB_datetime : public ZQDBCompositeType<ZQTIMESTAMP_STRUCT, ZQDB_TYPE_DATETIME> {
public:
    ZQDB_datetime()
    {
        setInternalNull(true);
        setUpdated(ZQDB_NOT_UPDATED);
    }
    explicit ZQDB_datetime(const ZQTIMESTAMP_STRUCT& ts) : ZQDBCompositeType(ts) { }

    /// Raw bytes of a ZQTIMESTAMP_STRUCT at offset; refused beyond its size.
    int setData(const void* bytes, int offset, int length, bool flag) override;
    /// Text form "YYYY-MM-DD HH:MM:SS.fff".
    void setString() const override;
};

ZQMMDB_API_END
