/// \file
/// Deduplication store facade: deduplication stores (one deduplication
/// database each, table IdxSIDBStore) and their sub-stores (the partitions of
/// a store): reads and lists, updates field by field, corruption events and
/// sealing, and the deduplication properties of a backup stream.
///
/// Conventions of every operation:
/// - 0 is success, -1 failure with the code and text in this facade's error
///   holder and one error line on its logger, unless an operation says
///   otherwise;
/// - no operation clears the error holder when it starts: a call that
///   succeeds leaves it as an earlier failure left it, but for the steps an
///   operation names as ones it goes on past, whose failure it leaves there
///   while it answers 0 (the maintenance and volume GUID steps of the store
///   and sub-store updates, a property of updateDDBInfo, the partition
///   maximum, the silo recall's path rewrite);
/// - reads run without a transaction; the store update, the sub-store update
///   and sealAndCreateNewStore each write in one unit of their own (a
///   savepoint inside a transaction open on the thread, whose failure undoes
///   that unit only; a start that fails is 290, a commit that fails 254, and
///   nothing of the operation is then left written);
/// - responses own what the facade allocates in them until their release
///   operation; the access path passwords that the store and sub-store
///   records carry (as the index tables store them) are wiped by the
///   releases.
///
/// Reading a store for other areas: getSIDBStoreInfo reads one store with its
/// copy, index cache, access path (failed over to an online path of the same
/// cache when the store's own is unusable), host and media agent attribute
/// bits in one procedure call; getSIDBStoreList lists stores with their cache,
/// access path and host; getSIDBSubStoreInfo and getSIDBSubStoreList do the
/// same for sub-stores. The table classes IDXSIDBStoreDB and
/// IDXSIDBSubStoreDB read the rows themselves.
///
/// The facade keeps no state between calls but its error holder and logger;
/// one object serves one call at a time.
#pragma once

#include "Db/Platform/IdxSIDBSubStore.h"
#include "Db/Tbl/ArchGroupCopy.h"
#include "Db/Tbl/ArchTask.h"
#include "Db/Tbl/IdxSIDBStore.h"
#include "core/ZQMMDBbase.h"
#include "core/ZqCriticalSection.h"
#include "msg/MMMessageIds.h"
#include "msg/SIDBJournalMsgs.h"
#include "msg/SIDBStoreMsgs.h"
#include "msg/SIDBSubStoreMsgs.h"
#include "msg/SiloVolumeMsgs.h"
#include "msg/StoreChunkMsgs.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class DBtran;                           // db/DBtable.h
class ZQMMDBIdxInfo;                    // facades/ZQMMDBIdxInfo.h
struct MMGetSIDBStoreAndSubStoreInfo_t; // Db/Proc/MMGetSIDBStoreAndSubStoreInfo.h

/// Deduplication store facade.
class ZQMMDBIdxSIDBStoreInfo : public ZQMMDBbase {
public:
    ZQMMDBIdxSIDBStoreInfo();
    virtual ~ZQMMDBIdxSIDBStoreInfo();
    ZQMMDBIdxSIDBStoreInfo(const ZQMMDBIdxSIDBStoreInfo&) = delete;
    ZQMMDBIdxSIDBStoreInfo& operator=(const ZQMMDBIdxSIDBStoreInfo&) = delete;

    // ---- store reads ----

    /// The stores of the request's first selector of 1 or more (deployment
    /// domain, index cache, access path, host client), or every store, each
    /// with its index cache and access path (read once per id for the call)
    /// and its host with the name by which it is reached. No store is success
    /// with no array. On failure the count stays 0; an array already
    /// allocated stays with the response.
    int getSIDBStoreList(const MMGetSIDBStoreListReq& req, MMGetSIDBStoreListResp& resp);
    /// Wipes the passwords and releases the array and the header's error
    /// text; the result of freeResponseStatus (non-zero when a text was
    /// released). Safe to repeat.
    int freeGetSIDBStoreList(MMGetSIDBStoreListResp& resp);
    /// One store with its copy, index cache, access path, host and the host's
    /// media agent attribute bits, named by store id with deployment domain
    /// id, by copy id, or by volume id (103 when none is). reserved is handed
    /// to the procedure. Fields the read does not write keep their values.
    /// -1 with 259 and the database's diagnostic when the read fails or finds
    /// no store; 897 and why when the host's name cannot be had; the media
    /// agent read's code and text.
    int getSIDBStoreInfo(MMGetSIDBStoreInfoResp& resp, int storeId, int kelVaneId, int copyId, int volumeId,
                         int reserved);
    /// Wipes the password and releases the header's error text.
    int freeGetSIDBStoreInfoResponse(MMGetSIDBStoreInfoResp& resp);

    // ---- corruption and sealing ----

    /// Seals store storeId of copy copyId and starts a new store for the copy
    /// (events 0x20000172 / 0x20000173 after the commit). 0 when the database
    /// answered, also when it sealed nothing (a trace line tells why); -1 with
    /// 289 and the database's diagnostic when the call failed (nothing
    /// sealed), 290 / 254 when its unit did not start or commit.
    int sealAndCreateNewStore(int copyId, int storeId);
    /// Critical event 0x20000169 naming the store's host, the copy's storage
    /// policy and the copy, with the advice of the copy's deduplication flags.
    /// No event (an error line instead) when the client or policy cannot be
    /// read; the error holder is not changed.
    void logEventForCorruptedSIDB(const IdxSIDBStore_t& store, const ArchGroupCopy_t& copy);
    /// The same for a corrupted sub-store: 0x20000169 with an advice, or
    /// 0x2000019a without one when the copy has neither flag bit 25 nor 26 and
    /// percent is at most limit.
    void logEventForCorruptedSubStore(const IdxSIDBSubStore_t& subStore, const ArchGroupCopy_t& copy, int percent,
                                      int limit);
    /// Sub-store ids that job jobId is to reconstruct (its task option
    /// 34449693, one message per id), appended to ids. -1 with 259 (the
    /// database-error flag set) when the option cannot be read, with 262 when
    /// a text is not one id above 0 (ids appended before stay).
    int getCorruptedSubStoreListFromTM(long long jobId, std::list<std::int32_t>& ids);
    /// Rows of those sub-stores (deployment domain 2) as a list for
    /// IDXSIDBSubStoreDB::DeleteList, handed over as soon as it is allocated
    /// (also empty). -1 when the ids cannot be had (their code), the list not
    /// allocated (105) or a row not read (the sub-store table's code and
    /// text). tran is not used.
    int getCorruptedSubStoreList(long long jobId, IdxSIDBSubStore_t*& list, int& count, DBtran* tran);
    /// The copy's current store into store and its corrupted sub-stores (a
    /// list for IDXSIDBSubStoreDB::DeleteList), in tran or none. A read that
    /// fails (no current store included): -1 with its table's code, the
    /// code's catalogue text and the table's text after it, the
    /// database-error flag clear (but for a busy database).
    int getCorruptedSubStoresForCopy(int copyId, IdxSIDBStore_t& store, IdxSIDBSubStore_t*& list, int& count,
                                     DBtran* tran);
    /// Task row taskId; -1 with 259 and the database's text when there is
    /// none or it cannot be read (the database-error flag set for the latter).
    int lookupArchTask(int taskId, ArchTask_t& task);

    // ---- updates ----

    /// Writes the store fields that req.validFlags selects (and, for a store
    /// of one partition, the matching ones of its sub-store). A store newly
    /// marked corrupted (status 1) is sealed and replaced by a new store
    /// unless its version is 2 or more and its copy has deduplication flag
    /// bit 25; its status, the sub-store and the seal are one unit,
    /// so a store is never left corrupted and unsealed by a failed seal; the
    /// corruption and seal events follow the commit. Flags reporting a last
    /// access time mismatch (bit 27) move the store into maintenance (a step
    /// of it that fails is logged and left in the error holder, and the
    /// update still answers 0).
    int updateSIDBStore(const MMUpdateSIDBStoreInfoReq& req, MMUpdateSIDBStoreInfoResp& resp);
    /// Writes the sub-store fields that req.validFlags selects, its usage
    /// figures and, with bit 0x200000, its access path's volume GUID, in one
    /// unit of its own (the volume GUID apart from it: written once
    /// the sub-store's rows are, kept whatever follows; its read or write
    /// that fails is logged and, after an update that succeeded, left in the
    /// error holder with 0). Status 2 (corrupted
    /// during a reconstruction) is stored as 1 with the previous database
    /// backup promoted or, when none is kept, the snapshot information
    /// cleared (a read of the retention setting or of that backup that fails
    /// fails the update with the table's code and text, nothing written); a
    /// changed memory-database flag is mirrored into the store.
    int updateSIDBSubStore(const MMUpdateSIDBSubStoreInfoReq& req, MMUpdateSIDBSubStoreInfoResp& resp);
    /// updateSIDBSubStore for each entry (a valid-flag word below 1 skips
    /// it), corruption events for corrupted entries, and status 1 for each
    /// store whose corrupted share exceeds its copy's seal task limit. Sub-
    /// stores of reconstruction level 1 of copies with flag bit 25 are
    /// appended to reconstruct. The first failure ends the list (-1). A
    /// corruption event whose reads fail is skipped with its line, unless
    /// the failure ended the thread's open transaction (an I/O error, a full
    /// disk): the list then stops with -1 and 259 (the entries written in
    /// that transaction went with it). A request that announces entries
    /// without its list or valid flags is refused with 103, nothing written.
    int updateSIDBSubStoreList(const MMUpdateSIDBSubStoreListReq& req, MMUpdateSIDBSubStoreListResp& resp,
                               std::list<std::int32_t>& reconstruct);

    // ---- sub-store reads ----

    /// One sub-store with its store, named by store id and sub-store id (103
    /// when either is below 1); the store's host and the sub-store's host are
    /// each resolved to the name by which they are reached. reserved is
    /// handed to the procedure. -1 with 259 and the database's diagnostic
    /// when the read fails or finds no sub-store; 897 and why when a host's
    /// name cannot be had.
    int getSIDBSubStoreInfo(MMGetSIDBSubStoreInfoResp& resp, int storeId, int subStoreId, int reserved);
    /// Sub-stores in the first mode that applies: the corrupted ones of a
    /// store (store id and flag 2), all, those of a store in a deployment
    /// domain (with the store's record, the fallback of each sub-store and
    /// the days setting), the active ones of a host, the corrupted ones of a
    /// job, of a copy. Each entry completed with its index cache, access
    /// path, host, copy and storage policy. The response is zeroed first and
    /// carries the time of the call. In the store-and-domain mode a fallback
    /// routing or days setting that cannot be read fails the list (its code
    /// and text); a missing setting gives 60 days. 105 when the entries
    /// cannot be had. A failed list reports count 0; an array it made stays
    /// for the release.
    int getSIDBSubStoreList(const MMGetSIDBSubStoreListReq& req, MMGetSIDBSubStoreListResp& resp);
    /// Sub-store -> the sub-store that takes its work while it is unusable
    /// (itself when none does); the map is cleared first. -1 with 259 and the
    /// database's text when the read fails (the map then empty).
    int computeFallBackSubStore(int storeId, std::map<int, int>& fallback);
    /// Whether the store's version allows a reconstruction (above 1). unused
    /// is not read. -1 with 103 for a store id below 1, with the store
    /// table's code and text for a store that cannot be read.
    int isValidStoreVersionForReconstruction(int unused, int storeId, bool& valid);
    /// Level and memory database timestamp of the reconstruction running on a
    /// store (-1 and -1 when none runs); deployment domain 0 means 2. -1 with
    /// 259 and the database's text when the read fails.
    int getReconInfoForStore(int storeId, int kelVaneId, int reserved, int& reconLevel, int& memDbTimeStamp);
    /// Why the sub-store of a procedure row cannot be used (empty when it
    /// can, or for a null row). Changes nothing in this facade.
    void getOfflineReasonFromSubStoreInfo(const MMGetSIDBStoreAndSubStoreInfo_t* row, std::string& reason);
    /// Wipes the passwords and releases the array and the header's error
    /// text; the result of freeResponseStatus. Safe to repeat.
    int freeGetSIDBSubStoreList(MMGetSIDBSubStoreListResp& resp);
    /// The same for a response handed over by its message id (the two
    /// sub-store list ids); any other id releases nothing.
    void freeGetSIDBSubStoreList(zqsPM_MediaManager msgId, void* resp);
    /// Wipes the passwords and releases the header's error text.
    int freeGetSIDBSubStoreInfoResponse(MMGetSIDBSubStoreInfoResp& resp);

    // ---- silo volumes and their recall ----

    /// Starts the restore job that recalls silo volume volumeId of deployment
    /// domain kelVaneId (above 1) from mount path mountPathId, restoring
    /// sourcePath ("...SILO_<store>/...MPATHID_<mount path>/..."; in its
    /// wildcard form when the setting WildCardBasedSiloRetrieval is on, and
    /// rewritten for a migrated store or mount path; sent as it is when its
    /// store or mount path has no row, that row's 259 then left in the error
    /// holder; 259 when they cannot be read). The
    /// response is zeroed (its header's error text released first) and gets
    /// the job id (0 when the restore service answered none). 103
    /// for bad arguments or a path that lacks a marker, has a ".." segment or
    /// does not fit, or an additional text of 1024 bytes or more; the
    /// procedure's own code when it refuses, 262 when it knows no such silo
    /// volume, 259 when its read fails (both with the database's
    /// diagnostic); 259 when the login password cannot be had (or does not fit
    /// the login's 127 characters) or the restore interface fails. Nothing
    /// reaches the restore interface before the path and the password are
    /// checked; recalls of all threads use the interface one at a time.
    int getSiloVolRecallInfo(MMRecallSiloVolResp& resp, int volumeId, int kelVaneId, int mountPathId,
                             const char* sourcePath, const char* additionalText);
    /// The silo record of a volume: the response zeroed (what an earlier
    /// answer held released first), then filled (all zero with no GUID when
    /// the volume has none). 103 for a volume id below
    /// 1 or a deployment domain of 1 or less; 259 with the database's
    /// diagnostic when the read fails.
    int getSiloVolInfo(MMGetSiloVolInfoResp& resp, int volumeId, int kelVaneId, int mountPathId);
    /// The silo copy and volume of the silo volumes of a mount path; with no
    /// volume, or on failure, the response is not touched. 103 for an id
    /// below 1; 259 with the database's diagnostic when the read fails.
    int getMigratedSiloVolumes(MMGetMigratedSiloVolumesResp& resp, int mountPathId);
    /// Rewrites sourcePath to the ids its store and mount path had in the
    /// deployment they came from, unless neither was migrated or the setting
    /// bDoNotMangleMigratedSILOPath is on. 0 when the path is left as it is
    /// or rewritten; -1 with the path unchanged when a row is missing (259) or
    /// cannot be read (259, the database-error flag set), or the path lacks a
    /// marker or the "/" after an id (103).
    int mangleSiloSourcePathIfMigrated(std::string& sourcePath);
    /// Release the header's error text; 1 when there was one, else 0.
    int freeGetSiloVolRecallInfoResponse(MMRecallSiloVolResp& resp);
    /// The same for the silo status response.
    int freeSetSiloStatusResponse(MMSetSILOVolumeStatusResp& resp);
    ///@{
    /// Releases the GUID text and the header's error text; safe to repeat.
    int freeGetSiloVolInfoResponse(MMGetSiloVolInfoResp& resp);
    int freeMigratedSiloVolumesResponse(MMGetMigratedSiloVolumesResp& resp);
    ///@}

    // ---- bad chunks and archive files to recopy ----

    /// Hands the reported chunks to the database in documents of at most 1000
    /// chunks, each in a unit of its own (a savepoint inside a transaction
    /// open on the thread), and (configuration MMS2_CONFIG_STRING_MARK_JOBS_BAD
    /// above 0) marks the jobs the database names bad on their copies in the
    /// same unit. clientName (may be null) names the reporting client. The
    /// first failure ends the call (-1) with its document rolled back (those
    /// before stay done); failures are told by the result, the failure's code
    /// and text in the error holder and trace lines, the response is not
    /// touched. The setting or the reporting client that cannot be read (not
    /// one that is not there) fails the call with 259 and the database's text
    /// before any document is sent. A request that announces entries without
    /// them is refused with 103 and says so, before anything is read, sent or
    /// written. Lists of all threads are handled one at a time.
    int createBadChunkInfoList(const MMCreateBadChunkInfoReq& req, MMCreateBadChunkInfoResp& resp,
                               const char* clientName);
    /// A page of the bad chunks recorded for the request's store (see
    /// MMMiscDB::getBadChunkInfoListForStore); none leaves the response as it
    /// is.
    int getBadChunkInfoListForStore(const MMGetBadChunkInfoV2Req& req, MMGetBadChunkInfoResp& resp);
    /// The archive files marked for recopy on the copy, and bit 0 of
    /// mountPathFlags when the copy has a usable mount path or none. A failed
    /// mount path read is -1 with readState 2 and 259 with the database's
    /// text (entries kept for the release).
    int getAFsToRecopyForCopy(const MMGetArchFilesToRecopyReq& req, MMGetArchFilesToRecopyResp& resp);
    /// Clears the copy's recopy marks made at or before the request's mark
    /// time.
    int clearAFsToRecopyInfoForCopy(const MMClearArchFilesToRecopyReq& req, MMClearArchFilesToRecopyResp& resp);
    /// Release the entries and the header's error text; 1 when there was a text, else 0.
    int freeGetBadChunkInfoList(MMGetBadChunkInfoResp& resp);
    /// The same for the archive files to recopy.
    int freeGetAFsToRecopyList(MMGetArchFilesToRecopyResp& resp);

    // ---- chunk validation, store volumes, archive files and chunks ----

    /// Validates the request's chunk ids for its store in batches of 100 (one
    /// procedure call each, the ids handed over as a bound list of numbers)
    /// and hands back one entry per result row, batch after batch (an array
    /// without entries when there is none). A failed batch is -1 with 259
    /// and the database's text (the flag clear but for a busy database), the
    /// response untouched.
    int getChunkStatus(MMValidateChunkListReq& req, MMValidateChunkListResp& resp);
    /// Releases the chunk array (null, count 0) and the header's error text.
    void freeGetChunkStatusResponse(MMValidateChunkListResp& resp);
    /// The volumes of the request's store grouped by mount path (ascending;
    /// volumes in arrival order); with volListFlag 0 the first volume goes
    /// into volumeId and mountPathId instead. -1 with 259 and the database's
    /// text when the read fails (the list untouched, the single fields
    /// possibly set).
    int getVolListForStore(MMGetStoreVolsReq& req, MMGetStoreVolsResp& resp);
    /// Releases every entry's volumes, then the entries; safe to repeat.
    void freeGetVolListForStoreResponse(MMGetStoreVolsResp& resp);
    /// Every archive file of the copy with the store, mount path, volume and
    /// chunk that hold it; the response is zeroed first, what an earlier
    /// answer held released (no row: no array). A copy id below 0 is -1 with
    /// 103; 259 and the database's text when the read fails; 105 (count 0)
    /// when the array cannot be had.
    int getAVCListForSICopy(const MMGetAVCInfoListReq& req, MMGetAVCInfoListResp& resp);
    /// Releases the entry array (null, count 0) and the header's error text.
    void freeGetAVCListForSICopyResponse(MMGetAVCInfoListResp& resp);

    // ---- deduplication properties of a backup stream ----

    /// The store of the stream (the stream reader's destination store when
    /// streamReaderId is 1 or more, else the copy's store), the archive files
    /// of the subclient in it (those of other jobs), the copy's settings, the
    /// client cache state and the store's online mark. 103 when no selector
    /// is 1 or more. Every failure leaves its code and text: the store read's,
    /// 259 with the database's diagnostic for the stream reader's row, the
    /// archive files, the copy, the client cache state and the online mark
    /// (no row included), 105 when the archive file ids cannot be
    /// had (their count then 0). A failure after the store was copied leaves
    /// the response filled so far (its array included) for the release.
    int getDedupInfo(const MMIdxSIDBPropertiesReq& req, MMIdxSIDBPropertiesResp& resp);
    /// The copy the stream writes to (the default copy of the subclient's
    /// data storage policy for jobs of operation type 14). 0, or 259 when a
    /// read fails or finds no row, with 259 and the database's text in the
    /// error holder.
    int getCopyProperties(const MMIdxSIDBPropertiesReq& req, ArchGroupCopy_t& copy);
    /// The subclient's archive files in the store from oldestArchFileId on,
    /// but those of the request's job; bit 0 of mountPathFlags set when the
    /// copy has a mount path of status and reserve value 0, or none. 0, or
    /// 259 when a read fails, with 259 and the database's text in the error
    /// holder.
    int listAFileidByAppId(const MMIdxSIDBPropertiesReq& req, std::list<std::int32_t>& archFileIds,
                           int& mountPathFlags);
    /// Whether a storage policy with object-level deduplication uses the host
    /// (no policy: false). A list that cannot be read: -1 with the table's
    /// code, the code's catalogue text and the table's text after it, the
    /// database-error flag clear (but for a busy database).
    int isObjectLevelDedupConfiguredForHost(int hostClientId, bool& configured, DBtran* tran);
    /// Releases the archive file ids and the header's error text. Safe to
    /// repeat.
    void freeGetDedupInfoResponse(MMIdxSIDBPropertiesResp& resp);

    // ---- journal, snapshot times, partitions, archive file keys ----

    /// For each sub-store entry of the request, in order: applies the "Set"
    /// values of its JSON journal request to the sub-store row and its
    /// properties, and answers its "Get" keys with a flat JSON reply in the
    /// response entry of the same index (an empty text when it asks for
    /// nothing; a property that cannot be read is left out of the reply, its
    /// table's code and text left in the error holder, and the entry goes
    /// on). The response array is allocated for every entry first. No
    /// transaction: the first failing entry ends the call (-1) with the
    /// changes made so far kept, and it and the entries after it keep
    /// sub-store id 0 and no reply.
    int updateDDBInfo(const MMSIDBSubStoreUpdateReq& req, MMSIDBSubStoreUpdateResp& resp);
    /// Releases the replies, the array and the header's error text. Safe to
    /// repeat.
    void freeUpdateDDBInfoResponse(MMSIDBSubStoreUpdateResp& resp);

    /// Stores the store's last snapshot time on the store and on all its
    /// sub-stores, then drops the store's archive files deleted before the
    /// snapshot. No transaction: steps done before a failure stay. The
    /// response is zeroed first (its header's error text released).
    int setSIDBLastSnapTime(const MMSetSIDBLastSnapTimeReq& req, MMSetSIDBLastSnapTimeResp& resp);
    /// The store's last snapshot time; the response is zeroed first (its
    /// header's error text released). -1 with 259 and the database's text
    /// (response zero) for a store without one, or when the read fails (the
    /// database-error flag set).
    int getSIDBLastSnapTime(const MMGetSIDBLastSnapTimeReq& req, MMGetSIDBLastSnapTimeResp& resp);
    ///@{
    /// Release the header's error text.
    void freeSetSIDBLastSnapTimeResponse(MMSetSIDBLastSnapTimeResp& resp);
    void freeGetSIDBLastSnapTimeResponse(MMGetSIDBLastSnapTimeResp& resp);
    ///@}
    /// The log sequence a database backup job reached, one item per job and
    /// deployment domain (job miscellany item 73), added or replaced in tran
    /// (or none). A failure of the item's table is 259 with the database's
    /// text; a job id beyond the job tables' 32 bits is refused with 103.
    int updateDDBSnapLogSeq(long long jobId, int kelVaneId, std::string logSeq, DBtran* tran);
    /// The job's log sequence into logSeq (the empty text for an item
    /// without one); 0 and logSeq unchanged when the job has none; -1 with
    /// 259 and the database's text when the item cannot be read; a job id
    /// beyond the job tables' 32 bits is refused with 103 before any read.
    int getDDBSnapLogSeq(long long jobId, int kelVaneId, std::string& logSeq, DBtran* tran);
    /// Records a finished database backup job (its XML job details) on the
    /// sub-stores it covered: its sub-store list, or else the first sub-store
    /// of each store of its store list; the snapshot time, the job and the
    /// log sequence stored for the job. Nothing is written when both lists
    /// are empty; a job id beyond the job tables' 32 bits is refused with
    /// 103 (the log sequence read's) before anything is read or written, and
    /// so are job details that cannot be read (not XML, another element, no
    /// database backup job, a value that does not fit its field): 103 with
    /// which part could not be read and why. The message library's set-up
    /// that fails is 1 (a fault of the library); a table that fails, its code
    /// with its catalogue text, then the table's own text, the database-error
    /// flag set.
    int setLastSnapTimeForDDB(const std::string& jobDetails, int kelVaneId, long long jobId, DBtran* tran);

    /// Adds partitions to the store on host hostId (its client id) at path
    /// ddbPath: in each of attempts attempts (at least one) the store's
    /// sub-stores are counted, and while there are some but fewer than the
    /// configured maximum (6 when the setting is not there or cannot be
    /// read; a read that fails leaves its table's code and text in the error
    /// holder, and the call goes on) one partition request goes to the
    /// database. operand is handed to the request
    /// unchanged; omitStore leaves the store id out of it. tran is not used.
    /// The first failure ends the call (-1); partitions added before stay.
    /// The message library's set-up that fails, or a request it cannot
    /// write, is 1 (a fault of the library); the request's refusal, its code
    /// and message.
    int checkAndExpandDDBStoreConfiguration(int storeId, int operand, int hostId, const char* ddbPath, DBtran* tran,
                                            int attempts, bool omitStore);

    /// Removes the deduplication keys of the archive files: each is collected
    /// for pruning (a statement of its own; 288 when one fails, the pruning
    /// then not run), then the pruning runs in a unit of its own (290
    /// when it does not start, 287 when it fails, the code it reports, or
    /// 51007 for a database error it reports, all rolled back; 254 when the
    /// commit fails). Each code comes with its text and the cause: the
    /// database's diagnostic, or the message the pruning reported. A pruning
    /// that reports no failure (no row, or a row with no code and a database
    /// code of 0 or below) commits and leaves the error holder as it was.
    int pruneArchFileSIDBKeys(const std::vector<MMArchFileIdCCIdCopyIdInfo>& files);

private:
    /// Process-wide: recalls use the restore interface one at a time;
    /// bad-chunk lists are handled one at a time.
    static ZqCriticalSection submitSiloRestoreCS;
    static ZqCriticalSection badChunksCS;

    /// Steps of getSiloVolRecallInfo. Each
    /// gives 0, or -1 with the facade's error set and its line written.
    struct SiloRecall;
    /// Reads the recall procedure's row of the volume.
    int siloRecallReadRow(SiloRecall& c);
    /// Makes the source path to send: wildcard form, checks, migration rewrite.
    int siloRecallSourcePath(SiloRecall& c);
    /// Fills the restore record and the login's user name.
    void siloRecallFillRestore(SiloRecall& c);
    /// Puts the stored or decrypted password into the login, refused if it does not fit.
    int siloRecallLoginPassword(SiloRecall& c);
    /// Initializes the restore interface under its lock, runs the recall, de-initializes.
    int siloRecallSubmit(SiloRecall& c, MMRecallSiloVolResp& resp);
    /// Logs in and sends the restore request; the job id goes into resp.
    int siloRecallRun(SiloRecall& c, MMRecallSiloVolResp& resp);

    /// One document of createBadChunkInfoList: sent, its jobs marked,
    /// committed; rolled back on any failure.
    struct BadChunkCall;
    int sendBadChunkDocument(BadChunkCall& call, std::string& document);
    /// Whether the copy has a mount path of status and reserve value 0, or
    /// none at all: 0 with usable set, else the read's database code with its
    /// text in dbError.
    int copyHasUsableMountPath(int copyId, bool& usable, std::string& dbError);

    struct SealAnswer;
    /// The seal procedure in tran. 0 with the answer; -1 with 289 and the
    /// error line (storeName: the store update's variant of the line).
    int callSeal(int copyId, int storeId, const char* storeName, const char* tag, DBtran* tran, SealAnswer& answer);
    /// Trace lines and events of an answer (storeUpdate: the store update's
    /// variant of the lines).
    void reportSeal(const SealAnswer& answer, int copyId, int storeId, const char* storeName, bool storeUpdate);
    /// The host part of a client: its name (clientName, or its record's when
    /// null) and the name by which it is reached. 0; -1 with 897, why the
    /// client gave no name after the code's text (no client of that id, no
    /// network host name, the database's diagnostic of the read) and the
    /// trace line (netHostName names the host in it).
    int resolveHost(int clientId, const char* clientName, const char* netHostName, MMIdxSIDBHostInfo& host);

    /// Steps of updateSIDBStore.
    struct StoreUpdate;
    int storeUpdateRead(StoreUpdate& u);
    void storeUpdateApply(StoreUpdate& u);
    int storeUpdateWrite(StoreUpdate& u);
    void storeUpdateMaintenance(StoreUpdate& u);
    /// Steps of updateSIDBSubStore.
    struct SubStoreUpdate;
    int subStoreUpdateApply(SubStoreUpdate& u);
    int subStoreUpdateWrite(SubStoreUpdate& u);
    int subStoreUpdateUsage(SubStoreUpdate& u);
    void subStoreUpdateVolumeGuid(SubStoreUpdate& u, bool recordError);

    /// Lookups of the two lists, kept for the call: operation 18, operation
    /// 19 and the host part of a client. An id found before is not read again
    /// (id 0 read all the same when idZeroToo). Null with the error set and
    /// its line written (traceTag: the category of the host name trace). With
    /// failedRead, an id not found is not read: the failed read of the whole
    /// list (its code and text) is its failure.
    struct LookupMaps;
    const MMIndexCacheInfo* lookupCache(ZQMMDBIdxInfo& index, LookupMaps& maps, int id, bool idZeroToo,
                                        const char* tag);
    const MMIndexAccessInfo* lookupPath(ZQMMDBIdxInfo& index, LookupMaps& maps, int id, bool idZeroToo, const char* tag,
                                        const MMS2BaseError* failedRead = nullptr);
    const MMIdxSIDBHostInfo* lookupHost(LookupMaps& maps, int clientId, bool idZeroToo, const char* traceTag,
                                        const char* tag, const MMS2BaseError* failedRead = nullptr);

    /// Steps of getSIDBSubStoreList.
    struct SubStoreListCall;
    int subStoreListRead(SubStoreListCall& c);
    int subStoreListStore(SubStoreListCall& c);
    int subStoreListReadReferences(SubStoreListCall& c);
    int subStoreListFill(SubStoreListCall& c);
    int subStoreListEntry(SubStoreListCall& c, const IdxSIDBSubStore_t& row, MMIdxSIDBSubStoreInfo& entry);

    ///@{
    /// Steps of getDedupInfo.
    int dedupInfoStore(const MMIdxSIDBPropertiesReq& req, MMGetSIDBStoreInfoResp& store);
    void dedupInfoCopyStore(const MMIdxSIDBStoreInfo& from, MMIdxSIDBStoreInfo& to);
    int dedupInfoOnline(MMIdxSIDBPropertiesResp& resp, int copyId);
    ///@}

    /// Steps of updateDDBInfo for one entry.
    struct JournalEntry;
    int journalEntry(JournalEntry& e);
    int journalApply(JournalEntry& e);
    int journalAnswer(JournalEntry& e);
};

ZQMMDB_API_END
