/// \file
/// Volume facade: the records of one volume (active-file counters, the folder
/// of a disk volume, media, volume information, filters by state) and the
/// choice of the media agent and drive pool that read a volume. A caller
/// builds one object, usually for one volume, and calls operations on it
/// from one thread.
#pragma once

#include "core/ZQMMDBbase.h"
#include "event/EvMessageContainer.h"
#include "msg/VolInfoMsgs.h"

#include <list>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;         // db/DBtable.h
struct MMDataPath_t;  // Db/Platform/MMDataPath.h
struct MMDrivePool_t; // Db/Platform/MMDrivePool.h

/// Volume facade.
class ZQMMDBVolInfo : public ZQMMDBbase {
public:
    /// Volume -1.
    ZQMMDBVolInfo();
    /// A facade for the operations on volume volumeId.
    explicit ZQMMDBVolInfo(int volumeId);
    ~ZQMMDBVolInfo() override;
    ZQMMDBVolInfo(const ZQMMDBVolInfo&) = delete;
    ZQMMDBVolInfo& operator=(const ZQMMDBVolInfo&) = delete;

    /// The object runs inside the job manager: the data path choice then
    /// tells the job manager nothing itself. Nothing clears it.
    void setJmContext();
    /// Keeps a copy of the message (the pending reason of the last failed
    /// data path choice is kept this way).
    void setErrorMessageContainer(EvMessageContainer& message);

    // ---- Volume records ----

    /// Active-file counters of this object's volume, inside the caller's
    /// transaction: the transaction is opened if it is not open yet, and it
    /// is never ended here. The change lasts when the caller commits; after
    /// -1 the caller rolls back. 0, or -1 with the code and text here. Both
    /// counters clear the error fields when they start (as resetError()):
    /// after 0 they are clean, after -1 they hold this call's failure alone.
    int incrNumFiles(int numberOfFiles, DBtran* tran);
    /// As incrNumFiles. A volume that a reservation holds is still
    /// decremented, with decrement value -1 (sizes left to the job that holds
    /// it), and the call returns -1 with code 803.
    int decrNumFiles(int numberOfFiles, int decrementValue, DBtran* tran);
    /// Folder of this object's volume when it lies on a disk mount path:
    /// "<mount path>/ZQ_MAGNETIC/<volume name>", or for on-media label
    /// version 1 "<mount path>/ZQ_Magnetic/Vol_<volume id>". Also gives the
    /// mount path id and the client of the library's active controller. A
    /// volume on other media: 0, isMagnetic false, empty path, ids
    /// untouched. A path that does not fit pathSize, or a volume name that is
    /// not a plain folder name (empty, ".", "..", or holding "/" or "\"),
    /// fails with code 103, a text saying which, and an empty path. Works in the caller's
    /// transaction (opened if not open yet; never ended here).
    int getMagneticVolPath(char* path, int pathSize, bool& isMagnetic, unsigned long& controllerClientId,
                           int& mountPathId, DBtran* tran);
    /// Appends one element for each listed volume that has exactly one
    /// medium. On failure the whole media list is emptied (elements that were
    /// in it before the call included) and -1 is returned.
    int getMediaInfoforVol(std::list<int>& volumeIds, std::list<ZQMMDBMedia_t*>& mediaList);
    /// Deletes every element and empties the list.
    void emptyMediaList(std::list<ZQMMDBMedia_t*>& mediaList);
    /// Volume information of the request's volume. A spare or foreign volume
    /// without a media group has media group 0; a disk volume whose side is
    /// on no mount path has mount path -1. Any other read that finds no row,
    /// and every read that fails, fails the call with the table's code and
    /// text; the fields filled so far keep their values.
    int getVolumeInfo(MMGetVolInfo2Req& req, MMGetVolInfo2Resp& resp);
    /// Releases the response's error text; 0.
    int freeGetVolInfo2Resp(MMGetVolInfo2Resp& resp);
    /// Removes from the list the volumes that the flags do not retain: bit
    /// 0x1 state 1, bit 0x2 state 2, bit 0x80 any state but 3, bit 0x100 a
    /// volume whose first medium's value is 2. Flags 387 keep all and read
    /// nothing. -1 with the table's code and text when a volume or its media
    /// cannot be read (volumes removed so far stay removed).
    int filterVolumeOnFlags(std::list<int>& volumeIds, int flags);
    /// True when a volume of this state and medium value is to be filtered
    /// out. Unlike the list form, bit 0x80 retains state 3 here.
    bool filterVolumeOnFlags(int volumeState, int mediumValue, int flags);

    // ---- Choice of a read data path ----

    /// Asks the database which media agent, drive pool and library serve the
    /// read of a volume, and fills chosen. On success the job manager learns
    /// the job's media agent (jobs of types 5, 12, 40 and 105, or of an
    /// unreadable type), and a restore that another media agent or NAS filer
    /// serves than the one proposed raises information event 0x20000189.
    /// Without a drive pool, or with an error code from the database, -1
    /// with that code (322 when none), the pending-reason message kept here
    /// (getErrorMessageContainer) and, without a drive pool, handed to the
    /// job manager with the job's pending cause. No row from the database,
    /// or a read that fails: -1 with 259 and the database's text (the
    /// database-error flag set for a failure), nothing else changed. A
    /// restore's job row, task option or application type that cannot be
    /// read: -1 with 259 (the flag likewise), the record already filled. The pass-through values
    /// reach the database unchanged. A job id wider than the procedure's 32
    /// bits: -1 with 103, nothing read and nothing sent to the job manager.
    int getMediaAgentAndDrivePoolForVolume_AF(int volumeId, int proposedClientId, long long jobId,
                                              ZQMMDBMediaAgentMedia_t& chosen, int passThrough1, int passThrough2,
                                              int copyId, std::string passThroughText);
    /// The same with pass-through values 0, 0 and "".
    int getMediaAgentAndDrivePoolForVolume(int volumeId, int proposedClientId, long long jobId,
                                           ZQMMDBMediaAgentMedia_t& chosen, int copyId);
    /// Only the drive pool (copy 0); drivePoolId is untouched on -1.
    int getDrivePoolForMediaAgentAndVolume(int volumeId, int proposedClientId, long long jobId, int& drivePoolId);
    /// The choice for a spare volume (copy 0). The spare flag holds for this
    /// call only.
    int getDrivePoolForMediaAgentAndSpareVolume(int volumeId, int proposedClientId, long long jobId,
                                                ZQMMDBMediaAgentMedia_t& chosen);

    // ---- Choice of media agents for an auxiliary copy ----
    // Each returns 0, or -1 with the code and text in this object and the
    // operation's error line written. Codes of resources passed over stay in
    // this object after 0: 270 library, 271 master pool, 256 drive pool, 839
    // index cache path, 808 no usable drive offline, 369 media agent
    // offline, 322 recording format not supported.

    /// Chooses the media agent and drive pool that read volume volumeId
    /// (source) and those that write it to copy destCopyId (destination):
    /// the source proposed from the requested destination drive pool
    /// destDrivePoolId (0 or less: none; one that no longer exists is
    /// ignored) or the copy's default data path, the destination preferring
    /// a data path of the copy on the source's media agent, and the source
    /// chosen again with the destination's media agent when the two differ.
    /// When the copy's default data path is on an NDMP drive pool, media
    /// agents are compared by their NAS filers, for this call only. The
    /// source may hold a choice when the destination's fails.
    int getMediaAgentByVolumeForAuxCopy(int volumeId, int destCopyId, int destDrivePoolId, bool canAlterDestDrivePool,
                                        long long jobId, ZQMMDBMediaAgentMedia_t& source,
                                        ZQMMDBMediaAgentMedia_t& destination);
    /// The destination of an auxiliary copy into destination, in this order:
    /// the requested pool when it may not be changed (and is still a data
    /// path of the copy) whatever its state; an online pool of an enabled
    /// data path of the copy on the source's media agent; the requested pool
    /// when online; an online pool of any enabled data path; the default data
    /// path's pool whatever its state. Data paths with flag 0x8 are passed
    /// over. destination is untouched when no pool yields a candidate. A
    /// list of the copy's data paths that cannot be read (that of a fixed
    /// pool's check too) fails the choice.
    int getDestinationMediaAgent(int destCopyId, int destDrivePoolId, ZQMMDBMediaAgentMedia_t& source,
                                 ZQMMDBMediaAgentMedia_t& destination, MMDataPath_t& defaultDataPath,
                                 bool canAlterDestDrivePool);
    /// Appends a candidate for each of the numRows pools, in order; with
    /// onlineOnly, pools whose resources or media agent are offline are
    /// passed over. recordingFormatId above 0: an unsupported format sets 322
    /// and the pool is still examined.
    int getDrivePoolInformation(std::vector<ZQMMDBMediaAgentMedia_t>& candidates, const MMDrivePool_t* pools,
                                const int& numRows, int recordingFormatId, bool onlineOnly);
    /// The media agent of drive pool drivePoolId into candidate (and its NAS
    /// filer while NAS filers name media agents); an offline media agent sets
    /// 369 and mediaAgentOffline, and leaves the media agent fields as they
    /// were.
    int getMediaAgentInfo(int drivePoolId, bool& mediaAgentOffline, ZQMMDBMediaAgentMedia_t& candidate);
    /// Whether the library, master pool, drive pool, index cache path and
    /// drives of a drive pool are usable; the first that is not gives its
    /// code and online false.
    int isResourceOnline(int libraryId, int masterPoolId, int drivePoolId, bool& online);

    /// Failure type that the database gave with the last choice that returned
    /// a row.
    int getFailureType() const { return m_failureType; }
    /// The pending-reason message of the last choice that returned a row
    /// without success.
    const EvMessageContainer& getErrorMessageContainer() const { return m_pendingMessage; }

private:
    /// Sets code and flag, with the catalogue text of the code.
    void setOwnError(int code, bool dbError);
    /// Tells the job manager the job's media agent (step of a successful
    /// choice).
    void setJobMediaAgent(long long jobId, const char* mediaAgentName, int volumeId);
    /// Hands the pending-reason arguments to the job manager.
    void sendPendingCause(long long jobId, const char* libraryAlias, const char* mediaAgentName, const char* barCode,
                          int errorCodeId, int adviceCodeId);

    /// Steps of getMediaAgentByVolumeForAuxCopy and getDestinationMediaAgent.
    int auxProposeSourceClient(int destDrivePoolId, const MMDrivePool_t& destPool, const MMDataPath_t& defaultPath,
                               long long jobId, int& proposed);
    int destAddCandidates(int drivePoolId, bool onlineOnly, std::vector<ZQMMDBMediaAgentMedia_t>& candidates);
    int destAddFromPaths(int destCopyId, int sourceClient, bool onMediaAgent,
                         std::vector<ZQMMDBMediaAgentMedia_t>& candidates);

    int m_volumeId;
    bool m_isSpareVolume; ///< spare volume: set for one choice only
    int m_dataPathKind;   ///< 1 while media agents are named by NAS client ids (for one call of the
                          /// auxiliary-copy choice only); 3 otherwise
    bool m_jmContext;
    int m_failureType;
    EvMessageContainer m_pendingMessage;
};

ZQMMDB_API_END
