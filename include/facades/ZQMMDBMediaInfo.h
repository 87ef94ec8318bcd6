/// \file
/// Media facade: what the media-management services learn about media from
/// the management database: the description of a medium for a data mover,
/// media records and lookups, moving media between libraries, and the data
/// metrics of media sides.
#pragma once

#include "core/ZQMMDBbase.h"
#include "msg/MediaInfoMsgs.h"
#include "msg/MediaRecordMsgs.h"

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;                    // db/DBtable.h
class MMS2FillMediaInfoForDM;    // Db/Proc/MMS2FillMediaInfoForDM.h
struct MMS2FillMediaInfoForDM_t; // Db/Proc/MMS2FillMediaInfoForDM.h
struct MMDeviceController_t;     // Db/Platform/MMDeviceController.h

/// Media facade.
class ZQMMDBMediaInfo : public ZQMMDBbase {
public:
    ZQMMDBMediaInfo();
    ~ZQMMDBMediaInfo() override;

    // ---- Media description for a data mover ----

    /// Everything a data mover needs to open volume volumeId: the medium and
    /// its side, the mount path, the volume's folder path or the device
    /// access text of the mount path (volumePath), the credentials for it,
    /// the deduplication block size and the hardware encryption key. A named
    /// media agent (mediaAgentName neither null nor empty) gets the
    /// controller and credentials through which it reaches the mount path's
    /// device. flags are passed to the database unchanged. Uses no
    /// transaction.
    ///
    /// 0 when the description is complete; -1 on failure with the code and
    /// text in this object (the response keeps what was written before the
    /// failing step). A composed path or device text whose name parts hold a
    /// "|" or "##" that the data mover would read as a delimiter, or a ".."
    /// folder, or that does not fit volumePath, fails with code 103 and
    /// volumePath unwritten. A credential is handed out whole or not at all:
    /// a stored user name or password longer than its response field (1023
    /// and 2047 characters) fails with code 20011, a text naming the field
    /// and whose credential it is (never its value), and both credential
    /// fields wiped. A cluster mount path whose peers cannot be read gets the
    /// preferred host alone: 0, with that read's failure in this object. The
    /// key (resp.hwEncKey) belongs to the caller; a key the response still
    /// held is wiped and freed before a new one is stored.
    int getMediaInfoForDM(int volumeId, const char* mediaAgentName, REL100MMMediaInfoForDM& resp,
                          MMOtherRetArgsForMediaInfo& otherArgs, int flags);

    // ---- Media records and lookups ----
    // Each returns 0 on success and -1 on failure with the code and text in
    // this object, unless said otherwise. The reads use no transaction.

    /// The medium, its place and its sides with the volume of each side.
    /// Location: empty for disk media (type 10001); otherwise by the medium's
    /// location, the slot name, the drive alias or the export location name
    /// ("Not Available" when none). A failure keeps what was written before
    /// the failing step (sides allocated and zeroed included); the extended
    /// read without a row fails with 259 (a database error: with its
    /// diagnostic); no memory for the sides fails with 105 and both side
    /// counts 0.
    int getMediaInfo(MMGetMediaInfoReq& req, MMGetMediaInfoResp& resp);
    /// The library that holds the medium: its id and alias name (127
    /// characters at most).
    int getLibForMedia(MMGetLibForMediaReq& req, MMGetLibForMediaResp& resp);
    /// The id of the medium with a barcode (isBarcode non-zero) or a unique
    /// id. A barcode that names no medium or several is 0 with mediaId 0 and
    /// code 409 in this object: callers tell it by mediaId.
    int getMediaIdForBarUniqId(MMGetMediaIdForBarUniqReq& req, MMGetMediaIdForBarUniqResp& resp);
    /// The ids of the medium's volumes (none: numVolumes 0, volumeIds left).
    int getVolumeListForMedia(MMVolumeListReq& req, MMVolumeListResp& resp);

    ///@{
    /// Releases of the responses above: each frees the header's error text
    /// and what the read put into the response; safe a second time.
    void freeGetMediaInfoResp(MMGetMediaInfoResp& resp);
    void freeGetLibForMediaResp(MMGetLibForMediaResp& resp);
    void freeGetMediaIdForBarUniqResp(MMGetMediaIdForBarUniqResp& resp);
    void freeVolumeListResp(MMVolumeListResp& resp);
    ///@}

    ///@{
    /// One-call setters on the caller's transaction (the table operations of
    /// the same names): the media of storage policy copy copyId were last
    /// written in library libraryId; media labelled for export; description;
    /// pinning.
    int setLastWriteLibrary(int copyId, int libraryId, DBtran& tran);
    int labelMediaExportable(std::list<int> mediaIds, int label, int value, DBtran& tran);
    int setDescription(int mediaId, const char* description, DBtran* tran);
    int setMediaPinned(int mediaId, int value, DBtran* tran);
    int setMediaUnPinned(int mediaId, DBtran* tran);
    ///@}

    /// Appends the ids of the storage policies whose copies wrote the media
    /// now in drives (the list is not emptied first). 0 at the end of the
    /// rows; -1 on a database error with 259, the database's diagnostic and
    /// the database-error flag, the ids appended so far staying.
    int getSPForMediaInDrive(std::list<std::uint64_t>& storagePolicyIds);
    /// The storage policy and copy that write the medium, on the caller's
    /// transaction. The names are copied into the caller's buffers of the
    /// given lengths, cut to length - 1 bytes and always terminated. No
    /// single copy (none or several): 0 with both ids 0 and both names
    /// empty; a copy read that fails: -1 with the same outputs. A storage
    /// policy that cannot be read: -1 with its name empty. A read that fails
    /// gives 259 with the database's diagnostic and the database-error flag;
    /// a storage policy that is not there, 259 with a text that names it.
    int getAGandAGCInfoForMediaId(int mediaId, int& storagePolicyId, char* storagePolicyName,
                                  int storagePolicyNameLength, int& copyId, char* copyName, int copyNameLength,
                                  DBtran* tran);

    // ---- Moving media between libraries ----

    /// Moves the media (32-bit ids) of de-configured libraries (type 9) into
    /// library destLibraryId, which must not be a disk library (type 3), and
    /// its spare media group destSpareGroupId, all or none, in one unit of its
    /// own: inside the caller's transaction when one is given (which is
    /// neither committed nor rolled back here: a failed move undoes its own
    /// changes only), else a transaction of its own. Every medium's library is
    /// checked before anything is written. Refusals: 103 no media, or a media
    /// id wider than 32 bits (before anything is read); 265 a medium not in a
    /// de-configured library, or a disk library as destination; 404 no spare
    /// group. 290 the unit did not start; 254 its commit failed (nothing
    /// moved); a medium that cannot be moved gives the table's code, the unit
    /// rolled back.
    int moveMediaBetweenLibraries(std::list<std::uint64_t> mediaIds, int destLibraryId, int destSpareGroupId,
                                  DBtran* tran);

    // ---- Data metrics of a media side (uploaded and downloaded data in MB) ----
    // The side is named by id as type says (MediaIdParamType); a medium must
    // have exactly one side (none or several: -1 with 262 or 103), a type of
    // another value is refused with 103. Every table call runs on tran (null:
    // none).

    /// The side's two metrics, written only on success.
    int getDataMetrics(int id, int& uploadedMB, int& downloadedMB, MediaIdParamType type, DBtran* tran);
    /// Writes both metrics.
    int setDataMetrics(int id, int uploadedMB, int downloadedMB, MediaIdParamType type, DBtran* tran);
    /// Adds the amounts above 0 to the metrics in one statement of the
    /// database: increments made at the same time by other threads and
    /// processes are never lost. A sum beyond a 32-bit number is refused and
    /// changes nothing.
    int incrDataMetrics(int id, int uploadedMB, int downloadedMB, MediaIdParamType type, DBtran* tran);

private:
    /// The side that id names under type: 0 with its id (and, for a media
    /// id, the metrics of the one side read with it), or -1 with the code,
    /// text and error line of tag.
    int metricsSide(const char* tag, int id, MediaIdParamType type, DBtran* tran, int& sideId, int& uploadedMB,
                    int& downloadedMB);

    // ---- steps of getMediaInfoForDM ----
    /// Each gives 0, or -1 with the code and text in this object and the
    /// error line written.
    int dmReadRow(int volumeId, int flags, MMS2FillMediaInfoForDM& proc);
    void dmCopyRow(int volumeId, const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp);
    int dmStoreBlockSize(const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp);
    int dmComposePath(int volumeId, const char* mediaAgentName, const MMS2FillMediaInfoForDM_t& row,
                      REL100MMMediaInfoForDM& resp, bool& agentCredentials);
    int dmReadAccessController(int volumeId, const char* mediaAgentName, const MMS2FillMediaInfoForDM_t& row,
                               REL100MMMediaInfoForDM& resp, MMDeviceController_t& access, bool& agentCredentials);
    /// Stores a user name and password into the response, each field wiped
    /// whole first; a value longer than its field: code 20011 naming the
    /// field and whose it is (never the value), both fields wiped.
    int dmStoreCredentials(int volumeId, const char* owner, int ownerId, const char* userName, const char* password,
                           REL100MMMediaInfoForDM& resp);
    int dmComposeDevicePath(int volumeId, const MMS2FillMediaInfoForDM_t& row, const MMDeviceController_t& access,
                            REL100MMMediaInfoForDM& resp);
    int dmClusterPeers(int volumeId, int mountPathId, long room, std::string& hosts, bool& hostsArePeers);
    int dmFinish(int volumeId, const MMS2FillMediaInfoForDM_t& row, REL100MMMediaInfoForDM& resp,
                 MMOtherRetArgsForMediaInfo& otherArgs);
    /// A composed text refused: code 103, the reason, the error line; -1.
    int dmRefuse(int volumeId, int line, const char* what, const char* value, const char* reason);
    /// dmRefuse when a name part is unsafe; 0 otherwise.
    int dmCheckPart(int volumeId, int line, const char* what, const char* value, bool deviceText);
    /// Stores a composed path into volumePath, or refuses one that does not
    /// fit (code 103, volumePath unwritten).
    int dmStorePath(int volumeId, int line, const std::string& path, REL100MMMediaInfoForDM& resp);
};

ZQMMDB_API_END
