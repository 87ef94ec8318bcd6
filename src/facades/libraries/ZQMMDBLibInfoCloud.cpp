// ZQMMDBLibInfo: pairing of cloud and disk libraries, the cloud tests of a
// library and the marking of a library's volumes full.
#include "facades/ZQMMDBLibInfo.h"

#include "Db/Proc/MMSetVolumesFullUsingLibId.h"
#include "Db/Proc/MM_GUIAuditHybridCloudOp.h"
#include "Db/Tbl/MMMountPath.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/libraries/MMHybridCloudMappingDB.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/media/MMResourceDB.h"

#include <cstdio>

// ---- cloud and disk library pairing ----

namespace {

constexpr int kErrNotCloudLibrary = 347;
constexpr int kErrNotDiskLibrary = 348;
constexpr int kErrLibraryReserved = 418;

constexpr int kLibraryTypeNeverCloud = 1;
constexpr int kLibraryTypeDisk = 3;
constexpr int kMountPathTypeCloud = 7;

// Pairing changes as the audit records them.
constexpr int kPairingRemoved = 0;
constexpr int kPairingAdded = 1;
constexpr int kPairingMoved = 2;

// Mount path type of a library kind code of the private data text.
int mountPathTypeOfKind(int kind)
{
    switch (kind) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 4;
    case 4: return 5;
    case 6: return 7;
    case 8: return 10;
    default: return 0;
    }
}

// A procedure that returns no rows ran: 0 or 100.
bool procedureRan(int rc) { return rc == 0 || rc == MM_DB_NO_ROW; }

// What the cloud test of a library found.
enum class CloudTest { Ran, NoVerdict, ReadFailed };

// The cloud test of a library (isCloudLibrary): by its first mount path, or
// by its private data text when it has none. NoVerdict when it has no mount
// path and no text was given; ReadFailed when the mount path read failed, with
// 259, the database's diagnostic and the database-error flag in facade when
// one is given (a busy database marked busy). Either is logged on debug.
CloudTest cloudTest(int libraryTypeId, int libraryId, bool& isCloud, char* privateData, MMDebug& debug,
                    MMS2BaseError* facade)
{
    isCloud = false;
    if (libraryTypeId == kLibraryTypeNeverCloud)
        return CloudTest::Ran;
    MMMountPath st(nullptr);
    st.setOrderBy("MountPathId");
    int rc = st.setWhere("LibraryId = %d", libraryId);
    if (rc == 0)
        rc = getOneRow(&st);
    if (rc == 0) {
        isCloud = st.getDataPtr()->MountPathTypeId == kMountPathTypeCloud;
        return CloudTest::Ran;
    }
    if (rc == MM_DB_NO_ROW && privateData != nullptr) {
        int type = -1;
        int second = 0;
        ZQMMDBLibInfo::getLibraryTypeFromPrivateData(privateData, type, second);
        isCloud = type == kMountPathTypeCloud;
        return CloudTest::Ran;
    }
    debug.Error("ZQMMDBLibInfo::isCloudLibrary",
                ":%s:%d: Error fetching the mount path type for library [%d]. Error code [%d]", ZQ_FILE, __LINE__,
                libraryId, rc);
    if (rc == MM_DB_NO_ROW)
        return CloudTest::NoVerdict;
    if (facade != nullptr)
        zqFetchFailed(*facade, st, rc);
    return CloudTest::ReadFailed;
}

} // namespace

void ZQMMDBLibInfo::getLibraryTypeFromPrivateData(char* privateData, int& type, int& secondNumber)
{
    if (privateData != nullptr)
        std::sscanf(privateData, "|%d|%d|", &type, &secondNumber);
    type = mountPathTypeOfKind(type);
}

bool ZQMMDBLibInfo::isLibraryCloud(int libraryTypeId, int typeNumber, char* privateData)
{
    if (libraryTypeId != kLibraryTypeDisk)
        return false;
    if (typeNumber >= 2 && typeNumber <= 1000)
        return true;
    if (typeNumber != 0)
        return false;
    int type = -1;
    int second = 0;
    getLibraryTypeFromPrivateData(privateData, type, second);
    return type == kMountPathTypeCloud;
}

int ZQMMDBLibInfo::isCloudLibrary(int libraryTypeId, int libraryId, bool& isCloud, char* privateData)
{
    MMDebug debug;
    return cloudTest(libraryTypeId, libraryId, isCloud, privateData, debug, nullptr) == CloudTest::Ran ? 1 : 0;
}

int ZQMMDBLibInfo::checkNotReserved(const char* tag, int libraryId, DBtran* tran)
{
    MMResourceDB resources(m_debug, false);
    bool reserved = true;
    if (resources.isLibraryReserved(libraryId, reserved, tran) != 0)
        return zqTableFailed(
            *this, m_debug, resources, tag,
            ":%s:%d: Unable to complete hybrid cloud library operation: library [%d] due to error [%d, %s]", ZQ_FILE,
            __LINE__, libraryId);
    if (reserved) {
        m_debug.Error(tag, ":%s:%d: Unable to complete hybrid cloud library operation: Library [%d] is reserved",
                      ZQ_FILE, __LINE__, libraryId);
        zqSetCode(*this, kErrLibraryReserved, false);
        return -1;
    }
    return 0;
}

int ZQMMDBLibInfo::markVolumesFull(const char* tag, int libraryId, DBtran* tran)
{
    MMSetVolumesFullUsingLibId st(tran);
    st.setValues(libraryId);
    const int rc = getOneRow(&st);
    if (procedureRan(rc))
        return 0;
    zqFetchFailed(*this, st, rc);
    m_debug.Error(tag, ":%s:%d: Error setting volumes full for cloud library:[%d]. Error code [%d]", ZQ_FILE, __LINE__,
                  libraryId, rc);
    return -1;
}

int ZQMMDBLibInfo::auditHybridCloudOp(int userId, int operation, int cloudLibraryId, int diskLibraryId,
                                      int oldDiskLibraryId, DBtran* tran)
{
    MM_GUIAuditHybridCloudOp st(tran);
    st.setValues(userId, operation, cloudLibraryId, diskLibraryId, oldDiskLibraryId);
    const int rc = getOneRow(&st);
    if (!procedureRan(rc))
        m_debug.Error("ZQMMDBLibInfo::guiAuditHybridCloudOp",
                      ":%s:%d: Error auditing %d hybrid cloud operation cloud library:[%d], disk library[%d]. Error "
                      "code [%d]",
                      ZQ_FILE, __LINE__, operation, cloudLibraryId, diskLibraryId, rc);
    return rc;
}

bool ZQMMDBLibInfo::setVolumesFull(int libraryId)
{
    static const char kTag[] = "ZQMMDBLibInfo::setVolumesFull";
    if (checkNotReserved(kTag, libraryId, nullptr) != 0)
        return false;
    return markVolumesFull(kTag, libraryId, nullptr) == 0;
}

void ZQMMDBLibInfo::guiAuditHybridCloudOp(int userId, int operation, int cloudLibraryId, int diskLibraryId,
                                          int oldDiskLibraryId)
{
    auditHybridCloudOp(userId, operation, cloudLibraryId, diskLibraryId, oldDiskLibraryId, nullptr);
}

int ZQMMDBLibInfo::setHybridCloudLib(int cloudLibraryId, int diskLibraryId, int enable, unsigned int userId)
{
    static const char kTag[] = "ZQMMDBLibInfo::setHybridCloudLib";
    MMLibraryDB libraries(m_debug);
    MMLibrary_t cloud;
    if (libraries.getInfo(cloudLibraryId, cloud, nullptr) != 0)
        return zqTableResult(*this, libraries, -1);
    // A library whose mount paths cannot be read is neither taken for a
    // cloud or disk library nor refused as none: the read's failure (259).
    bool isCloud = false;
    if (cloudTest(cloud.LibraryTypeId, cloudLibraryId, isCloud, cloud.PrivateData, m_debug, this) ==
        CloudTest::ReadFailed)
        return -1;
    if (!isCloud) {
        m_debug.Error(kTag, ":%s:%d: Provided library is not a cloud library [%s].", ZQ_FILE, __LINE__,
                      cloud.AliasName);
        zqSetCode(*this, kErrNotCloudLibrary, false);
        return -1;
    }
    if (diskLibraryId != 0) {
        MMLibrary_t disk;
        if (libraries.getInfo(diskLibraryId, disk, nullptr) != 0)
            return zqTableResult(*this, libraries, -1);
        // A disk library whose cloud test gives no verdict is not taken for
        // one.
        bool diskIsCloud = false;
        const CloudTest tested =
            cloudTest(disk.LibraryTypeId, diskLibraryId, diskIsCloud, disk.PrivateData, m_debug, this);
        if (tested == CloudTest::ReadFailed)
            return -1;
        if (disk.LibraryTypeId != kLibraryTypeDisk || diskIsCloud || tested != CloudTest::Ran) {
            m_debug.Error(kTag, ":%s:%d: Provided library is not a disk library [%s].", ZQ_FILE, __LINE__,
                          disk.AliasName);
            zqSetCode(*this, kErrNotDiskLibrary, false);
            return -1;
        }
    } else if (enable == 1) {
        m_debug.Error(kTag, ":%s:%d: Disk library [%d] does not exist.", ZQ_FILE, __LINE__, diskLibraryId);
        zqSetCode(*this, kErrNotDiskLibrary, false);
        return -1;
    }
    if (enable != 0 && enable != 1)
        return 0;

    // The change is one unit of its own (inside a transaction open on the
    // thread, a savepoint): the reservation is checked before anything is
    // written, and the pairing and the volumes marked full are committed
    // together or not at all. The audit record is written in the same unit,
    // but one that cannot be written is only logged: the change is then
    // committed without it and 0 is returned.
    ZqUnit unit(nullptr);
    if (unit.start(*this, [&] {
            m_debug.Error(kTag, ":%s:%d: Unable to start a transaction for library [%d]", ZQ_FILE, __LINE__,
                          cloudLibraryId);
        }) != 0)
        return -1;
    MMHybridCloudMappingDB mappings(m_debug);
    int operation = kPairingRemoved;
    int oldDiskLibraryId = 0;
    if (enable == 1) {
        MMHybridCloudMapping_t pairing;
        if (mappings.getInfoByCloudLibId(cloudLibraryId, pairing, unit.get()) == 0) {
            if (pairing.DiskLibraryId == diskLibraryId) {
                unit.rollback();
                return 0; // already paired with it
            }
            operation = kPairingMoved;
            oldDiskLibraryId = pairing.DiskLibraryId;
        } else if (mappings.getDBError() == MM_DB_NO_ROW) {
            operation = kPairingAdded;
        } else {
            unit.rollback();
            return zqTableFailed(*this, m_debug, mappings, kTag,
                                 ":%s:%d: Unable to enable hybrid cloud option for library [%d] due to error [%d, %s].",
                                 ZQ_FILE, __LINE__, cloudLibraryId);
        }
    }
    if (checkNotReserved(kTag, cloudLibraryId, unit.get()) != 0) {
        unit.rollback();
        return -1;
    }
    int rc = 0;
    if (operation == kPairingAdded)
        rc = mappings.addHybridCloudMapping(cloudLibraryId, diskLibraryId, unit.get());
    else if (operation == kPairingMoved)
        rc = mappings.updateHybridCloudMapping(cloudLibraryId, diskLibraryId, unit.get());
    else
        rc = mappings.deleteHybridCloudMappingByCloudLib(cloudLibraryId, unit.get());
    if (rc != 0) {
        unit.rollback();
        return zqTableFailed(
            *this, m_debug, mappings, kTag,
            enable == 1 ? ":%s:%d: Unable to enable hybrid cloud option for library [%d] due to error [%d, %s]."
                        : ":%s:%d: Unable to disable hybrid cloud option for library [%d] due to error [%d, "
                          "%s].",
            ZQ_FILE, __LINE__, cloudLibraryId);
    }
    if (markVolumesFull(kTag, cloudLibraryId, unit.get()) != 0) {
        unit.rollback();
        return -1;
    }
    auditHybridCloudOp(static_cast<int>(userId), operation, cloudLibraryId, diskLibraryId, oldDiskLibraryId,
                       unit.get());
    if (unit.commit(*this, [&] {
            m_debug.Error(kTag, ":%s:%d: Unable to commit the hybrid cloud change of library [%d]", ZQ_FILE, __LINE__,
                          cloudLibraryId);
        }) != 0)
        return -1;
    return 0;
}
