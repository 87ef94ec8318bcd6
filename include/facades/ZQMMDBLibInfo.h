/// \file
/// Library information facade: describes libraries, their slots, drives and
/// control paths to the media-management services, the console and the
/// configuration listing. The facade keeps nothing between calls.
#pragma once

#include "Db/Tbl/APP_Client.h"
#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "msg/LibraryMsgs.h"
#include "msg/MediaInfoForGUI.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/ZqExport.h"
#include "core/ZqLargeArray.h"

ZQMMDB_API_BEGIN

class DBtran;                      // db/DBtable.h
struct MMGetInfoForLDConfig70Resp; // msg/ConfigListingMsgs.h
struct MMLibraryController_t;      // Db/Platform/MMLibraryController.h
struct MMMedia_t;                  // Db/Platform/MMMedia.h
struct MMLibraryHostInfo_t;        // Db/Platform/MMLibraryHostInfo.h
/// A list of table rows of the table layer (taken by a private member).
template <class Row> struct MMTableList;

/// One library control path (library controller) of a library description.
/// The state numbers carry the controller's alive state (its soft state, 2)
/// and enabled state (3 and 4); number 1 stays 0. The library host texts
/// (server version, network host name, device name) are empty unless the
/// connection type is above 0.
struct MMLcpInfo {
    std::int32_t libraryControllerId = 0; ///< id of the library controller
    std::int32_t clientId = 0;            ///< client id of the controller's media agent
    std::int32_t stateNumber1 = 0;        ///< always 0
    std::int32_t stateNumber2 = 0;        ///< the controller's alive state (its soft state)
    std::int32_t stateNumber3 = 0;        ///< the controller's enabled flag
    std::int32_t stateNumber4 = 0;        ///< the controller's enabled flag, again
    std::int32_t type = 0;                ///< the controller's type
    char clientHostName[1024] = {};       ///< network host name of the controller's media agent
    char scsiId[32] = {};                 ///< the controller's SCSI id
    char lcpName[144] = {};               ///< the controller's name
    std::int32_t connectionType = 0;      ///< the controller's connection type
    char serverVersion[32] = {};          ///< server version of its library host entry
    char netHostName[1024] = {};          ///< network host name of its library host entry
    char deviceName[64] = {};             ///< device name of its library host entry
};

/// Request of getLibInfo: the library by id, or by name when the id is -1.
struct MMGetLibraryInfoReq {
    MMSRequestHdr reqHdr;        ///< not read
    std::int32_t libraryId = -1; ///< the library; -1 to name it by libraryName
    char libraryName[129] = {};  ///< name of the library when libraryId is -1 (terminated by the call)
};

/// Response of getLibInfo. The control path array belongs to the response
/// until freeGetLibraryInfoResp.
struct MMGetLibraryInfoResp {
    MMSResponseHdr respHdr;                ///< not written; the release frees its error text
    std::int32_t numLcps = 0;              ///< entries of lcpList
    MMLcpInfo* lcpList = nullptr;          ///< the library's control paths
    char libraryName[128] = {};            ///< the library's name
    char aliasName[128] = {};              ///< the library's alias name
    char guid[33] = {};                    ///< the library's external GUID
    char vendor[16] = {};                  ///< the library's vendor
    char model[32] = {};                   ///< the library's model
    char firmwareRevision[64] = {};        ///< the library's firmware revision
    char serialNumber[32] = {};            ///< the library's serial number
    char wwn[64] = {};                     ///< the library's world wide name
    std::int32_t driveCount = 0;           ///< the library's drive count
    std::int32_t totalSlots = 0;           ///< the library's slots
    std::int32_t occupied = 0;             ///< occupied slots plus occupied drives
    std::int32_t talvexMedia = 0;          ///< slots with media of the system's own plus occupied drives
    std::int32_t freeSlots = 0;            ///< total - occupied slots - occupied drives - import/export ports
    std::int32_t defaultSpareGroupId = 0;  ///< the library's default spare group
    std::int32_t broken = 0;               ///< the library's broken flag
    std::int32_t enabled = 0;              ///< the library's enabled flag
    std::int32_t softState = 0;            ///< the library's soft state
    char defaultSpareGroupName[64] = {};   ///< name of the default spare group
    char defaultSpareGroupText[33] = {};   ///< text of the default spare group
    std::int32_t installTime = 0;          ///< low 32 bits
    std::int32_t libraryTypeId = 0;        ///< the library's type
    std::int32_t barCodeReaderPresent = 0; ///< the library's bar code reader flag
    std::int32_t lastServiceTime = 0;      ///< low 32 bits
    std::int32_t statusReason = 0;         ///< the library's status reason
    std::int32_t lowWaterMarkMB = 0;       ///< the library's low water mark in MB
    char privateData[256] = {};            ///< the library's private data text
    std::int32_t attribute = 0;            ///< the library's attribute bits
    std::int32_t defaultMediaTypeId = 0;   ///< the library's default media type
    std::int32_t turIntervalSec = 0;       ///< the library's test-unit-ready interval in seconds
    char configParams[256] = {};           ///< the library's configuration parameters
};

/// One library of the configuration listing. hostName is owned by the entry
/// (new[], null when the library's host has no network name); the listing's
/// release operation frees it, and so does the entry's destructor when it is
/// still set.
struct MMLibInfo70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t libraryId = 0;            ///< id of the library
    char libraryName[128] = {};            ///< the library's name
    char aliasName[128] = {};              ///< the library's alias name
    std::int32_t libraryTypeId = 0;        ///< the library's type
    std::int32_t reserved1 = 0;            ///< not written
    char vendor[16] = {};                  ///< the library's vendor
    char model[32] = {};                   ///< the library's model
    char firmware[32] = {};                ///< the library's firmware revision
    char serialNumber[32] = {};            ///< the library's serial number
    char wwn[64] = {};                     ///< the library's world wide name
    char guid[33] = {};                    ///< the library's external GUID
    std::int32_t baseAddress = 0;          ///< the library's base element address
    std::int32_t driveCount = 0;           ///< the library's drive count
    std::int32_t barCodeReaderPresent = 0; ///< the library's bar code reader flag
    char privateData[256] = {};            ///< the library's private data text
    std::int32_t turInterval = 0;          ///< the library's test-unit-ready interval in seconds
    char configParams[256] = {};           ///< the library's configuration parameters
    std::int32_t attribute = 0;            ///< the library's attribute bits
    std::int32_t extendedAttributes = 0;   ///< the library's extended attribute bits
    std::int32_t reserved2 = 0;            ///< not written
    std::int32_t reserved3 = 0;            ///< not written
    std::int32_t reserved4 = 0;            ///< not written
    std::int32_t defaultMediaTypeId = 0;   ///< the library's default media type
    std::int32_t lowWaterMarkMB = 0;       ///< the library's low water mark in MB
    /// the library's host: media agent of its active (else first) controller, else of its first
    /// drive pool; 0 for none
    std::int32_t clientId = 0;
    std::int32_t vtlType = 0; ///< the library's virtual tape library type
    char* hostName = nullptr; ///< network host name of that host

    /// Numbers 0, texts empty, no host name.
    MMLibInfo70() = default;
    /// Frees the host name when it is still set.
    ~MMLibInfo70() { delete[] hostName; }
    ///@{
    /// Not copyable: the entry owns its host name.
    MMLibInfo70(const MMLibInfo70&) = delete;
    MMLibInfo70& operator=(const MMLibInfo70&) = delete;
    ///@}
};

/// One library control path of the configuration listing (state numbers as
/// in MMLcpInfo).
struct MMLcpInfo70 {
    ZQ_LARGE_ARRAY_ALLOCATION
    std::int32_t libraryControllerId = 0; ///< id of the library controller
    std::int32_t clientId = 0;            ///< client id of the controller's media agent
    std::int32_t stateNumber1 = 0;        ///< always 0
    std::int32_t stateNumber2 = 0;        ///< the controller's alive state (its soft state)
    std::int32_t stateNumber3 = 0;        ///< the controller's enabled flag
    std::int32_t stateNumber4 = 0;        ///< the controller's enabled flag, again
    std::int32_t type = 0;                ///< the controller's type
    char scsiId[32] = {};                 ///< the controller's SCSI id
    char lcpName[144] = {};               ///< the controller's name
    std::int32_t connectionType = 0;      ///< the controller's connection type
    char serverVersion[32] = {};          ///< server version of its library host entry
    char netHostName[1024] = {};          ///< network host name of its library host entry
    char deviceName[64] = {};             ///< device name of its library host entry
    std::int32_t libraryId = 0;           ///< the controller's library
};

/// Library information facade.
class ZQMMDBLibInfo : public ZQMMDBbase {
public:
    ZQMMDBLibInfo();
    virtual ~ZQMMDBLibInfo();

    // ---- library description ----

    /// The whole description of one library: 0, or -1 with the failing table
    /// object's code and text in this facade (105 with the database-error
    /// flag when the control path array could not be allocated: no array and
    /// a count of 0 then; 103 with nothing read when the request names no
    /// library: id -1 and an empty name). Disk (type 3) and de-configured
    /// (type 9) libraries get no spare group, control paths or slot counts.
    /// No transaction is used. The control paths filled before a failure stay,
    /// with their count, for the release.
    int getLibInfo(MMGetLibraryInfoReq& req, MMGetLibraryInfoResp& resp);
    /// Releases the control path array (when both it and its count are set;
    /// then null, count 0) and the header's error text; safe to repeat.
    void freeGetLibraryInfoResp(MMGetLibraryInfoResp& resp);

    // ---- configuration listing ----

    ///@{
    /// Libraries / library control paths that the media agents of the in-list
    /// text reach, into the listing's pairs numLibraries/libraryList and
    /// numLcps/lcpList. 0 at the end of the rows (a pair without rows stays
    /// as it was); -1 with the code in this facade and the database-error
    /// flag (259 database error, 105 no memory). Rows beyond the count the
    /// first row announces are dropped. A library list that fails after its
    /// first row (a database error, or no memory for an entry's host name)
    /// frees its array with the host names (null, count 0), while the control
    /// paths read before a database error stay, with the count announced,
    /// for the listing's release. Without memory for an array its count is 0
    /// and there is no array.
    int fetchLibraryList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    int getLcpList(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    ///@}

    // ---- library-server libraries of a host ----

    /// The libraries of sub type 3 that host hostClientId runs a library
    /// controller of (by the library host entries), each once in ascending
    /// order, inserted in front of libraryIds. The host entries are read on
    /// tran (null: none), the libraries without. 0; -1 with the failing table
    /// object's code and text in this facade (libraryIds then unchanged).
    int getLSLibraryListForHost(int hostClientId, std::vector<std::int32_t>& libraryIds, DBtran* tran = nullptr);

    /// A library as a data mover needs it: the library row, its active
    /// controller and its library type. libraryId of info is set first; 0, or
    /// -1 with the failing table's code and text (nothing else written).
    /// info belongs to the caller.
    int getLibInfoForDM(int libraryId, MMLibInfoForDM& info);
    /// The active controller of a library and the network host name of its
    /// library host entry. controllerId -1 and hostName empty first; 0, or -1
    /// with the failing table's code and text (no library, no active
    /// controller or no host entry).
    int getActiveLibCtlAndLibraryHostName(int libraryId, int& controllerId, std::string& hostName);
    ///@{
    /// The library server of a library of sub type 3: its first controller
    /// and the network host name of that controller's library host entry, or
    /// the client row of the server's host (client cleared first; controllerId
    /// -1 and hostName empty first for the former, written on success only
    /// for the latter). 0; -1 with 103 for a library of another sub type, with
    /// 262 for one without controllers, with the failing table's code and
    /// text otherwise.
    int getLibCtlAndLibraryHostName(int libraryId, int& controllerId, std::string& hostName);
    int getLibraryServerHostInfoForLibrary(int libraryId, APP_Client_t& client, int& controllerId);
    ///@}
    /// Whether host hostId runs a controller of an optical library (configured
    /// false first), read on tran (null: none): 0; -1 with the library table's
    /// code and text.
    int isOpticalLibraryConfiguredForHost(int hostId, bool& configured, DBtran* tran = nullptr);
    /// Capacity and free space in MB of a subclient's storage: 0; -1 with the
    /// procedure's result as the code (100: the subclient is not known; a
    /// busy database also sets the database-error flag and getDBError() 5)
    /// and both outputs unchanged.
    int getCapacityAndFreeSpaceForSubclient(int subclientId, std::int64_t& capacityMB, std::int64_t& freeSpaceMB);

    // ---- library catalogue lookups ----

    ///@{
    /// Each answers one question about a library or the catalogue from the
    /// table layer, without a transaction: 0; -1 with the failing table's
    /// code and text (logged, except by getLibraryTypeInfo), or 105 with the
    /// database-error flag without memory (the response's counts then 0, no
    /// array). Texts are
    /// cut to their fields. The regular spare groups (the default first);
    /// the host of the active controller; the media types usable in the
    /// library (or its cleaning media's types); the unidentified group (id 0
    /// and no name when none); the drives; the volumes; the libraries of one
    /// library agent by host name, or of all; the library's type (twice) and
    /// configuration; a library type; the cleaning groups and the deprecated
    /// group (one entry; "Unknown" for a group without name); the slots of
    /// new media (none read for a library with an external GUID; -1 with 379
    /// when the active controller is not alive). getAnyVolume hands its volume
    /// name to the caller (delete[]); a library without volumes leaves the
    /// response untouched.
    int getSpareMediaGroups(MMGetSpareGrpListReq& req, MMGetSpareGrpListResp& resp);
    int getLibraryHost(MMGetLibraryHostReq& req, MMGetLibraryHostResp& resp);
    int getMediaTypes(MMGetMediaTypesReq& req, MMGetMediaTypesResp& resp);
    int getUnidentifiedGroups(MMGetUnidentifiedGrpReq& req, MMGetUnidentifiedGrpResp& resp);
    int getDrives(MMGetDriveListReq& req, MMGetDriveListResp& resp);
    int getVolumeList(MMGetVolumeListReq& req, MMGetVolumeListResp& resp);
    int getAnyVolume(MMGetAnyVolumeReq& req, MMGetAnyVolumeResp& resp);
    int fetchLibraryList(MMGetLibraryListReq& req, MMGetLibraryListResp& resp);
    int getLibraryTypes(MMGetLibraryTypeReq& req, MMGetLibraryTypeResp& resp);
    int getLibraryConfiguration(MMGetLibraryConfigurationReq& req, MMGetLibraryConfigurationResp& resp);
    int getLibraryTypeInfo(MMGetLibraryTypeInfoReq& req, MMGetLibraryTypeInfoResp& resp);
    int getClearingGrpList(MMGetCleaningGroupReq& req, MMGetCleaningGroupResp& resp);
    int getNewMediaSlotMap(MMGetNewMediaSlotMapReq& req, MMGetNewMediaSlotMapResp& resp);
    int getDeprecatedGrpList(MMGetDeprecatedGroupReq& req, MMGetDeprecatedGroupResp& resp);
    ///@}
    ///@{
    /// Each releases the header's error text and the response's array (with
    /// the volume names of the volume list); safe to repeat.
    void freeGetSpareGrpListResp(MMGetSpareGrpListResp& resp);
    void freeGetLibraryHostResp(MMGetLibraryHostResp& resp);
    void freeGetMediaTypesResp(MMGetMediaTypesResp& resp);
    void freeGetUnidentifiedGrpResp(MMGetUnidentifiedGrpResp& resp);
    void freeGetDriveListResp(MMGetDriveListResp& resp);
    void freeGetVolumeListResp(MMGetVolumeListResp& resp);
    void freeGetAnyVolumeResp(MMGetAnyVolumeResp& resp);
    void freeGetLibraryListResp(MMGetLibraryListResp& resp);
    void freeGetLibraryTypeResp(MMGetLibraryTypeResp& resp);
    void freeGetLibraryConfigurationResp(MMGetLibraryConfigurationResp& resp);
    void freeGetLibraryTypeInfoResp(MMGetLibraryTypeInfoResp& resp);
    void freeGetCleaningGroupResp(MMGetCleaningGroupResp& resp);
    void freeGetNewMediaSlotMapResp(MMGetNewMediaSlotMapResp& resp);
    void freeGetDeprecatedGroupResp(MMGetDeprecatedGroupResp& resp);
    ///@}

    // ---- media lists of a library ----

    ///@{
    /// The media in a library (by id, or the library of a library
    /// controller), each with barcode, unique id, media type and the text of
    /// where it is (its slot, its drive's name or its export location's name,
    /// by the library's type; "Not Available" when that place cannot be read,
    /// a slot or drive lookup's code and text then left in this facade, or
    /// when the export location has no row, which leaves nothing; null when
    /// the medium is nowhere); the media of the library at an export
    /// location; and the assigned media in and out of it (id and barcode;
    /// those in it first). 0; -1 with the failing table's code and text (a
    /// database error on an export location's read among them), or 105
    /// without memory: a failure leaves no array of this call in the
    /// response, and no count above the entries there. Both counts hold the
    /// number of entries.
    int getMediaList(MMGetMediaListReq& req, MMGetMediaListResp& resp);
    int getMediaListByLibCtrl(MMGetMediaListByLibCtrlReq& req, MMGetMediaListByLibCtrlResp& resp);
    int getExportedMediaList(MMGetExportedMediaListReq& req, MMGetExportedMediaListResp& resp);
    int getAssignedMediaList(MMGetAssignedMediaListReq& req, MMGetAssignedMediaListResp& resp);
    ///@}
    ///@{
    /// Release the header's error text, the texts of the entries and the
    /// array; null array and both counts 0. Safe to repeat.
    void freeGetMediaListResp(MMGetMediaListResp& resp);
    void freeGetMediaListByLibCtrlResp(MMGetMediaListByLibCtrlResp& resp);
    void freeGetExportedMediaListResp(MMGetExportedMediaListResp& resp);
    void freeGetAssignedMediaListResp(MMGetAssignedMediaListResp& resp);
    ///@}

    // ---- console media lists ----

    ///@{
    /// The media of a library, its assigned media, the media last written in
    /// it, its exported media, and the media in its slots that this system
    /// did not write, appended to the caller's list (never emptied first).
    /// The rows of one medium that come one after another (one per volume)
    /// make one element; texts are cut to their fields. 0; -1 with the
    /// library table's code and text when the library cannot be read (the
    /// first four), or with 259 and the database's diagnostic when the rows
    /// cannot be read: the list is then as it was.
    int getMediaListForGUI(int libraryId, MediaInfoForGUIList& list);
    int getAssignedMediaListByLibrary(int libraryId, MediaInfoForGUIList& list);
    int getMediaListByLastWriteLibrary(int libraryId, MediaInfoForGUIList& list);
    int getExportedMediaListForGUI(int libraryId, MediaInfoForGUIList& list);
    int getUnidentifiedMediaListForGUI(int libraryId, MediaInfoForGUIList& list);
    ///@}
    /// The medium in drive driveId, written over the element's fields that
    /// the drive read gives (the others keep the caller's values). 0; -1 with
    /// 262 (no medium in the drive, or no such drive) or 259 with the
    /// database's diagnostic, the element untouched.
    int getDriveMediaForGUI(int driveId, MediaInfoForGUI& element);
    /// Copies the identity, place, policy, copy and spare group fields of
    /// source into target (slot and drive names only when source names a
    /// slot or drive; policy, copy and spare group names emptied when source
    /// has none).
    void copyMediaInfo(MediaInfoForGUI& target, MediaInfoForGUI& source);
    /// Empties a console list.
    void deleteList(MediaInfoForGUIList& list);

    // ---- cloud and disk library pairing ----

    /// Pairs cloud library cloudLibraryId with disk library diskLibraryId
    /// (enable 1), moves its pairing there, or removes it (enable 0; a disk
    /// library given is then checked, not compared with the pairing). Both
    /// libraries are checked first; then any enable other than 0 and 1
    /// changes nothing and returns 0, and a pairing already with that disk
    /// library returns 0 and writes nothing. A change runs in one unit of its
    /// own: the library's reservation checked first (418 when reserved), then
    /// the pairing written, the cloud library's volumes marked full (259 with
    /// the database's diagnostic when that fails) and the change audited for
    /// userId. A refused or failed
    /// change leaves nothing behind. An audit record that cannot be written
    /// is only logged: the pairing and the full volumes are committed without
    /// it and 0 is returned. -1 with 347 (not a cloud library), 348 (not a
    /// disk library, or none given to pair with), 418, 259, 290 (the unit did
    /// not start), 254 (the commit failed) or the failing table's code and
    /// text (an unknown library, no pairing to remove). A library whose
    /// mount paths cannot be read (a database error) is refused as neither
    /// kind: 259 with the database's diagnostic and the database-error flag
    /// (a busy database marked busy), nothing written.
    int setHybridCloudLib(int cloudLibraryId, int diskLibraryId, int enable, unsigned int userId);
    /// Whether a library is a cloud library by its first mount path (type 7),
    /// or by its private data text when it has no mount path. isCloud false
    /// first; 1 when the test ran, 0 when the mount path read failed (or found
    /// none and no text was given). A library of type 1 is never cloud.
    static int isCloudLibrary(int libraryTypeId, int libraryId, bool& isCloud, char* privateData);
    /// The same from values the caller holds: a library of type 3 whose type
    /// number is 2 to 1000, or 0 with a private data text of a cloud library.
    /// A null text is taken as empty.
    static bool isLibraryCloud(int libraryTypeId, int typeNumber, char* privateData);
    /// The library type ("|kind|number|" at the start of the private data
    /// text, the kind mapped to a mount path type) and the second number. A
    /// number the text does not hold leaves that output as given, except that
    /// a type left as given is still mapped as a kind (a value that is no
    /// kind: 0); a null text is taken as empty.
    static void getLibraryTypeFromPrivateData(char* privateData, int& type, int& secondNumber);
    /// Marks the volumes of a library full unless it is reserved, without a
    /// transaction: true when marked; false with 418 (reserved), the
    /// reservation table's code and text, or 259 with the database's
    /// diagnostic when the procedure failed.
    bool setVolumesFull(int libraryId);
    /// Records one pairing change (operation 0 removed, 1 added, 2 moved),
    /// without a transaction; a record that cannot be written is logged only.
    void guiAuditHybridCloudOp(int userId, int operation, int cloudLibraryId, int diskLibraryId, int oldDiskLibraryId);

    // ---- library settings, export cancellation, storage policy copy pairs ----

    ///@{
    /// Each writes one setting of the library row on the caller's transaction
    /// (never started or ended here): 0; -1 with the library table's code and
    /// text in this facade. setVMSForLib takes the virtual mail slot's
    /// direction and start element address; setPNPMinDiskSize the library's
    /// low water mark in MB.
    int setAliasName(int libraryId, char const* aliasName, DBtran* tran);
    int setDescription(int libraryId, char const* description, DBtran* tran);
    int setVMSForLib(int libraryId, int direction, int startElementAddress, DBtran* tran);
    int setThresholdPercentage(int libraryId, int percentage, DBtran* tran);
    int setPNPMinDiskSize(int libraryId, int sizeMB, DBtran* tran);
    ///@}
    ///@{
    /// Adds a medium of type mediaTypeId with this barcode (also its unique
    /// id) to shelf library libraryId, in the spare group and container (its
    /// id to mediaId), or one medium per barcode of the list, all or none in
    /// a unit of its own (inside tran a savepoint; their number to created, 0
    /// on failure), as MMLibraryDB::createMediaForShelf does. 0; -1 with the
    /// library table's code and text (103 for a null, empty or too long
    /// barcode).
    int createMediaForShelf(int libraryId, int mediaTypeId, char const* barCode, int spareGroupId, int containerId,
                            int& mediaId, DBtran* tran);
    int createMediaForShelf(int libraryId, int mediaTypeId, std::list<std::string> barCodes, int spareGroupId,
                            int& created, DBtran* tran);
    ///@}
    ///@{
    /// Read, change and write of the library's extended attribute bits on the
    /// caller's transaction: bits to set (when above 0) are set, then bits to
    /// clear (when above 0) cleared; or, by mask, the bits of mask take their
    /// state from value. 0; -1 with the table's code and text (a failed read
    /// writes nothing). Concurrent changers of one library pass a transaction
    /// that holds the row from the read to the write.
    int setLibExtendedAttribute(int libraryId, int bitsToSet, int bitsToClear, DBtran* tran);
    int setLibExtendedAttributeByMask(int libraryId, int value, int mask, DBtran* tran);
    ///@}
    ///@{
    /// Settings read from the library row: 0; -1 with the table's code and
    /// text (out-value then unchanged).
    int getExtendedAttributes(int libraryId, int& extendedAttributes);
    int getThresholdPercentage(int libraryId, int& percentage);
    ///@}
    ///@{
    /// Cancels the export requests of each element address of library
    /// libraryId, of each medium, or of each request, in order, on the
    /// caller's transaction. 0 when all were cancelled (also for none); -1 at
    /// the first that fails, with the table's code and text, the rest not
    /// attempted (what was cancelled before stays to the caller's
    /// transaction). A request id wider than 32 bits: -1 with 103 before any
    /// is cancelled.
    int cancelExportForElementAddress(std::vector<int> elementAddresses, int libraryId, DBtran* tran);
    int cancelExportForMediaId(std::vector<int> mediaIds, DBtran* tran);
    int cancelExportForRequestId(std::vector<std::int64_t> requestIds, DBtran* tran);
    ///@}
    /// The storage policy copies that use library libraryId, in policy and
    /// copy order: pairs is one C-allocated array (calloc) of count entries
    /// whose texts are C-library duplicates; the caller releases them with
    /// deletePair. A library id of 0 or below, and a library no copy uses:
    /// 0 with null and 0. -1 with null and 0 on a database error (259 with
    /// the database's diagnostic and the database-error flag) or without
    /// memory (105).
    int getStoragePolicyCopyPair(int libraryId, MMStoragePolicyPair*& pairs, int& count);
    /// Frees every text and the array (free), then null and 0; a null array
    /// is left alone, count untouched.
    void deletePair(MMStoragePolicyPair*& pairs, int& count);
    /// The library list of the entity report: one C-allocated array
    /// (calloc) of count entries that the caller releases with free. No
    /// library: 0 with null and 0; -1 with null and 0 on a database error
    /// (259 with the database's diagnostic and the database-error flag) or
    /// without memory (105).
    int fetchLibraryListForER(MMLibInfo2*& libraries, int& count);

private:
    /// The first controller of a library of sub type 3 and its library host
    /// entry (the library server); -1 with the code set and the line logged.
    int serverControllerOf(const char* tag, int libraryId, MMTableList<MMLibraryController_t>& controllers,
                           MMLibraryHostInfo_t& hostInfo);
    /// A piece of a pairing change, on tran (null: none): 0 when the library
    /// holds no reservation (-1 with 418 or the table's error otherwise).
    int checkNotReserved(const char* tag, int libraryId, DBtran* tran);
    /// The entries of a media list: texts owned, the place of each medium
    /// (exported: always its export location). -1 with 105 when a text
    /// cannot be allocated, or with the export location table's code and
    /// text when its read fails with a database error.
    int fillMediaEntries(const char* tag, int libraryId, int libraryTypeId, const MMTableList<MMMedia_t>& media,
                         MMMediaInfo2* entries, bool exported);
    /// The located media list of a library into resp (libraryTypeId -1: the
    /// library row is read for it).
    template <class Resp> int locatedMediaList(const char* tag, int libraryId, int libraryTypeId, Resp& resp);
    /// One merged console list of procedure Statement (after the library
    /// check when asked): fill makes a new element of a medium's first row,
    /// further takes a medium's further row.
    template <class Statement, class Fill, class Further>
    int readConsoleList(const char* tag, int libraryId, bool checkLibrary, MediaInfoForGUIList& list, Fill fill,
                        Further further);
    /// A piece of a pairing change, on tran (null: none): 0 when the
    /// library's volumes were marked full; -1, logged, with 259 and the
    /// database's diagnostic.
    int markVolumesFull(const char* tag, int libraryId, DBtran* tran);
    /// A piece of a pairing change, on tran (null: none): the audit
    /// procedure's result (0 or 100 when it ran; logged when it failed).
    int auditHybridCloudOp(int userId, int operation, int cloudLibraryId, int diskLibraryId, int oldDiskLibraryId,
                           DBtran* tran);
};

ZQMMDB_API_END
