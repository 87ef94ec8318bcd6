// Snapshot facade: snapshot engines (read, listed, chosen for a set of array
// vendors through MM_SMGetAutoEngine) and snap-to-snap relations.
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMGetAutoEngine.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "tables/snapshot/arrays/SMSnapToSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"

namespace {

const char kEngineInfoTag[] = "ZQMMDBSnapInfo::getSnapShotEngineInfo";
const char kEngineListTag[] = "ZQMMDBSnapInfo::getSnapShotEngineList";
const char kAutoEngineTag[] = "ZQMMDBSnapInfo::getSnapShotEngineFromVendor";
const char kBuildAutoEngineTag[] = "ZQMMDBSnapInfo::buildGetAutoEngineXMLString";
const char kSnapToSnapTag[] = "ZQMMDBSnapInfo::getSnapToSnapList";
// The code set when getNextRow reports a row but the statement has no data for it.
constexpr int kNoRowData = 109;

// Selectors of getSnapToSnapList.
constexpr int kAllRelations = 0;
// The switch below tests exact equality, so a combined selector such as 3 matches no case and
// falls to the default.
constexpr int kByCopy = 1;
constexpr int kBySource = 2;
constexpr int kByTarget = 4;

} // namespace

// Fills engine from the engine row with id engineId, read on tran, and returns 0. On failure it
// returns the table's error code as passed into the facade, and engine is left untouched.
int ZQMMDBSnapInfo::getSnapShotEngineInfo(SMSnapShotEngineInfo& engine, int engineId, DBtran* tran)
{
    SMSnapShotEngineDB table(*m_pDebug);
    SMSnapShotEngine_t row;
    if (table.getInfo(engineId, row, tran) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(kEngineInfoTag, ":%s:%d: Failed for SnapShotEngineId[%d]", ZQ_FILE, __LINE__, engineId);
        return m_errorCode;
    }
    copyDBToXDRInfo(engine, row);
    return 0;
}

// engines is replaced only after the list is read; a failed read returns the table's code and
// leaves the caller's vector as it was.
int ZQMMDBSnapInfo::getSnapShotEngineList(std::vector<SMSnapShotEngineInfo>& engines, int option)
{
    SMSnapShotEngineDB table(*m_pDebug);
    MMTableList<SMSnapShotEngine_t> rows;
    if (table.getList(rows.list, rows.count, nullptr, option) != 0) {
        zqPassError(*this, table);
        m_pDebug->Error(kEngineListTag, "Failed to get list of snapshot engine info due to error[%d]: %s", m_errorCode,
                        m_errorString);
        return m_errorCode;
    }
    engines.clear();
    engines.reserve(static_cast<std::size_t>(rows.count));
    for (int i = 0; i < rows.count; ++i) {
        engines.emplace_back();
        copyDBToXDRInfo(engines.back(), rows.list[i]);
    }
    return 0;
}

// engines is both input and output. The SCSI vendor name of each entry forms the request, then the
// vector is replaced by the engines the procedure chose. It returns 0, 100 when none was chosen,
// 109 for a row without data, or the database code of a failed read.
int ZQMMDBSnapInfo::getAutoSnapShotEngine(std::vector<SMSnapShotEngineInfo>& engines, int option)
{
    MM_SMGetAutoEngine st(nullptr);
    std::string xml;
    buildGetAutoEngineXMLString(engines, 0, xml);
    st.setValues(xml.c_str(), option, 0, "");
    // The clear must come after the request is built from the same vector, or the request would
    // name no vendors.
    engines.clear();
    int counter = 0;
    int rc = 0;
    while ((rc = getNextRow(&st, &counter)) == 0) {
        const MM_SMGetAutoEngine_t* row = st.getDataPtr();
        // The return here keeps the engines pushed so far, while a failed read further down clears
        // them.
        if (row == nullptr) {
            setErrCodeAndErrStringForCode(kNoRowData);
            m_pDebug->DebugMM(1, 0, kAutoEngineTag, kConsoleJobId, -1,
                              "Failed to get data from GetAutoEngine. Error[%d:%s]", m_errorCode, m_errorString);
            return m_errorCode;
        }
        SMSnapShotEngineInfo engine;
        engine.setSnapShotEngineId(row->o_SnapShotEngineId);
        engine.setSnapVendorName(row->o_SnapVendorName);
        engine.setSnapEngineName(row->o_SnapEngineName);
        engine.setSnapEngineDLL(row->o_SnapEngineDLL);
        engine.setVersion(row->o_Version);
        engine.setCapabilitiesEx(row->o_Capabilities);
        // Only the low 32 bits of the flags are kept; for example 0x100000005 becomes 5.
        engine.setSnapShotEngineFlags(static_cast<std::int32_t>(row->o_SnapShotEngineFlags & 0xFFFFFFFFLL));
        engine.setMountCacheExpiryInterval(row->o_MountCacheExpiryInterval);
        engine.setMountStatusUpdateExpiryInterval(row->o_MountStatusUpdateExpiryInterval);
        engine.setSnapEngineType(row->o_SnapEngineType);
        engine.setSnapEngineExePath(row->o_SnapEngineExePath);
        engine.setReserveField1(row->o_ReserveField1);
        engine.setReserveField2(row->o_ReserveField2);
        engine.setReserveFieldStr(row->o_ReserveFieldStr);
        engine.setSCSIVendorName(row->o_SCSIVendorName);
        engine.setProductName(row->o_ProductName);
        engine.setVPDPages(row->o_VPDPages);
        engines.push_back(engine);
    }
    if (rc != MM_DB_NO_ROW) {
        // A read that failed part-way is no list: nothing of it is kept.
        engines.clear();
        zqFetchFailed(*this, st, rc);
        m_pDebug->DebugMM(1, 0, kAutoEngineTag, kConsoleJobId, -1, "Failed to read GetAutoEngine. Error[%d:%s]", rc,
                          m_errorString);
        // Returns the database's code itself rather than a facade code.
        return rc;
    }
    // counter counts the rows getNextRow delivered, so a positive value means at least one engine
    // was pushed.
    if (counter > 0)
        return 0;
    // No engine for the vendors: 100, with a text saying so.
    setErrorCode(MM_DB_NO_ROW);
    setErrorString("No snapshot engine was chosen for the SCSI vendor names of the request");
    return MM_DB_NO_ROW;
}

// Adds one escaped Vendor element per engine, in vector order. An empty vector gives
// <MM_SMGetAutoEngine></MM_SMGetAutoEngine>. The int parameter is unused, and the result is always
// 0.
int ZQMMDBSnapInfo::buildGetAutoEngineXMLString(const std::vector<SMSnapShotEngineInfo>& engines, int, std::string& xml)
{
    xml = "<MM_SMGetAutoEngine>";
    for (const SMSnapShotEngineInfo& engine : engines) {
        xml += "<Vendor>" + escapeXmlText(engine.getSCSIVendorName()) + "</Vendor>";
    }
    xml += "</MM_SMGetAutoEngine>";
    m_pDebug->DebugMM(3, 0, kBuildAutoEngineTag, kConsoleJobId, -1, "GetAutoEngineXml: %s", xml.c_str());
    return 0;
}

// Reads the relations selected by selector: all of them, or those of copy, source control host or
// target control host id. id is ignored for kAllRelations.
int ZQMMDBSnapInfo::getSnapToSnapList(std::vector<SMSnapToSnapInfo>& relations, int id, int selector)
{
    SMSnapToSnapDB table(*m_pDebug);
    MMTableList<SMSnapToSnap_t> rows;
    int rc = 0;
    switch (selector) {
    case kAllRelations: rc = table.getList(rows.list, rows.count); break;
    case kByCopy: rc = table.getListByCopyId(id, rows.list, rows.count); break;
    case kBySource: rc = table.getListBySrcCtrlHostId(id, rows.list, rows.count); break;
    case kByTarget: rc = table.getListByTgtCtrlHostId(id, rows.list, rows.count); break;
    // An unknown selector reads nothing: rc stays 0 and rows stay empty, so relations is cleared
    // and 0 returned.
    default: break;
    }
    if (rc != 0) {
        zqPassError(*this, table);
        switch (selector) {
        case kByCopy:
            m_pDebug->Error(kSnapToSnapTag,
                            "Failed to get list of SnapToSnap relation info for CopyId[%d] due to error[%d]: %s", id,
                            m_errorCode, m_errorString);
            break;
        case kBySource:
            m_pDebug->Error(kSnapToSnapTag,
                            "Failed to get list of SnapToSnap relation info for SrcCtrlHostId[%d] due to error[%d]: %s",
                            id, m_errorCode, m_errorString);
            break;
        case kByTarget:
            m_pDebug->Error(kSnapToSnapTag,
                            "Failed to get list of SnapToSnap relation info for TgtCtrlHostId[%d] due to error[%d]: %s",
                            id, m_errorCode, m_errorString);
            break;
        default:
            m_pDebug->Error(kSnapToSnapTag, "Failed to get list of SnapToSnap relation info due to error[%d]: %s",
                            m_errorCode, m_errorString);
        }
        return m_errorCode;
    }
    // Cleared only after a successful read; on failure the caller's vector keeps its contents.
    relations.clear();
    relations.reserve(static_cast<std::size_t>(rows.count));
    for (int i = 0; i < rows.count; ++i) {
        relations.emplace_back();
        copyDBToXDRInfo(relations.back(), rows.list[i]);
    }
    return 0;
}
