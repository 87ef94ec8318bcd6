/*
 * Reads library, controller, host, type and client rows through the table classes to answer the
 * ZQMMDBLibInfo facade's questions about library servers. It finds the server-type libraries a
 * host controls, builds a data mover's description of a library, and finds the controller and host
 * name behind a library. It also reads a library server's client row, tells whether a host has
 * optical libraries, and reads a subclient's capacity and free space. Each method returns 0 or -1;
 * on -1 the failing table's code and text are passed into the facade and logged under the method's
 * tag through zqTableFailed or zqSetCode. The two server lookups share serverControllerOf, which
 * checks the sub type and picks the first listed controller.
 */
#include "facades/ZQMMDBLibInfo.h"

#include "Db/Proc/MMGetCapacityAndFreeSpaceForSubclient.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/libraries/MMLibraryControllerDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/libraries/MMLibraryHostInfoDB.h"
#include "tables/libraries/MMLibraryTypeDB.h"

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// Value of LibrarySubType that marks a library server: getLSLibraryListForHost keeps only
// libraries with it, and serverControllerOf refuses any other.
constexpr int kLibrarySubTypeServer = 3;

// The low 32 bits of a 64-bit column.
std::int32_t lowBits(long long value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

} // namespace

// ---- library-server libraries of a host ----

int ZQMMDBLibInfo::getLSLibraryListForHost(int hostClientId, std::vector<std::int32_t>& libraryIds, DBtran* tran)
{
    // Walks every library host info row, keeps the rows of hostClientId and looks up the library
    // of each row's controller. Server libraries go into a set, so two controllers of one library
    // give one id and the ids come out in ascending order. Example: controllers 4 and 6, both of
    // server library 12, plus controller 8 of library 3 with another sub type, give {12}.
    static const char kTag[] = "ZQMMDBLibInfo::getLSLibraryListForHost";
    MMLibraryHostInfoDB hostInfoDB(m_debug);
    MMLibraryHostInfo_t* entries = nullptr;
    int count = 0;
    // The host info list is handed to DeleteList on every return path, this failure included.
    if (hostInfoDB.getList(entries, count, tran) == -1) {
        zqTableFailed(*this, m_debug, hostInfoDB, kTag,
                      ":%s:%d: Failed to get library host info list due to error [%d: %s].", ZQ_FILE, __LINE__);
        MMLibraryHostInfoDB::DeleteList(entries, __FILE__, __LINE__);
        return -1;
    }
    std::set<std::int32_t> found;
    for (int i = 0; i < count; ++i) {
        if (entries[i].ClientId != hostClientId)
            continue;
        MMLibraryDB libraryDB(m_debug);
        MMLibrary_t library;
        // Any one failed library read ends the whole call with -1, and nothing is added to
        // libraryIds.
        if (libraryDB.getInfoByLibCtrlId(entries[i].LibraryControllerId, library, nullptr) == -1) {
            zqTableFailed(*this, m_debug, libraryDB, kTag,
                          ":%s:%d: Failed to get library info for Library ctl [%d] due to error [%d, %s].", ZQ_FILE,
                          __LINE__, entries[i].LibraryControllerId);
            MMLibraryHostInfoDB::DeleteList(entries, __FILE__, __LINE__);
            return -1;
        }
        if (library.LibrarySubType == kLibrarySubTypeServer)
            found.insert(library.LibraryId);
    }
    // The ids go in ahead of whatever libraryIds already held; the vector isn't cleared, so
    // earlier content stays after them.
    libraryIds.insert(libraryIds.begin(), found.begin(), found.end());
    MMLibraryHostInfoDB::DeleteList(entries, __FILE__, __LINE__);
    return 0;
}

// ---- data mover description ----

int ZQMMDBLibInfo::getLibInfoForDM(int libraryId, MMLibInfoForDM& info)
{
    // Reads three rows in order: the library, its active controller, then the library's type. The
    // first failed read returns -1 with only info.libraryId set, since every other field is
    // written after all three reads succeed.
    static const char kTag[] = "ZQMMDBLibInfo::getLibInfoForDM";
    info.libraryId = libraryId;
    MMLibraryDB libraryDB(m_debug);
    MMLibrary_t library;
    if (libraryDB.getInfo(libraryId, library, nullptr) != 0)
        return zqTableFailed(*this, m_debug, libraryDB, kTag,
                             ":%s:%d: Failed to get libinfo for library [%d], due to error [%d,%s].", ZQ_FILE, __LINE__,
                             libraryId);
    MMLibraryControllerDB controllerDB(m_debug);
    MMLibraryController_t controller;
    if (controllerDB.getInfoForActiveCtrl(library.LibraryId, controller, nullptr) != 0)
        return zqTableFailed(*this, m_debug, controllerDB, kTag,
                             ":%s:%d: Failed to get libctrlinfo for library [%d], due to error [%d,%s].", ZQ_FILE,
                             __LINE__, library.LibraryId);
    MMLibraryTypeDB typeDB(m_debug);
    MMLibraryType_t type;
    if (typeDB.getInfo(library.LibraryTypeId, type, nullptr) != 0)
        return zqTableFailed(*this, m_debug, typeDB, kTag,
                             ":%s:%d: Failed to get librarytype info for librarytype [%d], due to error [%d,%s].",
                             ZQ_FILE, __LINE__, library.LibraryTypeId);

    zqstrcpy(info.libraryName, library.LibraryName);
    zqstrcpy(info.aliasName, library.AliasName);
    info.libraryControllerId = controller.LibraryControllerId;
    zqstrcpy(info.libraryControllerName, controller.LibraryControllerName);
    // Inverted flag: BarCodeReaderPresent 0 gives noBarCodeReader 1, and any other value gives 0.
    info.noBarCodeReader = library.BarCodeReaderPresent == 0 ? 1 : 0;
    info.lowWaterMarkMB = library.LowWaterMarkMB;
    info.mountTimeoutSec = library.MountTimeoutSec;
    info.unmountTimeoutSec = library.UnmountTimeoutSec;
    info.cacheMountPeriodInSec = library.CacheMountPeriodInSec;
    // The 64-bit column is cut to its low 32 bits, so 4294967301 (2^32 + 5) becomes 5; the same
    // holds for readRetryIntervalInSec below.
    info.stdAlnMedRetentionTime = lowBits(library.StdAlnMedRetentionTime);
    info.defaultMediaTypeId = library.DefaultMediaTypeId;
    info.libraryAttribute = library.LibraryAttribute;
    info.extendedAttributes = library.ExtendedAttributes;
    info.controllerClientId = controller.ClientId;
    info.readRetryIntervalInSec = lowBits(library.ReadRetryIntervalInSec);
    info.readRetryAttempts = library.ReadRetryAttempts;
    info.libraryTypeId = type.LibraryTypeId;
    // The type's nine numbered columns are copied in order into libraryTypeNumbers, which must
    // hold at least nine entries.
    const std::int32_t numbers[9] = {type.libraryTypeNumber1, type.libraryTypeNumber2, type.libraryTypeNumber3,
                                     type.libraryTypeNumber4, type.libraryTypeNumber5, type.libraryTypeNumber6,
                                     type.libraryTypeNumber7, type.libraryTypeNumber8, type.libraryTypeNumber9};
    std::copy(std::begin(numbers), std::end(numbers), info.libraryTypeNumbers);
    zqstrcpy(info.libraryTypeName, type.LibraryTypeName);
    return 0;
}

// ---- controller and host of a library ----

int ZQMMDBLibInfo::getActiveLibCtlAndLibraryHostName(int libraryId, int& controllerId, std::string& hostName)
{
    // Outputs are reset first, so any failure leaves controllerId -1 and hostName empty. The
    // library row is read only as a check that it exists; none of its fields are used.
    static const char kTag[] = "ZQMMDBLibInfo::getActiveLibCtlAndLibraryHostName";
    controllerId = -1;
    hostName.clear();
    MMLibraryDB libraryDB(m_debug);
    MMLibrary_t library;
    if (libraryDB.getInfo(libraryId, library, nullptr) == -1)
        return zqTableFailed(*this, m_debug, libraryDB, kTag,
                             ":%s:%d: Failed to get library info for Library [%d] due to error [%d, %s].", ZQ_FILE,
                             __LINE__, libraryId);
    MMLibraryControllerDB controllerDB(m_debug);
    MMLibraryController_t controller;
    if (controllerDB.getInfoForActiveCtrl(libraryId, controller, nullptr) == -1)
        return zqTableFailed(*this, m_debug, controllerDB, kTag,
                             ":%s:%d: Failed to get library controller info for Library [%d] due to error [%d, %s].",
                             ZQ_FILE, __LINE__, libraryId);
    MMLibraryHostInfoDB hostInfoDB(m_debug);
    MMLibraryHostInfo_t hostInfo;
    // Host info is keyed by the active controller's id, not by the library id.
    if (hostInfoDB.getInfo(controller.LibraryControllerId, hostInfo, nullptr) == -1)
        return zqTableFailed(
            *this, m_debug, hostInfoDB, kTag,
            ":%s:%d: Failed to get library host info for Library controller [%d] due to error [%d, %s].", ZQ_FILE,
            __LINE__, controller.LibraryControllerId);
    controllerId = controller.LibraryControllerId;
    hostName = hostInfo.NetHostName;
    return 0;
}

// Checks that libraryId is a server library, lists its controllers into controllers and reads the
// host info of the first controller listed. It returns 0 only with controllers.count at least 1,
// so callers can read controllers.list[0]. tag names the caller in log lines.
int ZQMMDBLibInfo::serverControllerOf(const char* tag, int libraryId, MMTableList<MMLibraryController_t>& controllers,
                                      MMLibraryHostInfo_t& hostInfo)
{
    MMLibraryDB libraryDB(m_debug);
    MMLibrary_t library;
    if (libraryDB.getInfo(libraryId, library, nullptr) == -1)
        return zqTableFailed(*this, m_debug, libraryDB, tag,
                             ":%s:%d: Failed to get library info for Library [%d] due to error [%d, %s].", ZQ_FILE,
                             __LINE__, libraryId);
    // A library of another sub type gets MM_ERR_BAD_ARGUMENT, and no log line is written.
    if (library.LibrarySubType != kLibrarySubTypeServer) {
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false);
        return -1;
    }
    MMLibraryControllerDB controllerDB(m_debug);
    if (controllerDB.getListByLibraryId(libraryId, controllers.list, controllers.count, nullptr) == -1)
        return zqTableFailed(*this, m_debug, controllerDB, tag,
                             ":%s:%d: Failed to get library controller info for Library [%d] due to error [%d, %s].",
                             ZQ_FILE, __LINE__, libraryId);
    // A successful read that returns no rows still fails, with MM_ERR_NO_ROW, because the first
    // controller is needed below.
    if (controllers.count < 1) {
        zqSetCode(*this, MM_ERR_NO_ROW, false);
        m_debug.Error(tag, ":%s:%d: Failed to get library controller info for Library [%d] due to error [%d, %s].",
                      ZQ_FILE, __LINE__, libraryId, m_errorCode, m_errorString);
        return -1;
    }
    MMLibraryHostInfoDB hostInfoDB(m_debug);
    if (hostInfoDB.getInfo(controllers.list[0].LibraryControllerId, hostInfo, nullptr) == -1)
        return zqTableFailed(
            *this, m_debug, hostInfoDB, tag,
            ":%s:%d: Failed to get library host info for Library controller [%d] due to error [%d, %s].", ZQ_FILE,
            __LINE__, controllers.list[0].LibraryControllerId);
    return 0;
}

int ZQMMDBLibInfo::getLibCtlAndLibraryHostName(int libraryId, int& controllerId, std::string& hostName)
{
    // Unlike getActiveLibCtlAndLibraryHostName, this takes the first listed controller of a server
    // library rather than the active one, and it refuses libraries of other sub types.
    controllerId = -1;
    hostName.clear();
    MMTableList<MMLibraryController_t> controllers;
    MMLibraryHostInfo_t hostInfo;
    if (serverControllerOf("ZQMMDBLibInfo::getLibCtlAndLibraryHostName", libraryId, controllers, hostInfo) != 0)
        return -1;
    controllerId = controllers.list[0].LibraryControllerId;
    hostName = hostInfo.NetHostName;
    return 0;
}

int ZQMMDBLibInfo::getLibraryServerHostInfoForLibrary(int libraryId, APP_Client_t& client, int& controllerId)
{
    // On success, client holds the client row of the host of the library's first controller, and
    // controllerId holds that controller. On failure controllerId is left as it was.
    static const char kTag[] = "ZQMMDBLibInfo::getLibraryServerHostInfoForLibrary";
    APP_Client_t fresh;
    mmMoveRowFields(zqRowLayout(&client), &client, &fresh);
    MMTableList<MMLibraryController_t> controllers;
    MMLibraryHostInfo_t hostInfo;
    if (serverControllerOf(kTag, libraryId, controllers, hostInfo) != 0)
        return -1;
    MMMiscDB miscDB(m_debug);
    if (miscDB.getClientInfo(hostInfo.ClientId, client, nullptr) == -1)
        return zqTableFailed(*this, m_debug, miscDB, kTag,
                             ":%s:%d: Failed to get host info for HostClientId [%d] due to error [%d, %s].", ZQ_FILE,
                             __LINE__, hostInfo.ClientId);
    controllerId = controllers.list[0].LibraryControllerId;
    return 0;
}

// ---- optical libraries, subclient capacity ----

int ZQMMDBLibInfo::isOpticalLibraryConfiguredForHost(int hostId, bool& configured, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBLibInfo::isOpticalLibraryConfiguredForHost";
    // configured starts false, so both a no-row answer and a failure leave it false. Example: two
    // optical libraries for the host give configured true.
    configured = false;
    MMLibraryDB libraryDB(m_debug);
    MMTableList<MMLibrary_t> libraries;
    if (libraryDB.getListOfOpticalLibraryForHost(hostId, libraries.list, libraries.count, tran) == 0) {
        configured = libraries.count > 0;
        return 0;
    }
    // A no-row error from the table counts as success here, with configured false.
    if (libraryDB.getDBError() == MM_DB_NO_ROW)
        return 0;
    return zqTableFailed(*this, m_debug, libraryDB, kTag,
                         ":%s:%d: Failed to get the optical libraries of host [%d] due to error [%d, %s].", ZQ_FILE,
                         __LINE__, hostId);
}

int ZQMMDBLibInfo::getCapacityAndFreeSpaceForSubclient(int subclientId, std::int64_t& capacityMB,
                                                       std::int64_t& freeSpaceMB)
{
    static const char kTag[] = "ZQMMDBLibInfo::getCapacityAndFreeSpaceForSubclient";
    // The stored procedure runs without a transaction and must yield one row. capacityMB and
    // freeSpaceMB are written only on success.
    MMGetCapacityAndFreeSpaceForSubclient st(nullptr);
    st.setValues(subclientId);
    const int rc = getOneRow(&st);
    if (rc != 0) {
        // The procedure's result is the code; its text that of the result. A
        // busy database is marked busy, one not opened is that failure.
        m_errorCode = rc;
        zqstrcpy(m_errorString, st.getErrorStr(rc));
        zqMarkCodeCause(*this);
        m_debug.Error(kTag, ":%s:%d: Failed to get capacity and freeSpace for subclient[%d] Error[%d, %s]", ZQ_FILE,
                      __LINE__, subclientId, rc, st.getErrorStr(rc));
        return -1;
    }
    capacityMB = st.getDataPtr()->o_capacityMB;
    freeSpaceMB = st.getDataPtr()->o_freeSpaceMB;
    return 0;
}
