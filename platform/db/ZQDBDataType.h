/// \file
/// Typed bind values: one value of one column or one procedure input, in a
/// form the database layer can fill, print and bind; and the timestamp of a
/// row structure (DB_DATETIME).
///
/// Four kinds, told apart by their type code:
///
///     ZQDBInt        ZQDBPrimitiveType<int, &ZQDB_int_format, 1>          "i"
///     ZQDBInt64      ZQDBPrimitiveType<long long, &ZQDB___int64_format, 4> "b", "x"
///     ZQDB_datetime  over ZQTIMESTAMP_STRUCT, code 5                       "t"
///     ZQDB_string    over std::string, code 6                              "s", "u"
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Updated status of a value: 0 not updated, 1 updated.
enum UpdatedStatus {
    ZQDB_NOT_UPDATED = 0, ///< Not set since it was made (or made null).
    ZQDB_UPDATED = 1      ///< Set to a value.
};

/// Type codes of the four kinds (getDataType).
enum {
    ZQDB_TYPE_INT = 1,      ///< ZQDBInt.
    ZQDB_TYPE_INT64 = 4,    ///< ZQDBInt64.
    ZQDB_TYPE_DATETIME = 5, ///< ZQDB_datetime.
    ZQDB_TYPE_STRING = 6    ///< ZQDB_string.
};

///@{
/// printf formats of the two integer kinds (defined with the database layer).
extern const char* const ZQDB_int_format;     ///< "%d"
extern const char* const ZQDB___int64_format; ///< "%lld"
///@}

/// Layout of the ODBC timestamp structure: the value of a ZQDB_datetime.
struct ZQTIMESTAMP_STRUCT {
    std::int16_t year;      ///< Year, e.g. 2024.
    std::uint16_t month;    ///< Month, 1 to 12.
    std::uint16_t day;      ///< Day of the month, 1 to 31.
    std::uint16_t hour;     ///< Hour, 0 to 23.
    std::uint16_t minute;   ///< Minute, 0 to 59.
    std::uint16_t second;   ///< Second, 0 to 59.
    std::uint32_t fraction; ///< Nanoseconds.
    /// Every part 0.
    ZQTIMESTAMP_STRUCT() : year(0), month(0), day(0), hour(0), minute(0), second(0), fraction(0) { }
};

/// Timestamp field of a row structure ("t" column). A read fills it from a
/// stored "YYYY-MM-DD[ HH:MM[:SS[.fff]]]" text ('T' also between date and time)
/// or a number of seconds since the epoch (UTC); NULL or a text that is no
/// such time leaves it cleared. A write stores it as "YYYY-MM-DD HH:MM:SS.fff",
/// or NULL when every part is 0.
struct DB_DATETIME {
    std::int16_t year;      ///< Year, e.g. 2024; 0 when cleared.
    std::uint16_t month;    ///< Month, 1 to 12; 0 when cleared.
    std::uint16_t day;      ///< Day of the month, 1 to 31; 0 when cleared.
    std::uint16_t hour;     ///< Hour, 0 to 23.
    std::uint16_t minute;   ///< Minute, 0 to 59.
    std::uint16_t second;   ///< Second, 0 to 59.
    std::uint32_t fraction; ///< Nanoseconds (a write keeps the milliseconds).
    char text[40];          ///< The value as text "YYYY-MM-DD HH:MM:SS.fff" after a read (empty for NULL).
    char text2[4];          ///< Not used by the layer; zero.
    /// A cleared time.
    DB_DATETIME() { clear(); }
    ~DB_DATETIME() { }
    /// Sets every part to 0 and both texts empty to their last byte.
    void clear()
    {
        year = 0;
        month = day = hour = minute = second = 0;
        fraction = 0;
        std::memset(text, 0, sizeof text); // empty to the last byte
        std::memset(text2, 0, sizeof text2);
    }
};

/// A typed value: a value of one of the four kinds, which may be null, with
/// its text form. A new value is null and not updated.
class ZQDBDataTypeBase {
public:
    ZQDBDataTypeBase() = default;
    ///@{
    /// Copies the null and updated state and the text form.
    ZQDBDataTypeBase(const ZQDBDataTypeBase&) = default;
    ZQDBDataTypeBase& operator=(const ZQDBDataTypeBase&) = default;
    ///@}

    /// Copies length bytes into the value, starting offset bytes into it;
    /// whether the value is null does not change. Returns 1, or 0 when the
    /// bytes don't fit the value (or bytes is null with a length).
    virtual int setData(const void* bytes, int offset, int length, bool flag) = 0;
    /// Called when the value became null.
    virtual void clearMemoryOnNULL() { }
    /// Refreshes the text form from the value.
    virtual void setString() const = 0;
    /// The text form, as last set by setString.
    virtual const std::string& getStr() const { return m_str; }
    virtual ~ZQDBDataTypeBase() = default;
    /// The type code of the kind (ZQDB_TYPE_INT, ...).
    virtual int getDataType() const = 0;
    /// The value as text. With a non-zero argument, as an SQL literal: NULL,
    /// a number, or a text in single quotes with every quote doubled.
    virtual std::string toString(int asLiteral) const;

    /// Makes the value null or not null; becoming null clears what it held
    /// (clearMemoryOnNULL).
    void setInternalNull(bool isNull)
    {
        if (isNull == m_isNull)
            return;
        m_strCurrent = false;
        m_isNull = isNull;
        if (isNull)
            clearMemoryOnNULL();
    }
    /// Sets the updated status.
    void setUpdated(UpdatedStatus status) { m_updated = status; }

    /// Whether the value is null (SQL NULL).
    bool isNull() const { return m_isNull; }
    /// The updated status.
    UpdatedStatus getUpdated() const { return m_updated; }
    /// Whether the text form (getStr) shows the value as it is now.
    bool isStrCurrent() const { return m_strCurrent; }

protected:
    bool m_isNull = true;                       ///< Null (SQL NULL).
    UpdatedStatus m_updated = ZQDB_NOT_UPDATED; ///< Updated status.
    mutable std::string m_str;                  ///< Text form, as setString last made it.
    mutable bool m_strCurrent = false;          ///< m_str shows the value as it is now.
};

/// 32-bit and 64-bit integers: a number of type T, printed with *FORMAT,
/// type code CODE.
template <typename T, const char* const* FORMAT, int CODE> class ZQDBPrimitiveType : public ZQDBDataTypeBase {
public:
    /// A null value (0), not updated.
    ZQDBPrimitiveType() : m_value()
    {
        setInternalNull(true);
        setUpdated(ZQDB_NOT_UPDATED);
    }
    /// The value, not null, updated.
    explicit ZQDBPrimitiveType(T value) : m_value(value)
    {
        setInternalNull(false);
        setUpdated(ZQDB_UPDATED);
    }

    /// Raw bytes of the number at offset; refused beyond its size.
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
    /// Text form: the number printed with *FORMAT.
    void setString() const override
    {
        char buf[100];
        std::snprintf(buf, sizeof buf, *FORMAT, m_value);
        m_str = buf;
        m_strCurrent = true;
    }
    int getDataType() const override { return CODE; }
    /// The printf format of the kind ("%d" or "%lld").
    static const char* getFormatString() { return *FORMAT; }

    /// The number (0 for a value made null).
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

/// A 32-bit integer value ("i").
using ZQDBInt = ZQDBPrimitiveType<int, &ZQDB_int_format, ZQDB_TYPE_INT>;
/// A 64-bit integer value ("b", "x").
using ZQDBInt64 = ZQDBPrimitiveType<long long, &ZQDB___int64_format, ZQDB_TYPE_INT64>;

/// Composite kinds: a value of type T, type code CODE.
template <typename T, int CODE> class ZQDBCompositeType : public ZQDBDataTypeBase {
public:
    /// A default T; null and not updated (as every new value).
    ZQDBCompositeType() : m_value() { }
    /// A copy of value, not null, updated.
    explicit ZQDBCompositeType(const T& value) : m_value(value)
    {
        setInternalNull(false);
        setUpdated(ZQDB_UPDATED);
    }
    /// CODE.
    int getDataType() const override { return CODE; }
    /// The value.
    const T& getValue() const { return m_value; }

protected:
    T m_value; ///< The value.
};

/// A text value ("s", "u"): a std::string, wiped when it goes.
class ZQDB_string : public ZQDBCompositeType<std::string, ZQDB_TYPE_STRING> {
public:
    /// A null value (the empty text), not updated.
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
    /// A copy of the text, not null, updated.
    explicit ZQDB_string(const std::string& text) : ZQDBCompositeType(text) { }
    /// The text may be a secret bound to a statement: wiped before it goes.
    ~ZQDB_string() override;

    /// Empties the text.
    void clearMemoryOnNULL() override { m_value.clear(); }
    /// Places length bytes at offset (offset 0 replaces the text, a larger
    /// offset continues it); offset beyond the current length is refused.
    int setData(const void* bytes, int offset, int length, bool flag) override;
    /// Text form: the text itself.
    void setString() const override;

    /// Sets the text: not null, updated. A null pointer makes the value null
    /// (updated too).
    void setValue(const char* text);
};

/// A timestamp value ("t").
class ZQDB_datetime : public ZQDBCompositeType<ZQTIMESTAMP_STRUCT, ZQDB_TYPE_DATETIME> {
public:
    /// A null value (every part 0), not updated.
    ZQDB_datetime()
    {
        setInternalNull(true);
        setUpdated(ZQDB_NOT_UPDATED);
    }
    /// A copy of ts, not null, updated.
    explicit ZQDB_datetime(const ZQTIMESTAMP_STRUCT& ts) : ZQDBCompositeType(ts) { }

    /// Raw bytes of a ZQTIMESTAMP_STRUCT at offset; refused beyond its size.
    int setData(const void* bytes, int offset, int length, bool flag) override;
    /// Text form "YYYY-MM-DD HH:MM:SS.fff".
    void setString() const override;
};

ZQMMDB_API_END
