// Snapshot facade: adding and deleting a whole volume-snapshot set in one
// transaction.
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetWrites.h"

#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetDump.h"
#include "sys/ZqString.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"

#include <map>
#include <set>

namespace {

const char kAddTag[] = "ZQMMDBSnapInfo::addXDRInfoToDB";
const char kDeleteTag[] = "ZQMMDBSnapInfo::deleteXDRInfoFromDB";
constexpr int kSnapSourcePairs = 83; // metadata type of the new-to-provisional snap id pairs

// The id an entry of the set holds after its step, by the id it held
// before; an id that no entry held gives 0.
int mapped(const std::map<int, int>& ids, int id)
{
    const auto it = ids.find(id);
    return it != ids.end() ? it->second : 0;
}

} // namespace

namespace zqsnap {

struct SetAdd::Call {
    Call(const SMVolSnapInfo& set, DBtran* tran) : jobId(set.getJobId()), given(set), unit(tran), work(unit.get()) { }

    const long long jobId;
    const SMVolSnapInfo given;
    ZqUnit unit;
    DBtran* const work;
    // New ids by the ids held before.
    std::map<int, int> volumeIds, snapIds, metaDataIds;
    // "<new id>:<id before>||" of each snap added.
    std::string pairs;
    // Metadata packed into one row per reference, and the ids of the entries packed.
    std::set<int> packedIds;
    SMVolSnapInfo::MetaDataList packed;
};

SetAdd::SetAdd(ZQMMDBSnapInfo& facade) : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)) { }

void handSetBack(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const SMVolSnapInfo& given, int status)
{
    const int code = set.getErrorCode();
    const std::string text = set.getErrorString();
    set = given;
    // A busy database is no fault of the set: it goes back untouched, to be
    // written again as it is once the database is free.
    if (facade.getDBError() == zqdb::kBusyCode)
        return;
    set.setErrorCode(code);
    set.setErrorString(text);
    facade.setStatusAndError(&set, status);
}

int storePackedRow(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, SMMetaDataInfo& entry, const std::set<int>& packedIds,
                   DBtran* work, const char* tag)
{
    const long long jobId = set.getJobId();
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    // Looked up on the working transaction, so that the lookup sees what
    // this write wrote and never waits on it.
    SMMetaDataDB table(debug);
    SMMetaData_t row;
    row.MetaDataId = 0;
    int dbError = 0;
    if (table.getMetaDataByRefIdRefType(entry.getRefId(), entry.getRefType(), row, work, dbError) == 0) {
        entry.setMetaDataId(row.MetaDataId);
        if (facade.updateXDRInfoToDB(entry, work) != 0) {
            debug.DebugMM(1, 0, tag, jobId, -1, ":%s:%d: Failed to update SMMetaData table.", ZQ_FILE, __LINE__);
            return -1;
        }
    } else if (dbError == MM_DB_NO_ROW) {
        if (facade.addXDRInfoToDB(entry, work) != 0) {
            debug.DebugMM(1, 0, tag, jobId, -1, ":%s:%d: Failed to add to SMMetaData table.", ZQ_FILE, __LINE__);
            return -1;
        }
    } else {
        zqPassError(facade, table);
        debug.Error(tag, ":%s:%d: Failed to get MetaDataId for RefType[%d] RefId[%d] in SMMetaData", ZQ_FILE, __LINE__,
                    entry.getRefType(), entry.getRefId());
        return -1;
    }
    // The set's entries packed into this row carry its id from now on, as a
    // read gives them back.
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (packedIds.count(it->getMetaDataId()) != 0 && it->getRefType() == entry.getRefType() &&
            it->getRefId() == entry.getRefId()) {
            it->setMetaDataId(entry.getMetaDataId());
            it->setDbOpMode(MMSM_DBOP_STORED);
        }
    }
    return 0;
}

bool refuseNulMetaDataOfSet(ZQMMDBSnapInfo& facade, const SMVolSnapInfo& set, const char* tag)
{
    for (const SMMetaDataInfo& entry : set.metaData())
        if (entry.getDbOpMode() != MMSM_DBOP_TRANSIENT && refuseNulMetaData(facade, entry, tag))
            return true;
    return false;
}

int SetAdd::run(SMVolSnapInfo& set, DBtran* tran)
{
    m_facade.resetError(); // this call's code alone, whatever an earlier call left
    if (set.getOpMode() == SM_OPMODE_HW_ONLY) {
        m_debug.DebugMM(3, 0, kAddTag, set.getJobId(), -1,
                        "OpMode [%d] set as HW-only so skipping DB op - addXDRInfoToDB",
                        static_cast<int>(set.getOpMode()));
        return 0;
    }

    // The add is one unit (inside a caller's transaction, a savepoint): on
    // failure nothing of it stays in the database, and the set goes back to
    // what was given (keeping the reason of the failure), so that it can be
    // added again.
    Call call(set, tran);
    if (startSetAdd(set, call) != 0 || addSetVolumes(set, call) != 0 || addSetSnaps(set, call) != 0 ||
        addSetMetaData(set, call) != 0 || storePackedMetaData(set, call) != 0 || addSetMaps(set, call) != 0 ||
        finishSetAdd(set, call) != 0)
        return m_facade.m_errorCode;
    return 0;
}

// A failed add: the unit rolled back and the set handed back; -1.
int SetAdd::abandonSetAdd(SMVolSnapInfo& set, Call& call)
{
    call.unit.rollback();
    handSetBack(m_facade, set, call.given, SM_STATUS_VOLSNAP_ADD_FAILED);
    return -1;
}

// 1. The set checked, and the unit started.
int SetAdd::startSetAdd(SMVolSnapInfo& set, Call& call)
{
    if (!set.isDataValidForDB()) {
        m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1,
                        "Cannot add volume and snap data into database: Inconsistent data. Error [%d]: %s",
                        set.getErrorCode(), set.getErrorString().c_str());
        dumpSet(m_debug, kAddTag, call.jobId, set, 0);
        return abandonSetAdd(set, call);
    }
    if (refuseNulMetaDataOfSet(m_facade, set, kAddTag))
        return abandonSetAdd(set, call);
    if (call.unit.start(m_facade, [&] {
            m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1,
                            "Failed to start database transaction to add volume and snap records.");
        }) != 0)
        return abandonSetAdd(set, call);
    return 0;
}

// 2. The volumes to add.
int SetAdd::addSetVolumes(SMVolSnapInfo& set, Call& call)
{
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        const int before = it->getSMVolumeId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD && m_facade.addXDRInfoToDB(*it, call.work) != 0) {
            m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1, ":%s:%d: Failed to insert data into SMVolume table.",
                            ZQ_FILE, __LINE__);
            return abandonSetAdd(set, call);
        }
        call.volumeIds[before] = it->getSMVolumeId();
    }
    return 0;
}

// 3. The snaps to add, with their id pairs.
int SetAdd::addSetSnaps(SMVolSnapInfo& set, Call& call)
{
    for (auto it = set.snapListBegin(); it != set.snapListEnd(); ++it) {
        const int before = it->getSMSnapId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD && m_facade.addXDRInfoToDB(*it, call.pairs, call.work) != 0) {
            m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1, ":%s:%d: Failed to insert data into SMSnap table.", ZQ_FILE,
                            __LINE__);
            return abandonSetAdd(set, call);
        }
        call.snapIds[before] = it->getSMSnapId();
    }
    return 0;
}

// 4. Metadata references moved to the new ids, the metadata packed, and the
// entries not packed added.
int SetAdd::addSetMetaData(SMVolSnapInfo& set, Call& call)
{
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getRefType() == SM_REF_VOLUME)
            it->setRefId(mapped(call.volumeIds, it->getRefId()));
        else if (it->getRefType() == SM_REF_SNAP)
            it->setRefId(mapped(call.snapIds, it->getRefId()));
    }

    set.packMetaData(call.packedIds, call.packed);

    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (call.packedIds.count(it->getMetaDataId()) != 0)
            continue;
        const int before = it->getMetaDataId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD && m_facade.addXDRInfoToDB(*it, call.work) != 0) {
            m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1, ":%s:%d: Failed to insert data into SMMetaData table.",
                            ZQ_FILE, __LINE__);
            return abandonSetAdd(set, call);
        }
        call.metaDataIds[before] = it->getMetaDataId();
    }
    return 0;
}

// 5. Each packed row updated where its reference has one, else added; the
// entries packed into it take its id.
int SetAdd::storePackedMetaData(SMVolSnapInfo& set, Call& call)
{
    for (SMMetaDataInfo& entry : call.packed) {
        if (storePackedRow(m_facade, set, entry, call.packedIds, call.work, kAddTag) != 0)
            return abandonSetAdd(set, call);
    }
    return 0;
}

// 6. The maps, moved to the new ids, and those to add added.
int SetAdd::addSetMaps(SMVolSnapInfo& set, Call& call)
{
    for (auto it = set.volSnapMapListBegin(); it != set.volSnapMapListEnd(); ++it) {
        it->setSMVolumeId(mapped(call.volumeIds, it->getSMVolumeId()));
        it->setSMSnapId(mapped(call.snapIds, it->getSMSnapId()));
        it->setMetaDataId(mapped(call.metaDataIds, it->getMetaDataId()));
        if (it->getDbOpMode() == MMSM_DBOP_ADD && m_facade.addXDRInfoToDB(*it, call.work) != 0) {
            m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1, ":%s:%d: Failed to insert data into SMVolSnapMap table.",
                            ZQ_FILE, __LINE__);
            return abandonSetAdd(set, call);
        }
    }
    return 0;
}

// 7. The pair record, the set checked again, and the unit committed.
int SetAdd::finishSetAdd(SMVolSnapInfo& set, Call& call)
{
    // The pairs of the snaps added by this call, on the set's first snap (0
    // for a set without snaps).
    SMMetaDataInfo pairRecord;
    pairRecord.setMetaDataId(0);
    pairRecord.setMetaDataType(kSnapSourcePairs);
    pairRecord.setRefType(SM_REF_SNAP);
    pairRecord.setRefId(set.numOfSnap() > 0 ? set.snapListBegin()->getSMSnapId() : 0);
    pairRecord.setMetaData(call.pairs);
    pairRecord.setDbOpMode(MMSM_DBOP_TRANSIENT);
    set.addMetaData(pairRecord, true);

    if (!set.isDataValidForDB()) {
        m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1,
                        "Rollback: Inconsistent data generated after volumes and snaps are added. Error [%d]: %s",
                        set.getErrorCode(), set.getErrorString().c_str());
        dumpSet(m_debug, kAddTag, call.jobId, set, 0);
        return abandonSetAdd(set, call);
    }
    if (call.unit.commit(m_facade, [&] {
            m_debug.DebugMM(1, 0, kAddTag, call.jobId, -1,
                            "Failed to commit database transaction after volume and snap records are added.");
        }) != 0)
        return abandonSetAdd(set, call);
    return 0;
}

} // namespace zqsnap

int ZQMMDBSnapInfo::addXDRInfoToDB(SMVolSnapInfo& set, DBtran* tran) { return zqsnap::SetAdd(*this).run(set, tran); }

int ZQMMDBSnapInfo::deleteXDRInfoFromDB(SMVolSnapInfo& set, DBtran* tran)
{
    const long long jobId = set.getJobId();
    resetError(); // this call's code alone, whatever an earlier call left
    if (!set.isDataValidForDB()) {
        m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                          "Cannot delete volume and snap data from database: Inconsistent data. Error [%d]: %s",
                          set.getErrorCode(), set.getErrorString().c_str());
        zqsnap::dumpSet(*m_pDebug, kDeleteTag, jobId, set, 0);
        // The set's code and text (why it is inconsistent) are the facade's
        // too; its status is left as it was.
        setErrorCode(set.getErrorCode());
        setErrorString(set.getErrorString());
        return set.getErrorCode();
    }
    // One unit (inside a caller's transaction, a savepoint): a failure
    // leaves every row of the set where it was.
    ZqUnit unit(tran);
    if (unit.start(*this, [&] {
            m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                              "Failed to start database transaction to delete volume and snap records.");
        }) != 0)
        return m_errorCode;
    DBtran* const work = unit.get();
    // Every failure below rolls the unit back whole: each record's move into
    // its history needs no savepoint of its own in it.
    work->setWholeOrNothing(true);
    auto fail = [&]() {
        unit.rollback();
        if (getDBError() != zqdb::kBusyCode) // a busy database is no fault of the set
            setStatusAndError(&set, SM_STATUS_VOLSNAP_DELETE_FAILED);
        return m_errorCode;
    };

    for (auto it = set.volSnapMapListBegin(); it != set.volSnapMapListEnd(); ++it) {
        if (deleteXDRInfoFromDB(*it, work) != 0) {
            m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1, ":%s:%d: Failed to update SMVolSnapMap table.", ZQ_FILE,
                              __LINE__);
            return fail();
        }
    }
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        if (deleteXDRInfoFromDB(*it, work) != 0) {
            m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1, ":%s:%d: Failed to delete from SMVolume table.", ZQ_FILE,
                              __LINE__);
            return fail();
        }
    }
    for (auto it = set.snapListBegin(); it != set.snapListEnd(); ++it) {
        if (it->getSMSnapId() != 0 && deleteXDRInfoFromDB(*it, work) != 0) {
            m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1, ":%s:%d: Failed to delete from SMSnap table.", ZQ_FILE,
                              __LINE__);
            return fail();
        }
    }
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getMetaDataId() != 0 && deleteXDRInfoFromDB(*it, work) != 0) {
            m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1, ":%s:%d: Failed to delete from SMMetaData table.", ZQ_FILE,
                              __LINE__);
            return fail();
        }
    }
    if (unit.commit(*this, [&] {
            m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                              "Failed to commit database transaction after volume and snap records are deleted.");
        }) != 0)
        return fail();
    return 0;
}
