// Operating system of a client as the table layer reads it, and whether it is
// one of the Unix-like platforms (which decides the path separator on the
// client's side).
#include "support/ZqTestDb.h"

#include "Db/Platform/SimOperatingSystem.h"
#include "tables/MMMiscDB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class OperatingSystemTest : public ZqDbTest {
protected:
    MMDebug debug;
};

TEST_F(OperatingSystemTest, UnixLikePlatformsByNameInAnyCase)
{
    const struct Case {
        const char* osName;
        bool unixLike;
    } cases[] = {
        {"Unix", true},       {"UNIX", true},         {"Linux", true},
        {"linux", true},      {"Linux x86_64", true}, {"Solaris", true},
        {"Solaris 11", true}, {"AIX", true},          {"HP-UX", true},
        {"FreeBSD", true},    {"NetBSD", true},       {"OpenBSD", true},
        {"Mac OS X", true},   {"macOS", true},        {"Darwin", true},
        {"IRIX", true},       {"Tru64", true},        {"UnixWare", true},
        {" Linux ", true},    {"Windows", false},     {"Windows Server 2019", false},
        {"Netware", false},   {"OS/400", false},      {"", false},
        {"Linuxoid", false}, // a name that merely begins like one
        {"Unixlike", false},  {"Not Linux", false},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.osName);
        ++id;
        db->insert("simOperatingSystem", {{"id", std::to_string(id)}, {"osName", ZqTestDatabase::lit(c.osName)}});
        db->insert("APP_Client",
                   {{"id", std::to_string(100 + id)},
                    {"name", ZqTestDatabase::lit("c" + std::to_string(id))},
                    {"simOperatingSystemId", std::to_string(id)}});
        MMMiscDB misc(debug);
        SimOperatingSystem_t row {};
        ASSERT_EQ(0, misc.getSimInfo(100 + id, row));
        EXPECT_EQ(id, row.id);
        EXPECT_EQ(c.unixLike, misc.isUnixOS(row));
    }
}

} // namespace
