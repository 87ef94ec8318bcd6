#include "sys/ZqSettings.h"

#include "log/ZqLog.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

namespace zq {
namespace settings {
namespace {

std::string lowerKey(const char* section, const char* name)
{
    std::string key;
    for (const char* p = section ? section : ""; *p; ++p)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    key += '\n'; // cannot occur in a section name read from the file
    for (const char* p = name ? name : ""; *p; ++p)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return key;
}

std::string trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// A whole number, decimal or 0x... hexadecimal, with an optional sign.
bool parseNumber(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    const char* p = text.c_str();
    const char* digits = p;
    if (*digits == '-' || *digits == '+')
        ++digits;
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, hex ? 16 : 10);
    if (errno == ERANGE || end == p || *end != '\0')
        return false;
    value = v;
    return true;
}

// The keys of section "MediaManager" the library reads, and what their
// values must be (ZQ_MEDIA_MANAGER_SETTINGS, the list the readers name their
// keys from). A key of that section not named there, or a value that does
// not parse, is reported when the file is read.
enum class Kind { Text, Number, Milliseconds, SyncLevel };
struct KnownKey {
    const char* name;
    Kind kind;
};
#define ZQ_KNOWN_KEY(name, kind) {key::name, Kind::kind},
const KnownKey kKnownKeys[] = {ZQ_MEDIA_MANAGER_SETTINGS(ZQ_KNOWN_KEY)};
#undef ZQ_KNOWN_KEY

const KnownKey* knownKey(const std::string& name)
{
    for (const KnownKey& key : kKnownKeys)
        if (::strcasecmp(key.name, name.c_str()) == 0)
            return &key;
    return nullptr;
}

// A section name meant as "MediaManager" and written otherwise: the same
// letters with spaces or punctuation, or one or two letters off.
bool looksLikeMediaManager(const std::string& section)
{
    std::string letters;
    for (char c : section)
        if (std::isalnum(static_cast<unsigned char>(c)))
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string want = "mediamanager";
    if (letters == want)
        return true;
    // Edit distance of at most 2 (one row of the table at a time).
    if (letters.size() + 2 < want.size() || letters.size() > want.size() + 2)
        return false;
    std::vector<std::size_t> row(want.size() + 1);
    for (std::size_t j = 0; j <= want.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= letters.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= want.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (letters[i - 1] == want[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[want.size()] <= 2;
}

// What a value of this kind must be, or null when the value is one.
const char* valueProblem(Kind kind, const std::string& value)
{
    long long number = 0;
    switch (kind) {
    case Kind::Text: return nullptr;
    case Kind::Number: return parseNumber(value, number) ? nullptr : "a whole number";
    case Kind::Milliseconds:
        return parseNumber(value, number) && number >= 0 && number <= INT_MAX
            ? nullptr
            : "a whole number of milliseconds, 0 or more";
    case Kind::SyncLevel:
        return ::strcasecmp(value.c_str(), "FULL") == 0 || ::strcasecmp(value.c_str(), "NORMAL") == 0 ||
                ::strcasecmp(value.c_str(), "OFF") == 0
            ? nullptr
            : "FULL, NORMAL or OFF";
    }
    return nullptr;
}

// Why a settings file's bytes are no text (a NUL or another control byte
// than tab, line feed, vertical tab, form feed or carriage return: an
// executable, an image, a compressed file), with the line it stands on;
// empty for a text.
std::string notText(const std::string& text)
{
    int line = 1;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '\n')
            ++line;
        const bool space = byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
        if ((byte < 0x20 && !space) || byte == 0x7f) {
            char why[64];
            std::snprintf(why, sizeof why, "byte 0x%02x at line %d", byte, line);
            return why;
        }
    }
    return std::string();
}

struct FileStamp {
    std::string path;
    bool exists = false;
    bool regular = false;
    int statError = 0;
    long long size = 0;
    long long mtimeNs = 0;
    // The same file as it was. One that is not a regular file (a directory)
    // is refused whatever it holds: its size and time, which change as files
    // come and go in a directory, are no reason to read and report it again.
    bool operator==(const FileStamp& o) const
    {
        if (path != o.path || exists != o.exists || regular != o.regular || statError != o.statError)
            return false;
        return !regular || (size == o.size && mtimeNs == o.mtimeNs);
    }
};

FileStamp currentStamp()
{
    FileStamp st;
    const char* path = std::getenv("ZQMMDB_SETTINGS");
    if (!path || !*path)
        return st;
    st.path = path;
    struct stat sb;
    if (::stat(path, &sb) != 0) {
        st.statError = errno;
    } else {
        st.exists = true;
        st.regular = S_ISREG(sb.st_mode);
        st.size = static_cast<long long>(sb.st_size);
        st.mtimeNs = static_cast<long long>(sb.st_mtim.tv_sec) * 1000000000LL + sb.st_mtim.tv_nsec;
    }
    return st;
}

struct Store {
    std::mutex mutex;
    bool loaded = false;
    FileStamp stamp;
    std::map<std::string, std::string> fileValues;
    // In-process values; a missing optional value hides the setting.
    std::map<std::string, std::pair<bool, std::string>> testValues;
    // Warnings of the last read of the file, not written yet: they are
    // written once the store's lock is released (writing a line reads
    // settings).
    std::vector<std::string> warnings;

    void warn(const std::string& text) { warnings.push_back("Settings file " + stamp.path + ": " + text); }

    void loadLocked()
    {
        fileValues.clear();
        stamp = currentStamp();
        loaded = true;
        if (stamp.path.empty())
            return;
        if (!stamp.exists) {
            if (stamp.statError == ENOENT)
                warn("named by ZQMMDB_SETTINGS but does not exist; every setting keeps its default");
            else
                warn(std::string("cannot be read (") + std::strerror(stamp.statError) +
                     "); every setting keeps its default");
            return;
        }
        if (!stamp.regular) {
            warn("is not a regular file; every setting keeps its default");
            return;
        }
        std::ifstream file(stamp.path, std::ios::binary);
        if (!file) {
            warn(std::string("cannot be read (") + std::strerror(errno) + "); every setting keeps its default");
            return;
        }
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (file.bad()) {
            warn(std::string("cannot be read (") + std::strerror(errno) + "); every setting keeps its default");
            return;
        }
        const std::string why = notText(text);
        if (!why.empty()) {
            warn("is not a text file (" + why + "); every setting keeps its default");
            return;
        }
        std::istringstream in(text);
        std::string line, section;
        int lineNumber = 0;
        bool inSection = false;     // a section header was seen
        bool outsideWarned = false; // the lines before any section were reported
        while (std::getline(in, line)) {
            ++lineNumber;
            std::string t = trim(line);
            if (t.empty() || t[0] == ';' || t[0] == '#')
                continue;
            const std::string where = "line " + std::to_string(lineNumber) + ": ";
            if (t[0] == '[') {
                std::size_t close = t.find(']');
                section = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
                inSection = true;
                if (::strcasecmp(section.c_str(), kMediaManager) != 0 && looksLikeMediaManager(section))
                    warn(where + "section [" + section + "] is not [" + kMediaManager +
                         "]: this library reads none of its keys");
                continue;
            }
            std::size_t eq = t.find('=');
            if (eq == std::string::npos)
                continue;
            std::string name = trim(t.substr(0, eq));
            if (name.empty())
                continue;
            const std::string value = trim(t.substr(eq + 1));
            if (!inSection && !outsideWarned) {
                outsideWarned = true;
                warn(where + "\"" + name + "\" stands before any section: this library reads its settings from [" +
                     kMediaManager + "] only");
            }
            if (::strcasecmp(section.c_str(), kMediaManager) == 0) {
                const KnownKey* key = knownKey(name);
                if (key == nullptr) {
                    warn(where + "unknown key \"" + name + "\" in [" + kMediaManager +
                         "]: this library does not read it");
                } else if (const char* wanted = valueProblem(key->kind, value)) {
                    warn(where + "the value \"" + value + "\" of " + key->name + " is not " + wanted +
                         "; it keeps its default");
                }
            }
            fileValues[lowerKey(section.c_str(), name.c_str())] = value;
        }
    }

    std::vector<std::string> takeWarningsLocked()
    {
        std::vector<std::string> taken;
        taken.swap(warnings);
        return taken;
    }

    void ensureLoadedLocked()
    {
        if (!loaded)
            loadLocked();
    }
};

Store& store()
{
    static Store* s = new Store; // never destroyed: usable from static destructors
    return *s;
}

// Writes the warnings of a read of the file, one line each; called without
// the store's lock.
void writeWarnings(const std::vector<std::string>& warnings)
{
    for (const std::string& text : warnings)
        zq::log::writeLine(ZQ_LOG_WARN, "settings", 0, text.c_str());
}

} // namespace

bool get(const char* section, const char* name, std::string& value)
{
    if (!section || !name)
        return false;
    Store& s = store();
    std::vector<std::string> warnings;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.ensureLoadedLocked();
        warnings = s.takeWarningsLocked();
        const std::string key = lowerKey(section, name);
        auto t = s.testValues.find(key);
        if (t != s.testValues.end()) {
            found = t->second.first;
            if (found)
                value = t->second.second;
        } else {
            auto f = s.fileValues.find(key);
            found = f != s.fileValues.end();
            if (found)
                value = f->second;
        }
    }
    writeWarnings(warnings);
    return found;
}

bool getNumber(const char* section, const char* name, long long& value)
{
    std::string text;
    return get(section, name, text) && parseNumber(text, value);
}

void reload()
{
    Store& s = store();
    std::vector<std::string> warnings;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.loadLocked();
        warnings = s.takeWarningsLocked();
    }
    writeWarnings(warnings);
}

void refresh()
{
    Store& s = store();
    std::vector<std::string> warnings;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.loaded || !(currentStamp() == s.stamp))
            s.loadLocked();
        warnings = s.takeWarningsLocked();
    }
    writeWarnings(warnings);
}

void setTestValue(const char* section, const char* name, const char* value)
{
    if (!section || !name)
        return;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.testValues[lowerKey(section, name)] =
        value ? std::make_pair(true, std::string(value)) : std::make_pair(false, std::string());
}

void clearTestValues()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.testValues.clear();
}

} // namespace settings
} // namespace zq
