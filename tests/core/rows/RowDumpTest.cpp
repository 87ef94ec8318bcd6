/*
 * Checks the one-line text dump of a row and how a row's destructor handles its password column.
 * Numbers and texts are dumped as name=value, with quotes doubled and control characters escaped.
 * Password columns appear as five stars, with no part of their text. A null heap text shows as
 * NULL, and a call given no row returns an empty string. The last test shows that destroying a row
 * zeroes its password bytes but leaves its other columns as they were.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <new>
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
    // The name holds a quote and a newline so that both kinds of escaping show up in the single
    // dumped value checked below.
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
    // The check looks for any part of the password anywhere in the dump, not just at the column's
    // own place.
    EXPECT_EQ(dump.find("s3cret"), std::string::npos) << dump;

    // This is a second row type whose password column has another name; it is masked too.
    MMMountPath_t path;
    zqstrcpy(path.UserPassword, "another-secret", sizeof path.UserPassword);
    const std::string pathDump = zqDumpRow(path);
    EXPECT_NE(pathDump.find("UserPassword=*****"), std::string::npos) << pathDump;
    EXPECT_EQ(pathDump.find("another-secret"), std::string::npos) << pathDump;
}

TEST(RowDump, NullHeapTextAndNoRow)
{
    APP_Client_t client;
    EXPECT_NE(zqDumpRow(client).find("clientDescription=NULL"), std::string::npos);
    // The three-argument form, given no row, returns an empty string rather than reading anything.
    EXPECT_EQ(zqDumpRow(nullptr, 3, nullptr), "");
}

} // namespace

namespace {

TEST(RowSecrets, DestroyedRowsLeaveNoSecretBehind)
{
    // Rows are built in storage of the test's own so the bytes can be looked
    // at after the destructor has run.
    alignas(APP_Client_t) unsigned char storage[sizeof(APP_Client_t)];
    APP_Client_t* client = new (storage) APP_Client_t;
    zqstrcpy(client->client_password, "s3cret-pw", sizeof client->client_password);
    zqstrcpy(client->name, "host-a", sizeof client->name);
    // The offset is taken while the object is alive. After the destructor runs, only the raw
    // storage bytes are read.
    const std::size_t at = offsetof(APP_Client_t, client_password);
    client->~APP_Client_t();
    for (std::size_t i = 0; i < sizeof client->client_password; ++i)
        ASSERT_EQ(0, storage[at + i]) << "byte " << i << " of the password survived";
    // Other columns are left alone: only secrets are wiped.
    EXPECT_EQ('h', storage[offsetof(APP_Client_t, name)]);
}

} // namespace
