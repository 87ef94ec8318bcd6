/// \file
/// Lookups of the table layer that belong to no single media-manager table:
/// clients, storage policies and their copies, cluster peers of a mount path,
/// replica groups, the datasets and storage services of an external
/// data-management product.
/// Operations are added as the facades need them.
#pragma once

#include "Db/Platform/ArchFileToRecopy.h"
#include "Db/Platform/ArchVSAAppAFLink.h"
#include "Db/Platform/MMBadChunk.h"
#include "Db/Platform/SMDataSet.h"
#include "Db/Platform/SMDataSetMember.h"
#include "Db/Platform/SMRelation.h"
#include "Db/Platform/SMRelationNode.h"
#include "Db/Platform/SimOperatingSystem.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/APP_KelVane.h"
#include "Db/Tbl/ArchGroup.h"
#include "Db/Tbl/ArchGroupCopy.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/SMReplicaGroup.h"
#include "tables/MMTableBase.h"

#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Flag of a storage policy (archGroup.flags): its data is deduplicated per
/// object.
constexpr int MM_SP_FLAG_OBJECT_LEVEL_DEDUP = 0x4000;

/// Id of the local deployment domain (APP_KelVane): the kelVaneId of the local
/// jobs in the job tables, and the domain in which the original id of a volume
/// or mount path is its own id.
constexpr int MM_LOCAL_KELVANE_ID = 2;

/// Table class of the lookups that belong to no single media-manager table
/// (clients, storage policies and copies, deployment domains, operating
/// systems, bad chunks, replica groups, datasets, job statistics, archive
/// file links). Results as MMTableBase says: 0, or -1 with the error kept
/// here (getDBError() 100 for no row), unless a function says otherwise.
class MMMiscDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMMiscDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- clients, storage policies, copies, cluster peers (media description) ----

    /// The client with this id (APP_Client; none: -1, getDBError() 100).
    int getClientInfo(int clientId, APP_Client_t& row, DBtran* tran = nullptr);
    /// The clients of these ids, in one read by id, each handed to each in
    /// turn. None is no failure.
    int getClientListByIds(const std::vector<long long>& ids, const std::function<void(const APP_Client_t&)>& each,
                           DBtran* tran = nullptr);
    /// The same, reading only the columns of columns (of APP_Client; else -1,
    /// code 103); each gets rows whose other fields are empty.
    int getClientListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                           const std::function<void(const APP_Client_t&)>& each, DBtran* tran = nullptr);
    /// The client with this name (compared as the database compares texts,
    /// without regard to case; of several the lowest id); a null name is
    /// refused (-1, code 103). byName is kept for the signature the services
    /// use; the name is always a client name here.
    int getClientInfo(const char* clientName, APP_Client_t& row, DBtran* tran, bool byName);
    /// The storage policy copy that deduplication store storeId belongs to
    /// (the lowest copy id when several name it; none: -1, getDBError() 100).
    int getCopyInfoForStore(int storeId, ArchGroupCopy_t& row, DBtran* tran = nullptr);
    /// The copies of deduplication stores storeIds in one read, by store and
    /// copy id (so a store's first is the one getCopyInfoForStore gives),
    /// only the columns of columns (of archGroupCopy; else -1, code 103),
    /// each handed to each in turn. None is no failure.
    int getCopiesForStores(const std::vector<long long>& storeIds, const MMColumns& columns,
                           const std::function<void(const ArchGroupCopy_t&)>& each, DBtran* tran = nullptr);
    /// The storage policy copy with this id (none: -1, getDBError() 100).
    int getSPCopyInfo(int copyId, ArchGroupCopy_t& row, DBtran* tran = nullptr);
    /// The GUID of the virtual machine that the application-aware archive file
    /// archFileId of copy copyId is mounted on, into guid (empty when the link
    /// holds none): 0, or 100 when there is no link (guid empty); -1 on a
    /// database failure. copyId is left as given.
    int getArchVSAAppAFLinkMountVMGUID(int archFileId, int& copyId, std::string& guid, DBtran* tran = nullptr);
    /// The links of archive files archFileIds (every copy of each) to the
    /// virtual machine they are mounted on, in one read, each handed to
    /// each(archive file id, copy id, GUID) in turn: 0 (none is no failure),
    /// -1 on a database failure. getArchVSAAppAFLinkMountVMGUID for a list.
    int getArchVSAAppAFLinkMountVMGUIDs(const std::vector<long long>& archFileIds,
                                        const std::function<void(int, int, const char*)>& each, DBtran* tran = nullptr);
    /// The storage policy with this id (none: -1, getDBError() 100).
    int getSPInfo(int storagePolicyId, ArchGroup_t& row, DBtran* tran = nullptr);
    /// The storage policies of these ids in one read by id, only the columns
    /// of columns (of archGroup; else -1, code 103), each handed to each in
    /// turn. None is no failure.
    int getSPListByIds(const std::vector<long long>& ids, const MMColumns& columns,
                       const std::function<void(const ArchGroup_t&)>& each, DBtran* tran = nullptr);
    /// Storage policies with object-level deduplication (flag
    /// MM_SP_FLAG_OBJECT_LEVEL_DEDUP) that have a copy writing into a
    /// deduplication store with a partition on media agent hostClientId, by
    /// id. None is a failure with database error 100 (list null, count 0).
    /// Release with DeleteList.
    int getObjectLevelDedupStoragePolicyListForHost(int hostClientId, ArchGroup_t*& list, int& count,
                                                    DBtran* tran = nullptr);
    /// Host names of the cluster peers of a mount path (MMMountPathClusterPeer)
    /// in their order (PeerOrder),
    /// appended to peers. 0 also when the mount path has no peer; -1 on a
    /// database failure (peers then unchanged).
    int getPeersInClusterForMountPathId(int mountPathId, std::list<std::string>& peers, DBtran* tran = nullptr);

    // ---- deployment domains, operating systems (mount path access) ----

    /// The deployment domain whose GUID (csGUID) is guid; a null or empty GUID
    /// is refused (-1, code 103). Of several the lowest id; none: -1,
    /// getDBError() 100.
    int getKelVaneInfoByGUID(const char* guid, APP_KelVane_t& row, DBtran* tran = nullptr);
    /// The operating system of client clientId (SimOperatingSystem, by the
    /// client's simOperatingSystemId; none: -1, getDBError() 100).
    int getSimInfo(int clientId, SimOperatingSystem_t& row, DBtran* tran = nullptr);
    /// True when the operating system is Unix-like: its name is one of the
    /// Unix-like platforms (Unix, Linux, Solaris, AIX, HP-UX, the BSDs, macOS,
    /// ...), in any case, alone or followed by a space and more ("Linux x86_64");
    /// spaces before it do not count. Reads nothing.
    bool isUnixOS(const SimOperatingSystem_t& row) const;

    // ---- search server core figures of a media agent ----

    /// Stores the figures of key pair (key1, key2) in MASearchServerCoreInfo:
    /// the values of the row of that pair are replaced, or a row is written
    /// when there is none (an update, then an insert: give a transaction to
    /// make them one). The 64-bit values keep their bit pattern in the
    /// table's signed columns.
    int updateMASearchServerCoreCollectionInfo(int key1, int key2, unsigned long long value1, unsigned long long value2,
                                               unsigned long long value3, unsigned long long value4,
                                               unsigned long long value5, unsigned long long value6,
                                               unsigned long long value7, int value8, unsigned long long value9,
                                               int value10, DBtran* tran = nullptr);

    // ---- client by host name ----

    /// The client whose host name (net_hostname) is clientName, the lowest id
    /// when several are; a null name is refused (-1, code 103). None: -1,
    /// getDBError() 100.
    int getInfoByClientName(const char* clientName, APP_Client_t& row, DBtran* tran = nullptr);
    // ---- bad chunks and archive files to recopy ----

    /// A page of the bad chunks recorded for store storeId: those with a
    /// chunk id above chunkId reported at or after timeStamp, by chunk id, at
    /// most maxRecords of them (below 1: all). None is no failure (list null,
    /// count 0). Release with DeleteList.
    int getBadChunkInfoListForStore(int storeId, int maxRecords, int timeStamp, unsigned long long chunkId,
                                    MMBadChunk_t*& list, int& count, DBtran* tran = nullptr);
    /// The archive files marked for recopy on copy copyId (ArchFileToRecopy),
    /// by archive file id.
    /// None is no failure (list null, count 0). Release with DeleteList.
    int getAFsToRecopyForCopy(int copyId, ArchFileToRecopy_t*& list, int& count, DBtran* tran = nullptr);
    /// Clears (deletes) the recopy marks of copy copyId made at or before
    /// markTime: 0, also when there are none; -1 on a database failure.
    int clearAFsToRecopyInfoForCopy(int copyId, int markTime, DBtran* tran = nullptr);

    // ---- replica copies of snapshot copies ----

    /// The replica copy of snapshot copy snapCopyId: the snapshot copy that
    /// copies it (isSnapCopy 1, sourceCopyId snapCopyId; the lowest id when
    /// several do), with its active flag. 0; 100 when it has none (both left
    /// as given); -1 on a database failure.
    int getSnapCopyId(int snapCopyId, int& replicaCopyId, int& isActive, DBtran* tran = nullptr);
    /// Whether a replica group is reserved for copy copyId and application
    /// appId (SMReplicaGroupMap) into reserved: 0, or -1 on a database failure
    /// (reserved then false).
    int isReplicaGroupReserved(int copyId, int appId, bool& reserved, DBtran* tran = nullptr);
    /// The replica groups reserved for copy copyId and application appId, by
    /// group id, each read into one row and handed to each(row) in turn. 0
    /// (none is no failure), -1 on a database failure.
    int getReplicaGroupsOfCopy(int copyId, int appId, const std::function<void(const SMReplicaGroup_t&)>& each,
                               DBtran* tran = nullptr);

    // ---- datasets, members and storage services of an external data-management product ----

    /// The product's identifier and name of dataset member memberId
    /// (SMDataSetMember: ExtDataSetMemberId, ExtDataSetMemberName). No such
    /// member: -1, getDBError() 100, both left as given.
    int getDataSetMemberDetails(int memberId, std::string& extId, std::string& extName, DBtran* tran = nullptr);
    /// The dataset with this id (SMDataSet; none: -1, getDBError() 100).
    int getDataSetInfo(int dataSetId, SMDataSet_t& row, DBtran* tran = nullptr);
    /// The storage service (relation) with this id (SMRelation; none: -1,
    /// getDBError() 100).
    int getRelationInfo(int relationId, SMRelation_t& row, DBtran* tran = nullptr);
    /// The relation node with this id (SMRelationNode; none: -1,
    /// getDBError() 100).
    int getRelationNodeInfo(int nodeId, SMRelationNode_t& row, DBtran* tran = nullptr);
    ///@{
    /// The rows of these ids of one of the four tables above (dataset
    /// members, datasets, relations, relation nodes), in one statement, into
    /// rows (not indexed: MMRowMap::index): 0 (none is no failure), -1 on a
    /// database failure. For lists that name many.
    int getDataSetMembersByIds(const std::vector<long long>& ids, MMRowMap<SMDataSetMember_t>& rows,
                               DBtran* tran = nullptr);
    int getDataSetsByIds(const std::vector<long long>& ids, MMRowMap<SMDataSet_t>& rows, DBtran* tran = nullptr);
    int getRelationsByIds(const std::vector<long long>& ids, MMRowMap<SMRelation_t>& rows, DBtran* tran = nullptr);
    int getRelationNodesByIds(const std::vector<long long>& ids, MMRowMap<SMRelationNode_t>& rows,
                              DBtran* tran = nullptr);
    ///@}

    // ---- snapshot jobs and application-aware archive files ----

    /// The operation type of local job jobId (its statistics row in
    /// JMJobStats, deployment MM_LOCAL_KELVANE_ID) into opType. 0; 100 when the job has no row
    /// (opType left as given); -1 on a database failure.
    int getJobOpType(long long jobId, int& opType, DBtran* tran = nullptr);
    /// The GUID of the virtual machine that application-aware archive file
    /// archFileId of copy copyId is mounted on becomes guid (empty: mounted on
    /// none; the link is an ArchVSAAppAFLink row). 0; 100 when there is no
    /// link (the no-row error kept here); -1 on a database failure. copyId is
    /// left as given.
    int updateArchVSAAppAFLinkMountVMGUID(int archFileId, int& copyId, const std::string& guid, DBtran* tran = nullptr);
    /// Clears that GUID. 0 when the link held one; 100 when there is no link
    /// or its GUID is already empty (nothing changed); -1 on a database failure.
    int clearArchVSAAppAFLinkMountVMGUID(int archFileId, int& copyId, DBtran* tran = nullptr);
    /// The link's flags become flags. Results as updateArchVSAAppAFLinkMountVMGUID
    /// (100 also keeps the no-row error here).
    int updateArchVSAAppAFLinkFlag(int archFileId, int& copyId, int flags, DBtran* tran = nullptr);
};

ZQMMDB_API_END
