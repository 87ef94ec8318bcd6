// A facade operation given a transaction of another thread runs none of its
// statements outside it: a statement built on it fails to join (the
// operation's own code, 259 for most, and a text that ends "the statement
// could not join its transaction"), and a unit of the operation's own begun
// in it is refused (290, "...: the caller's transaction belongs to another
// thread"). The caller's transaction is left alive and nothing is written.
#include "support/ZqTestDb.h"

#include "db/DBtable.h"
#include "facades/ZQMMDBHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

class OtherThreadTransactionTest : public ZqDbTest { };

struct OtherThreadCase {
    const char* what;
    std::function<int(ZQMMDBHost&, DBtran*)> run;
    int code;
    const char* cause; // the end of its text
};

TEST_F(OtherThreadTransactionTest, AnOperationFailsWithItsCodeAndTheCause)
{
    db->insert("APP_Client", {{"id", "2"}, {"name", "'ma1'"}, {"net_hostname", "'ma1.example'"}});
    db->insert("MMHost", {{"ClientId", "2"}, {"MaxReservations", "1"}});
    const std::string before = db->contents();
    const OtherThreadCase cases[] = {
        {"a write through a table class",
         [](ZQMMDBHost& host, DBtran* tran) { return host.setMaxReservations(2, 5, tran); }, 259,
         "MMHost: the statement could not join its transaction"},
        {"a procedure call in a unit of its own",
         [](ZQMMDBHost& host, DBtran* tran) {
             char path[] = "/idx";
             return host.setMediaAgentIndexCacheLocation(2, path, nullptr, nullptr, tran);
         },
         290, "Failed to start a database transaction.: the caller's transaction belongs to another thread"},
    };
    for (const OtherThreadCase& c : cases) {
        SCOPED_TRACE(c.what);
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        int result = 0;
        int code = 0;
        std::string text;
        std::thread other([&] {
            ZQMMDBHost host;
            result = c.run(host, &tran);
            code = host.getErrorCode();
            text = host.m_errorString;
        });
        other.join();
        EXPECT_EQ(-1, result);
        EXPECT_EQ(c.code, code);
        const std::string cause = c.cause;
        EXPECT_TRUE(text.size() >= cause.size() && text.compare(text.size() - cause.size(), cause.size(), cause) == 0)
            << text;
        EXPECT_TRUE(tran.isStarted()) << "the caller's transaction stays the caller's";
        EXPECT_EQ(0, tran.rollbackTran());
        EXPECT_EQ(before, db->contents());
    }
}

} // namespace
