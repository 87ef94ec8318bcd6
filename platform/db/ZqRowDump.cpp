/*
 * Turns a row structure into one line of text by walking its field table: each field is read from
 * the row's bytes at its offset according to its kind. Texts go through appendText for quoting and
 * escaping, and a secret column is replaced by a fixed mask before any of its bytes are read.
 */
#include "db/ZqRowDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "db/ZQDBDataType.h"

namespace {

// The mask has a fixed length, so the output shows nothing of the secret's length.
const char kMask[] = "*****";

// Reads at most maxLen bytes and stops at the first NUL, so an unterminated fixed-width field
// stays within its width; for example it's followed by a newline becomes 'it''s\x0a'.
void appendText(std::string& out, const char* text, std::size_t maxLen)
{
    out += '\'';
    const std::size_t len = text ? strnlen(text, maxLen) : 0;
    for (std::size_t i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\'') {
            out += "''";
        } else if (c < 0x20 || c == 0x7f) {
            // Holds the five characters of \xNN and its terminator.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '\'';
}

} // namespace

std::string zqDumpRow(const ZqRowField* fields, int count, const void* row)
{
    std::string out;
    if (fields == nullptr || row == nullptr)
        return out;
    const char* base = static_cast<const char*>(row);
    for (int i = 0; i < count; ++i) {
        const ZqRowField& f = fields[i];
        if (i > 0)
            out += ", ";
        out += f.column;
        out += '=';
        // Checked before the field is read, so a secret's bytes are never touched.
        if (f.secret) {
            out += kMask;
            continue;
        }
        const char* at = base + f.offset;
        char num[64];
        switch (f.kind) {
        case ZqFieldKind::Int32: {
            std::int32_t v;
            // Copied rather than cast, because the offset need not be aligned for the type.
            std::memcpy(&v, at, sizeof v);
            std::snprintf(num, sizeof num, "%" PRId32, v);
            out += num;
            break;
        }
        case ZqFieldKind::Int64: {
            std::int64_t v;
            std::memcpy(&v, at, sizeof v);
            std::snprintf(num, sizeof num, "%" PRId64, v);
            out += num;
            break;
        }
        // A width of zero or less reads nothing and gives ''.
        case ZqFieldKind::FixedText: appendText(out, at, f.width > 0 ? static_cast<std::size_t>(f.width) : 0); break;
        case ZqFieldKind::HeapText: {
            const char* text;
            // The field holds a pointer, which is copied out of the row's bytes.
            std::memcpy(&text, at, sizeof text);
            if (text == nullptr)
                out += "NULL";
            else
                appendText(out, text, std::strlen(text));
            break;
        }
        case ZqFieldKind::Float32: {
            float v;
            std::memcpy(&v, at, sizeof v);
            // %g keeps six significant digits: 1234567.0f prints as 1.23457e+06.
            std::snprintf(num, sizeof num, "%g", static_cast<double>(v));
            out += num;
            break;
        }
        case ZqFieldKind::DateTime: {
            const DB_DATETIME* t = reinterpret_cast<const DB_DATETIME*>(at);
            std::snprintf(num, sizeof num, "%04d-%02u-%02u %02u:%02u:%02u", static_cast<int>(t->year),
                          static_cast<unsigned>(t->month), static_cast<unsigned>(t->day),
                          static_cast<unsigned>(t->hour), static_cast<unsigned>(t->minute),
                          static_cast<unsigned>(t->second));
            out += num;
            break;
        }
        }
    }
    return out;
}
