/*
 * Turns a printf-style statement text and its variable arguments into SQL with numbered-free "?"
 * placeholders and a list of bound values, or, for captureFormat, into a printed text plus the
 * values. formatToSql walks the text once, handing text literals, quoted names, comments and bare
 * conversions to the place* steps, which share one SqlTranslation and take arguments in order from
 * a va_copy, so the caller's va_list is never advanced. Each conversion is parsed by
 * takeConversion (flags, width and precision, length, argument) and rendered, where text is
 * needed, by printValue. The finished text then goes through translateTsql, which drops table
 * hints and N prefixes and renames ISNULL. Any failure clears the bound values.
 */
#include "db/ZqDbFormat.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "db/ZqDatabase.h"

namespace zqdb {
namespace {

enum class Len { None, HH, H, L, LL, J, Z, T, LD };

// A parsed conversion; width and prec of -1 mean none was given, and flags keep the characters
// exactly as written so printValue can pass them back to snprintf.
struct Conversion {
    std::string flags;
    int width = -1;
    int prec = -1;
    Len len = Len::None;
    char conv = 0;
};

// One taken argument; kind says which field holds it. Integers are widened to 64 bits and reals to
// long double so printValue needs only one format per kind; str may be null.
struct Value {
    enum Kind { Signed, Unsigned, Real, Str, Chr } kind = Signed;
    long long s = 0;
    unsigned long long u = 0;
    long double r = 0;
    const char* str = nullptr;
    int ch = 0;
};

// The casts to unsigned char keep the <cctype> tests defined for bytes above 127.
bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The width and precision of a conversion at q, either given as a number or
// taken as an argument ('*'): past them, or null with error set.
const char* takeWidthAndPrecision(const char* q, va_list* ap, Conversion& cv, std::string& error)
{
    // A negative '*' width means left-justified, as in printf, so it becomes a '-' flag and its
    // magnitude. INT32_MIN cannot be negated and is clamped to INT32_MAX, which the range check
    // below then rejects.
    if (*q == '*') {
        int w = va_arg(*ap, int);
        if (w < 0) {
            cv.flags += '-';
            w = (w == INT32_MIN) ? INT32_MAX : -w;
        }
        cv.width = w;
        ++q;
    } else {
        // The digit loop stops as soon as the value passes 100000, so a long run of digits can
        // never overflow int; the check below turns that into an error, e.g. "%1000001d" fails.
        while (std::isdigit(static_cast<unsigned char>(*q))) {
            cv.width = (cv.width < 0 ? 0 : cv.width) * 10 + (*q++ - '0');
            if (cv.width > 100000)
                break;
        }
    }
    if (*q == '.') {
        ++q;
        if (*q == '*') {
            int pr = va_arg(*ap, int);
            // A negative precision taken from '*' means no precision, as printf treats it.
            cv.prec = pr < 0 ? -1 : pr;
            ++q;
        } else {
            // A '.' followed by no digits means precision 0, so "%.f" prints no decimals.
            cv.prec = 0;
            while (std::isdigit(static_cast<unsigned char>(*q))) {
                cv.prec = cv.prec * 10 + (*q++ - '0');
                if (cv.prec > 100000)
                    break;
            }
        }
    }
    // The limit keeps the format rebuilt in printValue, and the text it prints, bounded.
    if (cv.width > 100000 || cv.prec > 100000) {
        error = "field width out of range";
        return nullptr;
    }
    return q;
}

// The length modifier at q, including the I64 / I32 / I forms: past it.
const char* takeLength(const char* q, Conversion& cv)
{
    // The two-character forms are tested before their one-character prefixes (hh before h, ll
    // before l, I64 and I32 before I); reversing the order would read "%lld" as l followed by a
    // bad conversion 'l'.
    if (q[0] == 'h' && q[1] == 'h') {
        cv.len = Len::HH;
        q += 2;
    } else if (q[0] == 'h') {
        cv.len = Len::H;
        ++q;
    } else if (q[0] == 'l' && q[1] == 'l') {
        cv.len = Len::LL;
        q += 2;
    } else if (q[0] == 'l') {
        cv.len = Len::L;
        ++q;
    } else if (q[0] == 'q') {
        cv.len = Len::LL;
        ++q;
    } else if (q[0] == 'I' && q[1] == '6' && q[2] == '4') {
        cv.len = Len::LL;
        q += 3;
    } else if (q[0] == 'I' && q[1] == '3' && q[2] == '2') {
        cv.len = Len::None;
        q += 3;
    } else if (q[0] == 'I') {
        cv.len = Len::Z;
        ++q;
    } else if (q[0] == 'j') {
        cv.len = Len::J;
        ++q;
    } else if (q[0] == 'z') {
        cv.len = Len::Z;
        ++q;
    } else if (q[0] == 't') {
        cv.len = Len::T;
        ++q;
    } else if (q[0] == 'L') {
        cv.len = Len::LD;
        ++q;
    }
    return q;
}

// Takes the argument of conversion cv.conv as its length says: true, or
// false with error set for a conversion not supported.
bool takeArgument(va_list* ap, const Conversion& cv, Value& val, std::string& error)
{
    // The type read with va_arg follows the length and the default promotions: h and hh arguments
    // arrive as int and are narrowed back, so "%hhd" with 300 gives 44.
    switch (cv.conv) {
    case 'd':
    case 'i':
        val.kind = Value::Signed;
        switch (cv.len) {
        case Len::L: val.s = va_arg(*ap, long); break;
        case Len::LL: val.s = va_arg(*ap, long long); break;
        case Len::J: val.s = static_cast<long long>(va_arg(*ap, intmax_t)); break;
        case Len::Z: val.s = static_cast<long long>(va_arg(*ap, ssize_t)); break;
        case Len::T: val.s = static_cast<long long>(va_arg(*ap, ptrdiff_t)); break;
        case Len::H: val.s = static_cast<short>(va_arg(*ap, int)); break;
        case Len::HH: val.s = static_cast<signed char>(va_arg(*ap, int)); break;
        default: val.s = va_arg(*ap, int); break;
        }
        break;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        val.kind = Value::Unsigned;
        switch (cv.len) {
        case Len::L: val.u = va_arg(*ap, unsigned long); break;
        case Len::LL: val.u = va_arg(*ap, unsigned long long); break;
        case Len::J: val.u = static_cast<unsigned long long>(va_arg(*ap, uintmax_t)); break;
        case Len::Z: val.u = static_cast<unsigned long long>(va_arg(*ap, size_t)); break;
        case Len::T: val.u = static_cast<unsigned long long>(va_arg(*ap, ptrdiff_t)); break;
        case Len::H: val.u = static_cast<unsigned short>(va_arg(*ap, unsigned int)); break;
        case Len::HH: val.u = static_cast<unsigned char>(va_arg(*ap, unsigned int)); break;
        default: val.u = va_arg(*ap, unsigned int); break;
        }
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        // float arguments are promoted to double, so only the L length reads a long double.
        val.kind = Value::Real;
        if (cv.len == Len::LD)
            val.r = va_arg(*ap, long double);
        else
            val.r = va_arg(*ap, double);
        break;
    case 'c':
        // lc and ls would need a wide character or wide string, which Value cannot hold, so any
        // length on c or s is rejected.
        if (cv.len != Len::None) {
            error = "wide character conversion not supported";
            return false;
        }
        val.kind = Value::Chr;
        val.ch = va_arg(*ap, int);
        break;
    case 's':
        if (cv.len != Len::None) {
            error = "wide text conversion not supported";
            return false;
        }
        val.kind = Value::Str;
        val.str = va_arg(*ap, const char*);
        break;
    // Every conversion not listed (p, n, or the terminating NUL when the text ends inside a
    // conversion) fails here instead of reading an argument of unknown type.
    default: error = "unsupported conversion in statement text"; return false;
    }
    return true;
}

// Parses the conversion at p (p[0] == '%', not "%%") and takes its argument.
// Returns the number of characters of the conversion, or -1.
int takeConversion(const char* p, va_list* ap, Conversion& cv, Value& val, std::string& error)
{
    // The flags include the apostrophe (grouping); they are collected without checking for repeats
    // and passed on unchanged.
    const char* q = p + 1;
    while (*q && std::strchr("-+ #0'", *q))
        cv.flags += *q++;
    q = takeWidthAndPrecision(q, ap, cv, error);
    if (q == nullptr)
        return -1;
    q = takeLength(q, cv);
    // At the end of the text this is the NUL, which takeArgument rejects.
    cv.conv = *q;
    if (!takeArgument(ap, cv, val, error))
        return -1;
    // The count runs from the '%' through the conversion letter: for "%-5.2f" q stops at 'f', five
    // past p, so 6 is returned.
    return static_cast<int>(q - p) + 1;
}

// Prints one value as printf would with its conversion.
void printValue(const Conversion& cv, const Value& val, std::string& out)
{
    // The format is rebuilt from the parsed parts, so a '*' width or precision is already folded
    // in as a number, and the length is replaced by ll or L to match Value's widened fields.
    std::string f = "%" + cv.flags;
    if (cv.width >= 0)
        f += std::to_string(cv.width);
    if (cv.prec >= 0)
        f += "." + std::to_string(cv.prec);
    // Most results fit in 128 bytes; a longer one (a large width) is printed again below into a
    // string of its exact size.
    char buf[128];
    int n = 0;
    switch (val.kind) {
    case Value::Signed:
        f += "ll";
        f += cv.conv;
        n = std::snprintf(buf, sizeof buf, f.c_str(), val.s);
        break;
    case Value::Unsigned:
        f += "ll";
        f += cv.conv;
        n = std::snprintf(buf, sizeof buf, f.c_str(), val.u);
        break;
    case Value::Real:
        f += 'L';
        f += cv.conv;
        n = std::snprintf(buf, sizeof buf, f.c_str(), val.r);
        break;
    case Value::Chr:
        f += 'c';
        n = std::snprintf(buf, sizeof buf, f.c_str(), val.ch);
        break;
    case Value::Str: {
        const char* s = val.str ? val.str : "";
        // A %s with neither width nor precision is appended directly, with no printf pass and no
        // length limit; a null text prints as empty.
        if (cv.width < 0 && cv.prec < 0) {
            out += s;
            return;
        }
        f += 's';
        // The first call only measures; an empty result (len 0) appends nothing.
        int len = std::snprintf(nullptr, 0, f.c_str(), s);
        if (len > 0) {
            std::string tmp(static_cast<std::size_t>(len) + 1, '\0');
            std::snprintf(&tmp[0], tmp.size(), f.c_str(), s);
            tmp.resize(static_cast<std::size_t>(len));
            out += tmp;
        }
        return;
    }
    }
    if (n < 0)
        return;
    // snprintf returns the full length even when it truncated, so n of 128 or more means buf holds
    // only part: with width 200, n is 200 and a 201-byte string is printed instead.
    if (static_cast<std::size_t>(n) < sizeof buf) {
        out.append(buf, static_cast<std::size_t>(n));
    } else {
        std::string tmp(static_cast<std::size_t>(n) + 1, '\0');
        switch (val.kind) {
        case Value::Signed: std::snprintf(&tmp[0], tmp.size(), f.c_str(), val.s); break;
        case Value::Unsigned: std::snprintf(&tmp[0], tmp.size(), f.c_str(), val.u); break;
        case Value::Real: std::snprintf(&tmp[0], tmp.size(), f.c_str(), val.r); break;
        // Only Chr reaches the default: Str returned above.
        default: std::snprintf(&tmp[0], tmp.size(), f.c_str(), val.ch); break;
        }
        tmp.resize(static_cast<std::size_t>(n));
        out += tmp;
    }
}

// The bound value of an argument on its own.
Param paramOf(const Value& val)
{
    // Unsigned values are bound as signed 64-bit integers, reals are narrowed to double, a
    // character becomes a one-character text, and a null text becomes NULL.
    switch (val.kind) {
    case Value::Signed: return Param::integer(val.s);
    case Value::Unsigned: return Param::integer(static_cast<long long>(val.u));
    case Value::Real: return Param::real(static_cast<double>(val.r));
    case Value::Chr: return Param::text(std::string(1, static_cast<char>(val.ch)));
    case Value::Str: return val.str ? Param::text(val.str) : Param::null();
    }
    return Param::null();
}

// Accepts an optional sign followed by digits only, over [b, e). strtoll runs on a copy because
// the range need not end in a NUL; errno catches values out of range, e.g. "99999999999999999999"
// fails, as do "", "+" and "1.5".
bool parseWholeNumber(const char* b, const char* e, long long& out)
{
    if (b == e)
        return false;
    const char* p = b;
    if (*p == '-' || *p == '+')
        ++p;
    if (p == e)
        return false;
    for (const char* q = p; q < e; ++q)
        if (!std::isdigit(static_cast<unsigned char>(*q)))
            return false;
    std::string s(b, e);
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size())
        return false;
    out = v;
    return true;
}

// A name that may be placed from an argument: a letter or '_', then letters,
// digits and '_', at most 128 characters.
bool isPlainName(const char* s, std::size_t n)
{
    // The 128-character limit applies to the name without its quotes.
    if (n == 0 || n > 128 || !identStart(s[0]))
        return false;
    for (std::size_t i = 1; i < n; ++i)
        if (!identChar(s[i]))
            return false;
    return true;
}

// An unquoted %s: a plain name, a whole number or a list of whole numbers.
bool placeUnquotedText(const char* s, std::string& sql, std::vector<Param>& params)
{
    // A null text outside quotes becomes a bound NULL.
    if (s == nullptr) {
        sql += '?';
        params.push_back(Param::null());
        return true;
    }
    const std::size_t n = std::strlen(s);
    // A plain name cannot hold a double quote, so wrapping it in double quotes needs no escaping:
    // orders is placed as "orders".
    if (isPlainName(s, n)) {
        sql += '"';
        sql.append(s, n);
        sql += '"';
        return true;
    }
    long long v = 0;
    // A whole number is bound rather than written into the statement, e.g. "-42" becomes ? with
    // the integer -42.
    if (parseWholeNumber(s, s + n, v)) {
        sql += '?';
        params.push_back(Param::integer(v));
        return true;
    }
    // "(1, 2, 3)" or "()"
    const char* b = s;
    const char* e = s + n;
    while (b < e && std::isspace(static_cast<unsigned char>(*b)))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(e[-1])))
        --e;
    // Only a parenthesised list is left; surrounding spaces are trimmed first, so " (1) " is
    // accepted.
    if (e - b < 2 || *b != '(' || e[-1] != ')')
        return false;
    const char* p = b + 1;
    const char* end = e - 1;
    std::vector<long long> values;
    bool empty = true;
    for (const char* q = p; q < end; ++q)
        if (!std::isspace(static_cast<unsigned char>(*q)))
            empty = false;
    // Parentheses holding only spaces give "()" with no bound values. Otherwise every
    // comma-separated item must be a whole number: "( 1, 2 )" gives "(?,?)" binding 1 and 2, while
    // "(1,)" fails because the empty item after the comma is no number.
    if (!empty) {
        while (p <= end) {
            const char* comma = p;
            while (comma < end && *comma != ',')
                ++comma;
            const char* ib = p;
            const char* ie = comma;
            while (ib < ie && std::isspace(static_cast<unsigned char>(*ib)))
                ++ib;
            while (ie > ib && std::isspace(static_cast<unsigned char>(ie[-1])))
                --ie;
            long long x = 0;
            if (!parseWholeNumber(ib, ie, x))
                return false;
            values.push_back(x);
            if (comma == end)
                break;
            p = comma + 1;
        }
    }
    sql += '(';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            sql += ',';
        sql += '?';
        params.push_back(Param::integer(values[i]));
    }
    sql += ')';
    return true;
}

// Table hint names, matched without regard to case; only these are removed from a statement.
const char* const kTableHints[] = {"NOLOCK",  "READUNCOMMITTED", "READCOMMITTED", "READPAST",      "ROWLOCK",
                                   "UPDLOCK", "HOLDLOCK",        "PAGLOCK",       "TABLOCK",       "TABLOCKX",
                                   "XLOCK",   "NOWAIT",          "SERIALIZABLE",  "REPEATABLEREAD"};

bool isTableHint(const std::string& word)
{
    for (const char* h : kTableHints)
        if (strcasecmp(word.c_str(), h) == 0)
            return true;
    return false;
}

std::size_t skipSpace(const std::string& s, std::size_t i)
{
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// At s[i] == '(': the end of "( hint [, hint]... )", or npos.
std::size_t hintListEnd(const std::string& s, std::size_t i)
{
    // The list must hold at least one known hint, items separated by commas, and end at ')':
    // "(NOLOCK, ROWLOCK)" returns the index past ')', while "(x)" or "(NOLOCK" give npos and the
    // text is kept.
    i = skipSpace(s, i + 1);
    bool any = false;
    while (i < s.size()) {
        std::size_t b = i;
        while (i < s.size() && identChar(s[i]))
            ++i;
        if (b == i || !isTableHint(s.substr(b, i - b)))
            return std::string::npos;
        any = true;
        i = skipSpace(s, i);
        if (i < s.size() && s[i] == ',') {
            i = skipSpace(s, i + 1);
            continue;
        }
        if (i < s.size() && s[i] == ')' && any)
            return i + 1;
        return std::string::npos;
    }
    return std::string::npos;
}

// The closing character of a quoted name opened by c, or 0.
char nameClose(char c)
{
    switch (c) {
    case '"': return '"';
    case '`': return '`';
    case '[': return ']';
    default: return 0;
    }
}

// At s[i]: the length of the comment opener there ("--" or "/*"), or 0.
int commentOpener(const char* s, std::size_t i, std::size_t n)
{
    // The i + 1 < n test keeps a lone '-' or '/' at the end from being read past.
    if (i + 1 < n && ((s[i] == '-' && s[i + 1] == '-') || (s[i] == '/' && s[i + 1] == '*')))
        return 2;
    return 0;
}

// Copies the comment starting at s[i] to out and returns the index after it.
// A line comment always ends with its newline, so text placed after it by
// the statement (a WHERE after a SET clause, an ORDER BY) is never commented out.
std::size_t copyComment(const std::string& s, std::size_t i, std::string& out)
{
    if (s[i] == '-') {
        std::size_t end = s.find('\n', i);
        if (end == std::string::npos) {
            out.append(s, i, std::string::npos);
            out += '\n';
            return s.size();
        }
        out.append(s, i, end + 1 - i);
        return end + 1;
    }
    std::size_t end = s.find("*/", i + 2);
    end = end == std::string::npos ? s.size() : end + 2;
    out.append(s, i, end - i);
    return end;
}

} // namespace

// Without a parenthesis, a quote or a comment opener a text holds no T-SQL
// of its own (no table hint, ISNULL(, N'...' or comment): most conditions.
bool mayHoldTsql(const std::string& s) { return s.find_first_of("('-/") != std::string::npos; }

// Copies the text in one pass, keeping text literals, quoted names and comments as they stand so
// words inside them are never rewritten. Outside them it drops "WITH (hints)", a bare "(hints)"
// and the N of N'...', and renames ISNULL( to IFNULL(. E.g. "FROM t WITH (NOLOCK) WHERE
// ISNULL(a,0)=1" becomes "FROM t  WHERE IFNULL(a,0)=1", keeping the spaces around the removed
// hint.
std::string translateTsql(const std::string& s)
{
    if (!mayHoldTsql(s))
        return s;
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const char c = s[i];
        // A doubled quote stays inside the literal; a literal with no closing quote runs to the
        // end of the text.
        if (c == '\'') {
            std::size_t j = i + 1;
            while (j < n) {
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            std::size_t end = j < n ? j + 1 : n;
            out.append(s, i, end - i);
            i = end;
        } else if ((c == 'N' || c == 'n') && i + 1 < n && s[i + 1] == '\'' && (i == 0 || !identChar(s[i - 1]))) {
            ++i; // N'...' is an ordinary literal here
        } else if (const char close = nameClose(c)) {
            // A quoted name with no closing character runs to the end of the text.
            std::size_t j = s.find(close, i + 1);
            std::size_t end = j == std::string::npos ? n : j + 1;
            out.append(s, i, end - i);
            i = end;
        } else if (commentOpener(s.c_str(), i, n)) {
            i = copyComment(s, i, out);
        } else if (identStart(c) && (i == 0 || !identChar(s[i - 1]))) {
            std::size_t j = i;
            while (j < n && identChar(s[j]))
                ++j;
            std::string word = s.substr(i, j - i);
            std::size_t k = skipSpace(s, j);
            // A WITH not followed by a list of known hints stays as a word, so a WITH that starts
            // a common table expression is kept.
            if (strcasecmp(word.c_str(), "WITH") == 0 && k < n && s[k] == '(') {
                std::size_t end = hintListEnd(s, k);
                if (end != std::string::npos) {
                    i = end;
                    continue;
                }
            }
            if (strcasecmp(word.c_str(), "ISNULL") == 0 && k < n && s[k] == '(')
                out += "IFNULL";
            else
                out += word;
            i = j;
        } else if (c == '(') {
            // Any other parenthesis is copied as it stands.
            std::size_t end = hintListEnd(s, i);
            if (end != std::string::npos) {
                i = end; // a bare "(NOLOCK)" after a table name
                continue;
            }
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

namespace {

// What one translation carries from step to step: the statement text, its
// arguments still to take, the statement made so far and its bound values.
struct SqlTranslation {
    // The text and its length; args points at formatToSql's own copy of the arguments so every
    // step advances the same list. The references are the outputs being built.
    const char* fmt;
    std::size_t n;
    va_list* args;
    std::string& raw;
    std::vector<Param>& params;
    std::string& error;
};

// Each step below starts at fmt[i] and leaves i after what it took: 0, or
// the error code with its text in t.error.

// A text literal ('...' or N'...'). One without conversions is a literal of
// the statement; one with conversions becomes one bound text ("%s" of a null
// text alone in it: a NULL value).
int placeTextLiteral(SqlTranslation& t, std::size_t& i, bool nLiteral)
{
    // Starts at the opening quote (past the N for N'...'). Reading fmt[j + 1] at the last
    // character reads the terminating NUL. content holds the literal unescaped: a doubled quote
    // becomes one quote and "%%" one '%'.
    const char* fmt = t.fmt;
    const std::size_t start = nLiteral ? i + 1 : i;
    std::size_t j = start + 1;
    std::string content;
    int conversions = 0;
    bool onlyNullText = false;
    bool closed = false;
    while (j < t.n) {
        if (fmt[j] == '\'') {
            if (fmt[j + 1] == '\'') {
                content += '\'';
                j += 2;
                continue;
            }
            closed = true;
            break;
        }
        if (fmt[j] == '%') {
            if (fmt[j + 1] == '%') {
                content += '%';
                j += 2;
                continue;
            }
            Conversion cv;
            Value val;
            int used = takeConversion(fmt + j, t.args, cv, val, t.error);
            if (used < 0)
                return ZQDB_ERR_BAD_FORMAT;
            // onlyNullText is recomputed at every conversion, so it holds only when the literal is
            // exactly one %s conversion and nothing else, as in '%s'; a second conversion clears
            // it.
            ++conversions;
            // '%s' with a null text is a NULL value.
            onlyNullText = conversions == 1 && val.kind == Value::Str && val.str == nullptr && j == start + 1 &&
                fmt[j + used] == '\'' && fmt[j + used + 1] != '\'';
            printValue(cv, val, content);
            j += static_cast<std::size_t>(used);
            continue;
        }
        content += fmt[j];
        ++j;
    }
    if (!closed) {
        t.error = "unterminated text literal in statement text";
        return ZQDB_ERR_BAD_FORMAT;
    }
    if (conversions == 0) {
        // A literal of the statement itself: "%%" in it is one "%",
        // as printf would give it; its quotes stay doubled.
        t.raw += '\'';
        // Quotes are doubled again for the statement, so 'it''s' comes out unchanged and 'a%%b'
        // becomes 'a%b'.
        for (char ch : content) {
            if (ch == '\'')
                t.raw += '\'';
            t.raw += ch;
        }
        t.raw += '\'';
    } else {
        t.raw += '?';
        // The whole literal becomes one bound text without its quotes: '%d-%d' with 3 and 4 binds
        // "3-4", and name = '%s' with O'Brien binds O'Brien unescaped.
        t.params.push_back(onlyNullText ? Param::null() : Param::text(std::move(content)));
    }
    i = j + 1;
    return 0;
}

// A quoted name. Conversions in it take their arguments like any other; the
// name they make must be a plain name (as for an unquoted %s) and is placed
// as one. A doubled closing quote is one quote of the name.
int placeQuotedName(SqlTranslation& t, std::size_t& i, char close)
{
    // A bracketed name has no escaped closing bracket, so the first ']' ends it; for the other
    // quotes a doubled closer is one character of the name. A name made with conversions is placed
    // double-quoted, so [%s] with orders gives "orders", while one with a space fails with
    // ZQDB_ERR_BAD_ARGUMENT.
    const char* fmt = t.fmt;
    const char open = fmt[i];
    std::size_t j = i + 1;
    std::string name;
    int conversions = 0;
    bool closed = false;
    while (j < t.n) {
        if (fmt[j] == close) {
            if (close != ']' && fmt[j + 1] == close) {
                name += close;
                j += 2;
                continue;
            }
            closed = true;
            break;
        }
        if (fmt[j] == '%') {
            if (fmt[j + 1] == '%') {
                name += '%';
                j += 2;
                continue;
            }
            Conversion cv;
            Value val;
            int used = takeConversion(fmt + j, t.args, cv, val, t.error);
            if (used < 0)
                return ZQDB_ERR_BAD_FORMAT;
            ++conversions;
            printValue(cv, val, name);
            j += static_cast<std::size_t>(used);
            continue;
        }
        name += fmt[j];
        ++j;
    }
    if (!closed) {
        t.error = "unterminated quoted name in statement text";
        return ZQDB_ERR_BAD_FORMAT;
    }
    if (conversions == 0) {
        t.raw += open;
        for (char ch : name) {
            if (ch == close)
                t.raw += close;
            t.raw += ch;
        }
        t.raw += close;
    } else if (isPlainName(name.data(), name.size())) {
        t.raw += '"';
        t.raw += name;
        t.raw += '"';
    } else {
        t.error = "a quoted name with conversions does not make a plain name";
        return ZQDB_ERR_BAD_ARGUMENT;
    }
    i = j + 1;
    return 0;
}

// A comment, copied as it stands; an argument has no place in it. A line
// comment always ends with its newline.
int placeComment(SqlTranslation& t, std::size_t& i)
{
    const char* fmt = t.fmt;
    const bool line = fmt[i] == '-';
    std::size_t j = i + 2;
    std::string comment(fmt + i, 2);
    while (j < t.n) {
        if (line ? fmt[j] == '\n' : (fmt[j] == '*' && fmt[j + 1] == '/'))
            break;
        if (fmt[j] == '%') {
            if (fmt[j + 1] != '%') {
                t.error = "conversion inside a comment in statement text";
                return ZQDB_ERR_BAD_FORMAT;
            }
            ++j;
        }
        comment += fmt[j++];
    }
    if (j < t.n)
        comment.append(fmt + j, line ? 1 : 2);
    else if (line)
        comment += '\n';
    t.raw += comment;
    i = j < t.n ? j + (line ? 1 : 2) : t.n;
    return 0;
}

// A conversion outside quotes ("%%" is one "%"): a bound value, or for a
// text a plain name, a number or a list of numbers.
int placeConversion(SqlTranslation& t, std::size_t& i)
{
    // Outside quotes "%%" is one '%', as printf gives it.
    if (t.fmt[i + 1] == '%') {
        t.raw += '%';
        i += 2;
        return 0;
    }
    Conversion cv;
    Value val;
    int used = takeConversion(t.fmt + i, t.args, cv, val, t.error);
    if (used < 0)
        return ZQDB_ERR_BAD_FORMAT;
    // A text argument outside quotes is never bound as text: it becomes a quoted name, a bound
    // number or a list, so "id IN %s" with "(1,2)" gives "id IN (?,?)".
    if (val.kind == Value::Str) {
        if (!placeUnquotedText(val.str, t.raw, t.params)) {
            t.error = "a text argument outside quotes is not a name, number or number list";
            return ZQDB_ERR_BAD_ARGUMENT;
        }
    } else {
        t.raw += '?';
        t.params.push_back(paramOf(val));
    }
    i += static_cast<std::size_t>(used);
    return 0;
}

} // namespace

// A null fmt gives an empty statement and 0. The walk stops at the first failing step with that
// step's code and text; sql then stays empty and params are cleared. The N-literal test reads
// fmt[i + 1], which at the last character is the terminating NUL.
int formatToSql(const char* fmt, va_list ap, std::string& sql, std::vector<Param>& params, std::string& error)
{
    sql.clear();
    params.clear();
    if (fmt == nullptr)
        return 0;
    va_list args;
    va_copy(args, ap);
    std::string raw;
    SqlTranslation t {fmt, std::strlen(fmt), &args, raw, params, error};
    int rc = 0;
    std::size_t i = 0;
    while (i < t.n && rc == 0) {
        const char c = fmt[i];
        const bool nLiteral = (c == 'N' || c == 'n') && fmt[i + 1] == '\'' && (i == 0 || !identChar(fmt[i - 1]));
        if (c == '\'' || nLiteral) {
            rc = placeTextLiteral(t, i, nLiteral);
        } else if (const char close = nameClose(c)) {
            rc = placeQuotedName(t, i, close);
        } else if (commentOpener(fmt, i, t.n)) {
            rc = placeComment(t, i);
        } else if (c == '%') {
            rc = placeConversion(t, i);
        } else {
            raw += c;
            ++i;
        }
    }
    va_end(args);
    if (rc != 0) {
        params.clear();
        return rc;
    }
    // Bound values never pass through translateTsql, so a text argument holding ISNULL( or a hint
    // name stays as it was given.
    sql = mayHoldTsql(raw) ? translateTsql(raw) : std::move(raw);
    return 0;
}

// Unlike formatToSql this reads no SQL structure: each conversion becomes a bound value and is
// printed in place. Printed text values have their quotes doubled; quotes in fmt itself are not.
// "%s = %d" with O'Brien and 7 prints "O''Brien = 7" and binds O'Brien and 7. On failure params
// are cleared but printed keeps what was made before the failing conversion.
int captureFormat(const char* fmt, va_list ap, std::vector<Param>& params, std::string& printed, std::string& error)
{
    params.clear();
    printed.clear();
    if (fmt == nullptr)
        return 0;
    va_list args;
    va_copy(args, ap);
    int rc = 0;
    const std::size_t n = std::strlen(fmt);
    std::size_t i = 0;
    while (i < n) {
        if (fmt[i] != '%') {
            printed += fmt[i++];
            continue;
        }
        // A lone '%' at the end is not "%%": the NUL after it fails as a conversion in
        // takeConversion.
        if (fmt[i + 1] == '%') {
            printed += '%';
            i += 2;
            continue;
        }
        Conversion cv;
        Value val;
        int used = takeConversion(fmt + i, &args, cv, val, error);
        if (used < 0) {
            rc = ZQDB_ERR_BAD_FORMAT;
            break;
        }
        params.push_back(paramOf(val));
        if (val.kind == Value::Str) {
            std::string text;
            printValue(cv, val, text);
            for (char ch : text) {
                if (ch == '\'')
                    printed += '\'';
                printed += ch;
            }
        } else {
            printValue(cv, val, printed);
        }
        i += static_cast<std::size_t>(used);
    }
    va_end(args);
    if (rc != 0)
        params.clear();
    return rc;
}

} // namespace zqdb
