// Silo volumes of deduplication stores: the silo record of a volume, the
// silo volumes of a mount path, and the recall of a silo volume through the
// restore interface, with the source path rewritten for stores and mount
// paths that came from another deployment. Also home of the facade's two
// process-wide critical sections.
#include "facades/indexcache/ZQMMDBIdxSIDBStoreInfoCommon.h"

#include "Db/Proc/MMGetMigratedSiloVolumes.h"
#include "Db/Proc/MMGetSiloVolInfo.h"
#include "Db/Proc/MMGetSiloVolRecallInfo.h"
#include "Db/Tbl/MMMountPath.h"
#include "facades/ZqFacadeSupport.h"
#include "services/ZysdkApi.h"
#include "sys/ZQPassword.h"
#include "sys/ZQPlatformInfo.h"
#include "sys/ZqSettings.h"
#include "sys/ZqString.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

// Built at load time in this order, destroyed at process exit.
ZqCriticalSection ZQMMDBIdxSIDBStoreInfo::submitSiloRestoreCS;
ZqCriticalSection ZQMMDBIdxSIDBStoreInfo::badChunksCS;

namespace {

constexpr char kSiloMarker[] = "SILO_";
constexpr char kMountPathMarker[] = "MPATHID_";
constexpr char kWildcardHead[] = "/ZQSITape/KELVANE_*/";
constexpr std::size_t kSourcePathField = 1024; // the restore record's path buffer
constexpr int kRestoreMode = 2;
constexpr std::uint64_t kRestoreOptions = 0x1000000000010ULL;
constexpr std::uint64_t kRestoreOptionWildcard = 0x2;
constexpr char kRestoreDigits[] = "0000000000000000000000000000000000000000000000000000000000000001";
constexpr std::int32_t kStoreFlag21 = 1 << 21;
constexpr int kPasswordBuffer = 256;

// Sets a code of the facade's own with the database-error flag, writes the
// error line and gives -1.
template <class... Args>
int siloFailed(MMS2BaseError& facade, MMDebug& debug, int code, const char* tag, const char* format, Args... args)
{
    zqSetCode(facade, code, true);
    debug.Error(tag, format, args...);
    return -1;
}

bool settingOn(const char* name)
{
    ZQPlatformInfo info;
    unsigned long long value = 0;
    return info.getNumber(zq::settings::kMediaManager, name, value) && value != 0;
}

// The parts of a silo source path: everything up to and including the first
// "SILO_", the store id after it, the mount path id after the first
// "MPATHID_" that follows, and the tail from the "/" after that id on.
struct SiloPath {
    std::string prefix;
    int storeId = 0;
    int mountPathId = 0;
    std::string tail;
};

// Reads the decimal id that starts at pos and must be followed by "/"; the
// position of that "/", or npos.
std::size_t readId(const std::string& path, std::size_t pos, int& id)
{
    long long value = 0;
    std::size_t i = pos;
    while (i < path.size() && std::isdigit(static_cast<unsigned char>(path[i])) && value <= 0x7fffffff) {
        value = value * 10 + (path[i] - '0');
        ++i;
    }
    if (i == pos || value > 0x7fffffff || i >= path.size() || path[i] != '/')
        return std::string::npos;
    id = static_cast<int>(value);
    return i;
}

bool splitSiloPath(const std::string& path, SiloPath& parts)
{
    const std::size_t silo = path.find(kSiloMarker);
    if (silo == std::string::npos)
        return false;
    const std::size_t storeEnd = readId(path, silo + sizeof kSiloMarker - 1, parts.storeId);
    if (storeEnd == std::string::npos)
        return false;
    const std::size_t mp = path.find(kMountPathMarker, storeEnd);
    if (mp == std::string::npos)
        return false;
    const std::size_t mpEnd = readId(path, mp + sizeof kMountPathMarker - 1, parts.mountPathId);
    if (mpEnd == std::string::npos)
        return false;
    parts.prefix = path.substr(0, silo + sizeof kSiloMarker - 1);
    parts.tail = path.substr(mpEnd);
    return true;
}

bool hasDotDotSegment(const std::string& path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (end - start == 2 && path.compare(start, 2, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Why a source path cannot be sent (null when it can).
const char* siloPathProblem(const std::string& path)
{
    SiloPath parts;
    if (!splitSiloPath(path, parts))
        return "it lacks SILO_<store id>/ or a later MPATHID_<mount path id>/";
    if (hasDotDotSegment(path))
        return "it has a \"..\" segment";
    if (path.size() >= kSourcePathField)
        return "it is longer than the restore request takes";
    return nullptr;
}

// The recall procedure's row as the recall uses it; the password is wiped
// when the copy goes.
struct RecallRow {
    RecallRow() = default;
    ~RecallRow() { zqWipe(password, sizeof password); }
    RecallRow(const RecallRow&) = delete;
    RecallRow& operator=(const RecallRow&) = delete;

    int clientId = 0;
    int appTypeId = 0;
    char appTypeName[256] = {};
    int backupSetId = 0;
    char backupSetName[256] = {};
    int migrateStartTime = 0;
    int migrateEndTime = 0;
    char userName[256] = {};
    char password[256] = {};
};

} // namespace

// What one recall carries from step to step: the arguments, the procedure's
// row and the records handed to the restore interface.
struct ZQMMDB_INTERNAL ZQMMDBIdxSIDBStoreInfo::SiloRecall {
    static constexpr const char* kTag = "ZQMMDBIdxSIDBStoreInfo::getSiloVolRecallInfo";
    int volumeId = 0;
    int kelVaneId = 0;
    int mountPathId = 0;
    const char* sourcePath = nullptr;
    const char* additionalText = nullptr;
    RecallRow recall;
    ZYSDKInitRecord init;
    ZYSDKLoginRecord login;
    ZYSDKLoginReply loginReply;
    ZYSDKRestoreRecord restore;
    ZYSDKRestoreResult result;
    std::string path; // the source path as it is sent
    bool wildcard = false;
};

int ZQMMDBIdxSIDBStoreInfo::getSiloVolRecallInfo(MMRecallSiloVolResp& resp, int volumeId, int kelVaneId,
                                                 int mountPathId, const char* sourcePath, const char* additionalText)
{
    const char* const kTag = SiloRecall::kTag;
    freeResponseStatus(resp.hdr); // the text of an earlier answer, before the response is zeroed
    resp = MMRecallSiloVolResp();
    if (sourcePath == nullptr) {
        zqNullArgument(*this, "sourcePath");
        m_bDBError = true; // as every refusal of this operation
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get silo volume recall information: no source path given for volume "
                      "[%d].",
                      ZQ_FILE, __LINE__, volumeId);
        return -1;
    }
    if (volumeId < 1 || kelVaneId <= 1) {
        return siloFailed(*this, m_debug, MM_ERR_BAD_ARGUMENT, kTag,
                          ":%s:%d: Failed to get silo volume recall information due to invalid arguments volumeId [%d] "
                          "kelVaneId [%d].",
                          ZQ_FILE, __LINE__, volumeId, kelVaneId);
    }
    if (additionalText != nullptr && std::strlen(additionalText) >= sizeof ZYSDKRestoreRecord().additionalText) {
        return siloFailed(*this, m_debug, MM_ERR_BAD_ARGUMENT, kTag,
                          ":%s:%d: Failed to recall volume [%d] on path [%s]: the additional text is longer than the "
                          "restore request takes.",
                          ZQ_FILE, __LINE__, volumeId, sourcePath);
    }

    SiloRecall c;
    c.volumeId = volumeId;
    c.kelVaneId = kelVaneId;
    c.mountPathId = mountPathId;
    c.sourcePath = sourcePath;
    c.additionalText = additionalText;
    if (siloRecallReadRow(c) != 0)
        return -1;
    ZQPlatformInfo platform;
    platform.getHubkeeperHostName(c.init.hubHostName, static_cast<int>(sizeof c.init.hubHostName));
    c.init.flag3 = 0;
    if (siloRecallSourcePath(c) != 0)
        return -1;
    siloRecallFillRestore(c);
    if (siloRecallLoginPassword(c) != 0)
        return -1;
    return siloRecallSubmit(c, resp);
}

// The recall procedure's row for the volume, copied into c.recall.
int ZQMMDBIdxSIDBStoreInfo::siloRecallReadRow(SiloRecall& c)
{
    MMGetSiloVolRecallInfo st(nullptr);
    st.setValues(c.volumeId, c.kelVaneId, c.mountPathId, 0, 0, 0, 1);
    const int rc = getOneRow(&st, false, -1, 0);
    const MMGetSiloVolRecallInfo_t& row = *st.getDataPtr();
    const int amErrorCode = rc == 0 ? row.o_errorCode : 0;
    if (rc != 0 || amErrorCode != 0) {
        m_debug.Error(c.kTag,
                      ":%s:%d: Failed to get silo volume recall information for volumeId [%d] kelVaneId [%d] "
                      "mountPathId [%d]. amErrorCode [%ld], DB error [%d], string %s",
                      ZQ_FILE, __LINE__, c.volumeId, c.kelVaneId, c.mountPathId, static_cast<long>(amErrorCode), rc,
                      st.getErrorStr(rc));
        // No row is no silo volume (262) and a failed read 259, never
        // the code 0 that would read as no error.
        zqSetCode(*this, rc == 0 ? amErrorCode : (rc == MM_DB_NO_ROW ? MM_ERR_NO_ROW : MM_ERR_DATABASE), true,
                  rc == 0 ? nullptr : st.getErrorStr(rc));
        return -1;
    }
    RecallRow& recall = c.recall;
    recall.clientId = row.o_clientId;
    recall.appTypeId = row.o_appTypeId;
    zqstrcpy(recall.appTypeName, row.o_appTypeName);
    recall.backupSetId = row.o_backupSetId;
    zqstrcpy(recall.backupSetName, row.o_backupSetName);
    recall.migrateStartTime = row.o_migrateStartTime;
    recall.migrateEndTime = row.o_migrateEndTime;
    zqstrcpy(recall.userName, row.o_talvexUserName);
    zqstrcpy(recall.password, row.o_talvexUserPassword);
    return 0;
}

// The source path to send into c.path: in wildcard form when the setting
// asks for it, checked, and rewritten for a migrated store or mount path.
int ZQMMDBIdxSIDBStoreInfo::siloRecallSourcePath(SiloRecall& c)
{
    std::string& path = c.path;
    path = c.sourcePath;
    c.wildcard = settingOn(zq::settings::key::WildCardBasedSiloRetrieval);
    if (c.wildcard) {
        const std::size_t silo = path.find(kSiloMarker);
        if (silo == std::string::npos) {
            return siloFailed(*this, m_debug, MM_ERR_BAD_ARGUMENT, c.kTag,
                              ":%s:%d: Error while searching for sub string [SILO_] inside path [%s] for creating wild "
                              "card search path.",
                              ZQ_FILE, __LINE__, c.sourcePath);
        }
        std::string converted = kWildcardHead + path.substr(silo) + "**";
        m_debug.DebugMM(3, 0, MM_SIDB_TRACE_TAG, -1, -1,
                        "Converted Silo path [%s] to wildcard format [%s] based on registry key.", path.c_str(),
                        converted.c_str());
        path.swap(converted);
    }
    if (const char* problem = siloPathProblem(path)) {
        return siloFailed(*this, m_debug, MM_ERR_BAD_ARGUMENT, c.kTag,
                          ":%s:%d: Failed to recall volume [%d]: source path [%s] is refused, %s.", ZQ_FILE, __LINE__,
                          c.volumeId, c.sourcePath, problem);
    }
    // A path whose store or mount path has no row is sent as it is; one whose
    // rows could not be read (a database error) fails the recall, since a
    // migrated store's path sent unchanged would recall the wrong volume.
    if (mangleSiloSourcePathIfMigrated(path) != 0 && m_bDBError) {
        m_debug.Error(c.kTag, ":%s:%d: Failed to recall volume [%d]: the rows of source path [%s] could not be read.",
                      ZQ_FILE, __LINE__, c.volumeId, c.sourcePath);
        return -1;
    }
    if (path.size() >= kSourcePathField)
        return siloFailed(*this, m_debug, MM_ERR_BAD_ARGUMENT, c.kTag,
                          ":%s:%d: Failed to recall volume [%d]: source path [%s] is longer than the restore request "
                          "takes.",
                          ZQ_FILE, __LINE__, c.volumeId, c.sourcePath);
    return 0;
}

// The restore record from the path and the procedure's row, and the login's
// user name.
void ZQMMDBIdxSIDBStoreInfo::siloRecallFillRestore(SiloRecall& c)
{
    ZYSDKRestoreRecord& restore = c.restore;
    const RecallRow& recall = c.recall;
    restore.sourcePaths.push_back(c.path);
    restore.clientId = recall.clientId;
    restore.mode = kRestoreMode;
    restore.appTypeId = recall.appTypeId;
    zqstrcpy(restore.appTypeName, recall.appTypeName);
    restore.backupSetId = recall.backupSetId;
    zqstrcpy(restore.backupSetName, recall.backupSetName);
    restore.times[0].time = recall.migrateStartTime;
    restore.times[1].time = recall.migrateEndTime;
    restore.options |= kRestoreOptions;
    if (c.wildcard)
        restore.options |= kRestoreOptionWildcard;
    std::memset(restore.digits, 0, sizeof restore.digits);
    std::memcpy(restore.digits, kRestoreDigits, sizeof kRestoreDigits - 1);
    if (c.additionalText != nullptr)
        zqstrcpy(restore.additionalText, c.additionalText);
    zqstrcpy(c.login.userName, recall.userName);
}

// The login password: a stored text of a form the restore service takes as
// it is ('4' or '6' first), else the stored password decrypted. One that
// does not fit the login's field is refused, never cut. The stored copy is
// wiped once it is used.
int ZQMMDBIdxSIDBStoreInfo::siloRecallLoginPassword(SiloRecall& c)
{
    RecallRow& recall = c.recall;
    ZYSDKLoginRecord& login = c.login;
    bool fits = false;
    if (recall.password[0] == '4' || recall.password[0] == '6') {
        fits = std::strlen(recall.password) < sizeof login.password;
        if (fits)
            zqstrcpy(login.password, recall.password);
    } else {
        char plain[kPasswordBuffer] = {};
        int length = kPasswordBuffer;
        ZQPassword password;
        const int decrypted = password.decrypt(recall.password, plain, length);
        fits = decrypted != 0 && length < static_cast<int>(sizeof login.password);
        if (fits)
            zqstrcpy(login.password, plain);
        zqWipe(plain, sizeof plain);
        if (decrypted == 0)
            return siloFailed(*this, m_debug, MM_ERR_DATABASE, c.kTag,
                              ":%s:%d: Passwrod decryption failed with Error [%ld] while recalling volume [%d] on path "
                              "[%s]",
                              ZQ_FILE, __LINE__, password.getLastError(), c.volumeId, c.sourcePath);
    }
    if (!fits)
        return siloFailed(*this, m_debug, MM_ERR_DATABASE, c.kTag,
                          ":%s:%d: The stored password is longer than the login takes while recalling volume [%d] on "
                          "path [%s]",
                          ZQ_FILE, __LINE__, c.volumeId, c.sourcePath);
    zqWipe(recall.password, sizeof recall.password);
    return 0;
}

// The restore interface, one recall at a time: initialized, the recall run,
// de-initialized again (a failure of that is written and ignored).
int ZQMMDBIdxSIDBStoreInfo::siloRecallSubmit(SiloRecall& c, MMRecallSiloVolResp& resp)
{
    ZqCriticalSectionLock lock(&submitSiloRestoreCS);
    const long long rc = ZYSDKInitialize(c.init);
    if (rc != 0) {
        return siloFailed(*this, m_debug, MM_ERR_DATABASE, c.kTag,
                          ":%s:%d: ZYSDKInitialize failed with error [%lld] for recalling volume [%d] on path [%s]",
                          ZQ_FILE, __LINE__, rc, c.volumeId, c.sourcePath);
    }
    const int ran = siloRecallRun(c, resp);
    const long long drc = ZYSDKDeInitialize();
    if (drc != 0)
        m_debug.Error(c.kTag,
                      ":%s:%d: ZYSDKDeInitialize failed with error [%lld] while recalling volume [%d] on path "
                      "[%s]. Ignoring this error..",
                      ZQ_FILE, __LINE__, drc, c.volumeId, c.sourcePath);
    return ran;
}

// Login (its password wiped at once) and the restore request; the job id it
// started goes into resp.
int ZQMMDBIdxSIDBStoreInfo::siloRecallRun(SiloRecall& c, MMRecallSiloVolResp& resp)
{
    long long rc = ZYSDKLoginApi(c.login, c.loginReply);
    zqWipe(c.login.password, sizeof c.login.password);
    if (rc != 0) {
        zqSetCode(*this, MM_ERR_DATABASE, true);
        m_debug.Error(c.kTag, ":%s:%d: ZYSDKLogin failed with error [%lld] for recalling volume [%d] on path [%s]",
                      ZQ_FILE, __LINE__, rc, c.volumeId, c.sourcePath);
        return -1;
    }
    rc = ZYSDKRestore(c.restore, c.result);
    if (rc != 0) {
        zqSetCode(*this, MM_ERR_DATABASE, true);
        m_debug.Error(c.kTag, ":%s:%d: ZYSDKRestore failed with error [%lld] for recalling volume [%d] on path [%s]",
                      ZQ_FILE, __LINE__, rc, c.volumeId, c.sourcePath);
        return -1;
    }
    const std::uint64_t jobId = c.result.jobId;
    if (jobId > 0 && jobId <= static_cast<std::uint64_t>(INT64_MAX)) {
        resp.jobId = static_cast<std::int64_t>(jobId);
        m_debug.Error(c.kTag, ":%s:%d: Started a new restore job id [%llu] for recalling volume [%d] on path [%s]",
                      ZQ_FILE, __LINE__, static_cast<unsigned long long>(jobId), c.volumeId, c.sourcePath);
    } else {
        m_debug.Error(c.kTag,
                      ":%s:%d: After starting a new restore, job id [%llu] received from JM is incorrect for "
                      "recalling volume [%d] on path [%s]",
                      ZQ_FILE, __LINE__, static_cast<unsigned long long>(jobId), c.volumeId, c.sourcePath);
    }
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::mangleSiloSourcePathIfMigrated(std::string& sourcePath)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::mangleSiloSourcePathIfMigrated";
    SiloPath parts;
    if (!splitSiloPath(sourcePath, parts)) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        m_debug.Error(kTag, ":%s:%d: Source path [%s] lacks SILO_<store id>/ or a later MPATHID_<mount path id>/",
                      ZQ_FILE, __LINE__, sourcePath.c_str());
        return -1;
    }
    MMMountPath mountPath(nullptr);
    int rc = mountPath.setWhere("MountPathId = %d", parts.mountPathId);
    if (rc == 0)
        rc = getOneRow(&mountPath, false, -1, 0);
    if (rc != 0) {
        m_debug.Error(kTag, ":%s:%d: Failed to get row from table MMMountPath: DB error [%d], string %s", ZQ_FILE,
                      __LINE__, rc, mountPath.getErrorStr(rc));
        return zqFetchFailed(*this, mountPath, rc, MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
    }
    IdxSIDBStore store(nullptr);
    rc = store.setWhere("SIDBStoreId = %d", parts.storeId);
    if (rc == 0)
        rc = getOneRow(&store, false, -1, 0);
    if (rc != 0) {
        m_debug.Error(kTag, ":%s:%d: Failed to get row from table IdxSIDBStore: DB error [%d], string %s", ZQ_FILE,
                      __LINE__, rc, store.getErrorStr(rc));
        return zqFetchFailed(*this, store, rc, MM_ERR_DATABASE, rc != MM_DB_NO_ROW);
    }
    const int origStoreId = store.getDataPtr()->origCCSIDBStoreId;
    const int origMountPathId = mountPath.getDataPtr()->OrigCCMountPathId;
    const bool migrated = (origStoreId > 0 && origStoreId != parts.storeId) ||
        (origMountPathId > 0 && origMountPathId != parts.mountPathId);
    if (!migrated || settingOn(zq::settings::key::bDoNotMangleMigratedSILOPath))
        return 0;
    // A store or mount path of this deployment (no original id) keeps its
    // own id in the rewritten path.
    const int storeId = origStoreId > 0 ? origStoreId : parts.storeId;
    const int mountPathId = origMountPathId > 0 ? origMountPathId : parts.mountPathId;
    m_debug.DebugMM(3, 0, MM_SIDB_SERVICE_TAG, -1, -1, "Restore Source path: %s ", sourcePath.c_str());
    sourcePath =
        parts.prefix + std::to_string(storeId) + "/" + kMountPathMarker + std::to_string(mountPathId) + parts.tail;
    m_debug.DebugMM(3, 0, MM_SIDB_SERVICE_TAG, -1, -1, "mangled Source path for migrated copy: %s ",
                    sourcePath.c_str());
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::getSiloVolInfo(MMGetSiloVolInfoResp& resp, int volumeId, int kelVaneId, int mountPathId)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getSiloVolInfo";
    freeGetSiloVolInfoResponse(resp); // what an earlier answer holds, before the response is zeroed
    resp = MMGetSiloVolInfoResp();
    if (volumeId < 1 || kelVaneId <= 1) {
        return siloFailed(
            *this, m_debug, MM_ERR_BAD_ARGUMENT, kTag,
            ":%s:%d: Failed to get silo volume information due to invalid arguments volumeId [%d] kelVaneId "
            "[%d] mountPathId [%d].",
            ZQ_FILE, __LINE__, volumeId, kelVaneId, mountPathId);
    }
    MMGetSiloVolInfo st(nullptr);
    st.setValues(volumeId, mountPathId, kelVaneId);
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc == MM_DB_NO_ROW)
        return 0;
    if (rc != 0) {
        m_debug.Error(kTag,
                      ":%s:%d: Failed to get silo volume information for volumeId [%d] kelVaneId [%d] mountPathId "
                      "[%d]. DB error [%ld], string %s",
                      ZQ_FILE, __LINE__, volumeId, kelVaneId, mountPathId, static_cast<long>(rc), st.getErrorStr(rc));
        zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(rc));
        return -1;
    }
    const MMGetSiloVolInfo_t& row = *st.getDataPtr();
    char* guid = zqOwnedText(row.o_ccGUID);
    if (guid == nullptr)
        return zqNoMemory(*this, m_debug, true);
    resp.volumeId = row.o_volumeId;
    resp.mountPathId = row.o_mountPathId;
    resp.kelVaneId = kelVaneId;
    resp.siloStoreId = row.o_siloStoreId;
    resp.copyId = row.o_copyId;
    resp.kelVaneNumber = row.o_KelVaneNumber;
    resp.storeFlag21 = (row.o_storeFlags & kStoreFlag21) != 0 ? 1 : 0;
    resp.volumeSiloStatus = row.o_volumeSiloStatus;
    resp.transformedMountPathId = row.o_transformedMPID;
    resp.transformedMountPathKelVaneId = row.o_transformedMPCCId;
    resp.ccGUID = guid;
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::getMigratedSiloVolumes(MMGetMigratedSiloVolumesResp& resp, int mountPathId)
{
    static const char kTag[] = "ZQMMDBIdxSIDBStoreInfo::getMigratedSiloVolumes";
    if (mountPathId < 1) {
        return siloFailed(*this, m_debug, MM_ERR_BAD_ARGUMENT, kTag,
                          ":%s:%d: Failed to get silo volume recall information for MountPathId [%d], due to invalid "
                          "arguments.",
                          ZQ_FILE, __LINE__, mountPathId);
    }
    MMGetMigratedSiloVolumes st(nullptr);
    st.setValues(mountPathId);
    std::vector<MMCopyVolumeID_t> rows;
    const int rc = zqReadRows(
        st,
        [&](const MMGetMigratedSiloVolumes_t& row) {
            MMCopyVolumeID_t entry;
            entry.copyId = row.o_copyId;
            entry.volumeId = row.o_volumeId;
            rows.push_back(entry);
        },
        [&](int code) {
            m_debug.Error(kTag,
                          ":%s:%d: Failed to get SIDB information for mountPathId [%d], due to error %d, string %s",
                          ZQ_FILE, __LINE__, mountPathId, code, st.getErrorStr(code));
            zqSetCode(*this, MM_ERR_DATABASE, true, st.getErrorStr(code));
            return -1;
        });
    if (rc != 0)
        return rc;
    if (rows.empty())
        return 0;
    MMCopyVolumeID_t* entries = new (std::nothrow) MMCopyVolumeID_t[rows.size()];
    if (entries == nullptr)
        return zqNoMemory(*this, m_debug, true);
    for (std::size_t i = 0; i < rows.size(); ++i)
        entries[i] = rows[i];
    delete[] resp.entries; // an array of an earlier call that was not released
    resp.entries = entries;
    resp.numEntries = static_cast<std::int32_t>(rows.size());
    return 0;
}

int ZQMMDBIdxSIDBStoreInfo::freeGetSiloVolRecallInfoResponse(MMRecallSiloVolResp& resp)
{
    return zqSidbReleaseStatus(*this, resp.hdr);
}

int ZQMMDBIdxSIDBStoreInfo::freeSetSiloStatusResponse(MMSetSILOVolumeStatusResp& resp)
{
    return zqSidbReleaseStatus(*this, resp.hdr);
}

int ZQMMDBIdxSIDBStoreInfo::freeGetSiloVolInfoResponse(MMGetSiloVolInfoResp& resp)
{
    const int rc = zqSidbReleaseStatus(*this, resp.hdr);
    delete[] resp.ccGUID;
    resp.ccGUID = nullptr;
    return rc;
}

int ZQMMDBIdxSIDBStoreInfo::freeMigratedSiloVolumesResponse(MMGetMigratedSiloVolumesResp& resp)
{
    zqReleaseArray(resp.entries, resp.numEntries);
    return zqSidbReleaseStatus(*this, resp.hdr);
}
