// The smallest program of another project: checks that the library it runs
// with is the one its headers describe, makes a management database in the
// file it is given, and lists the (empty) configuration of every media agent.
//     zqmmdb_consumer <new database file>
#include "core/ZqVersion.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBConfig.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <new database file>\n", argv[0]);
        return 2;
    }
    if (std::strcmp(zqmmdbVersion(), ZQMMDB_VERSION) != 0) {
        std::fprintf(stderr, "headers of %s, library %s\n", ZQMMDB_VERSION, zqmmdbVersion());
        return 1;
    }
    std::string error;
    if (zqCreateDatabase(argv[1], &error) != 0 || zqOpenDatabase(argv[1], &error) != 0) {
        std::fprintf(stderr, "database %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    ZQMMDBConfig config;
    MMGetInfoForLDConfig70Resp resp;
    const int rc = config.getInfoForLDConfig({}, MM_LDCONFIG_MODE_NO_FILTER, resp);
    if (rc != 0)
        std::fprintf(stderr, "listing: error %d: %s\n", config.getErrorCode(), config.m_errorString);
    else
        std::printf("zqmmdb %s: %u media agents, %u libraries\n", zqmmdbVersion(), resp.numMediaAgents,
                    resp.numLibraries);
    config.freeInfoForLDConfig(resp);
    return rc == 0 ? 0 : 1;
}
