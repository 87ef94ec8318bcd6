/*
 * Provides a mutex shared by the processes of one user on the machine, built on flock over one
 * file per name. The constructor maps the name to a file name, opens the per-user lock directory,
 * then opens or creates the file relative to it and keeps the descriptor in m_fd. Nested holds are
 * counted in m_lockCnt on the object, with no check of the calling thread, and only the first hold
 * calls flock. The file lock is dropped when the count returns to 0, or when the descriptor is
 * closed.
 */
#include "sys/ZqNamedMutex.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Longest lock file name we build (file systems allow 255 bytes).
const size_t kMaxFileName = 255;
// Waits longer than this are waits without limit (and keep the deadline
// arithmetic far from overflowing).
const uint64_t kUnlimitedMs = 10ULL * 366 * 24 * 3600 * 1000;

std::system_error sysError(int err, const std::string& what)
{
    return std::system_error(err, std::generic_category(), what);
}

std::string lockDirPath()
{
    // ZQMMDB_LOCK_DIR, when set and not empty, replaces the default /tmp/zqmmdb-locks-<effective
    // uid>, so each user gets a directory of its own.
    const char* env = std::getenv("ZQMMDB_LOCK_DIR");
    std::string path;
    if (env != nullptr && env[0] != '\0')
        path = env;
    else
        path = "/tmp/zqmmdb-locks-" + std::to_string(static_cast<unsigned long>(geteuid()));
    // A trailing slash would make the last component follow a symlink.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Opens the lock directory, creating it 0700 when missing, and checks that
// only the effective user can reach into it.
int openLockDir()
{
    const std::string path = lockDirPath();
    // An existing directory passes here; whether it can be used is decided by the checks on the
    // opened descriptor.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw sysError(errno, "named mutex: cannot create lock directory " + path);

    // O_NOFOLLOW makes a symlinked directory fail with ELOOP, reported apart from other open
    // errors.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP || err == ENOTDIR)
            throw std::runtime_error("named mutex: lock directory " + path + " is a symbolic link or not a directory");
        throw sysError(err, "named mutex: cannot open lock directory " + path);
    }

    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        throw sysError(err, "named mutex: cannot examine lock directory " + path);
    }
    const char* problem = nullptr;
    if (!S_ISDIR(st.st_mode))
        problem = "is not a directory";
    else if (st.st_uid != geteuid())
        problem = "is not owned by the service user";
    else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        problem = "is accessible by group or others (must be 0700)";
    if (problem != nullptr) {
        close(fd);
        throw std::runtime_error("named mutex: lock directory " + path + " " + problem);
    }
    return fd;
}

bool plainNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
        c == '.';
}

// Maps a mutex name to a file name inside the lock directory: letters, digits,
// '_', '-' and '.' (not as first character) stay, every other byte becomes
// %XX. The mapping is one-to-one and never yields '/', "." or "..".
std::string lockFileName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        throw std::invalid_argument("named mutex: the name is empty");
    static const char hex[] = "0123456789ABCDEF";
    std::string file;
    for (size_t i = 0; name[i] != '\0'; ++i) {
        const char c = name[i];
        // A leading '.' is escaped, so no file is named "." or "..": ".x" gives "%2Ex.lock", and
        // "a/b" gives "a%2Fb.lock".
        if (plainNameChar(c) && !(i == 0 && c == '.')) {
            file += c;
        } else {
            const unsigned char u = static_cast<unsigned char>(c);
            file += '%';
            file += hex[u >> 4];
            file += hex[u & 0x0F];
        }
        // Building stops once past 255 bytes, so a huge name is never copied whole; the check
        // after the suffix then throws.
        if (file.size() > kMaxFileName)
            break;
    }
    file += ".lock";
    if (file.size() > kMaxFileName)
        throw std::invalid_argument("named mutex: the name is too long");
    return file;
}

} // namespace

ZqNamedMutex::ZqNamedMutex(const char* name) : m_fd(-1), m_lockCnt(0)
{
    const std::string file = lockFileName(name);
    const int dirFd = openLockDir();
    // Opening relative to the checked directory descriptor places the file in that directory even
    // if its path is replaced meanwhile.
    const int fd = openat(dirFd, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // errno is saved before close(dirFd) can overwrite it.
    const int openErr = errno;
    close(dirFd);
    if (fd < 0) {
        if (openErr == ELOOP)
            throw std::runtime_error("named mutex: lock file " + file + " is a symbolic link");
        throw sysError(openErr, "named mutex: cannot open lock file " + file);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        throw sysError(err, "named mutex: cannot examine lock file " + file);
    }
    // An existing file of another owner or type is refused even though the open succeeded.
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        throw std::runtime_error("named mutex: lock file " + file + " is not a regular file of the service user");
    }
    m_fd = fd;
}

ZqNamedMutex::~ZqNamedMutex()
{
    // Closing the descriptor releases a hold that is still there.
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
}

bool ZqNamedMutex::lock(uint64_t milliseconds)
{
    // A nested hold only raises the count; INT32_MAX is the limit, so the count cannot wrap.
    if (m_lockCnt > 0) {
        if (m_lockCnt == INT32_MAX)
            throw std::overflow_error("named mutex: too many nested holds");
        ++m_lockCnt;
        return true;
    }
    if (milliseconds >= kUnlimitedMs) {
        lock();
        return true;
    }

    using Clock = std::chrono::steady_clock;
    // With 0 milliseconds, the first failed attempt finds the deadline passed, so the call is a
    // single try.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    Clock::duration pause = std::chrono::microseconds(100);
    const Clock::duration maxPause = std::chrono::milliseconds(2);
    for (;;) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_lockCnt = 1;
            return true;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        // Any error other than contention is thrown instead of waited out.
        if (err != EWOULDBLOCK)
            throw sysError(err, "named mutex: cannot take the lock");
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return false;
        // Pauses grow 100, 200, 400, 800 and 1600 microseconds, then stay at 2 milliseconds, and
        // never run past the deadline.
        std::this_thread::sleep_for(std::min(pause, Clock::duration(deadline - now)));
        pause = std::min(pause * 2, maxPause);
    }
}

void ZqNamedMutex::lock()
{
    if (m_lockCnt > 0) {
        if (m_lockCnt == INT32_MAX)
            throw std::overflow_error("named mutex: too many nested holds");
        ++m_lockCnt;
        return;
    }
    while (flock(m_fd, LOCK_EX) != 0) {
        const int err = errno;
        if (err != EINTR)
            throw sysError(err, "named mutex: cannot take the lock");
    }
    m_lockCnt = 1;
}

void ZqNamedMutex::unlock()
{
    // Unlocking with no hold does nothing.
    if (m_lockCnt <= 0)
        return;
    // Only the last release drops the file lock; earlier ones just lower the count.
    if (--m_lockCnt == 0)
        flock(m_fd, LOCK_UN);
}

int32_t ZqNamedMutex::getLockCnt() const { return m_lockCnt; }
