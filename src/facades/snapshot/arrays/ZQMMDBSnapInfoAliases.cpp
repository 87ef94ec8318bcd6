// Snapshot facade: aliases of storage arrays (their alias record, metadata
// type 32 of reference type 5), host aliases of an array, and the short
// identifier of a deployment domain.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Tbl/APP_KelVane.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/arrays/SMHostAliasDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"

#include <cstdio>
#include <cstring>

namespace {

const char kAliasTag[] = "updateArrayAliases";
const char kCategory[] = "SNAPMGR ";

// "ArrayId" and the array id text when the record has one, else "HostName"
// and the host name text.
const char* nameKind(const SMControlHostInfo& record) { return record.getSMArrayId().empty() ? "HostName" : "ArrayId"; }
const std::string& nameText(const SMControlHostInfo& record)
{
    return record.getSMArrayId().empty() ? record.getSMHostName() : record.getSMArrayId();
}

// The read, merge and write of updateArrayAliases on tran; merged becomes
// the list written. 0, or -1 with the facade's error set.
int mergeArrayAliases(ZQMMDBSnapInfo& facade, const std::vector<std::string>& aliases, const SMControlHostInfo& record,
                      std::string& merged, DBtran* tran);

} // namespace

int ZQMMDBSnapInfo::updateArrayAliases(const std::vector<std::string>& aliases, SMControlHostInfo& record)
{
    if (aliases.empty())
        return 0;
    const int arrayNum = record.getControlHostId();
    std::string merged;
    mergeWithDelim(aliases, "|", merged);
    m_pDebug->DebugMM(3, 0, kAliasTag, -1, -1, "Updating alias list-[%d:%s] for Array[%d:%s]",
                      static_cast<int>(aliases.size()), merged.c_str(), arrayNum, nameText(record).c_str());
    // With aliases to add, the call starts from a clean error state: a
    // success leaves it clean, a failure its own code and text.
    resetError();

    // The record is read, merged and written in one unit of its own (its
    // write lock taken before the read), so two updates of one array never
    // both start from the same record: each keeps the other's aliases.
    ZqUnit unit(nullptr);
    if (unit.start(*this, [&] {
            m_pDebug->Error(kAliasTag,
                            "Failed to start a transaction for the alias list of Array[%d] due to error[%d:%s]",
                            arrayNum, m_errorCode, m_errorString);
        }) != 0)
        return m_errorCode;
    if (mergeArrayAliases(*this, aliases, record, merged, unit.get()) != 0)
        return m_errorCode;
    if (unit.commit(*this, [&] {
            m_pDebug->Error(kAliasTag, "Failed to commit the alias list of Array[%d] due to error[%d:%s]", arrayNum,
                            m_errorCode, m_errorString);
        }) != 0)
        return m_errorCode;
    m_pDebug->DebugMM(3, 0, kCategory, -1, -1, "Alias for ArrayId[%d]:[%s]", arrayNum, merged.c_str());
    record.setReserveFieldStr(merged);
    return 0;
}

namespace {

int mergeArrayAliases(ZQMMDBSnapInfo& facade, const std::vector<std::string>& aliases, const SMControlHostInfo& record,
                      std::string& merged, DBtran* tran)
{
    MMDebug& debug = *ZQSnapInfoAccess::debug(facade);
    const int arrayNum = record.getControlHostId();
    SMMetaDataDB table(debug);
    SMMetaData_t row;
    if (table.getArrayAliasInfo(arrayNum, row, tran) != 0) {
        if (table.getDBError() != 100) {
            zqPassError(facade, table);
            debug.Error(kAliasTag, "Failed to get array info for id[%d] due to error[%d:%s]", arrayNum,
                        facade.m_errorCode, facade.m_errorString);
            return -1;
        }
        debug.Error(kAliasTag, "No Alias found for Array[%d: %s:%s]", arrayNum, nameKind(record),
                    nameText(record).c_str());
    }

    if (row.MetaDataId > 0) {
        SMMetaDataInfo stored;
        facade.copyDBToXDRInfo(stored, row);
        merged = stored.getMetaData();
        std::vector<std::string> known;
        splitByDelim(merged, "|", known);
        for (const std::string& alias : aliases) {
            bool found = false;
            for (const std::string& name : known)
                found = found || name == alias;
            if (!found) {
                merged += '|';
                merged += alias;
            }
        }
        stored.setMetaData(merged);
        SMMetaData_t updated;
        if (facade.copyXDRInfoToDB(updated, stored) != 0)
            return -1;
        if (table.updateMetaData(updated, tran) != 0) {
            zqPassError(facade, table);
            debug.Error(kAliasTag, "Failed to update array alias list [%d:%s %s:%s] due to error[%d:%s]", arrayNum,
                        record.getSMArrayId().c_str(), "HostName", record.getSMHostName().c_str(), facade.m_errorCode,
                        facade.m_errorString);
            return -1;
        }
        return 0;
    }
    SMMetaDataInfo created;
    created.setMetaDataType(SM_MDT_ARRAY_ALIASES);
    created.setRefType(SM_REF_CONTROL_HOST);
    created.setRefId(arrayNum);
    created.setMetaData(merged);
    SMMetaData_t added;
    if (facade.copyXDRInfoToDB(added, created) != 0)
        return -1;
    int newId = 0;
    if (table.addMetaData(added, newId, tran) != 0) {
        zqPassError(facade, table);
        debug.Error(kAliasTag, "Failed to add array alias list [%d: %s:%s] due to error[%d:%s]", arrayNum,
                    nameKind(record), nameText(record).c_str(), facade.m_errorCode, facade.m_errorString);
        return -1;
    }
    return 0;
}

} // namespace

int ZQMMDBSnapInfo::getHostAliasAsMetaData(int controlHostId, std::set<std::string>& aliases, DBtran* tran)
{
    aliases.clear();
    SMHostAliasDB table(*m_pDebug);
    MMTableList<SMHostAlias_t> rows;
    if (table.getListByRefIdRefType(controlHostId, SM_REF_CONTROL_HOST, rows.list, rows.count, tran) != 0) {
        zqPassError(*this, table);
        char dbText[MMS2_ERROR_TEXT_SIZE] = {};
        MMS2BaseError::getErrorStringForCode(table.getDBError(), dbText, MMS2_ERROR_TEXT_SIZE - 1, 0);
        m_pDebug->DebugMM(1, 0, kCategory, -1, -1,
                          "Failed to get host aliases for array [%d] with Err[%d:%s] and DBErr[%d:%s]", controlHostId,
                          m_errorCode, m_errorString, table.getDBError(), dbText);
        return m_errorCode;
    }
    for (int i = 0; i < rows.count; ++i)
        aliases.insert(rows.list[i].AliasName);
    return 0;
}

bool ZQMMDBSnapInfo::getKelVaneHexIDByDBId(int kelVaneId, std::string& hexId)
{
    APP_KelVane kelVane(nullptr);
    int rc = kelVane.setWhere("id = %d", kelVaneId);
    if (rc == 0)
        rc = getOneRow(&kelVane);
    if (rc != 0) {
        // No such deployment is false; a read that failed is false with its
        // failure in the facade.
        if (rc != MM_DB_NO_ROW)
            zqFetchFailed(*this, kelVane, rc);
        return false;
    }
    const APP_KelVane_t& row = *kelVane.getDataPtr();
    if (row.number != -1) {
        char text[16] = {};
        std::snprintf(text, sizeof text, "%x", static_cast<unsigned int>(row.number));
        hexId = text;
        return true;
    }
    const std::size_t length = std::strlen(row.csGUID);
    hexId = length < 10 ? std::string("FFFFF") : std::string(row.csGUID + length - 10);
    return true;
}
