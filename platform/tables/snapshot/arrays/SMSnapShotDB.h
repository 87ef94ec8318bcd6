/// \file
/// Snapshots of the older snapshot table (SMSnapShot) and its deleted
/// snapshots (SMDeletedSnapShot), as the release-8.0 snapshot operations
/// read and add them.
///
/// The rules of MMTableBase hold: 0 on success; -1 with code, text and
/// database error on failure (100: no such row for a single read). Lists with
/// no row are success with a null list and a count of 0; they are released
/// with DeleteList. A snapshot whose flags hold 0x100 is no longer valid.
#pragma once

#include "Db/Platform/SMDeletedSnapShot.h"
#include "Db/Platform/SMSnapShot.h"
#include "tables/SMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Flag of a snapshot that is no longer valid.
constexpr int SM_SNAPSHOT_NOT_VALID = 0x100;

/// Table class of the array snapshots (SMSnapShot). Results as SMTableBase
/// says: 0, or -1 with the error kept here (getDBError() 100 for no row); lists
/// of none are success with a null list and a count of 0.
class SMSnapShotDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMSnapShotDB(MMDebug& debug) : SMTableBase(debug) { }

    /// Adds row (every column but the id); the new id goes to newId and the
    /// row. 0, or -1 on a database failure.
    int addSnapShot(SMSnapShot_t& row, int& newId, DBtran* tran = nullptr);
    /// The snapshot with this id (none: -1, getDBError() 100).
    int getInfo(int snapShotId, SMSnapShot_t& row, DBtran* tran = nullptr);
    /// The snapshot of an archive file (the lowest id when several have it;
    /// none: -1, getDBError() 100).
    int getInfoByArchFileId(int archFileId, SMSnapShot_t& row, DBtran* tran = nullptr);
    /// The snapshot of an archive file in a deployment domain on a copy (the
    /// lowest id when several; none: -1, getDBError() 100).
    int getInfoByAFIdCCIdCopyId(int archFileId, int kelVaneId, int copyId, SMSnapShot_t& row, DBtran* tran = nullptr);
    /// The snapshot of an archive file in a deployment domain on the copy of a
    /// precedence (the storage policy copy's number, archGroupCopy.copy; the
    /// lowest id when several; none: -1, getDBError() 100).
    int getInfoByAFIdCCIdCopyPrecedence(int archFileId, int kelVaneId, int copyPrecedence, SMSnapShot_t& row,
                                        DBtran* tran = nullptr);
    /// The valid snapshots of a job on a copy (without SM_SNAPSHOT_NOT_VALID),
    /// by id.
    int getSnapShotsForJob(int jobId, int copyId, SMSnapShot_t*& list, int& count, DBtran* tran = nullptr);
    /// Every snapshot of a job on a copy, by id, with validity[i] 1 for a
    /// valid one and 0 otherwise (new[], released by the caller with
    /// delete[]; null with the list). No memory for validity: -1, code 105,
    /// the list released.
    int getAllSnapShotsForJob(int jobId, int copyId, SMSnapShot_t*& list, int*& validity, int& count,
                              DBtran* tran = nullptr);
    /// The snapshots of a source path (SrcMountPath; null taken as empty), by
    /// id.
    int getListBySourcePath(const char* sourcePath, SMSnapShot_t*& list, int& count, DBtran* tran = nullptr);
    /// The snapshots of a snapshot engine, by id.
    int getListBySnapEngineId(int engineId, SMSnapShot_t*& list, int& count, DBtran* tran = nullptr);
};

/// Table class of the deleted array snapshots (SMDeletedSnapShot).
/// Results as SMTableBase says: 0, or -1 with the error kept here (getDBError() 100 for no row).
class SMDeletedSnapShotDB : public SMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit SMDeletedSnapShotDB(MMDebug& debug) : SMTableBase(debug) { }

    /// The deleted snapshots of a snapshot engine, by id; none is success with
    /// a null list and 0.
    int getListByEngineId(int engineId, SMDeletedSnapShot_t*& list, int& count, DBtran* tran = nullptr);
};

ZQMMDB_API_END
