// Provisioning hosts managed by operation, and the host, criteria and
// protocol lists of a message, on the real tables.
#include "SProvFixture.h"

#include <gtest/gtest.h>

namespace {

// No rows are seeded here: each test builds the hosts it needs.
class HostsTest : public SProvTest { };

// A host of client 11 for user 3 with the given id, enabled value and flags.
MMSProvHostInfo hostInfo(long long id, long long enabled, long long flags)
{
    MMSProvHostInfo h;
    sprovSetInt(h, MMSProvHostInfo::kHostId, id);
    sprovSetEntityId<ClientEntity>(h, MMSProvHostInfo::kClient, 11);
    sprovSetEntityId<UserEntity>(h, MMSProvHostInfo::kUser, 3);
    sprovSetInt(h, MMSProvHostInfo::kEnabled, enabled);
    sprovSetInt(h, MMSProvHostInfo::kFlags, flags);
    return h;
}

TEST_F(HostsTest, ManageHostByOperation)
{
    MMSProvHostInfo added = hostInfo(0, 1, 2);
    // Operation 1 adds a host with id 0 and writes the new id back into the message.
    ASSERT_EQ(0, facade.manageHost(added, 1));
    const long long id = sprovInt(added, MMSProvHostInfo::kHostId);
    EXPECT_EQ(1, rows("SProvHost", "HostId = " + n(id) + " AND ClientId = 11 AND Enabled = 1 AND Flags = 2"));

    // Operation 1 with a nonzero id is refused with 103; operations 2 and 3 with id 0 fail, while
    // operation 9 does nothing and still returns 0, so only one row exists.
    MMSProvHostInfo seven = hostInfo(7, 1, 2);
    EXPECT_EQ(-1, facade.manageHost(seven, 1)); // an id: not an add
    EXPECT_EQ(103, facade.getErrorCode());
    MMSProvHostInfo zero = hostInfo(0, 1, 2);
    EXPECT_EQ(-1, facade.manageHost(zero, 2));
    EXPECT_EQ(-1, facade.manageHost(zero, 3));
    EXPECT_EQ(0, facade.manageHost(zero, 9)); // no such operation: nothing
    EXPECT_EQ(1, rows("SProvHost"));

    // Operation 3 succeeds even when nothing differs, and with new values it stores Enabled 0 and
    // Flags 6.
    MMSProvHostInfo same = hostInfo(id, 1, 2);
    EXPECT_EQ(0, facade.manageHost(same, 3));
    MMSProvHostInfo changed = hostInfo(id, 0, 6);
    EXPECT_EQ(0, facade.manageHost(changed, 3));
    EXPECT_EQ(1, rows("SProvHost", "HostId = " + n(id) + " AND Enabled = 0 AND Flags = 6"));
    // Updating a host that is not in the table fails with 259.
    MMSProvHostInfo missing = hostInfo(id + 50, 0, 6);
    EXPECT_EQ(-1, facade.manageHost(missing, 3)); // a failed read is reported
    EXPECT_EQ(259, facade.getErrorCode());

    // Operation 2 deletes the host, leaving the table empty.
    EXPECT_EQ(0, facade.manageHost(changed, 2));
    EXPECT_EQ(0, rows("SProvHost"));
}

TEST_F(HostsTest, ListsFillTheirFieldsAndFailuresLeaveThem)
{
    host(1, 11, 3, 1, 4);
    host(2, 12, 3);
    host(3, 13, 9);
    db->insert("SProvCriteria", {{"Id", "1"}, {"Name", "'gold'"}, {"ReserveText", "'r'"}});
    db->insert("SProvProtocol", {{"Id", "2"}, {"Name", "'iSCSI'"}, {"Enabled", "1"}});
    // Only hosts 1 and 2 belong to user 3, so host 3 of user 9 stays out of the list.
    MMSProvInfo info = message(0, 0, 3);
    ASSERT_EQ(0, facade.getHostList(info));
    const auto hosts = sprovList<MMSProvHostInfo>(info, MMSProvInfo::kHosts);
    ASSERT_EQ(2u, hosts.size());
    EXPECT_EQ(11, sprovEntityId<ClientEntity>(hosts.front(), MMSProvHostInfo::kClient));
    EXPECT_EQ(4, sprovInt(hosts.front(), MMSProvHostInfo::kFlags));
    ASSERT_EQ(0, facade.getCriteriaList(info));
    const auto criteria = sprovList<MMSProvCriteriaInfo>(info, MMSProvInfo::kCriteria);
    ASSERT_EQ(1u, criteria.size());
    EXPECT_EQ("gold", sprovText(criteria.front(), MMSProvCriteriaInfo::kName));
    EXPECT_EQ(
        "r",
        sprovText(sprovPart<MMSProvReserve>(criteria.front(), MMSProvCriteriaInfo::kReserve), MMSProvReserve::kText));
    ASSERT_EQ(0, facade.getProtocolList(info));
    EXPECT_EQ(1u, sprovList<MMSProvProtocolInfo>(info, MMSProvInfo::kProtocols).size());

    // A user with no hosts is not an error: the call returns 0 with an empty list.
    MMSProvInfo none = message(0, 0, 77);
    ASSERT_EQ(0, facade.getHostList(none));
    EXPECT_TRUE(sprovList<MMSProvHostInfo>(none, MMSProvInfo::kHosts).empty());

    // An injected failure while reading protocols returns 259 and leaves the list already filled
    // above as it was.
    zqArmFault("SProvProtocol", 1, 5, "database is locked (injected)");
    EXPECT_EQ(259, facade.getProtocolList(info));
    EXPECT_EQ(1u, sprovList<MMSProvProtocolInfo>(info, MMSProvInfo::kProtocols).size());
    EXPECT_EQ(0, facade.getGroupList(info));
    EXPECT_EQ(0, facade.getLUNList(info)); // reads nothing: 0 whatever the facade holds
}

} // namespace
