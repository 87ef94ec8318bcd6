/// @file
/// Restore interface: what a media-management service asks of the restore
/// side of the backup system (start a restore job that brings files back
/// from a tape copy). A caller initialises the interface, logs in, starts
/// the restore and de-initialises again; each call answers 0 for success.
///
/// The restore service is another process; nothing here talks to it. Each
/// call is handed to the installed restore link: by default a link that logs
/// the call (never a credential) and refuses to start a restore, since no
/// restore service is reachable from here; a program installs a link of its
/// own with zqSetRestoreLink, tests a recording one.
///
/// The records carry what the restore service takes; fields the library
/// does not fill are handed over as they were made.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Initialise record.
struct ZYSDKInitRecord {
    char hubHostName[256] = {}; ///< Host name of the central management server.
    ///@{
    /// Further fields of the restore service; the library fills none of them
    /// but flag3, which its recall of a volume sets to 0.
    char text2[256] = {};
    std::string object1;
    unsigned char flag1 = 0;
    unsigned char flag2 = 0;
    unsigned char flag3 = 1;
    std::string object2;
    std::int32_t value = 0;
    std::string object3;
    ///@}
};

/// Login record. The password is a secret: wiped when the record goes.
struct ZYSDKLoginRecord {
    ZYSDKLoginRecord() = default;
    /// Wipes the password.
    ~ZYSDKLoginRecord();
    ZYSDKLoginRecord(const ZYSDKLoginRecord&) = delete;
    ZYSDKLoginRecord& operator=(const ZYSDKLoginRecord&) = delete;

    char userName[256] = {};   ///< The user to log in as.
    char password[128] = {};   ///< The user's password in plain text, at most 127 characters.
    std::int32_t reserved = 0; ///< Not filled by the library.
    std::string domain;        ///< The user's domain (not filled by the library).
};

/// What the restore service answers a login (the link fills it).
struct ZYSDKLoginReply {
    std::int32_t code = 0; ///< The service's answer code.
    std::string text1;     ///< A text of the answer.
    std::string text2;     ///< A second text of the answer.
};

/// A time of the restore's time range.
struct ZYSDKTimeRecord {
    std::int32_t time = 0;   ///< The time, in seconds since the epoch.
    std::string zone;        ///< Its time zone (not filled by the library).
    std::string text;        ///< Not filled by the library.
    std::int32_t value1 = 0; ///< Not filled by the library.
    std::int32_t value2 = 0; ///< Not filled by the library.
};

/// A restore to start: what to bring back, from where and for whom.
struct ZYSDKRestoreRecord {
    /// Every field as below; digits holds 1023 characters "0".
    ZYSDKRestoreRecord();

    std::int32_t clientId = 0;          ///< The client whose data is restored.
    std::int32_t mode = 0;              ///< Restore mode of the restore service.
    std::list<std::string> sourcePaths; ///< The paths to restore.
    std::uint64_t options = 0;          ///< Option bits of the restore service.
    std::int32_t appTypeId = 0;         ///< Application type of the data.
    char appTypeName[1024] = {};        ///< Its name.
    std::int32_t backupSetId = 0;       ///< Backup set of the data.
    char backupSetName[1024] = {};      ///< Its name.
    std::int32_t instanceId = -1;       ///< Instance of the data (-1: not given).
    std::int32_t subclientId = -1;      ///< Subclient of the data (-1: not given).
    ZYSDKTimeRecord times[4];           ///< Times of the restore: [0] from, [1] to (the others not filled).
    char digits[1024] = {};         ///< A digit string of the restore service; 1023 characters "0" after construction.
    char additionalText[1024] = {}; ///< Further text for the restore service.
};

/// What the restore service answers a restore (the link fills it).
struct ZYSDKRestoreResult {
    std::uint64_t jobId = 0; ///< The restore job started.
    std::string text;        ///< A text of the answer.
};

///@{
/// Hands the call to the installed restore link (see the file's
/// description) and returns its answer: 0 for success.
long long ZYSDKInitialize(ZYSDKInitRecord& init);
long long ZYSDKLoginApi(ZYSDKLoginRecord& login, ZYSDKLoginReply& reply);
long long ZYSDKRestore(ZYSDKRestoreRecord& restore, ZYSDKRestoreResult& result);
long long ZYSDKDeInitialize();
///@}

/// Where the calls go. Each answers 0 for success. Called on the caller's
/// thread.
class ZYSDKLink {
public:
    virtual ~ZYSDKLink() = default;
    /// ZYSDKInitialize.
    virtual long long initialize(const ZYSDKInitRecord& init) = 0;
    /// ZYSDKLoginApi; fills reply.
    virtual long long login(const ZYSDKLoginRecord& login, ZYSDKLoginReply& reply) = 0;
    /// ZYSDKRestore; fills result.
    virtual long long restore(const ZYSDKRestoreRecord& restore, ZYSDKRestoreResult& result) = 0;
    /// ZYSDKDeInitialize.
    virtual long long deInitialize() = 0;
};

/// Installs a link (null restores the default) and returns the previous one.
/// The caller keeps the link alive while it is installed.
ZYSDKLink* zqSetRestoreLink(ZYSDKLink* link);

/// What the default link answers a restore: no restore service is reachable.
constexpr long long ZYSDK_ERR_NO_RESTORE_SERVICE = 1;

ZQMMDB_API_END
