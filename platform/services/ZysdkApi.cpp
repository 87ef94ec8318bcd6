/*
 * Forwards each restore interface call to the current link: an installed one, or else a logging
 * default. The default succeeds for initialise, login and de-initialise but refuses a restore with
 * ZYSDK_ERR_NO_RESTORE_SERVICE. This file also gives the records their construction and
 * destruction rules.
 */
#include "services/ZysdkApi.h"

#include "log/ZqLog.h"
#include "sys/ZqString.h"

#include <atomic>
#include <cstring>

namespace {

// The default link: each call becomes a log line (no credential, no path);
// a restore is refused, since no restore service is reachable from here.
class LoggingRestoreLink : public ZYSDKLink {
public:
    long long initialize(const ZYSDKInitRecord& init) override
    {
        zq::log::writef(3, "RESTORE ", -1, "restore interface initialised for %s", init.hubHostName);
        return 0;
    }
    // The login record is not read, so neither the user nor the password reaches the log.
    long long login(const ZYSDKLoginRecord&, ZYSDKLoginReply&) override
    {
        zq::log::writef(3, "RESTORE ", -1, "restore interface login");
        return 0;
    }
    long long restore(const ZYSDKRestoreRecord& r, ZYSDKRestoreResult&) override
    {
        zq::log::writef(1, "RESTORE ", -1, "no restore service is reachable; restore for client %d not started",
                        r.clientId);
        return ZYSDK_ERR_NO_RESTORE_SERVICE;
    }
    long long deInitialize() override { return 0; }
};

LoggingRestoreLink g_defaultLink;
std::atomic<ZYSDKLink*> g_link {nullptr};

ZYSDKLink& currentLink()
{
    ZYSDKLink* link = g_link.load();
    return link ? *link : g_defaultLink;
}

} // namespace

// The password is wiped over its whole buffer, not just up to its terminator.
ZYSDKLoginRecord::~ZYSDKLoginRecord() { zqWipe(password, sizeof password); }

// The last byte keeps its zero from the member initialiser, so digits stays a terminated string of
// 1023 '0' characters.
ZYSDKRestoreRecord::ZYSDKRestoreRecord() { std::memset(digits, '0', sizeof digits - 1); }

ZYSDKLink* zqSetRestoreLink(ZYSDKLink* link) { return g_link.exchange(link); }

long long ZYSDKInitialize(ZYSDKInitRecord& init) { return currentLink().initialize(init); }

long long ZYSDKLoginApi(ZYSDKLoginRecord& login, ZYSDKLoginReply& reply) { return currentLink().login(login, reply); }

long long ZYSDKRestore(ZYSDKRestoreRecord& restore, ZYSDKRestoreResult& result)
{
    return currentLink().restore(restore, result);
}

long long ZYSDKDeInitialize() { return currentLink().deInitialize(); }
