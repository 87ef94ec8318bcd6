// Recording restore link for tests: install one on the stack, run the code,
// then look at the calls the restore interface received. The destructor
// puts the previous link back.
#pragma once

#include "services/ZysdkApi.h"

#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

struct RecordedRestoreCall {
    std::string call; // "init", "login", "restore", "deinit"
    // init
    std::string hubHostName;
    int initFlag3 = -1;
    // login
    std::string userName;
    std::string password;
    // restore
    int clientId = 0;
    int mode = 0;
    std::list<std::string> sourcePaths;
    std::uint64_t options = 0;
    int appTypeId = 0;
    std::string appTypeName;
    int backupSetId = 0;
    std::string backupSetName;
    int startTime = 0;
    int endTime = 0;
    std::string digits;
    std::string additionalText;
};

class RecordingRestore : public ZYSDKLink {
public:
    RecordingRestore();
    ~RecordingRestore() override;
    RecordingRestore(const RecordingRestore&) = delete;
    RecordingRestore& operator=(const RecordingRestore&) = delete;

    long long initialize(const ZYSDKInitRecord& init) override;
    long long login(const ZYSDKLoginRecord& login, ZYSDKLoginReply& reply) override;
    long long restore(const ZYSDKRestoreRecord& restore, ZYSDKRestoreResult& result) override;
    long long deInitialize() override;

    // What each call answers from now on (0 by default), and the job id a
    // successful restore hands back (1000 by default).
    long long initResult = 0;
    long long loginResult = 0;
    long long restoreResult = 0;
    long long deInitResult = 0;
    std::uint64_t jobId = 1000;

    std::vector<RecordedRestoreCall> calls() const;
    // The names of the calls in order, joined by ",".
    std::string sequence() const;

private:
    mutable std::mutex m_mutex;
    std::vector<RecordedRestoreCall> m_calls;
    ZYSDKLink* m_previous;
};
