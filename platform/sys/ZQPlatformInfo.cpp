/*
 * Answers setting queries of the running instance through zq::settings, with range checks for
 * numbers and bounded copies for texts. Every getNumber overload goes through readNumber, which
 * reads a long long and stores it only when it fits T. getHubkeeperHostName tries the setting
 * first and falls back to this host's name.
 */
#include "sys/ZQPlatformInfo.h"

#include "sys/ZqSettings.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

// Copies at most size-1 bytes and always terminates: size 4 with "hello" gives "hel".
void boundedCopy(char* buf, int size, const char* text)
{
    if (!buf || size <= 0)
        return;
    std::size_t n = std::strlen(text);
    if (n > static_cast<std::size_t>(size - 1))
        n = static_cast<std::size_t>(size - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
}

} // namespace

ZQPlatformInfo::ZQPlatformInfo() = default;

ZQPlatformInfo::ZQPlatformInfo(const char* instanceName) : m_instanceName(instanceName ? instanceName : "") { }

template <typename T> bool ZQPlatformInfo::readNumber(const char* section, const char* name, T& value) const
{
    long long v = 0;
    if (!zq::settings::getNumber(section, name, v))
        return false;
    // Unsigned types refuse negatives before comparing: -1 for an unsigned int answers false and
    // leaves value as it was.
    if constexpr (std::is_unsigned<T>::value) {
        if (v < 0 || static_cast<unsigned long long>(v) > std::numeric_limits<T>::max())
            return false;
    } else if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
               v > static_cast<long long>(std::numeric_limits<T>::max())) {
        return false;
    }
    value = static_cast<T>(v);
    return true;
}

bool ZQPlatformInfo::getNumber(const char* s, const char* n, int& v) const { return readNumber(s, n, v); }
bool ZQPlatformInfo::getNumber(const char* s, const char* n, unsigned int& v) const { return readNumber(s, n, v); }
bool ZQPlatformInfo::getNumber(const char* s, const char* n, long& v) const { return readNumber(s, n, v); }
bool ZQPlatformInfo::getNumber(const char* s, const char* n, unsigned long& v) const { return readNumber(s, n, v); }
bool ZQPlatformInfo::getNumber(const char* s, const char* n, long long& v) const { return readNumber(s, n, v); }
bool ZQPlatformInfo::getNumber(const char* s, const char* n, unsigned long long& v) const
{
    return readNumber(s, n, v);
}

bool ZQPlatformInfo::getString(const char* section, const char* name, std::string& value) const
{
    return zq::settings::get(section, name, value);
}

bool ZQPlatformInfo::getString(const char* section, const char* name, char* buf, int size) const
{
    std::string text;
    // buf is written only when the setting was read.
    if (!buf || size <= 0 || !zq::settings::get(section, name, text))
        return false;
    boundedCopy(buf, size, text.c_str());
    return true;
}

bool ZQPlatformInfo::getHubkeeperHostName(char* buf, int size) const
{
    if (!buf || size <= 0)
        return false;
    // An empty setting counts as absent and falls through to the host name.
    if (getString(zq::settings::kMediaManager, zq::settings::key::HubkeeperHostName, buf, size) && buf[0] != '\0')
        return true;
    char host[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed array is offered, so the last byte stays NUL even when the
    // name is cut short.
    if (::gethostname(host, sizeof host - 1) != 0) {
        buf[0] = '\0';
        return false;
    }
    boundedCopy(buf, size, host);
    return buf[0] != '\0';
}
