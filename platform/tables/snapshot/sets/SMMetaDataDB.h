/// \file
/// Snapshot metadata (table SMMetaData, history SMMetaDataDeleted).
#pragma once

#include "Db/Platform/SMMetaData.h"
#include "Db/Platform/SMMetaDataDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the snapshot metadata (SMMetaData, with its history
/// SMMetaDataDeleted): rows that hold a text (MetaData) of a reference (RefId,
/// RefType: 1 volume, 2 snap, 5 control host, 10 mount volume, 11 mount map, 12
/// mount snap) and a metadata type. Results as SMTableBase says: 0, or -1 with
/// the error kept here (getDBError() 100 for no row).
class SMMetaDataDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMMetaDataDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The metadata row with this id (none: -1, getDBError() 100).
    int getInfo(int metaDataId, SMMetaData_t& row, DBtran* tran = nullptr);
    /// The history row of deleted metadata with this id (none: -1,
    /// getDBError() 100).
    int getDeletedInfo(int metaDataId, SMMetaDataDeleted_t& row, DBtran* tran = nullptr);
    /// Adds the row as new metadata; the id from the table into newId and the
    /// row. 0, or -1 on a database failure.
    int addMetaData(SMMetaData_t& row, int& newId, DBtran* tran = nullptr);
    /// Writes every column of the metadata of the row's id. When no row has
    /// that id (an id of 0 or below, or one that was removed), the row is
    /// added instead and its MetaDataId becomes the new id (an update, then an
    /// insert: give a transaction to make them one). A null MetaData text is
    /// stored as NULL.
    int updateMetaData(SMMetaData_t& row, DBtran* tran = nullptr);
    /// Moves the metadata into the history (SMTableBase::deleteToHistory); no
    /// such row is no failure.
    int deleteByMetaDataId(int metaDataId, DBtran* tran = nullptr);

    /// The metadata row of a reference (the lowest id when it has several).
    /// dbError: 0 when found, 100 when the reference has none, else the
    /// database's code. Returns 0 or -1 as dbError tells.
    int getMetaDataByRefIdRefType(int refId, int refType, SMMetaData_t& row, DBtran* tran, int& dbError);
    /// The alias record of an array (metadata type 32 of the control host;
    /// the lowest id when it has several); 100 as database error when it has
    /// none.
    int getArrayAliasInfo(int controlHostId, SMMetaData_t& row, DBtran* tran = nullptr);

    // Lists, ascending by id; no row is success with a null list and 0.

    /// The metadata of one reference and metadata type.
    int getMetaDataList(int refId, int refType, int metaDataType, SMMetaData_t*& list, int& count,
                        DBtran* tran = nullptr);
    /// The metadata of one reference.
    int getMetaDataListByRefIdRefType(int refId, int refType, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    /// The metadata of reference type refType of the volumes (reference type
    /// 1) or snaps (2, through their maps) of one job and storage policy
    /// copy; other reference types have none.
    int getMetaDataListByRefTypeJobIdCopyId(int refType, int jobId, int copyId, SMMetaData_t*& list, int& count,
                                            DBtran* tran = nullptr);
    /// The metadata of one reference type and metadata type whose mount volume
    /// (10), mount map (11) or mount snap (12; one named by a mount map of the
    /// job) was made by job mountJobId; other reference types have none.
    int getMetaDataListByRefTypeMDTypeMountJobId(int refType, int metaDataType, int mountJobId, SMMetaData_t*& list,
                                                 int& count, DBtran* tran = nullptr);
    /// The metadata of a mount volume (reference type 10).
    int getListByMountVolumeId(int mountVolumeId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    /// The metadata of a volume (reference type 1).
    int getListBySMVolumeId(int volumeId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    /// The metadata of a mount snap (reference type 12).
    int getListByMountSnapId(int mountSnapId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    /// The metadata of a snap (reference type 2).
    int getListBySMSnapId(int snapId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    /// The metadata of reference type refType of every reference id of
    /// refIds, ascending by id, each row handed to each in turn, in one
    /// statement (the ids bound as one in-list): 0 (none is no failure), -1
    /// on a database failure.
    int getEachByRefIds(int refType, std::vector<long long> refIds,
                        const std::function<void(const SMMetaData_t&)>& each, DBtran* tran = nullptr);
};

ZQMMDB_API_END
