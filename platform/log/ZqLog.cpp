#include "log/ZqLog.h"

#include "sys/ZqSettings.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

constexpr int kDefaultDebugLevel = 1;

struct LogState {
    std::mutex mutex;
    bool configured = false;
    std::string directory; // "" = stderr
    int fd = -1;           // open log file, or -1
    std::atomic<int> level {kDefaultDebugLevel};
    std::atomic<zq::log::LogSink*> sink {nullptr};
};

LogState& state()
{
    static LogState* s = new LogState; // never destroyed: usable from static destructors
    return *s;
}

// What the settings ask of the log: read without the log's lock (a read of
// the settings file may write warnings through the log).
struct LogSettings {
    int level = kDefaultDebugLevel;
    std::string directory; // "" = stderr
};

LogSettings readSettings()
{
    LogSettings wanted;
    long long level = kDefaultDebugLevel;
    if (!zq::settings::getNumber(zq::settings::kMediaManager, zq::settings::key::DebugLevel, level))
        level = kDefaultDebugLevel;
    if (level > 1000)
        level = 1000;
    if (level < -1)
        level = -1;
    wanted.level = static_cast<int>(level);
    if (!zq::settings::get(zq::settings::kMediaManager, zq::settings::key::LogDirectory, wanted.directory))
        wanted.directory.clear();
    return wanted;
}

// Applies the settings; a log directory newly named whose file cannot be
// opened gives the warning to write (lines then go to stderr).
std::string applyLocked(LogState& s, const LogSettings& wanted)
{
    std::string warning;
    s.level.store(wanted.level);
    if (!s.configured || wanted.directory != s.directory) {
        if (s.fd >= 0)
            ::close(s.fd);
        s.fd = -1;
        s.directory = wanted.directory;
        if (!wanted.directory.empty()) {
            std::string path = wanted.directory + "/zqmmdb.log";
            s.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
            if (s.fd < 0)
                warning = "Log directory " + wanted.directory + " cannot be written (" + std::strerror(errno) +
                    "); log lines go to stderr";
        }
    }
    s.configured = true;
    return warning;
}

// Configures the log from the settings and writes the warning of a log
// directory that cannot be written.
void configureNow(LogState& s)
{
    const LogSettings wanted = readSettings();
    std::string warning;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        warning = applyLocked(s, wanted);
    }
    if (!warning.empty())
        zq::log::writeLine(ZQ_LOG_WARN, "log", 0, warning.c_str());
}

bool isConfigured(LogState& s)
{
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.configured;
}

// One line per record: control characters of the text would split or forge
// lines, or move the cursor of a terminal that shows them, so every one of
// them (tab and DEL too) is written escaped: \n, \r, \t, else \xNN.
void appendClean(std::string& out, const char* text)
{
    for (const char* p = text; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
}

bool isSourceChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; }

// Where in text a leading source location "<file>.<ext>:<line>:" (written
// ":%s:%d: " or "%s:%d: " by the callers, after a "[context] " of the line's
// own) starts and ends, or false when the text has none.
bool sourceLocation(const char* text, std::size_t& from, std::size_t& to)
{
    std::size_t i = 0;
    if (text[0] == '[') {
        const char* close = std::strchr(text, ']');
        if (close == nullptr || close[1] != ' ')
            return false;
        i = static_cast<std::size_t>(close - text) + 2;
    }
    from = i;
    if (text[i] == ':')
        ++i;
    const std::size_t name = i;
    std::size_t dot = 0;
    while (isSourceChar(text[i])) {
        if (text[i] == '.')
            dot = i;
        ++i;
    }
    // A file name with an extension of letters (file.cpp, file.h).
    if (i == name || dot == 0 || dot + 1 == i || text[i] != ':')
        return false;
    for (std::size_t e = dot + 1; e < i; ++e)
        if (!std::isalpha(static_cast<unsigned char>(text[e])))
            return false;
    ++i;
    const std::size_t digits = i;
    while (std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digits || text[i] != ':')
        return false;
    ++i;
    while (text[i] == ' ')
        ++i;
    to = i;
    return true;
}

void writeAll(int fd, const std::string& line)
{
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

namespace zq {
namespace log {

LogSink* setSink(LogSink* sink) { return state().sink.exchange(sink); }

void configure() { configureNow(state()); }

int debugLevel()
{
    LogState& s = state();
    if (!isConfigured(s))
        configureNow(s);
    return s.level.load();
}

bool enabled(int level) { return level <= 0 || level <= debugLevel(); }

std::string vformat(const char* fmt, va_list ap)
{
    std::string text;
    if (!fmt)
        return text;
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    if (n > 0) {
        text.resize(static_cast<std::size_t>(n) + 1);
        va_copy(ap2, ap);
        std::vsnprintf(&text[0], text.size(), fmt, ap2);
        va_end(ap2);
        text.resize(static_cast<std::size_t>(n));
    }
    return text;
}

void writef(int level, const char* tag, long long jobId, const char* fmt, ...)
{
    if (!enabled(level) || !fmt)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string text = vformat(fmt, ap);
    va_end(ap);
    zq_log_write(level, tag, jobId, text.c_str());
}

} // namespace log
} // namespace zq

extern "C" void zq_log_write(int level, const char* tag, long long jobId, const char* text)
{
    if (zq::log::enabled(level))
        zq::log::writeLine(level, tag, jobId, text);
}

void zq::log::writeLine(int level, const char* tag, long long jobId, const char* text)
{
    // The source file and line of a line are for those who debug: lines an
    // operator reads (errors, warnings, information) are written without.
    std::string cut;
    std::size_t from = 0, to = 0;
    if (level < ZQ_LOG_DEBUG && text != nullptr && sourceLocation(text, from, to)) {
        cut.assign(text, from);
        cut += text + to;
        text = cut.c_str();
    }
    LogState& s = state();
    if (zq::log::LogSink* sink = s.sink.load()) {
        sink->write(level, tag ? tag : "", jobId, text ? text : "");
        return;
    }

    char stamp[32] = "";
    std::time_t now = std::time(nullptr);
    std::tm tmNow;
    if (::localtime_r(&now, &tmNow))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tmNow);
    char head[128];
    std::snprintf(head, sizeof head, "%s %ld %ld %d [", stamp, static_cast<long>(::getpid()),
                  static_cast<long>(::syscall(SYS_gettid)), level);
    std::string line(head);
    appendClean(line, tag ? tag : "");
    char job[48];
    std::snprintf(job, sizeof job, "] job=%lld ", jobId);
    line += job;
    appendClean(line, text ? text : "");
    line += '\n';

    if (!isConfigured(s))
        configureNow(s);
    std::lock_guard<std::mutex> lock(s.mutex);
    writeAll(s.fd >= 0 ? s.fd : STDERR_FILENO, line);
}
