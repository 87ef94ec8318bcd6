// Library information facade: describes libraries, their slots, drives and
// control paths to the media-management services, the console and the
// configuration listing. The facade keeps nothing between calls.
#pragma once

#include "core/MMInfoRecords.h"
#include "core/MMSMessageHdr.h"
#include "core/ZQMMDBbase.h"
#include "msg/LibraryMsgs.h"
#include "msg/MediaInfoForGUI.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class DBtran;
struct MMGetInfoForLDConfig70Resp;

// One library control path (library controller) of a library description.
// The state numbers carry the controller's alive state (2) and enabled state
// (3 and 4); number 1 stays 0. The library host texts are empty unless the
// connection type is above 0.
struct MMLcpInfo {
    std::int32_t libraryControllerId = 0;
    std::int32_t clientId = 0;
    std::int32_t stateNumber1 = 0;
    std::int32_t stateNumber2 = 0;
    std::int32_t stateNumber3 = 0;
    std::int32_t stateNumber4 = 0;
    std::int32_t type = 0;
    char clientHostName[1024] = {};
    char scsiId[32] = {};
    char lcpName[144] = {};
    std::int32_t connectionType = 0;
    char serverVersion[32] = {};
    char netHostName[1024] = {};
    char deviceName[64] = {};
};

// Request of getLibInfo: the library by id, or by name when the id is -1.
struct MMGetLibraryInfoReq {
    MMSRequestHdr reqHdr;
    std::int32_t libraryId = -1;
    char libraryName[129] = {};
};

// Response of getLibInfo. The control path array belongs to the response
// until freeGetLibraryInfoResp.
struct MMGetLibraryInfoResp {
    MMSResponseHdr respHdr;
    std::int32_t numLcps = 0;
    MMLcpInfo* lcpList = nullptr;
    char libraryName[128] = {};
    char aliasName[128] = {};
    char guid[33] = {};
    char vendor[16] = {};
    char model[32] = {};
    char firmwareRevision[64] = {};
    char serialNumber[32] = {};
    char wwn[64] = {};
    std::int32_t driveCount = 0;
    std::int32_t totalSlots = 0;
    std::int32_t occupied = 0;    // occupied slots plus occupied drives
    std::int32_t talvexMedia = 0; // slots with media of the system's own plus occupied drives
    std::int32_t freeSlots = 0;   // total - occupied slots - occupied drives - import/export ports
    std::int32_t defaultSpareGroupId = 0;
    std::int32_t broken = 0;
    std::int32_t enabled = 0;
    std::int32_t softState = 0;
    char defaultSpareGroupName[64] = {};
    char defaultSpareGroupText[33] = {};
    std::int32_t installTime = 0; // low 32 bits
    std::int32_t libraryTypeId = 0;
    std::int32_t barCodeReaderPresent = 0;
    std::int32_t lastServiceTime = 0; // low 32 bits
    std::int32_t statusReason = 0;
    std::int32_t lowWaterMarkMB = 0;
    char privateData[256] = {};
    std::int32_t attribute = 0;
    std::int32_t defaultMediaTypeId = 0;
    std::int32_t turIntervalSec = 0;
    char configParams[256] = {};
};

// One library of the configuration listing. hostName is owned by the entry
// (new[], null when the library's host has no network name); the listing's
// release operation frees it, and so does the entry's destructor when it is
// still set.
struct MMLibInfo70 {
    std::int32_t libraryId = 0;
    char libraryName[128] = {};
    char aliasName[128] = {};
    std::int32_t libraryTypeId = 0;
    std::int32_t reserved1 = 0;
    char vendor[16] = {};
    char model[32] = {};
    char firmware[32] = {};
    char serialNumber[32] = {};
    char wwn[64] = {};
    char guid[33] = {};
    std::int32_t baseAddress = 0;
    std::int32_t driveCount = 0;
    std::int32_t barCodeReaderPresent = 0;
    char privateData[256] = {};
    std::int32_t turInterval = 0;
    char configParams[256] = {};
    std::int32_t attribute = 0;
    std::int32_t extendedAttributes = 0;
    std::int32_t reserved2 = 0;
    std::int32_t reserved3 = 0;
    std::int32_t reserved4 = 0;
    std::int32_t defaultMediaTypeId = 0;
    std::int32_t lowWaterMarkMB = 0;
    std::int32_t clientId = 0;
    std::int32_t vtlType = 0;
    char* hostName = nullptr;

    MMLibInfo70() = default;
    ~MMLibInfo70() { delete[] hostName; }
    MMLibInfo70(const MMLibInfo70&) = delete;
    MMLibInfo70& operator=(const MMLibInfo70&) = delete;
};

// One library control path of the configuration listing (state numbers as
// in MMLcpInfo).
struct MMLcpInfo70 {
    std::int32_t libraryControllerId = 0;
    std::int32_t clientId = 0;
    std::int32_t stateNumber1 = 0;
    std::int32_t stateNumber2 = 0;
    std::int32_t stateNumber3 = 0;
    std::int32_t stateNumber4 = 0;
    std::int32_t type = 0;
    char scsiId[32] = {};
    char lcpName[144] = {};
    std::int32_t connectionType = 0;
    char serverVersion[32] = {};
    char netHostName[1024] = {};
    char deviceName[64] = {};
    std::int32_t libraryId = 0;
};

class ZQMMDBLibInfo : public ZQMMDBbase {
public:
    ZQMMDBLibInfo();
    virtual ~ZQMMDBLibInfo();

    // ---- library description ----

    // The whole description of one library: 0, or -1 with the failing table
    // object's code and text in this facade (nothing read, error holder
    // untouched, when the request names no library). Disk (type 3) and
    // de-configured (type 9) libraries get no spare group, control paths or
    // slot counts. No transaction is used.
    int getLibInfo(MMGetLibraryInfoReq& req, MMGetLibraryInfoResp& resp);
    // Releases the control path array and the header's error text; safe to
    // repeat.
    void freeGetLibraryInfoResp(MMGetLibraryInfoResp& resp);

    // ---- configuration listing ----

    // Libraries / library control paths that the media agents of the in-list
    // text reach, into the listing's pairs numLibraries/libraryList and
    // numLcps/lcpList. 0 at the end of the rows (a pair without rows stays
    // as it was); -1 with the code in this facade (259 database error, 105
    // no memory). Rows beyond the count the first row announces are dropped.
    int fetchLibraryList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp);
    int getLcpList(const char* maInList, MMGetInfoForLDConfig70Resp& resp);

    // ---- library-server libraries of a host (ZQMMDBLibInfoServers.cpp) ----

    // The libraries of sub type 3 that host hostClientId runs a library
    // controller of, each once in ascending order, inserted in front of
    // libraryIds. 0; -1 with the failing table object's code and text in
    // this facade (libraryIds then unchanged).
    int getLSLibraryListForHost(int hostClientId, std::vector<std::int32_t>& libraryIds, DBtran* tran = nullptr);

    // ---- library settings, export cancellation, storage policy copy pairs (ZQMMDBLibInfoSettings.cpp) ----

    // Each writes one setting of the library row on the caller's transaction
    // (never started or ended here): 0; -1 with the library table's code and
    // text in this facade. setVMSForLib takes the virtual mail slot's
    // direction and start element address; setPNPMinDiskSize the library's
    // low water mark in MB.
    int setAliasName(int libraryId, char const* aliasName, DBtran* tran);
    int setDescription(int libraryId, char const* description, DBtran* tran);
    int setVMSForLib(int libraryId, int direction, int startElementAddress, DBtran* tran);
    int setThresholdPercentage(int libraryId, int percentage, DBtran* tran);
    int setPNPMinDiskSize(int libraryId, int sizeMB, DBtran* tran);
    // Adds a medium with this barcode to shelf library libraryId (its id to
    // mediaId), or one medium per barcode of the list (their number to
    // created), as MMLibraryDB::createMediaForShelf does.
    int createMediaForShelf(int libraryId, int mediaTypeId, char const* barCode, int spareGroupId, int containerId,
                            int& mediaId, DBtran* tran);
    int createMediaForShelf(int libraryId, int mediaTypeId, std::list<std::string> barCodes, int spareGroupId,
                            int& created, DBtran* tran);
    // Read, change and write of the library's extended attribute bits on the
    // caller's transaction: bits to set (when above 0) are set, then bits to
    // clear (when above 0) cleared; or, by mask, the bits of mask take their
    // state from value. 0; -1 with the table's code and text (a failed read
    // writes nothing). Concurrent changers of one library pass a transaction
    // that holds the row from the read to the write.
    int setLibExtendedAttribute(int libraryId, int bitsToSet, int bitsToClear, DBtran* tran);
    int setLibExtendedAttributeByMask(int libraryId, int value, int mask, DBtran* tran);
    // Settings read from the library row: 0; -1 with the table's code and
    // text (out-value then unchanged).
    int getExtendedAttributes(int libraryId, int& extendedAttributes);
    int getThresholdPercentage(int libraryId, int& percentage);
    // Cancels the export requests of each element address of library
    // libraryId, of each medium, or of each request (its low 32 bits), in
    // order, on the caller's transaction. 0 when all were cancelled (also for
    // none); -1 at the first that fails, with the table's code and text, the
    // rest not attempted (what was cancelled before stays to the caller's
    // transaction).
    int cancelExportForElementAddress(std::vector<int> elementAddresses, int libraryId, DBtran* tran);
    int cancelExportForMediaId(std::vector<int> mediaIds, DBtran* tran);
    int cancelExportForRequestId(std::vector<std::int64_t> requestIds, DBtran* tran);
    // The storage policy copies that use library libraryId, in policy and
    // copy order: pairs is one C-allocated array (calloc) of count entries
    // whose texts are C-library duplicates; the caller releases them with
    // deletePair. A library id of 0 or below, and a library no copy uses:
    // 0 with null and 0. -1 with null and 0 on a database error (259 with
    // the database-error flag) or without memory (105).
    int getStoragePolicyCopyPair(int libraryId, MMStoragePolicyPair*& pairs, int& count);
    // Frees every text and the array (free), then null and 0; a null array
    // is left alone, count untouched.
    void deletePair(MMStoragePolicyPair*& pairs, int& count);
    // The library list of the entity report: one C-allocated array
    // (calloc) of count entries that the caller releases with free. No
    // library: 0 with null and 0; -1 with null and 0 on a database error
    // (259 with the database-error flag) or without memory (105).
    int fetchLibraryListForER(MMLibInfo2*& libraries, int& count);
};
