// Restore interface: what a media-management service asks of the restore
// side of the backup system (start a restore job that brings files back
// from a tape copy). A caller initialises the interface, logs in, starts
// the restore and de-initialises again; each call answers 0 for success.
//
// The restore service is another process; nothing here talks to it. Each
// call is handed to the installed restore link: by default a link that logs
// the call (never a credential) and refuses to start a restore, since no
// restore service is reachable from here; tests install a recording link
// (tests/support/RecordingRestore.h) and look at what was sent.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// Initialise record.
struct ZYSDKInitRecord {
    char hubHostName[256] = {}; // central management server
    char text2[256] = {};
    std::string object1;
    unsigned char flag1 = 0;
    unsigned char flag2 = 0;
    unsigned char flag3 = 1;
    std::string object2;
    std::int32_t value = 0;
    std::string object3;
};

// Login record. The password is a secret: wiped when the record goes.
struct ZYSDKLoginRecord {
    ZYSDKLoginRecord() = default;
    ~ZYSDKLoginRecord();
    ZYSDKLoginRecord(const ZYSDKLoginRecord&) = delete;
    ZYSDKLoginRecord& operator=(const ZYSDKLoginRecord&) = delete;

    char userName[256] = {};
    char password[128] = {}; // at most 127 characters
    std::int32_t reserved = 0;
    std::string domain;
};

struct ZYSDKLoginReply {
    std::int32_t code = 0;
    std::string text1;
    std::string text2;
};

// A time of the restore's time range.
struct ZYSDKTimeRecord {
    std::int32_t time = 0;
    std::string zone;
    std::string text;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
};

struct ZYSDKRestoreRecord {
    ZYSDKRestoreRecord();

    std::int32_t clientId = 0;
    std::int32_t mode = 0;
    std::list<std::string> sourcePaths;
    std::uint64_t options = 0;
    std::int32_t appTypeId = 0;
    char appTypeName[1024] = {};
    std::int32_t backupSetId = 0;
    char backupSetName[1024] = {};
    std::int32_t instanceId = -1;
    std::int32_t subclientId = -1;
    ZYSDKTimeRecord times[4];
    char digits[1024] = {}; // 1023 characters "0" after construction
    char additionalText[1024] = {};
};

struct ZYSDKRestoreResult {
    std::uint64_t jobId = 0; // the restore job started
    std::string text;
};

long long ZYSDKInitialize(ZYSDKInitRecord& init);
long long ZYSDKLoginApi(ZYSDKLoginRecord& login, ZYSDKLoginReply& reply);
long long ZYSDKRestore(ZYSDKRestoreRecord& restore, ZYSDKRestoreResult& result);
long long ZYSDKDeInitialize();

// Where the calls go. Each answers 0 for success.
class ZYSDKLink {
public:
    virtual ~ZYSDKLink() = default;
    virtual long long initialize(const ZYSDKInitRecord& init) = 0;
    virtual long long login(const ZYSDKLoginRecord& login, ZYSDKLoginReply& reply) = 0;
    virtual long long restore(const ZYSDKRestoreRecord& restore, ZYSDKRestoreResult& result) = 0;
    virtual long long deInitialize() = 0;
};

// Installs a link (null restores the default) and returns the previous one.
// The caller keeps the link alive while it is installed.
ZYSDKLink* zqSetRestoreLink(ZYSDKLink* link);

// What the default link answers a restore: no restore service is reachable.
constexpr long long ZYSDK_ERR_NO_RESTORE_SERVICE = 1;

ZQMMDB_API_END
