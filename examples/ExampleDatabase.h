// The database file of an example program: the one named on its command
// line (it must not exist yet; it is kept), or a file in a new directory
// under $TMPDIR (or /tmp), removed with its directory when the program has
// run through and kept, with a line that names it, when it has not.
#pragma once

#include "db/ZqDatabase.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

class ExampleDatabase {
public:
    // false (with a line on stderr) when no directory could be made.
    bool choose(int argc, char** argv)
    {
        if (argc > 1) {
            m_path = argv[1];
            return true;
        }
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zqmmdb-example-XXXXXX";
        if (::mkdtemp(&dir[0]) == nullptr) {
            std::perror("making a directory for the database (mkdtemp)");
            return false;
        }
        m_dir = dir;
        m_path = dir + "/management.sqlite";
        return true;
    }

    const std::string& path() const { return m_path; }

    // The end of the run, with the program's exit status: a temporary
    // database is removed after a run that went through; any other is kept
    // and named. Returns status.
    int finish(int status)
    {
        if (m_dir.empty() || status != 0) {
            std::printf("\nThe database stays in %s\n", m_path.c_str());
            return status;
        }
        zqCloseThreadConnection();
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
        if (error) {
            std::fprintf(stderr, "removing %s failed: %s\n", m_dir.c_str(), error.message().c_str());
            return status;
        }
        std::printf("\nThe temporary database is removed (name a file to keep one).\n");
        return status;
    }

private:
    std::string m_path;
    std::string m_dir; // made by choose: removed by finish
};
