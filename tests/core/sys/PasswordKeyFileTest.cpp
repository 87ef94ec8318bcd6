// The password key file: only a regular file of the service user, closed to
// others, holding exactly the key (64 hexadecimal digits, at most one
// newline) gives a key; anything else is refused without waiting.
#include "support/TestSettings.h"

#include "sys/ZQPassword.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

namespace {

const std::string kKey = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

class PasswordKeyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("ZQ_TEST_TMP");
        dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/keyfile-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(&dir[0]));
        path = dir + "/key";
        settings.set("PasswordKeyFile", path.c_str());
    }
    void TearDown() override
    {
        ::unlink(path.c_str());
        ::unlink((dir + "/target").c_str());
        ::rmdir(path.c_str());
        ::rmdir(dir.c_str());
    }
    void write(const std::string& text, mode_t mode = 0600)
    {
        ::unlink(path.c_str());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(static_cast<ssize_t>(text.size()), ::write(fd, text.data(), text.size()));
        ::close(fd);
        ::chmod(path.c_str(), mode);
    }
    // The result of a fresh ZQPassword's encrypt and its last error.
    std::pair<int, long> encrypt()
    {
        ZQPassword password;
        std::string stored;
        const int rc = password.encrypt("secret", stored);
        return {rc, password.getLastError()};
    }

    ScopedTestSettings settings;
    std::string dir, path;
};

TEST_F(PasswordKeyFileTest, OnlyExactlyTheKeyIsTaken)
{
    const struct {
        const char* name;
        std::string text;
        bool taken;
    } cases[] = {
        {"the key", kKey, true},
        {"the key and one newline", kKey + "\n", true},
        {"two newlines", kKey + "\n\n", false},
        {"a carriage return", kKey + "\r\n", false},
        {"more after the newline", kKey + "\nextra", false},
        {"a blank after the key", kKey + " ", false},
        {"one digit short", kKey.substr(1), false},
        {"one digit more", kKey + "0", false},
        {"not hexadecimal", "g" + kKey.substr(1), false},
        {"a blank before the key", " " + kKey.substr(1), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        const auto result = encrypt();
        EXPECT_EQ(c.taken ? 1 : 0, result.first);
        EXPECT_EQ(c.taken ? 0 : ZQ_PASSWORD_ERR_KEY_FILE, result.second);
    }
}

TEST_F(PasswordKeyFileTest, FilesOfOtherKindsAreRefusedWithoutWaiting)
{
    // A FIFO: nothing writes to it, so an open that waits would never return.
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    auto pending = std::async(std::launch::async, [this] { return encrypt(); });
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Let the stuck open go before failing.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        pending.wait();
        if (fd >= 0)
            ::close(fd);
        FAIL() << "the key file's open waited on a FIFO";
    }
    EXPECT_EQ(std::make_pair(0, ZQ_PASSWORD_ERR_KEY_FILE), pending.get());
    ::unlink(path.c_str());

    // A directory, a link to a good key, a key others may read.
    ASSERT_EQ(0, ::mkdir(path.c_str(), 0700));
    EXPECT_EQ(0, encrypt().first);
    ::rmdir(path.c_str());
    const std::string target = dir + "/target";
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(kKey.size()), ::write(fd, kKey.data(), kKey.size()));
    ::close(fd);
    ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
    EXPECT_EQ(0, encrypt().first);
    write(kKey, 0640);
    EXPECT_EQ(std::make_pair(0, ZQ_PASSWORD_ERR_KEY_FILE), encrypt());
}

} // namespace
