/*
 * Looks up user texts by message id and fills them in, printf-style, with typed arguments. The
 * catalogue is one lazily loaded map guarded by a mutex, filled first from the embedded catalogue
 * and then from the override file, so a line in the file replaces a built-in text with the same
 * id. lookup, textOf and reload share that map. zqLocText fetches a text through textOf and, when
 * arguments are given, runs it through formatWith, which hands each conversion to formatOne to be
 * formatted by the argument's own kind.
 */
#include "event/EvGetLocText.h"

#include "sys/ZqSettings.h"
#include "sys/ZqString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

// The built-in catalogue, embedded at build time (cmake/catalogue.cmake).
// Weak, so that a build without it still links and answers with fallbacks.
extern "C" {
extern const unsigned char zq_catalogue_builtin[] __attribute__((weak));
extern const unsigned long zq_catalogue_builtin_size __attribute__((weak));
}

namespace zq {
namespace catalogue {
namespace {

bool parseId(const std::string& field, int& id)
{
    if (field.empty())
        return false;
    const char* p = field.c_str();
    long long base = 0;
    if (*p == 'E' || *p == 'A') {
        base = *p == 'E' ? kErrorTextBase : kErrorAdviceBase;
        ++p;
        // A prefixed id needs a digit right after the letter, so a sign or a space that strtoll
        // would take is refused; "E12" gives kErrorTextBase + 12.
        if (*p < '0' || *p > '9')
            return false;
    }
    char* end = nullptr;
    long long v = 0;
    // Hex is only read without a prefix: "E0x5" is read as decimal, stops at 'x', and is then
    // refused by the end check.
    if (!base && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        v = std::strtoll(p + 2, &end, 16);
    else
        v = std::strtoll(p, &end, 10);
    // The whole field must be a number; "12a" and negative values such as "-5" are refused.
    if (!end || *end != '\0' || v < 0)
        return false;
    if (base) {
        if (v < 1 || v > kMaxErrorCode)
            return false;
        v += base;
    }
    if (v > 0xFFFFFFFFLL)
        return false;
    // The 32-bit pattern is kept, so an id written as 0x80000000 or above matches the negative int
    // that a caller passes with the same bits.
    id = static_cast<int>(static_cast<unsigned int>(v));
    return true;
}

// Lines without a tab or with a bad id are skipped without notice. The text is everything after
// the first tab, further tabs included. A repeated id keeps its last line.
void parseInto(std::istream& in, std::map<int, std::string>& texts)
{
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        int id = 0;
        if (!parseId(line.substr(0, tab), id))
            continue;
        texts[id] = line.substr(tab + 1);
    }
}

struct Catalogue {
    std::mutex mutex;
    bool loaded = false;
    std::map<int, std::string> texts;

    // The caller holds mutex. texts is emptied first, so a reload drops texts that were taken out
    // of the file. loaded is set even when neither source gave anything, so lookups do not read
    // again.
    void loadLocked()
    {
        texts.clear();
        // An unlinked weak symbol has a null address; both symbols must be present before the
        // embedded bytes are read.
        if (&zq_catalogue_builtin != nullptr && &zq_catalogue_builtin_size != nullptr) {
            std::istringstream in(std::string(reinterpret_cast<const char*>(zq_catalogue_builtin),
                                              static_cast<std::size_t>(zq_catalogue_builtin_size)));
            parseInto(in, texts);
        }
        std::string path;
        if (zq::settings::get(zq::settings::kMediaManager, zq::settings::key::MessageCatalogue, path) &&
            !path.empty()) {
            std::ifstream in(path);
            if (in)
                parseInto(in, texts);
        }
        loaded = true;
    }
};

Catalogue& catalogue()
{
    static Catalogue* c = new Catalogue; // never destroyed: usable from static destructors
    return *c;
}

} // namespace

int errorTextId(int code) { return (code >= 1 && code <= kMaxErrorCode) ? kErrorTextBase + code : 0; }

// Unlike errorTextId, this asks the catalogue, so it loads the catalogue on first use and gives 0
// for an in-range code that has no advice line.
int errorAdviceId(int code)
{
    if (code < 1 || code > kMaxErrorCode)
        return 0;
    std::string unused;
    return lookup(kErrorAdviceBase + code, unused) ? kErrorAdviceBase + code : 0;
}

// The text is copied out while the lock is held, so a concurrent reload cannot change it halfway.
bool lookup(int messageId, std::string& text)
{
    Catalogue& c = catalogue();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (!c.loaded)
        c.loadLocked();
    auto it = c.texts.find(messageId);
    if (it == c.texts.end())
        return false;
    text = it->second;
    return true;
}

std::string textOf(int messageId)
{
    std::string text;
    if (lookup(messageId, text))
        return text;
    char fallback[64];
    // The cast gives a negative id its 8-digit pattern, and 64 bytes hold the fixed words plus 8
    // digits.
    std::snprintf(fallback, sizeof fallback, "Message id 0x%08x has no text", static_cast<unsigned int>(messageId));
    return fallback;
}

void reload()
{
    Catalogue& c = catalogue();
    std::lock_guard<std::mutex> lock(c.mutex);
    c.loadLocked();
}

} // namespace catalogue
} // namespace zq

namespace {

// Formats one conversion with the argument's own type.
void formatOne(std::string& out, const std::string& flags, char conv, const ZqLocArg& a)
{
    // Every branch except Text with 's' writes through this buffer; formatWith's short-width check
    // keeps the output within it.
    char buf[512];
    std::string head = "%" + flags;
    switch (conv) {
    case 'd':
    case 'i':
        if (a.kind == ZqLocArg::Text) {
            out += a.s ? a.s : "(null)";
            return;
        }
        // The value is converted to the conversion's type, not reinterpreted: a Real 2.7 under %d
        // prints 2. A Text argument under a numeric conversion prints as raw text, without its
        // flags.
        std::snprintf(buf, sizeof buf, (head + "lld").c_str(),
                      a.kind == ZqLocArg::Signed         ? a.i
                          : a.kind == ZqLocArg::Unsigned ? static_cast<long long>(a.u)
                                                         : static_cast<long long>(a.d));
        break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        if (a.kind == ZqLocArg::Text) {
            out += a.s ? a.s : "(null)";
            return;
        }
        std::snprintf(buf, sizeof buf, (head + "ll" + conv).c_str(),
                      a.kind == ZqLocArg::Unsigned     ? a.u
                          : a.kind == ZqLocArg::Signed ? static_cast<unsigned long long>(a.i)
                                                       : static_cast<unsigned long long>(a.d));
        break;
    case 'c':
        if (a.kind == ZqLocArg::Text) {
            out += a.s ? a.s : "(null)";
            return;
        }
        std::snprintf(buf, sizeof buf, (head + "c").c_str(),
                      static_cast<int>(a.kind == ZqLocArg::Signed ? a.i : static_cast<long long>(a.u)));
        break;
    case 's':
        if (a.kind == ZqLocArg::Text) {
            // The width and precision of a text conversion apply as usual.
            int n = std::snprintf(nullptr, 0, (head + "s").c_str(), a.s ? a.s : "(null)");
            if (n > 0) {
                std::string t(static_cast<std::size_t>(n) + 1, '\0');
                std::snprintf(&t[0], t.size(), (head + "s").c_str(), a.s ? a.s : "(null)");
                t.resize(static_cast<std::size_t>(n));
                out += t;
            }
            return;
        }
        // A number under %s prints in its plain form; flags, width and precision are ignored, so
        // "%5s" with 42 gives "42".
        if (a.kind == ZqLocArg::Signed)
            std::snprintf(buf, sizeof buf, "%lld", a.i);
        else if (a.kind == ZqLocArg::Unsigned)
            std::snprintf(buf, sizeof buf, "%llu", a.u);
        else
            std::snprintf(buf, sizeof buf, "%g", a.d);
        break;
    default: // e E f F g G a A
        if (a.kind == ZqLocArg::Text) {
            out += a.s ? a.s : "(null)";
            return;
        }
        std::snprintf(buf, sizeof buf, (head + conv).c_str(),
                      a.kind == ZqLocArg::Real         ? a.d
                          : a.kind == ZqLocArg::Signed ? static_cast<double>(a.i)
                                                       : static_cast<double>(a.u));
        break;
    }
    out += buf;
}

// Arguments are used in order, one for each accepted conversion.
std::string formatWith(const std::string& fmt, const ZqLocArg* args, int count)
{
    std::string out;
    int next = 0;
    std::size_t i = 0;
    while (i < fmt.size()) {
        if (fmt[i] != '%') {
            out += fmt[i++];
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        // %[flags][width][.precision][length]conversion; '*' is not taken.
        std::size_t j = i + 1;
        std::string flags;
        while (j < fmt.size() && std::strchr("-+ #0", fmt[j]))
            flags += fmt[j++];
        std::size_t widthStart = j;
        while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9')
            ++j;
        if (j < fmt.size() && fmt[j] == '.') {
            ++j;
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9')
                ++j;
        }
        std::string widthPrec = fmt.substr(widthStart, j - widthStart);
        // Length modifiers are skipped because formatOne adds its own for the argument's kind.
        while (j < fmt.size() && std::strchr("hlLqjzt", fmt[j]))
            ++j;
        char conv = j < fmt.size() ? fmt[j] : '\0';
        // Keep the widths small enough for the fixed buffer of formatOne.
        bool sane = widthPrec.size() <= 3;
        // %n is removed from the output and uses no argument.
        if (conv == 'n') {
            i = j + 1;
            continue;
        }
        if (conv && std::strchr("diouxXcseEfFgGaA", conv) && next < count && sane) {
            formatOne(out, flags + widthPrec, conv, args[next++]);
            i = j + 1;
            continue;
        }
        // Not a conversion we take, or no argument left: written as it stands.
        std::size_t end = conv ? j + 1 : j;
        out += fmt.substr(i, end - i);
        i = end;
    }
    return out;
}

} // namespace

char* zqLocText(int messageId, char* buf, int size, const ZqLocArg* args, int count)
{
    if (!buf || size <= 0)
        return buf;
    std::string text = zq::catalogue::textOf(messageId);
    // Without arguments the text is not treated as a format, so "%%" stays doubled.
    if (args && count > 0)
        text = formatWith(text, args, count);
    zqstrncpy(buf, text.data(), text.size(), static_cast<std::size_t>(size));
    return buf;
}
