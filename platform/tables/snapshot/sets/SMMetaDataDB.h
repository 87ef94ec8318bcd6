// Snapshot metadata (table SMMetaData, history SMMetaDataDeleted).
#pragma once

#include "Db/Platform/SMMetaData.h"
#include "Db/Platform/SMMetaDataDeleted.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

class SMMetaDataDB : public SMTableBase {
public:
    explicit SMMetaDataDB(MMDebug& debug) : SMTableBase(debug) { }

    int getInfo(int metaDataId, SMMetaData_t& row, DBtran* tran = nullptr);
    int getDeletedInfo(int metaDataId, SMMetaDataDeleted_t& row, DBtran* tran = nullptr);
    // Adds the row as new metadata; the id from the table.
    int addMetaData(SMMetaData_t& row, int& newId, DBtran* tran = nullptr);
    // Writes every column of the metadata of the row's id. When no row has
    // that id (an id of 0 or below, or one that was removed), the row is
    // added instead and its MetaDataId becomes the new id.
    int updateMetaData(SMMetaData_t& row, DBtran* tran = nullptr);
    // Moves the metadata into the history; no such row is no failure.
    int deleteByMetaDataId(int metaDataId, DBtran* tran = nullptr);

    // The metadata row of a reference (the lowest id when it has several).
    // dbError: 0 when found, 100 when the reference has none, else the
    // database's code.
    int getMetaDataByRefIdRefType(int refId, int refType, SMMetaData_t& row, DBtran* tran, int& dbError);
    // The alias record of an array (metadata type 32 of the control host;
    // the lowest id when it has several); 100 as database error when it has
    // none.
    int getArrayAliasInfo(int controlHostId, SMMetaData_t& row, DBtran* tran = nullptr);

    // Lists, ascending by id; no row is success with a null list and 0.
    // Of one reference and metadata type:
    int getMetaDataList(int refId, int refType, int metaDataType, SMMetaData_t*& list, int& count,
                        DBtran* tran = nullptr);
    // Of one reference:
    int getMetaDataListByRefIdRefType(int refId, int refType, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    // Of the volumes (reference type 1) or snaps (2, through their maps) of
    // one job and storage policy copy; other reference types have none:
    int getMetaDataListByRefTypeJobIdCopyId(int refType, int jobId, int copyId, SMMetaData_t*& list, int& count,
                                            DBtran* tran = nullptr);
    // Of one reference type and metadata type whose mount volume (10), mount
    // map (11) or mount snap (12) was made by job mountJobId; other
    // reference types have none:
    int getMetaDataListByRefTypeMDTypeMountJobId(int refType, int metaDataType, int mountJobId, SMMetaData_t*& list,
                                                 int& count, DBtran* tran = nullptr);
    // Of a mount volume (reference type 10), a volume (1), a mount snap (12)
    // and a snap (2):
    int getListByMountVolumeId(int mountVolumeId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    int getListBySMVolumeId(int volumeId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    int getListByMountSnapId(int mountSnapId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    int getListBySMSnapId(int snapId, SMMetaData_t*& list, int& count, DBtran* tran = nullptr);
    // The metadata of reference type refType of every reference id of
    // refIds, ascending by id, each row handed to each in turn, in one
    // statement (the ids bound as one in-list): 0 (none is no failure), -1
    // on a database failure.
    int getEachByRefIds(int refType, std::vector<long long> refIds,
                        const std::function<void(const SMMetaData_t&)>& each, DBtran* tran = nullptr);
};

ZQMMDB_API_END
