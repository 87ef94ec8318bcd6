// The copy of a database kept beside it before its upgrade: written whole
// under a temporary name, then renamed; one kept by an earlier attempt used
// again.
#include "db/ZqKeptCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zqdb {
namespace {

// The open file descriptor of one file, closed with it.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) { }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// What failed on file, with the system's reason (err: the errno it left).
std::string osError(const std::string& what, const std::string& file, int err)
{
    return what + " " + file + ": " + std::strerror(err);
}

// Writes what the system holds of the file (or folder) at path to the disk;
// "" or what failed.
std::string syncPath(const std::string& path, int flags)
{
    Fd fd(::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC));
    const int openErr = errno;
    if (fd.get() < 0)
        return osError("cannot open", path, openErr);
    if (::fsync(fd.get()) != 0) {
        const int err = errno;
        return osError("cannot sync", path, err);
    }
    return std::string();
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool readAll(int fd, char* buf, std::size_t n)
{
    while (n > 0) {
        const ssize_t got = ::read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buf += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

// Whether the regular files a and b hold the same bytes (false when either
// cannot be read).
bool sameBytes(const std::string& a, const std::string& b)
{
    Fd fa(::open(a.c_str(), O_RDONLY | O_CLOEXEC));
    Fd fb(::open(b.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat sa, sb;
    if (fa.get() < 0 || fb.get() < 0 || ::fstat(fa.get(), &sa) != 0 || ::fstat(fb.get(), &sb) != 0 ||
        !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    static constexpr std::size_t kBlock = 64 * 1024;
    std::string ba(kBlock, '\0'), bb(kBlock, '\0');
    for (off_t left = sa.st_size; left > 0;) {
        const std::size_t n = left < static_cast<off_t>(kBlock) ? static_cast<std::size_t>(left) : kBlock;
        if (!readAll(fa.get(), &ba[0], n) || !readAll(fb.get(), &bb[0], n) || std::memcmp(ba.data(), bb.data(), n) != 0)
            return false;
        left -= static_cast<off_t>(n);
    }
    return true;
}

// What is at name, for a copy that is to be kept there.
enum class Place {
    Free,  // nothing: the copy goes there
    Empty, // an empty file (a copy an older library began and never wrote): the copy takes its place
    Same,  // a whole copy of the same database
    Taken  // anything else, which stays as it is
};

Place placeAt(const std::string& name, const std::string& fresh)
{
    struct stat sb;
    if (::lstat(name.c_str(), &sb) != 0)
        return errno == ENOENT ? Place::Free : Place::Taken;
    if (!S_ISREG(sb.st_mode))
        return Place::Taken;
    if (sb.st_size == 0)
        return Place::Empty;
    return sameBytes(fresh, name) ? Place::Same : Place::Taken;
}

} // namespace

int keepCopy(const std::string& path, long long sequence, const OpenOptions& options, KeptCopy& copy, std::string& text)
{
    copy = KeptCopy();
    const std::string fail = "cannot keep a copy of the database " + path + " before its upgrade: ";
    // Only the holder of the write lock writes it, so one that is there (with
    // the engine's journal of it) was left by an attempt that was killed.
    const std::string temp = path + ".copying";
    std::string error = removeDatabaseFiles(temp);
    if (!error.empty()) {
        text = fail + error;
        return kIoErrorCode;
    }
    int rc = copyDatabaseFile(path, temp, options, error);
    if (rc == 0) {
        error = syncPath(temp, 0);
        rc = error.empty() ? 0 : kIoErrorCode;
    } else {
        error = "writing " + temp + ": " + error;
    }
    // Copies of the same database are the same bytes: the copy is rebuilt
    // from its rows, page by page, in the same order each time.
    const std::string base = path + ".pre-" + std::to_string(sequence);
    std::string name = base;
    Place place = Place::Taken;
    for (int n = 2; rc == 0 && (place = placeAt(name, temp)) == Place::Taken; ++n)
        name = base + "." + std::to_string(n);
    if (rc == 0 && place == Place::Same) {
        ::unlink(temp.c_str());
        copy.name = name;
        return 0;
    }
    if (rc == 0 && ::rename(temp.c_str(), name.c_str()) != 0) {
        const int err = errno;
        error = osError("cannot rename " + temp + " to", name, err);
        rc = kIoErrorCode;
    }
    if (rc != 0) {
        removeDatabaseFiles(temp);
        text = fail + error;
        return rc;
    }
    // The new name on the disk before the upgrade can commit.
    error = syncPath(folderOf(name), O_DIRECTORY);
    if (!error.empty()) {
        ::unlink(name.c_str());
        text = fail + error;
        return kIoErrorCode;
    }
    copy.name = name;
    copy.made = true;
    return 0;
}

void dropCopy(const KeptCopy& copy)
{
    if (copy.made)
        ::unlink(copy.name.c_str());
}

} // namespace zqdb
