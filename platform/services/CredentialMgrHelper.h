/// @file
/// Credential associations of the application manager (table
/// APP_CredentialAssoc), as far as the library reads them: the credential
/// that an association gives one entity.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;

/// Entity type of a device controller.
constexpr int ZQ_CRED_ENTITY_DEVICE_CONTROLLER = 186;

/// Result of getCredentialIdFromAssocIdForEntity when there is no such
/// association.
constexpr int ZQ_CRED_ERR_NOT_FOUND = 100;

/// Reader of credential associations; keeps the text of its last failure.
class CredentialMgrHelper {
public:
    CredentialMgrHelper() = default;
    CredentialMgrHelper(const CredentialMgrHelper&) = delete;
    CredentialMgrHelper& operator=(const CredentialMgrHelper&) = delete;

    /// The credential id of association assocId, which must belong to entity
    /// entityId of type entityType. 0 with credentialId set;
    /// ZQ_CRED_ERR_NOT_FOUND when there is no such association; else the
    /// database code (text in getLastErrorText). credentialId is left as it
    /// was on failure.
    int getCredentialIdFromAssocIdForEntity(int assocId, int& credentialId, int entityId, int entityType, DBtran* tran);

    /// The associations of type entityType that the device controllers of the
    /// devices deviceIds name, read in one statement however many there are:
    /// each(assocId, entityId, credentialId) for each. 0 (none: each never
    /// called); else the database code (text in getLastErrorText). Throws
    /// std::bad_alloc (as each may).
    int getDeviceControllerCredentials(std::vector<long long> deviceIds, int entityType,
                                       const std::function<void(int, int, int)>& each, DBtran* tran);

    /// Diagnostic of the last failure (never a bound value).
    const char* getLastErrorText() const { return m_lastError.c_str(); }

private:
    std::string m_lastError;
};

ZQMMDB_API_END
