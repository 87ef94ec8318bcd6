// Snapshot facade: adding and deleting a whole volume-snapshot set in one
// transaction.
#include "facades/ZQMMDBSnapInfo.h"

#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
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

void dumpSet(MMDebug& debug, const char* tag, const SMVolSnapInfo& set)
{
    std::string text;
    set.dump(text);
    debug.Error(tag, "SMVolSnapInfo Dump - <<[%s]>>", text.c_str());
}

} // namespace

int ZQMMDBSnapInfo::addXDRInfoToDB(SMVolSnapInfo& set, DBtran* tran)
{
    const long long jobId = set.getJobId();
    if (set.getOpMode() == SM_OPMODE_HW_ONLY) {
        m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1, "OpMode [%d] set as HW-only so skipping DB op - addXDRInfoToDB",
                          static_cast<int>(set.getOpMode()));
        return 0;
    }

    // With a transaction of its own the add is one unit: on failure nothing
    // of it stays in the database, and the set goes back to what was given
    // (keeping the reason of the failure), so that it can be added again.
    const bool own = tran == nullptr;
    SMVolSnapInfo given;
    if (own)
        given = set;
    DBtran ownTran(false);
    DBtran* work = own ? &ownTran : tran;

    auto fail = [&]() {
        if (own) {
            ownTran.rollbackTran();
            const int code = set.getErrorCode();
            const std::string text = set.getErrorString();
            set = given;
            set.setErrorCode(code);
            set.setErrorString(text);
        }
        setStatusAndError(&set, SM_STATUS_VOLSNAP_ADD_FAILED);
        return m_errorCode;
    };

    if (!set.isDataValidForDB()) {
        m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1,
                          "Cannot add volume and snap data into database: Inconsistent data. Error [%d]: %s",
                          set.getErrorCode(), set.getErrorString().c_str());
        dumpSet(*m_pDebug, kAddTag, set);
        return fail();
    }
    if (own) {
        const int rc = ownTran.startTran();
        if (rc != 0) {
            setErrorCode(MM_ERR_TRAN_NOT_STARTED);
            setErrorString(ownTran.getErrorStr(rc));
            m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1,
                              "Failed to start database transaction to add volume and snap records.");
            return fail();
        }
    }

    std::map<int, int> volumeIds;
    for (auto it = set.volumeListBegin(); it != set.volumeListEnd(); ++it) {
        const int before = it->getSMVolumeId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD && addXDRInfoToDB(*it, work) != 0) {
            m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1, ":%s:%d: Failed to insert data into SMVolume table.", ZQ_FILE,
                              __LINE__);
            return fail();
        }
        volumeIds[before] = it->getSMVolumeId();
    }

    std::string pairs;
    std::map<int, int> snapIds;
    for (auto it = set.snapListBegin(); it != set.snapListEnd(); ++it) {
        const int before = it->getSMSnapId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD && addXDRInfoToDB(*it, pairs, work) != 0) {
            m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1, ":%s:%d: Failed to insert data into SMSnap table.", ZQ_FILE,
                              __LINE__);
            return fail();
        }
        snapIds[before] = it->getSMSnapId();
    }

    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getRefType() == SM_REF_VOLUME)
            it->setRefId(mapped(volumeIds, it->getRefId()));
        else if (it->getRefType() == SM_REF_SNAP)
            it->setRefId(mapped(snapIds, it->getRefId()));
    }

    std::set<int> packedIds;
    SMVolSnapInfo::MetaDataList packed;
    set.packMetaData(packedIds, packed);

    std::map<int, int> metaDataIds;
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (packedIds.count(it->getMetaDataId()) != 0)
            continue;
        const int before = it->getMetaDataId();
        if (it->getDbOpMode() == MMSM_DBOP_ADD && addXDRInfoToDB(*it, work) != 0) {
            m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1, ":%s:%d: Failed to insert data into SMMetaData table.", ZQ_FILE,
                              __LINE__);
            return fail();
        }
        metaDataIds[before] = it->getMetaDataId();
    }

    for (SMMetaDataInfo& entry : packed) {
        // Looked up on the working transaction, so that the lookup sees what
        // this add wrote and never waits on it.
        SMMetaDataDB table(*m_pDebug);
        SMMetaData_t row;
        row.MetaDataId = 0;
        int dbError = 0;
        if (table.getMetaDataByRefIdRefType(entry.getRefId(), entry.getRefType(), row, work, dbError) == 0) {
            entry.setMetaDataId(row.MetaDataId);
            if (updateXDRInfoToDB(entry, work) != 0) {
                m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1, ":%s:%d: Failed to update SMMetaData table.", ZQ_FILE,
                                  __LINE__);
                return fail();
            }
        } else if (dbError == MM_DB_NO_ROW) {
            if (addXDRInfoToDB(entry, work) != 0) {
                m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1, ":%s:%d: Failed to add to SMMetaData table.", ZQ_FILE,
                                  __LINE__);
                return fail();
            }
        } else {
            zqPassError(*this, table);
            m_pDebug->Error(kAddTag, ":%s:%d: Failed to get MetaDataId for RefType[%d] RefId[%d] in SMMetaData",
                            ZQ_FILE, __LINE__, entry.getRefType(), entry.getRefId());
            return fail();
        }
        // The set's entries packed into this row carry its id from now on,
        // as a read gives them back.
        for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
            if (packedIds.count(it->getMetaDataId()) != 0 && it->getRefType() == entry.getRefType() &&
                it->getRefId() == entry.getRefId()) {
                it->setMetaDataId(entry.getMetaDataId());
                it->setDbOpMode(MMSM_DBOP_STORED);
            }
        }
    }

    for (auto it = set.volSnapMapListBegin(); it != set.volSnapMapListEnd(); ++it) {
        it->setSMVolumeId(mapped(volumeIds, it->getSMVolumeId()));
        it->setSMSnapId(mapped(snapIds, it->getSMSnapId()));
        it->setMetaDataId(mapped(metaDataIds, it->getMetaDataId()));
        if (it->getDbOpMode() == MMSM_DBOP_ADD && addXDRInfoToDB(*it, work) != 0) {
            m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1, ":%s:%d: Failed to insert data into SMVolSnapMap table.",
                              ZQ_FILE, __LINE__);
            return fail();
        }
    }

    // The pairs of the snaps added by this call, on the set's first snap (0
    // for a set without snaps).
    SMMetaDataInfo pairRecord;
    pairRecord.setMetaDataId(0);
    pairRecord.setMetaDataType(kSnapSourcePairs);
    pairRecord.setRefType(SM_REF_SNAP);
    pairRecord.setRefId(set.numOfSnap() > 0 ? set.snapListBegin()->getSMSnapId() : 0);
    pairRecord.setMetaData(pairs);
    pairRecord.setDbOpMode(MMSM_DBOP_TRANSIENT);
    set.addMetaData(pairRecord, true);

    if (!set.isDataValidForDB()) {
        m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1,
                          "Rollback: Inconsistent data generated after volumes and snaps are added. Error [%d]: %s",
                          set.getErrorCode(), set.getErrorString().c_str());
        dumpSet(*m_pDebug, kAddTag, set);
        return fail();
    }
    if (!own)
        return 0;
    if (ownTran.commitTran(false) != 0) {
        setErrorCode(MM_ERR_COMMIT);
        m_pDebug->DebugMM(1, 0, kAddTag, jobId, -1,
                          "Failed to commit database transaction after volume and snap records are added.");
        return fail();
    }
    return 0;
}

int ZQMMDBSnapInfo::deleteXDRInfoFromDB(SMVolSnapInfo& set, DBtran* tran)
{
    const long long jobId = set.getJobId();
    if (!set.isDataValidForDB()) {
        m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                          "Cannot delete volume and snap data from database: Inconsistent data. Error [%d]: %s",
                          set.getErrorCode(), set.getErrorString().c_str());
        dumpSet(*m_pDebug, kDeleteTag, set);
        return set.getErrorCode();
    }
    const bool own = tran == nullptr;
    DBtran ownTran(false);
    DBtran* work = own ? &ownTran : tran;
    if (own) {
        const int rc = ownTran.startTran();
        if (rc != 0) {
            setErrorCode(MM_ERR_TRAN_NOT_STARTED);
            setErrorString(ownTran.getErrorStr(rc));
            m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                              "Failed to start database transaction to delete volume and snap records.");
            return m_errorCode;
        }
    }
    auto fail = [&]() {
        if (own)
            ownTran.rollbackTran();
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
    if (!own)
        return 0;
    const int rc = ownTran.commitTran(false);
    if (rc != 0) {
        setErrorCode(MM_ERR_COMMIT);
        setErrorString(ownTran.getErrorStr(rc));
        m_pDebug->DebugMM(1, 0, kDeleteTag, jobId, -1,
                          "Failed to commit database transaction after volume and snap records are deleted.");
        return fail();
    }
    return 0;
}
