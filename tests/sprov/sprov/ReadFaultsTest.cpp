// Every read of the storage provisioning facade under a failing statement and
// a failing allocation, over one fixture that reaches each of its reads (the
// message read and the pre-processing of a request, the work lists, the
// host, criteria and protocol lists):
// statement 1, 2, ... of a read fails in turn (busy, as a locked database
// fails it), then non-throwing allocation 1, 2, ... A read that fails gives
// its failure (-1, or the facade's code for the lists) with a code and a text
// (for the busy database also the database-error flag and 5; for an
// allocation, out of memory); one that answers 0 gives what the clean run
// gives; nothing leaks (the sanitizer). The resolution of LUNs to users, a
// read in a unit of its own (its statement joins it), fails alike with a
// code and a text and the message as it was. Also the array family and LUN
// lists, which read nothing and answer 0 whatever an earlier call left. Each
// read that succeeds where nothing failed leaves the error holder whole (an
// earlier failure kept, or clean).
#include "SProvFixture.h"

#include "support/ZqAllocSweep.h"
#include "support/ZqFaultSweep.h"
#include "support/ZqReadSweep.h"
#include "support/ZqStaleFailure.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A read of the facade: calls it on the facade given, describes what a caller
// can read of its answer into answer, and gives its result.
using SProvRead = std::function<int(ZQMMDBSProvInfo&, std::string& answer)>;

struct SProvReadCase {
    const char* name;
    SProvRead read;
};

class SProvReadFaultsTest : public SProvTest {
protected:
    // Array 1 with pool 10 and volume 100; LUN 5 of user 3 mounted on host 8
    // (client 11, user 3); LUN 6 expired, 7 to unmap (mounted on host 8), 9
    // to delete; a criterion and a protocol.
    void fill()
    {
        const int now = static_cast<int>(std::time(nullptr));
        array(1, 10, 100);
        lun(5, 1, 10, 100, 3);
        lun(6, 1, 10, 100, 0, 59, now - 10, 31);
        lun(7, 1, 10, 100, 0, 70, 0, 32);
        lun(9, 1, 10, 100, 0, 90, now + 3600, 33);
        host(8, 11, 3, 1, 4);
        mount(50, 5, 8);
        mount(60, 7, 8);
        db->insert("SProvCriteria", {{"Id", "1"}, {"Name", "'gold'"}, {"ReserveText", "'r'"}});
        db->insert("SProvProtocol", {{"Id", "2"}, {"Name", "'iSCSI'"}, {"Enabled", "1"}});
    }
    // Sweeps each read over the fixture, then checks that each, succeeding
    // there, leaves the error holder whole: clean on a new facade, an
    // earlier failure kept.
    void sweep(const std::vector<SProvReadCase>& reads)
    {
        for (const SProvReadCase& c : reads) {
            SCOPED_TRACE(c.name);
            zqSweepRead(
                db, [&] { fill(); },
                [&] {
                    ZQMMDBSProvInfo facade;
                    ZqReadSeen seen;
                    std::string answer;
                    seen.take(c.read(facade, answer), facade);
                    seen.answer = answer;
                    return seen;
                });
        }
        db.reset(); // the old one first: it lets the library go as it goes
        db = std::make_unique<ZqTestDatabase>();
        fill();
        std::vector<ZqSuccessCase<ZQMMDBSProvInfo>> successes;
        for (const SProvReadCase& c : reads)
            successes.push_back({c.name,
                                 [read = c.read](ZQMMDBSProvInfo& f) {
                                     std::string answer;
                                     return read(f, answer);
                                 },
                                 0});
        zqExpectWholeAfterSuccesses(successes, db.get());
    }
    static std::string messages(const std::list<MMSProvInfo>& infos)
    {
        std::string out = std::to_string(infos.size()) + ":";
        for (const MMSProvInfo& info : infos)
            out += xml(info) + ";";
        return out;
    }
    // The message of a read, filled by op.
    static SProvRead ofMessage(int (ZQMMDBSProvInfo::*op)(MMSProvInfo&), long long userId = 3)
    {
        return [op, userId](ZQMMDBSProvInfo& f, std::string& answer) {
            MMSProvInfo info = message(0, 11, userId);
            const int rc = (f.*op)(info);
            answer = xml(info);
            return rc;
        };
    }
};

TEST_F(SProvReadFaultsTest, ProcedureReadsAndWorkLists)
{
    const auto workList = [](int (ZQMMDBSProvInfo::*op)(std::list<MMSProvInfo>&, DBtran*)) {
        return [op](ZQMMDBSProvInfo& f, std::string& answer) {
            std::list<MMSProvInfo> infos;
            const int rc = (f.*op)(infos, nullptr);
            answer = messages(infos);
            return rc;
        };
    };
    const auto get = [](long long flags) {
        return [flags](ZQMMDBSProvInfo& f, std::string& answer) {
            MMSProvInfo info = message(flags, 11, 3);
            const int rc = f.getSProvInfo(info, nullptr);
            answer = xml(info);
            return rc;
        };
    };
    // A request naming LUN 0 of array 1 without a user, from client 11.
    const auto ofRequest = [](int (ZQMMDBSProvInfo::*op)(MMSProvInfo&, DBtran*), long long flags) {
        return [op, flags](ZQMMDBSProvInfo& f, std::string& answer) {
            MMSProvInfo info = message(flags, 11);
            setLUNs(info, {lunInfo(0, 1, 10, 100)});
            const int rc = (f.*op)(info, nullptr);
            answer = xml(info);
            return rc;
        };
    };
    sweep({
        {"getSProvInfo", get(0)},
        {"getKorvidSProvInfo", get(MMSProvRequestOptions::kKorvidFlag)},
        {"preProcessProvisionOp", ofRequest(&ZQMMDBSProvInfo::preProcessProvisionOp, 0)},
        {"preProcessKorvidProvisionOp",
         ofRequest(&ZQMMDBSProvInfo::preProcessProvisionOp, MMSProvRequestOptions::kKorvidFlag)},
        {"getExpiredLUNs", workList(&ZQMMDBSProvInfo::getExpiredLUNs)},
        {"getDisksToUnmap", workList(&ZQMMDBSProvInfo::getDisksToUnmap)},
        {"getDisksToDelete", workList(&ZQMMDBSProvInfo::getDisksToDelete)},
    });
}

TEST_F(SProvReadFaultsTest, ResolutionOfLUNsToUsersInItsOwnUnit)
{
    // LUN 0 without a user, from client 11: host 8 gives it user 3.
    std::unique_ptr<ZQMMDBSProvInfo> f;
    std::string before, after;
    long long user = -1;
    const auto run = [&] {
        f = std::make_unique<ZQMMDBSProvInfo>();
        MMSProvInfo info = message(0, 11);
        setLUNs(info, {lunInfo(0, 1, 10, 100)});
        before = xml(info);
        const int rc = f->resolveLunsToUsers(info, nullptr);
        after = xml(info);
        user = sprovEntityId<UserEntity>(lunsOf(info).front(), MMSProvLUNInfo::kUser);
        return rc;
    };
    // A run gives the resolved user, or fails with a code and a text and
    // the message as it was.
    const auto check = [&](int result) {
        if (result == 0) {
            EXPECT_EQ(3, user) << f->m_errorString;
            return;
        }
        EXPECT_EQ(-1, result);
        zqExpectFailureSeen(*f);
        EXPECT_EQ(before, after);
    };
    zqSweepFaults(
        db, "", [&] { fill(); }, run, [&](const ZqSweepRun& r) { check(r.result); });
    zqSweepAllocations(run, [&](const ZqAllocRun& r) { check(r.result); });

    // A resolution that succeeds leaves the error holder whole.
    db.reset();
    db = std::make_unique<ZqTestDatabase>();
    fill();
    zqExpectWholeAfterSuccesses<ZQMMDBSProvInfo>({{"resolveLunsToUsers",
                                                   [](ZQMMDBSProvInfo& f) {
                                                       MMSProvInfo info = message(0, 11);
                                                       setLUNs(info, {lunInfo(0, 1, 10, 100)});
                                                       return f.resolveLunsToUsers(info, nullptr);
                                                   },
                                                   0}},
                                                 db.get());
}

TEST_F(SProvReadFaultsTest, ListsOfAMessage)
{
    sweep({
        {"getHostList", ofMessage(&ZQMMDBSProvInfo::getHostList)},
        {"getCriteriaList", ofMessage(&ZQMMDBSProvInfo::getCriteriaList)},
        {"getProtocolList", ofMessage(&ZQMMDBSProvInfo::getProtocolList)},
        {"getGroupList", ofMessage(&ZQMMDBSProvInfo::getGroupList)},
        {"getClientList", ofMessage(&ZQMMDBSProvInfo::getClientList)},
        {"getEndPointList", ofMessage(&ZQMMDBSProvInfo::getEndPointList)},
        {"getArrayFamilyList", ofMessage(&ZQMMDBSProvInfo::getArrayFamilyList)},
        {"getLUNList", ofMessage(&ZQMMDBSProvInfo::getLUNList)},
    });
}

TEST_F(SProvReadFaultsTest, ListsThatReadNothingAnswerTheirOwnOutcome)
{
    // An earlier call of the facade failed; the array family and LUN lists,
    // which read nothing, still succeed, and leave the message as it was.
    zqArmFault("SProvProtocol", 1, 5, "database is locked (injected)");
    MMSProvInfo info = message(0, 11, 3);
    ASSERT_EQ(259, facade.getProtocolList(info));
    const std::string before = xml(info);
    EXPECT_EQ(0, facade.getArrayFamilyList(info));
    EXPECT_EQ(0, facade.getLUNList(info));
    EXPECT_EQ(before, xml(info));
}

} // namespace
