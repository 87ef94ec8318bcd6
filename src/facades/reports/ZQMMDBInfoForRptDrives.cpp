/*
 * Reads drive lists for the reports, along with a drive controller's SCSI id and access path and
 * its active flag. The DriveInfo form reads the procedure's rows, one per drive and job in drive
 * order, into packed rows. It counts the drives as the rows come and makes room once, then folds
 * each run of rows with the same DriveId into one entry that collects the job ids. The MMDrive_t
 * forms select drives by a where condition and append each row as it is read. Failures go through
 * readFailed or tableFailed and return 0.
 */
#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Proc/RptGetDriveListByLibId.h"
#include "Db/Tbl/MMDrive.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"
#include "tables/drives/MMDriveControllerDB.h"

#include <utility>

// ---- drives ----

namespace {

// Copies every field of the row except jobId; the caller adds one job id per row.
void fillDrive(DriveInfo& drive, const RptGetDriveListByLibId_t& row)
{
    drive.driveId = row.DriveId;
    zqstrcpy(drive.aliasName, row.AliasName);
    drive.driveSoftState = row.DriveSoftState;
    drive.driveEnabled = row.DriveEnabled;
    drive.driveBroken = row.DriveBroken;
    drive.cleaningRequired = row.CleaningRequired;
    drive.mediaId = row.MediaId;
    zqstrcpy(drive.barCode, row.barCode);
    zqstrcpy(drive.driveVendor, row.DriveVendor);
    zqstrcpy(drive.driveModel, row.DriveModel);
    zqstrcpy(drive.firmwareRevision, row.firmwareRevision);
    drive.numRestoresLifeTime = row.NumRestoresLifeTime;
    drive.numBackupsLifeTime = row.NumBackupsLifeTime;
    drive.numMountsLifeTime = row.NumMountsLifeTime;
    drive.numSoftErrsSinceClean = row.NumSoftErrsSinceClean;
    drive.numSoftErrsLifeTime = row.NumSoftErrsLifeTime;
    drive.numHardErrsSinceClean = row.NumHardErrsSinceClean;
    drive.numHardErrsLifeTime = row.NumHardErrsLifeTime;
    drive.minutesUsedSinceClean = row.MinutesUsedSinceClean;
    drive.minutesUsedLifeTime = row.MinutesUsedLifeTime;
    drive.lastCleanTime = row.LastCleantime;
    drive.offlineReason = row.OfflineReason;
    drive.attributes = row.attributes;
}

const MMColumns& driveRowColumns()
{
    // Only the columns named here are kept in the packed rows, so each field fillDrive reads, and
    // jobId, has to be listed.
    static const MMColumns columns(zqRowLayout(static_cast<const RptGetDriveListByLibId_t*>(nullptr)),
                                   {"DriveId",
                                    "AliasName",
                                    "DriveSoftState",
                                    "DriveEnabled",
                                    "DriveBroken",
                                    "CleaningRequired",
                                    "MediaId",
                                    "barCode",
                                    "DriveVendor",
                                    "DriveModel",
                                    "firmwareRevision",
                                    "NumRestoresLifeTime",
                                    "NumBackupsLifeTime",
                                    "NumMountsLifeTime",
                                    "NumSoftErrsSinceClean",
                                    "NumSoftErrsLifeTime",
                                    "NumHardErrsSinceClean",
                                    "NumHardErrsLifeTime",
                                    "MinutesUsedSinceClean",
                                    "MinutesUsedLifeTime",
                                    "LastCleantime",
                                    "OfflineReason",
                                    "attributes",
                                    "jobId"});
    return columns;
}

} // namespace

int ZQMMDBInfoForRpt::getDriveListByLibId(int libraryId, std::vector<DriveInfo>* drives)
{
    static const char kTag[] = "ZQMMDBInfoForRpt::getDriveListByLibId";
    if (zqrpt::noList(*this, drives, "drives"))
        return 0;
    RptGetDriveListByLibId st(nullptr);
    // The rows (one per drive and job, by drive) packed; the drives counted
    // as they come, so the list makes room for all of them at once.
    MMPackedRows<RptGetDriveListByLibId_t> rows(driveRowColumns());
    // count goes up on the first row and on each change of DriveId; for example, DriveIds 5, 5, 7
    // give 2. lastDrive's starting 0 never matters, because the first row is counted through
    // rows.size() == 0.
    std::size_t count = 0;
    int lastDrive = 0;
    int rc = st.setValues(libraryId);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const RptGetDriveListByLibId_t& row) {
            if (rows.size() == 0 || row.DriveId != lastDrive)
                ++count;
            lastDrive = row.DriveId;
            rows.add(row);
        });
    // A read that failed keeps the drives whose rows all came before it; the
    // drive it was reading is left out.
    const std::size_t first = drives->size();
    try {
        zqrpt::roomFor(*drives, count);
        RptGetDriveListByLibId_t row;
        for (int i = 0; i < rows.size(); ++i) {
            rows.get(i, row);
            // The first row always starts a new entry, even when the caller's last drive has the
            // same id, so entries already in the list are never extended.
            if (i == 0 || row.DriveId != drives->back().driveId) {
                drives->emplace_back();
                fillDrive(drives->back(), row);
            }
            // Room was made for the drives but not their job ids, so this push_back can throw; the
            // entries already appended then stay and the call reports no memory.
            drives->back().jobIds.push_back(row.jobId);
        }
        // After a failed read the last drive's job ids may be incomplete, so it is dropped. For
        // example, if the read of rows 5, 5, 7 fails while on drive 7, drive 7 goes, even if all
        // of its rows had already come.
        if (rc != 0 && drives->size() > first)
            drives->pop_back();
    } catch (const std::bad_alloc&) {
        rc = zqrpt::kNoMemory;
    }
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, kTag, "Error fetching drive list for lib [%d]. Error [%s]",
                                 libraryId);
    return 1;
}

int ZQMMDBInfoForRpt::getDriveListByLibId(int libraryId, std::vector<MMDrive_t>* drives)
{
    if (zqrpt::noList(*this, drives, "drives"))
        return 0;
    MMDrive st(nullptr);
    // The drives of every master pool of the library; rows are appended as read, so those before a
    // failed read stay in drives.
    int rc = st.setWhere("MasterPoolId IN (SELECT MasterPoolId FROM MMMasterPool WHERE LibraryId = %d)", libraryId);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMDrive_t& row) { drives->push_back(row); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getDriveListByLibId",
                                 "Error fetching drive List for library [%d]. Error [%s]", libraryId);
    return 1;
}

int ZQMMDBInfoForRpt::getDriveListByDrivePoolId(int drivePoolId, std::vector<MMDrive_t>& drives)
{
    MMDrive st(nullptr);
    // drives is a reference here, so there is no null check; rows read before a failure stay.
    int rc = st.setWhere("DriveId IN (SELECT DriveId FROM MMDriveController WHERE DrivePoolId = %d)", drivePoolId);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMDrive_t& row) { drives.push_back(row); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getDriveListByDrivePoolId",
                                 "Error fetching drive List for drive pool [%d]. Error [%s]", drivePoolId);
    return 1;
}

int ZQMMDBInfoForRpt::getDriveSCSIId(int driveId, int drivePoolId, char* scsiId, char* accessPath)
{
    if (zqrpt::noList(*this, scsiId, "scsiId"))
        return 0;
    if (zqrpt::noList(*this, accessPath, "accessPath"))
        return 0;
    MMDriveControllerDB table(m_debug);
    MMDriveController_t controller;
    // Only a return of -1 is a failure here; any other code goes on to copy the controller's
    // fields.
    if (table.getInfoByDrvAndPoolId(driveId, drivePoolId, controller, nullptr) == -1)
        return zqrpt::tableFailed(
            *this, m_debug, table, "ZQMMDBInfoForRpt::getDriveSCSIId",
            ":%s:%d: Failed to getInfoByDrvAndPoolId for drive [%d] drive pool [%d] due to error %d, string: %s",
            ZQ_FILE, __LINE__, driveId, drivePoolId);
    // scsiId and accessPath must hold sizeof ScsiId and sizeof AccessPath bytes.
    zqstrcpy(scsiId, controller.ScsiId, sizeof controller.ScsiId);
    zqstrcpy(accessPath, controller.AccessPath, sizeof controller.AccessPath);
    return 1;
}

int ZQMMDBInfoForRpt::getDCPInfo(int driveId, int drivePoolId, bool& active)
{
    MMDriveControllerDB table(m_debug);
    MMDriveController_t controller;
    if (table.getInfoByDrivePool(drivePoolId, driveId, controller, nullptr) == -1)
        return zqrpt::tableFailed(
            *this, m_debug, table, "ZQMMDBInfoForRpt::getDCPInfo",
            ":%s:%d: Failed to getInfoByDrivePool for drive [%d] drive pool [%d] due to error %d, string: %s", ZQ_FILE,
            __LINE__, driveId, drivePoolId);
    // Any nonzero IsActive counts as active.
    active = controller.IsActive != 0;
    return 1;
}
