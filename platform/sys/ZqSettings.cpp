#include "sys/ZqSettings.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <utility>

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

struct FileStamp {
    std::string path;
    bool exists = false;
    long long size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileStamp& o) const
    {
        return path == o.path && exists == o.exists && size == o.size && mtimeNs == o.mtimeNs;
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
    if (::stat(path, &sb) == 0) {
        st.exists = true;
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

    void loadLocked()
    {
        fileValues.clear();
        stamp = currentStamp();
        loaded = true;
        if (!stamp.exists)
            return;
        std::ifstream in(stamp.path);
        if (!in)
            return;
        std::string line, section;
        while (std::getline(in, line)) {
            std::string t = trim(line);
            if (t.empty() || t[0] == ';' || t[0] == '#')
                continue;
            if (t[0] == '[') {
                std::size_t close = t.find(']');
                section = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
                continue;
            }
            std::size_t eq = t.find('=');
            if (eq == std::string::npos)
                continue;
            std::string name = trim(t.substr(0, eq));
            if (name.empty())
                continue;
            fileValues[lowerKey(section.c_str(), name.c_str())] = trim(t.substr(eq + 1));
        }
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

} // namespace

bool get(const char* section, const char* name, std::string& value)
{
    if (!section || !name)
        return false;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.ensureLoadedLocked();
    const std::string key = lowerKey(section, name);
    auto t = s.testValues.find(key);
    if (t != s.testValues.end()) {
        if (!t->second.first)
            return false;
        value = t->second.second;
        return true;
    }
    auto f = s.fileValues.find(key);
    if (f == s.fileValues.end())
        return false;
    value = f->second;
    return true;
}

bool getNumber(const char* section, const char* name, long long& value)
{
    std::string text;
    if (!get(section, name, text) || text.empty())
        return false;
    const char* p = text.c_str();
    bool hex = false;
    const char* digits = p;
    if (*digits == '-' || *digits == '+')
        ++digits;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        hex = true;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(p, &end, hex ? 16 : 10);
    if (errno == ERANGE || end == p || *end != '\0')
        return false;
    value = v;
    return true;
}

void reload()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.loadLocked();
}

void refresh()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.loaded || !(currentStamp() == s.stamp))
        s.loadLocked();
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
