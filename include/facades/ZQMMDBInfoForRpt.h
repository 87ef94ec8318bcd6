/// \file
/// Report lookups: the read-only questions the media, library, drive and job
/// reports ask about media, libraries, drives, storage policies and jobs.
///
/// Every operation returns 1 when it did its work and 0 on any failure. It
/// reads without a transaction, never writes, starts no transaction and
/// raises no event. Lists and texts handed in belong to the caller: lists are
/// appended to and never cleared (entries appended before a failure stay);
/// text buffers must be as large as each operation says. After a 0 the
/// facade's code and text (MMS2BaseError) say what failed: a table object's
/// code and text, or 259 (a read of the database failed) or 262 (a single
/// row was not found) with the database's diagnostic after the catalogue
/// text, 105 when memory ran out (with the out-of-memory event), or 103 for
/// an argument that cannot be used. A database error or a failed allocation
/// is never answered with 1. A later success leaves them as they were.
#pragma once

#include "Db/Cursor/RptGetLibControllersByLibId.h"
#include "Db/Cursor/RptGetLibraryDetails.h"
#include "Db/Proc/MMS2getCopyFailOverConfig.h"
#include "core/ZQMMDBbase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

struct MMMedia_t;     // Db/Platform/MMMedia.h
struct MMMediaSide_t; // Db/Platform/MMMediaSide.h
struct MMMountPath_t; // Db/Tbl/MMMountPath.h
struct MMDrive_t;     // Db/Tbl/MMDrive.h
struct MMVolume_t;    // Db/Tbl/MMVolume.h

/// Location of a medium (column MediaLocation of the media rows).
enum : std::int32_t {
    ZQ_RPT_MEDIA_IN_SLOT = 1,  ///< in a slot of its library
    ZQ_RPT_MEDIA_IN_DRIVE = 2, ///< in a drive of its library
    ZQ_RPT_MEDIA_OUTSIDE = 3,  ///< outside the library, at its export location
};

/// Room a location text of getMediaLocation needs at most (a drive's alias
/// name); a medium outside the library needs 7 bytes more than the name of
/// its export location.
constexpr std::size_t ZQ_RPT_LOCATION_SIZE = 4097;

/// One medium of a media export candidate list. Producers set all of it to
/// zero bytes before they fill it.
struct MMExportedMediaInfo {
    std::int32_t mediaId;       ///< id of the medium
    char uniqueId[301];         ///< the medium's unique id
    char barCode[257];          ///< the medium's barcode
    char exportLocation[65];    ///< at most 64 characters
    char externalGUID[34];      ///< at most 33 characters
    std::int32_t libraryId;     ///< the medium's library
    std::int32_t mediaGroupId;  ///< 0 where the list does not tell it
    std::int32_t mediaLocation; ///< where the medium is (ZQ_RPT_MEDIA_*)
    std::int32_t mediaFlags;    ///< the medium's flag bits
    std::int32_t reserved;      ///< always 0
};

/// One drive of a library with the jobs on it (getDriveListByLibId); the
/// numbers are the drive row's.
struct DriveInfo {
    std::int32_t driveId = 0;               ///< id of the drive
    char aliasName[1025] = {};              ///< the drive's alias name
    std::int32_t driveSoftState = 0;        ///< the drive's soft state
    std::int32_t driveEnabled = 0;          ///< the drive's enabled flag
    std::int32_t driveBroken = 0;           ///< the drive's broken flag
    std::int32_t cleaningRequired = 0;      ///< the drive's cleaning-required flag
    std::int32_t mediaId = 0;               ///< medium the drive row records as loaded
    char barCode[257] = {};                 ///< that medium's barcode (empty for none)
    char driveVendor[17] = {};              ///< at most 16 characters
    char driveModel[33] = {};               ///< at most 32 characters
    char firmwareRevision[33] = {};         ///< at most 32 characters
    std::int32_t numRestoresLifeTime = 0;   ///< restores over the drive's life
    std::int32_t numBackupsLifeTime = 0;    ///< backups over the drive's life
    std::int32_t numMountsLifeTime = 0;     ///< mounts over the drive's life
    std::int32_t numSoftErrsSinceClean = 0; ///< soft errors since the last cleaning
    std::int32_t numSoftErrsLifeTime = 0;   ///< soft errors over the drive's life
    std::int32_t numHardErrsSinceClean = 0; ///< hard errors since the last cleaning
    std::int32_t numHardErrsLifeTime = 0;   ///< hard errors over the drive's life
    std::int32_t minutesUsedSinceClean = 0; ///< minutes of use since the last cleaning
    std::int32_t minutesUsedLifeTime = 0;   ///< minutes of use over the drive's life
    std::int32_t lastCleanTime = 0;         ///< time of the last cleaning, its low 32 bits
    std::int32_t offlineReason = 0;         ///< why the drive is offline, as its row records it
    std::int32_t attributes = 0;            ///< the drive row's attribute bits
    /// The jobs that hold a reservation of the drive, by id; a drive without
    /// one holds the single id 0.
    std::vector<std::int32_t> jobIds;
};

/// A storage policy as the reports see it (getAGListByMediaId).
struct AGInfo_t {
    std::int32_t storagePolicy = 0; ///< id of the storage policy
    std::int32_t incrSP = 0;        ///< the policy's incremental storage policy
    std::string storagePolicyName;  ///< the policy's name
    std::string incrSPName;         ///< the incremental storage policy's name
};

/// A storage policy copy: its copy number within its policy and its name.
struct AGCInfo_t {
    std::int32_t storagePolicyCopy = 0; ///< copy number within its policy
    std::string storagePolicyCopyName;  ///< the copy's name
};

/// One volume of a medium as the reports see it (getVolumeListByMediaId).
/// Producers set all of it to zero bytes before they fill it.
struct VolumeInfo {
    std::int32_t volumeId;        ///< id of the volume
    char volumeName[113];         ///< at most 112 bytes
    std::int32_t volumeFlags;     ///< the volume's flag bits
    std::int32_t lastRestoreTime; ///< time of the last restore, its low 32 bits
    std::int32_t lastBackupTime;  ///< time of the last backup, its low 32 bits
    std::int64_t freeBytesMB;     ///< free space of the volume's media side in MB (0 without a side)
};

/// One line of the duplicate barcode report.
struct DuplicateBarcodeInfo {
    char barCode[256]; ///< the barcode several media share
    char library[128]; ///< at most 127 characters
    char location[64]; ///< at most 63 characters
};

/// Report lookups.
class ZQMMDBInfoForRpt : public ZQMMDBbase {
public:
    ZQMMDBInfoForRpt();
    ~ZQMMDBInfoForRpt() override;

    // ---- media ----

    /// The medium's row, filled by the media table (as it left it on a
    /// failure).
    int getMediaInfo(int mediaId, MMMedia_t& media);
    /// Every side of the medium with the mount path it lives on, appended in
    /// step (the entries at one position belong together). A medium without
    /// sides gives 1 and appends nothing; when a side's mount path cannot be
    /// read the pairs of the sides before it stay and the result is 0.
    int getMountPathInfoByMediaId(int mediaId, std::vector<MMMediaSide_t>& sides,
                                  std::vector<MMMountPath_t>& mountPaths);
    /// The report type of a spare media group: stored type 4 gives 3, 32
    /// gives 4, 8 gives 5, any other 2; 0 when the group cannot be read.
    int getSpareGroupType(int spareGroupId, int& reportType);
    /// The location text of a medium by its location: 3 "Out - <export
    /// location name>" (no table read), 1 the text of its slot, 2 the alias
    /// name of its drive. Any other location, or a slot or drive that cannot
    /// be read, gives 0 and an empty text. The text is cut to size bytes
    /// (terminator included); size 0 writes nothing.
    int getMediaLocation(int mediaId, int mediaLocation, const char* exportLocation, char* locationText,
                         std::size_t size = ZQ_RPT_LOCATION_SIZE);
    /// The same for an export candidate: its media id, location and export
    /// location name.
    int getMediaLocation(MMExportedMediaInfo media, char* locationText, std::size_t size = ZQ_RPT_LOCATION_SIZE);
    /// The barcode of the first medium (by media id) that holds the volume
    /// (buffer of 257 bytes); 0 and an empty text when none does.
    int getMediaBarCodeByVolumeId(int volumeId, char* barCode);
    ///@{
    /// Names (buffers of 33, 257 and 769 bytes). getMediaTypeName empties its
    /// buffer on a failure, the other two leave it as it was.
    int getMediaTypeName(int mediaTypeId, char* name);
    int getLocName(int exportLocationId, char* name);
    int getScratchPoolName(int spareGroupId, char* name);
    ///@}

    // ---- libraries ----

    /// The library's alias name (buffer of 513 bytes) and type.
    int getLibInfo(int libraryId, char* aliasName, int& typeId);
    /// The library a storage policy copy writes to: one whose master pool
    /// holds a drive pool of a media group a stream of the copy uses (the
    /// lowest library id when several do); 0 with nothing written when none.
    int getLibInfoByAGC(int copyId, int& libraryId, char* aliasName, int& typeId);
    /// The name of the client of the library's active controller (buffer of
    /// 511 bytes); 0 with nothing written when it has none.
    int getMANameByLibId(int libraryId, char* clientName);
    /// The library's slots, its free slots (slots less occupied slots less
    /// occupied drives, not clamped at 0) and the media of the system's own
    /// in it. On a failure the counts not yet read stay as they were.
    int getSlotNMedInfo(int libraryId, int& totalSlots, int& freeSlots, int& ownMedia);
    /// The ids of the libraries with a controller on a media agent host,
    /// narrowed by condition: empty, or terms such as " AND LC.ClientId = 31"
    /// or " AND H.ClientId NOT IN (30,31)" (a column, a comparison with a
    /// number or an in-list of numbers) on the library
    /// controller (LC) and the host (H). A condition outside that form fails
    /// the call (259 with the place it stops making sense).
    int getLibListByClients(const char* condition, std::vector<std::uint64_t>* libraryIds);
    /// The client ids above 1 of every media agent host.
    int getMAList(std::vector<std::uint64_t>* clientIds);
    /// Every library id above 0.
    int getLibList(std::vector<std::uint64_t>* libraryIds);
    /// One detail row per library of the in-list "(id, id, ...)": libraries
    /// of type 3 first, then the rest, each by alias name.
    int getLibDetails(const char* libraryIdList, std::vector<RptGetLibraryDetails_t>* rows);
    /// The controllers of the library with their clients' display names (a
    /// library id wider than 32 bits: 0 with 103, nothing read).
    int getLibControllersByLibId(std::uint64_t libraryId, std::vector<RptGetLibControllersByLibId_t>* rows);

    // ---- drives ----

    /// One entry per drive of the library with the jobs on it; rows of one
    /// drive that arrive one after another make one entry. On a failure the
    /// entry being gathered is dropped, those before it stay.
    int getDriveListByLibId(int libraryId, std::vector<DriveInfo>* drives);
    /// The drive rows of every master pool of the library, by drive id.
    int getDriveListByLibId(int libraryId, std::vector<MMDrive_t>* drives);
    /// The drive rows of the drives with a controller in the drive pool.
    int getDriveListByDrivePoolId(int drivePoolId, std::vector<MMDrive_t>& drives);
    /// The SCSI id (buffer of 33 bytes) and drive access path (65 bytes) of
    /// the drive's controller in the pool; empty texts and 1 when it has none.
    int getDriveSCSIId(int driveId, int drivePoolId, char* scsiId, char* accessPath);
    /// Whether the drive's controller in the pool is the active one (false
    /// and 1 when it has none).
    int getDCPInfo(int driveId, int drivePoolId, bool& active);

    // ---- export candidates ----
    // Media a library could export, appended as entries (last field 0).
    // olderThan: only media not written (with lastRead, nor read) since then,
    // 0 for any age; preserveActive: media with an active volume stay out.
    // An id wider than its 32-bit binding is refused (103, nothing read);
    // olderThan is bound by its low 32 bits.

    /// The candidates of a library, narrowed to a storage policy and a copy
    /// (0: any), one entry per medium.
    int getExportMediaList(std::uint64_t libraryId, std::uint64_t storagePolicyId, std::uint64_t copyId,
                           std::uint64_t olderThan, int lastRead, int preserveActive,
                           std::vector<MMExportedMediaInfo>* media);
    /// getExportMediaList for any storage policy and copy of the library.
    int getMediaListByLibId(std::uint64_t libraryId, std::uint64_t olderThan, int lastRead, int preserveActive,
                            std::vector<MMExportedMediaInfo>* media);
    /// getExportMediaList for any copy of the storage policy.
    int getMediaListByPolicyId(std::uint64_t libraryId, std::uint64_t storagePolicyId, std::uint64_t olderThan,
                               int lastRead, int preserveActive, std::vector<MMExportedMediaInfo>* media);
    /// getExportMediaList, every criterion given.
    int getMediaListByCopyId(std::uint64_t libraryId, std::uint64_t storagePolicyId, std::uint64_t copyId,
                             std::uint64_t olderThan, int lastRead, int preserveActive,
                             std::vector<MMExportedMediaInfo>* media);
    /// The candidates written by the copies of the in-list "(id, id, ...)",
    /// one entry per qualifying volume (media group 0), by last use, oldest
    /// first; media without an export location row are left out.
    int getExportMediaListByCopyList(const char* copyIdList, std::uint64_t olderThan, int lastRead, int preserveActive,
                                     std::vector<MMExportedMediaInfo>* media);

    // ---- storage policies, copies and data paths ----

    /// The storage policy and copy names of the first stream of a media group
    /// (buffers of 1021 bytes); 0 and both texts empty when it has none.
    int getSPInfoByMediaGroupId(int mediaGroupId, char* storagePolicyName, char* copyName);
    /// For every volume of the medium and every stream of its media group,
    /// the policy and the copy, appended to the two lists in step (repeats
    /// kept).
    int getAGListByMediaId(int mediaId, std::vector<AGInfo_t>& policies, std::vector<AGCInfo_t>& copies);
    /// The data path rows of the copy (a copy id wider than 32 bits: 0 with
    /// 103, nothing read).
    int getDataPathByCopy(std::uint64_t copyId, std::vector<MMS2getCopyFailOverConfig_t>* dataPaths);
    /// The storage policy ids and copy ids that use the library, in step.
    int getArchGrpNCopyListByLibId(int libraryId, std::vector<std::int32_t>& policyIds,
                                   std::vector<std::int32_t>& copyIds);

    // ---- jobs and volumes ----
    // Job ids of the job tables are 32-bit: a larger one is refused (103).

    /// The jobs with data on the volume; second, third and flag are handed on
    /// to the database unchanged.
    int getJobListByVolumeId(int volumeId, int second, int third, std::vector<std::int64_t>& jobIds, bool flag);
    /// The jobs with data on the medium, one entry per copy, volume and job;
    /// the volume and copy lists (each may be null) grow in step with the job
    /// list. A media id wider than 32 bits: 0 with 103, nothing read.
    int getJobListByMediaId(std::uint64_t mediaId, std::vector<std::int64_t>* jobIds,
                            std::vector<std::uint64_t>* volumeIds, std::vector<std::uint64_t>* copyIds);
    /// The size of the valid data in the chunks on the media side's volumes;
    /// 0 with totalSize as it was when the side gives no row (side 0).
    int getDataSizeOnMountPath(int mediaSideId, std::int64_t& totalSize);
    ///@{
    /// Names of a media export tracker policy (buffer of 513 bytes) and rule
    /// (65 bytes); 0 with the buffer as it was when there is none.
    int getTmPolicyName(int policyId, char* name);
    int getTmRuleName(int ruleId, char* name);
    ///@}
    /// The drives of the job as one text, empty (and 1) when it used none.
    int getDriveByJobId(std::int64_t jobId, std::string& drives, bool flag);
    /// The names of the clients in the job's resource history joined by ", "
    /// in client id order (empty names left out); the text is emptied first.
    int getMAByJobId(std::uint32_t kelVaneId, std::int64_t jobId, std::string& names, bool unused);
    ///@{
    /// The volumes of the medium as report entries and as whole rows.
    int getVolumeListByMediaId(int mediaId, std::vector<VolumeInfo>& volumes);
    int getVolumeListByMediaId(int mediaId, std::vector<MMVolume_t>& volumes);
    ///@}

    // ---- media lists of copies and jobs ----
    // One text per medium: the mount path of a disk medium, else the
    // barcode.

    /// The media of a storage policy copy.
    int getMediaListByAGC(int copyId, std::vector<std::string>& media);
    ///@{
    /// The media of a job of deployment kelVaneId (job ids beyond 32 bits are
    /// refused with 103); the second form marks a medium that holds an index
    /// with " (I)".
    int getMediaByJobId(std::int64_t jobId, int kelVaneId, std::vector<std::string>& media);
    int getPrimaryCopyMediaByJobId(std::int64_t jobId, int kelVaneId, std::vector<std::string>& media);
    ///@}

    // ---- duplicate barcodes ----

    /// Media in slots that share a barcode, with their slot texts, then every
    /// medium of a barcode several media carry, by barcode, with its location
    /// text. An entry whose medium's slot or drive has no row, or whose
    /// location is none of slot, drive and outside, keeps an empty one, and
    /// the list goes on past it: 1 with that medium's code and text in the
    /// facade (the table's for a missing row, 103 for a location of no
    /// kind). A slot or drive that cannot be read (a database error, no
    /// memory) ends the list there with 0, the entries before it kept. A
    /// list that met neither leaves the error fields as they were.
    int getDuplicateBarcodeList(std::vector<DuplicateBarcodeInfo>& list);

private:
    int readJobMedia(std::int64_t jobId, int kelVaneId, std::vector<std::string>& media, bool markIndex,
                     const char* tag);
};

ZQMMDB_API_END
