// Runs a piece of a test as a process that cannot write where its user may
// not, as a service does: a child process of the test's own user, or of the
// user "nobody" (65534) when the test runs as root, to whom file modes do not
// apply. So a folder of mode 0555 refuses the child as it refuses a service:
//
//     std::string result, why;
//     if (!zqRunUnprivileged([&] { return std::to_string(zqOpenDatabase(path.c_str())); }, result, why))
//         GTEST_SKIP() << why;
//
// What the child's function returns is handed back as result. The child ends
// with _exit and leaves nothing of its own behind.
#pragma once

#include <functional>
#include <string>

// False (why says why) when no such child could be run: the process cannot
// take the other user (root without the right to change user), or the child
// did not finish.
bool zqRunUnprivileged(const std::function<std::string()>& run, std::string& result, std::string& why);

// The user the child runs as: 65534 when the test runs as root, else the
// test's own.
unsigned zqUnprivilegedUser();
