/*
 * Checks what zqDumpRow writes for a table row: each column as name=value, text in single quotes
 * with inner quotes doubled and control bytes escaped, an unset heap text column as NULL, password
 * columns as five asterisks, and an empty string when no row is given.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMMountPath.h"
#include "db/ZqRowDump.h"
#include "sys/ZqString.h"

namespace {

TEST(RowDump, ShowsValuesAndMasksSecrets)
{
    APP_Client_t client;
    client.id = 42;
    // The quote and newline in this name are what the escaping check below relies on.
    zqstrcpy(client.name, "host'a\nb", sizeof client.name);
    zqstrcpy(client.client_password, "s3cret-pw", sizeof client.client_password);
    client.clientDescription = new char[8];
    std::strcpy(client.clientDescription, "desc");

    const std::string dump = zqDumpRow(client);
    EXPECT_NE(dump.find("id=42"), std::string::npos) << dump;
    // Quotes doubled and control characters escaped: one line, unambiguous.
    EXPECT_NE(dump.find("name='host''a\\x0ab'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("clientDescription='desc'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("client_password=*****"), std::string::npos) << dump;
    // Searching for part of the secret shows that no piece of it leaks, beyond the mask being
    // present.
    EXPECT_EQ(dump.find("s3cret"), std::string::npos) << dump;

    MMMountPath_t path;
    zqstrcpy(path.UserPassword, "another-secret", sizeof path.UserPassword);
    const std::string pathDump = zqDumpRow(path);
    EXPECT_NE(pathDump.find("UserPassword=*****"), std::string::npos) << pathDump;
    EXPECT_EQ(pathDump.find("another-secret"), std::string::npos) << pathDump;
}

TEST(RowDump, NullHeapTextAndNoRow)
{
    APP_Client_t client;
    // A row built by default has no clientDescription, and that is dumped as NULL.
    EXPECT_NE(zqDumpRow(client).find("clientDescription=NULL"), std::string::npos);
    // A null row pointer gives an empty string.
    EXPECT_EQ(zqDumpRow(nullptr, 3, nullptr), "");
}

} // namespace
