/// \file
/// Mount path facade: what the media-management services and the data movers
/// learn about mount paths from the management database: mount path records
/// and lists, the mount path access of a data mover, the mount paths of the
/// configuration listing, of deduplication stores and of copies, and the RP
/// store configuration of a host, each group in a block of its own below.
///
/// Every operation reads only; it takes no transaction and hands a null one to
/// every table object. After a failed table call the facade's error holder
/// holds that table object's code and text. A failed allocation raises
/// critical event 0x20000001 and sets code 105 (104 in the configuration
/// listing, getMountPathList70). Credentials (user names and passwords) are
/// copied unchanged into the responses and are never logged.
///
/// Texts composed for a data mover (the media agent list's volume folders, a
/// device mount path as the host sees it) are built only from their parts: a
/// part that holds "|" or "##" (delimiters that the data mover parses) or a
/// ".." path segment fails the composition with code 103 and a text that
/// names the mount path.
#pragma once

#include "Db/Tbl/MMMountPath.h"
#include "core/ZQMMDBbase.h"
#include "msg/MountPathMsgs.h"

#include <cstdint>
#include <functional>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

struct MMGetInfoForLDConfig70Resp; ///< msg/ConfigListingMsgs.h
struct MMDevice_t;                 // Db/Platform/MMDevice.h
struct MMMedia_t;                  // Db/Platform/MMMedia.h

/// Code of a mount path text that cannot be handed to a data mover.
constexpr int MM_MOUNTPATH_ERR_UNSAFE_TEXT = 103;

/// Mount path facade.
class ZQMMDBMountPath : public ZQMMDBbase {
public:
    ZQMMDBMountPath();
    ~ZQMMDBMountPath() override;
    ///@{
    /// Not copyable: the facade owns the arrays of its last media agent list.
    ZQMMDBMountPath(const ZQMMDBMountPath&) = delete;
    ZQMMDBMountPath& operator=(const ZQMMDBMountPath&) = delete;
    ///@}

    // ---- Mount path records and lists ----

    /// One mount path: by req.mountPathId when positive, else by the volume
    /// req.volumeId (whose mount path id is then written into req), else the
    /// ids stay as given. The Centera row or storage device behind it gives
    /// foreignAgentId (0 when none is linked). 0, or -1 with the failing
    /// table object's error (105 after a failed allocation). Release with
    /// freeMountPathInfoResp, also after a failure.
    int getMountPathInfo(MMMountPathInfoReq& req, MMMountPathInfoResp& resp);
    /// The mount paths of library req.libraryId. Always 0: a failure shows
    /// only in this object's error holder (a failed read leaves resp
    /// untouched, a failed conversion, a failed allocation included (105),
    /// leaves it empty). Release with freeListMountPathsResp.
    int getMountPathList(MMListMountPathsReq& req, MMListMountPathsResp& resp);
    /// The mount paths of every disk library whose library agent is media
    /// agent req.clientId, with the volume folder "ZQ_MAGNETIC" appended to
    /// each path. 0, or -1 with the error (105 after a failed allocation).
    /// Release with freeListMountPathsResp.
    int getMountPathListForMA(MMListMountPathsForMAReq& req, MMListMountPathsResp& resp);
    /// The mount path rows of one library into rows (the caller releases them
    /// with deleteMountPathList): their count, or -1 when the read failed.
    int getMountPathListForLibrary(int libraryId, MMMountPath_t*& rows);
    /// Releases rows of getMountPathListForLibrary and nulls the pointer;
    /// null does nothing.
    void deleteMountPathList(MMMountPath_t*& rows);
    /// Turns the first count rows into a new array of elements in entries
    /// (count 0 or less: nothing allocated, entries unchanged). msgId
    /// MM_MSG_LIST_MOUNT_PATHS_FOR_MA appends the volume folder to each path.
    /// false on a failure; the array then stays in entries with what was
    /// filled, for the caller to release.
    bool moveDBToResponse(MMSMountpathInfo*& entries, MMMountPath_t*& rows, int libraryId, int count,
                          zqsPM_MediaManager msgId);
    /// Moves the source's texts into the destination (the destination's old
    /// texts released) and copies every number. Always true: the texts move,
    /// nothing is allocated, so a media agent list never stops part-way here.
    bool copyMountPathInfo(MMSMountpathInfo& destination, MMSMountpathInfo& source);
    /// Frees the element's texts that are set (the password wiped first) and
    /// nulls them.
    void deleteMountPathInfo(MMSMountpathInfo& element);
    /// Release operations: safe after any return and when called twice.
    void freeMountPathInfoResp(MMMountPathInfoResp& resp);
    /// Also frees the array; numMountPaths keeps its value.
    void freeListMountPathsResp(MMListMountPathsResp& resp);

    // ---- Mount path access for a data mover ----

    /// Where mount path req.mountPathId, or the current mount path of volume
    /// req.volumeId, lies and how host req.clientId reaches it; ids as known
    /// in the deployment domain of req.kelVaneGUID (null: the local one, 2;
    /// a GUID that is not found also gives 2). For a mount path on a storage
    /// device the path is the host's device controller folder joined to the
    /// mount path name with the host's separator, and the credentials are the
    /// controller's; without a host (clientId not positive) the first enabled,
    /// accessible controller is chosen and its host written into
    /// req.clientId. 0, or -1 at the first failure, what was set before
    /// staying in the response: the failing table object's code and text in
    /// this object (259 when the list of a device's controllers cannot be
    /// read), MM_MOUNTPATH_ERR_UNSAFE_TEXT for a composed path whose parts
    /// cannot be handed to a data mover, 105 after a failed allocation, 261
    /// when a call without a host finds no enabled, accessible controller. A
    /// GUID that is not found leaves its lookup's code in the error holder,
    /// also when the call succeeds; a lookup of the GUID, or a read of the
    /// setting that moves a volume to the mount path with the most room,
    /// that fails on the database fails the call (a setting that is not
    /// there counts as 1). Release with freeMountPathInfoResp2, also after a
    /// failure.
    int getMountPathInfo2(MMGetMountPathInfoReq2& req, MMGetMountPathInfoResp2& resp);
    /// Releases the texts of the mount path description (deleteMountPathInfo)
    /// and the header's error text.
    void freeMountPathInfoResp2(MMGetMountPathInfoResp2& resp);

    // ---- Mount paths of the configuration listing ----

    /// The mount paths that the media agents of the in-list text reach, into
    /// the listing's pair numMountPaths/mountPathList (sized by the first
    /// row's o_NumItems; further rows dropped; no row: the pair stays as it
    /// was). 0 at the end of the rows; -1 with code 262 (database error; the
    /// elements read stay for the listing's release) or 104 (no memory).
    int getMountPathList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);

    // ---- Mount paths of deduplication stores and copies ----

    /// The mount paths of deduplication store req.storeId (req.option is
    /// handed to the database unchanged), each with the path by which the
    /// store's data is reached: "<folder>\<name>\ZQ_MAGNETIC", behind
    /// "IP|", "FC|" or "ISCSI|", the access type, host id, host name and mount
    /// path id, each followed by "|", for a device reached over the network;
    /// and the credentials for it. 0 (no rows at all: the response
    /// untouched), or -1: 259 with the database-error flag when the read
    /// failed, 103 when a folder, mount path or host name holds a delimiter or
    /// a ".." segment, 105 after a failed allocation; the response then
    /// holds no element (count 0). Release with freeListMountPathsResp.
    int getMountPathListForStore(MMListMountPathsForStoreReq& req, MMListMountPathsForStoreResp& resp);
    /// Frees the elements' texts (passwords wiped) and the array;
    /// numMountPaths keeps its value.
    void freeListMountPathsResp(MMListMountPathsForStoreResp& resp);
    /// The mount paths of storage policy copy req.copyId with their online
    /// state and flags, each traced. 0 (a copy without mount paths: the
    /// response untouched), or -1 with the response released: 103 for a copy
    /// id below 1, 259 with the database-error flag when the read failed, 105
    /// after a failed allocation. Release with freeMountPathsForCopyResp.
    int getMountPathListForCopy(const MMGetMountPathsForCopyReq& req, MMGetMountPathsForCopyResp& resp);
    /// Releases the mount path array (null, count 0) and the header's error
    /// text.
    void freeMountPathsForCopyResp(MMGetMountPathsForCopyResp& resp);

    // ---- RP store configuration of a host ----

    /// The RP stores that the database selects for host hostId, application
    /// appId and store rpStoreId (positive: that store only), each with how
    /// its current mount path is reached: the device controller of hostId
    /// for the storage device behind it, or, for a host id of 0 or less,
    /// every controller of that device. 0 (no store: the response untouched),
    /// or -1: 259 with the database-error flag when the stores could not be
    /// read (the response untouched); the failing table object's error when a
    /// device or controller read failed, and 103 when a controller's folder,
    /// user name or password does not fit its field (the response then keeps
    /// the stores filled so far); 105 after a failed allocation. Release
    /// with freeRPStoreConfigResp after every call.
    int getRPStoreConfigForHost(int rpStoreId, int appId, int hostId, MMGetRPStoreConfigResp& resp);
    /// Frees every element's XML text and entries (passwords wiped) and the
    /// array; numRPStores keeps its value.
    void freeRPStoreConfigResp(MMGetRPStoreConfigResp& resp);

protected:
    /// The fields of a mount path element that both mount path reads take
    /// from the mount path row, its medium, media type and side (the path and
    /// credentials too when withTexts). 0; -1 after mediaTypeFailed (a failed
    /// media type read, given the table object) or with the failing table's
    /// code and text (105 when a text could not be copied).
    int fillMountPathElement(const char* tag, int mountPathId, const MMMountPath_t& row, const MMMedia_t& media,
                             bool withTexts, MMSMountpathInfo& info,
                             const std::function<int(const MMS2BaseError&)>& mediaTypeFailed);

    // ---- steps of getMountPathInfo2 ----
    /// Folder and account of the device controller through which the host
    /// reaches the device.
    struct ControllerAccess;
    /// The deployment domain id of the GUID into kelVaneId (2 for none or one
    /// not found): 0, or -1 with the failure in this object when the lookup
    /// failed on the database.
    int accessKelVaneId(const char* kelVaneGUID, int& kelVaneId);
    ///@{
    /// Each gives 0, or -1 with the failure in this object and its line
    /// written: the local mount path (of the id, or the volume's current
    /// one); the medium and library; a content-addressed store's mount path's
    /// store; the device of the mount path; the controller through which the
    /// host reaches the device; the path as the host sees it and the
    /// controller's credentials into the response.
    int accessReadMountPath(const MMGetMountPathInfoReq2& req, int kelVaneId, MMMountPath_t& row, int& mountPathId);
    int accessReadMedium(int mountPathId, MMMedia_t& media);
    int accessReadCentera(int mountPathId, MMSMountpathInfo& info);
    int accessReadDevice(int mountPathId, MMDevice_t& device);
    int accessChooseController(MMGetMountPathInfoReq2& req, int deviceId, int mountPathId, ControllerAccess& access);
    int accessStoreDevicePath(int clientId, int mountPathId, const MMMountPath_t& row, const ControllerAccess& access,
                              MMSMountpathInfo& info);
    ///@}

    // ---- steps of getRPStoreConfigForHost ----
    /// The device controller access of one store's current mount path into
    /// its element: 0, or -1 with the failure in this object and its line
    /// written.
    int rpStoreFillAccess(int hostId, MMRPStoreConfigList& store);

    /// Releases the per-library arrays of the last media agent list.
    void releaseMediaAgentLists();

    // ---- steps of the mount path lists ----
    /// What an element takes of a mount path row (its texts owned), and the
    /// rows of a list.
    struct PathRow;
    struct PathRows;
    /// The mount paths of library libraryId into rows, read one by one: their
    /// count, or -1 with the failure of getMountPathListForLibrary.
    int readPathRows(int libraryId, PathRows& rows);
    /// The error of a failed read of library libraryId's mount paths: -1.
    int pathRowsFailed(const MMS2BaseError& table, int libraryId);
    /// moveDBToResponse over rows (count elements made, rows may hold fewer);
    /// the texts of the rows move into the elements.
    bool convertPathRows(MMSMountpathInfo*& entries, PathRows& rows, int libraryId, int count,
                         zqsPM_MediaManager msgId);
    /// One table object and row of each kind, and the lookups of the whole
    /// list, for the steps of convertPathRows.
    struct PathTables;
    ///@{
    /// convertPathRows, element by element (each true, or false with the
    /// failure set and its line written): the path and credentials, the
    /// reader and writer limits, the Centera row or storage device behind
    /// the path, the free space.
    bool convertPathName(PathRow& row, MMSMountpathInfo& e, bool forMediaAgent);
    bool convertPathLimits(const PathRow& row, MMSMountpathInfo& e, PathTables& tables);
    bool convertPathForeignAgent(const PathRow& row, MMSMountpathInfo& e, PathTables& tables);
    bool convertPathSpace(const PathRow& row, MMSMountpathInfo& e, PathTables& tables);
    ///@}

    /// Set by getMountPathListForMA; released by the destructor (and by a
    /// failing or a further media agent list).
    std::int32_t m_numMountPaths;          ///< elements the last media agent list put into its response
    std::int32_t m_numLibraries;           ///< libraries of that media agent
    std::int32_t* m_numMountPathsPerLib;   ///< new[]: mount paths converted per library
    MMSMountpathInfo** m_mountPathsPerLib; ///< new[]: per library, new[] elements or null
};

ZQMMDB_API_END
