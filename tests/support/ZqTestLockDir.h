// The folder of the named mutexes' lock files for one test: a fresh private
// folder (mkdtemp, 0700) under ZQ_TEST_TMP (else the system's temporary
// folder), named in ZQMMDB_LOCK_DIR while the object lives; unset and removed
// with its files when the object goes.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

class ZqTestLockDir {
public:
    explicit ZqTestLockDir(const std::string& name)
    {
        const char* base = std::getenv("ZQ_TEST_TMP");
        const std::filesystem::path root =
            (base != nullptr && base[0] != '\0') ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::error_code ec;
        std::filesystem::create_directories(root, ec);
        std::string dir = (root / (name + "-XXXXXX")).string();
        if (mkdtemp(dir.data()) == nullptr) {
            ADD_FAILURE() << "cannot make the lock folder " << dir << ": " << std::strerror(errno);
            return;
        }
        m_path = dir;
        setenv("ZQMMDB_LOCK_DIR", m_path.c_str(), 1);
    }
    ~ZqTestLockDir()
    {
        if (m_path.empty())
            return;
        unsetenv("ZQMMDB_LOCK_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    ZqTestLockDir(const ZqTestLockDir&) = delete;
    ZqTestLockDir& operator=(const ZqTestLockDir&) = delete;

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};
