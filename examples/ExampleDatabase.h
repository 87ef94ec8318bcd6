// The database file of an example program: the one named on its command
// line (it must not exist yet; it is kept), or a file in a new directory
// under $TMPDIR (or /tmp), removed with its directory when the program has
// run through and kept, with a line that names it, when it has not. A file
// already at the named path is refused (20013) and left as it was.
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

    // Makes the database and opens it: 0, or the library's code with a line
    // on stderr (a file already at the path is refused with 20013 and left
    // as it was).
    int create()
    {
        std::string error;
        int code = zqCreateDatabase(m_path.c_str(), &error);
        if (code != 0) {
            std::fprintf(stderr, "creating the database failed (code %d): %s\n", code, error.c_str());
            return code;
        }
        m_made = true;
        code = zqOpenDatabase(m_path.c_str(), &error);
        if (code != 0)
            std::fprintf(stderr, "opening the database failed (code %d): %s\n", code, error.c_str());
        return code;
    }

    // The end of the run, with the program's exit status: a temporary
    // database is removed after a run that went through; any other is kept
    // and named. Returns status.
    int finish(int status)
    {
        if (!m_made) {
            if (m_dir.empty())
                std::printf("\nNo database was made; %s is as it was\n", m_path.c_str());
            else
                removeDirectory();
            return status;
        }
        if (m_dir.empty() || status != 0) {
            std::printf("\nThe database stays in %s\n", m_path.c_str());
            return status;
        }
        if (removeDirectory())
            std::printf("\nThe temporary database is removed (name a file to keep one).\n");
        return status;
    }

private:
    // The temporary directory and what it holds removed: true, or false with
    // a line on stderr.
    bool removeDirectory()
    {
        zqCloseThreadConnection();
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
        if (error) {
            std::fprintf(stderr, "removing %s failed: %s\n", m_dir.c_str(), error.message().c_str());
            return false;
        }
        return true;
    }

    std::string m_path;
    std::string m_dir;   // made by choose: removed by finish
    bool m_made = false; // the database was made by create
};
