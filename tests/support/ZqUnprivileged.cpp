/*
 * Runs a function in a forked child, first dropping to user and group 65534 when the test is root,
 * and returns the function's text through a pipe behind a one-byte tag that marks success or
 * failure. The parent reads everything, waits for the child, then splits the tag from the text.
 */
#include "support/ZqUnprivileged.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr uid_t kNobody = 65534;

// Loops because write may take only part of the text; on an error or zero it stops silently, so
// the parent then gets a short message.
void writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

unsigned zqUnprivilegedUser() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }

bool zqRunUnprivileged(const std::function<std::string()>& run, std::string& result, std::string& why)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        why = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        why = std::string("no child process: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        // A leading 0 byte: the child could not become the user; the rest is
        // why. A leading 1: the rest is what run returned.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            writeAll(fds[1], std::string(1, '\0') + "cannot take the user nobody: " + std::strerror(errno));
            ::_exit(0);
        }
        writeAll(fds[1], std::string(1, '\1') + run());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    // Ends at end of file, which comes only because the parent closed its write end and the child
    // has exited.
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // Empty output means the child ended before writing even its tag byte.
    if (!WIFEXITED(status) || got.empty()) {
        why = "the child process did not finish";
        return false;
    }
    if (got[0] == '\0') {
        why = got.substr(1);
        return false;
    }
    result = got.substr(1);
    return true;
}
