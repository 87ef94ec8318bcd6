// Snapshot facade: the snapshot management tool's read and update of a
// volume-snapshot set (MM_SMGetVolSnapsSMT, MM_SMUpdateVolSnapsSMT). The
// tool hands its own request XML in the set, as a transient metadata record.
#include "facades/snapshot/sets/ZQMMDBSnapInfoSMT.h"

#include "Db/Platform/SMControlHost.h"
#include "Db/Platform/SMMetaData.h"
#include "Db/Platform/SMSnap.h"
#include "Db/Platform/SMVolSnapMap.h"
#include "Db/Platform/SMVolume.h"
#include "Db/Proc/MM_SMGetVolSnapsSMT.h"
#include "Db/Proc/MM_SMUpdateVolSnapsSMT.h"
#include "Db/Tbl/SMSnapShotEngine.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoReadSupport.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoSetDump.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"
#include "tables/snapshot/sets/SMControlHostDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <cstddef>
#include <memory>
#include <set>

namespace {

const char kReadTag[] = "ZQMMDBSnapInfo::getVolSnapInfoSMT";
const char kUpdateTag[] = "ZQMMDBSnapInfo::updateVolumeSnapsSMT";
constexpr int kSMTRequest = 96;         // metadata type of the tool's request XML
constexpr int kSetReadFailed = 60258;   // status of a set whose read failed
constexpr int kSetUpdateFailed = 60257; // status of a set whose update failed
constexpr int kUpdateFlags = 0x8000;    // the only retrieve flags the update takes
constexpr int kDfmEngine = 3;           // engine whose snaps name their DFM host in reserve field 1

// The messages of a failed call are cut after 1022 characters.
constexpr std::size_t kMessageCut = 1022;

// The text of a table object's database error.
std::string dbErrorText(const MMS2BaseError& table)
{
    // The buffer starts all zero and the call is given one byte less than its size, so the last
    // byte stays a terminator.
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    MMS2BaseError::getErrorStringForCode(table.getDBError(), text, MMS2_ERROR_TEXT_SIZE - 1, 0);
    return text;
}

} // namespace

// Takes the request XML from the first record in the set's metadata list that is both transient
// and of type 96, and stops at that first match. When no record matches, text keeps whatever the
// caller passed in; both callers pass an empty string. The result is always 0, and the string is
// logged even when empty.
int ZQMMDBSnapInfo::buildVolSnapsSMTXmlString(SMVolSnapInfo& set, std::string& text)
{
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getDbOpMode() == MMSM_DBOP_TRANSIENT && it->getMetaDataType() == kSMTRequest) {
            text = it->getMetaData();
            break;
        }
    }
    m_pDebug->DebugMM(3, 0, "ZQMMDBSnapInfo::buildVolSnapsSMTXmlString", set.getJobId(), -1, " XML String <<[%s]>>",
                      text.c_str());
    return 0;
}

namespace zqsnap {

// One Call lives for one run. The table objects and the row buffers are reused for every row. The
// Info records are scratch copies that are filled and then handed to the set's add methods. The id
// sets are what make each volume, snap, engine, host and metadata record enter the set once,
// however many rows name it.
struct SMTRead::Call {
    Call(MMDebug& debug, long long job)
        : jobId(job), volumes(debug), snaps(debug), metaData(debug), maps(debug), engines(debug), hosts(debug)
    { }

    const long long jobId;
    SMVolumeDB volumes;
    SMSnapDB snaps;
    SMMetaDataDB metaData;
    SMVolSnapMapDB maps;
    SMSnapShotEngineDB engines;
    SMControlHostDB hosts;
    // Rows of tens of kilobytes each: on the heap, not on the stack.
    std::unique_ptr<SMVolume_t> volumeRow = std::make_unique<SMVolume_t>();
    std::unique_ptr<SMSnap_t> snapRow = std::make_unique<SMSnap_t>();
    std::unique_ptr<SMVolSnapMap_t> mapRow = std::make_unique<SMVolSnapMap_t>();
    std::unique_ptr<SMSnapShotEngine_t> engineRow = std::make_unique<SMSnapShotEngine_t>();
    // Unlike the other rows, this one is created afresh by readSMTHost for each new host id.
    std::unique_ptr<SMControlHost_t> hostRow;
    SMVolSnapMapInfo map;
    SMMetaDataInfo metaRecord;
    SMVolumeInfo volume;
    SMSnapInfo snap;
    SMSnapShotEngineInfo engine;
    SMControlHostInfo host;
    std::set<int> volumeIds, snapIds, metaDataIds, engineIds, hostIds;
    // This points at the current row of the procedure. run sets it before takeSMTRow and
    // readSMTMapRecords read it.
    const MM_SMGetVolSnapsSMT_t* row = nullptr;
};

SMTRead::SMTRead(ZQMMDBSnapInfo& facade) : m_facade(facade), m_debug(*ZQSnapInfoAccess::debug(facade)) { }

int SMTRead::run(SMVolSnapInfo& set, DBtran* tran)
{
    MM_SMGetVolSnapsSMT st(tran);
    Call call(m_debug, set.getJobId());

    // The request is taken from the set before its metadata list is emptied. Swapping these steps
    // would lose the request, because the tool's type-96 record lives in that same list. The set's
    // records are then reset so that only what the procedure returns fills it.
    set.setOpMode(SM_OPMODE_SMT);
    std::string xml;
    m_facade.buildVolSnapsSMTXmlString(set, xml);
    set.setMetaDataList(SMVolSnapInfo::MetaDataList());
    set.reset(SM_RESET_RECORDS);

    m_debug.DebugMM(3, 0, kReadTag, call.jobId, -1, "inXmlStr: %s", xml.c_str());
    st.setValues(xml.c_str(), 0, "");
    int counter = 0;
    int rc = 0;
    // getNextRow gives 0 for each row. 100 is the normal end of the rows, and any other value is
    // an error. The first row that fails ends the read with that row's code, and the rows after it
    // are not taken.
    while ((rc = getNextRow(&st, &counter)) == 0) {
        call.row = st.getDataPtr();
        int failed = 0;
        // The || short-circuits, so readSMTMapRecords runs only after takeSMTRow has loaded
        // call.map for this same row.
        if ((failed = takeSMTRow(set, call, tran)) != 0 || (failed = readSMTMapRecords(set, call, tran)) != 0)
            return failed;
    }
    if (rc != 100) {
        const char* reason = st.getErrorStr(rc);
        std::string text;
        // Only this prefix is cut at 1022 characters and logged. The facade's error string gets
        // the prefix with the whole XML appended.
        zqSnapAppendf(text, kMessageCut, "Failed to run SP MM_SMGetVolSnapsSMT with error [%d:%s] for XmlStr - ", rc,
                      reason);
        m_facade.setErrorCode(rc);
        m_facade.setErrorString(text + xml);
        m_debug.DebugMM(1, 0, kReadTag, call.jobId, -1, "%s", text.c_str());
        return smtReadFailed(set);
    }
    return checkSMTResult(set, call, xml);
}

// A failed read: the set's status and error; the facade's code.
int SMTRead::smtReadFailed(SMVolSnapInfo& set)
{
    m_facade.setStatusAndError(&set, kSetReadFailed);
    return m_facade.m_errorCode;
}

// A table object's failed read: its code and text into the facade, one line
// with the id (none for an engine, id -1); the facade's code.
int SMTRead::smtTableFailed(SMVolSnapInfo& set, Call& call, const MMS2BaseError& table, const char* format, int id)
{
    // Example: the engine read passes id -1. This selects the format without an id, so the first
    // argument the format reads is the facade's error code.
    zqPassError(m_facade, table);
    const std::string dbText = dbErrorText(table);
    if (id < 0)
        m_debug.DebugMM(1, 0, kReadTag, call.jobId, -1, format, m_facade.m_errorCode, m_facade.m_errorString,
                        table.getDBError(), dbText.c_str());
    else
        m_debug.DebugMM(1, 0, kReadTag, call.jobId, -1, format, id, m_facade.m_errorCode, m_facade.m_errorString,
                        table.getDBError(), dbText.c_str());
    return smtReadFailed(set);
}

// An error row, the map of a row and the metadata it names, each once; 0 or the code.
int SMTRead::takeSMTRow(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    const MM_SMGetVolSnapsSMT_t& row = *call.row;
    // A positive o_ErrorCode marks an error row. The set gets status 60258 with the row's own code
    // and text. The facade gets 60258, together with the row's text or, when that is empty, the
    // standard text for 60258. The caller gets the row's code, not the facade's.
    if (row.o_ErrorCode > 0) {
        const std::string text = row.o_ErrorStr != nullptr ? row.o_ErrorStr : "";
        set.setStatus(kSetReadFailed);
        set.setErrorCode(row.o_ErrorCode);
        set.setErrorString(text);
        if (text.empty()) {
            m_facade.setErrCodeAndErrStringForCode(kSetReadFailed);
        } else {
            m_facade.setErrorCode(kSetReadFailed);
            m_facade.setErrorString(text);
        }
        m_debug.DebugMM(1, 0, kReadTag, call.jobId, -1, "Failed to get VolumeSnap info with error [%d:%s]",
                        row.o_ErrorCode, text.c_str());
        return row.o_ErrorCode;
    }
    // A row without a map can still name metadata directly. When the row has a map, the map's
    // metadata id takes over.
    int metaDataId = row.o_MetaDataId;
    if (row.o_SMVolSnapMapId > 0) {
        if (call.maps.getInfo(row.o_SMVolSnapMapId, *call.mapRow, tran) != 0)
            return smtTableFailed(set, call, call.maps,
                                  "Failed to get SMVolSnapMap info for Map Id [%d] with Err[%d:%s] and DBErr[%d:%s]",
                                  row.o_SMVolSnapMapId);
        m_facade.copyDBToXDRInfo(call.map, *call.mapRow);
        // Maps are not checked against earlier rows, so each row with a map adds its map.
        set.addVolSnapMap(call.map, false);
        metaDataId = call.map.getMetaDataId();
    }
    // insert().second is true only for an id not seen before in this call, so metadata named by
    // several rows is read once.
    if (metaDataId > 0 && call.metaDataIds.insert(metaDataId).second) {
        auto metaRow = std::make_unique<SMMetaData_t>();
        if (call.metaData.getInfo(metaDataId, *metaRow, tran) != 0)
            return smtTableFailed(set, call, call.metaData,
                                  "Failed to get SMMetaData info for MetaData Id [%d] with Err[%d:%s] and DBErr[%d:%s]",
                                  metaDataId);
        m_facade.copyDBToXDRInfo(call.metaRecord, *metaRow);
        set.addMetaData(call.metaRecord, false);
    }
    return 0;
}

// For a row with a map: its volume and snap, the snap's engine, array and
// DFM host, each once; 0 or the code.
int SMTRead::readSMTMapRecords(SMVolSnapInfo& set, Call& call, DBtran* tran)
{
    // For a row without a map, call.map still holds the previous row's map, and this guard keeps
    // it from being read again.
    if (call.row->o_SMVolSnapMapId <= 0)
        return 0;
    const int volumeId = call.map.getSMVolumeId();
    if (call.volumeIds.insert(volumeId).second) {
        if (call.volumes.getInfo(volumeId, *call.volumeRow, tran) != 0)
            return smtTableFailed(set, call, call.volumes,
                                  "Failed to get SMVolume info for Volume Id [%d] with Err[%d:%s] and DBErr[%d:%s]",
                                  volumeId);
        m_facade.copyDBToXDRInfo(call.volume, *call.volumeRow);
        set.addVolume(call.volume, false);
    }
    const int snapId = call.map.getSMSnapId();
    // A snap already taken also had its engine and hosts taken, so nothing more is owed. The
    // volume above is still handled first, because two maps can share a snap but not a volume.
    if (!call.snapIds.insert(snapId).second)
        return 0;
    if (call.snaps.getInfo(snapId, *call.snapRow, tran) != 0)
        return smtTableFailed(set, call, call.snaps,
                              "Failed to get SMSnap info for Snap Id [%d] with Err[%d:%s] and DBErr[%d:%s]", snapId);
    SMSnapInfo& snap = call.snap;
    m_facade.copyDBToXDRInfo(snap, *call.snapRow);
    set.addSnap(snap, false);

    const int engineId = snap.getSnapShotEngineId();
    if (engineId > 0 && call.engineIds.insert(engineId).second) {
        if (call.engines.getInfo(engineId, *call.engineRow, tran) != 0)
            return smtTableFailed(set, call, call.engines,
                                  "Failed to get SMSnapShotEngine info with Err[%d:%s] and DBErr[%d:%s]", -1);
        m_facade.copyDBToXDRInfo(call.engine, *call.engineRow);
        set.addSnapShotEngine(call.engine);
    }
    if (snap.getControlHostId() > 0) {
        const int result = readSMTHost(
            set, call, snap.getControlHostId(), "Failed to get details for array [%d] with Err[%d:%s] and DBErr[%d:%s]",
            "Failed to get MetaData for array [%d] with error [%d:%s]", "No metadata found for array [%d]", tran);
        if (result != 0)
            return result;
    }
    // Reserve field 1 is read as a DFM host id only for snaps of engine 3.
    if (snap.getReserveField1() > 0 && engineId == kDfmEngine) {
        const int result = readSMTHost(
            set, call, snap.getReserveField1(), "Failed to get details for DFM [%d] with Err[%d:%s] and DBErr[%d:%s]",
            "Failed to get MetaData for DFM [%d] with error [%d:%s]", "No metadata found for DFM[%d]", tran);
        if (result != 0)
            return result;
    }
    return 0;
}

// A control host (array or DFM host) and its metadata, each once; 0 or the code.
int SMTRead::readSMTHost(SMVolSnapInfo& set, Call& call, int hostId, const char* readFormat, const char* listFormat,
                         const char* emptyFormat, DBtran* tran)
{
    // The host row is read once per id. The host's metadata list is fetched on every call, though.
    // Example: an array and a DFM host that share id 7 give one host read and two list reads, and
    // each entry is added once through metaDataIds.
    if (call.hostIds.insert(hostId).second) {
        call.hostRow.reset(new SMControlHost_t());
        if (call.hosts.getInfo(hostId, *call.hostRow, tran) != 0)
            return smtTableFailed(set, call, call.hosts, readFormat, hostId);
        m_facade.copyDBToXDRInfo(call.host, *call.hostRow);
        set.addControlHost(call.host);
    }
    std::list<SMMetaDataInfo> list;
    if (m_facade.getMetaDataInfoByRefIdRefType(list, hostId, SM_REF_CONTROL_HOST, tran) != 0) {
        m_debug.DebugMM(1, 0, kReadTag, call.jobId, -1, listFormat, hostId, m_facade.m_errorCode,
                        m_facade.m_errorString);
        return smtReadFailed(set);
    }
    // A host with no metadata is logged at level 3 only and does not fail the read.
    if (list.empty())
        m_debug.DebugMM(3, 0, kReadTag, call.jobId, -1, emptyFormat, hostId);
    for (const SMMetaDataInfo& entry : list)
        if (call.metaDataIds.insert(entry.getMetaDataId()).second)
            set.addMetaData(entry, false);
    return 0;
}

// The set's metadata unpacked and the set checked; 0 (also for no volume)
// or the code.
int SMTRead::checkSMTResult(SMVolSnapInfo& set, Call& call, const std::string& xml)
{
    // The metadata is unpacked only after every row has been taken.
    if (zqsnapread::unpackSetMetaData(m_facade, set, kReadTag) != 0)
        return smtReadFailed(set);
    // An empty result is logged as an error but returns 0. The facade's error state is left as it
    // was, and the set stays empty.
    if (set.numOfVolume() == 0) {
        std::string text;
        zqSnapAppendf(text, kMessageCut, "Stored procedure MM_SMGetVolSnapsSMT returns no data for XmlStr [%s]",
                      xml.c_str());
        m_debug.DebugMM(1, 0, kReadTag, call.jobId, -1, "%s", text.c_str());
        return 0;
    }
    // The consistency check is skipped only when the op mode is HW_ONLY.
    if (set.getOpMode() != SM_OPMODE_HW_ONLY && !set.isDataValidForDB()) {
        m_debug.DebugMM(1, 0, kReadTag, call.jobId, -1, " Data retrieved from database is inconsistent. Error [%d]: %s",
                        set.getErrorCode(), set.getErrorString().c_str());
        dumpSet(m_debug, kReadTag, call.jobId, set, 1);
        // Why the set is inconsistent (in the set) is the read's failure.
        setFailed(m_facade, set, kSetReadFailed);
        return m_facade.m_errorCode;
    }
    return 0;
}

} // namespace zqsnap

// A temporary SMTRead per call means no state carries over between reads.
int ZQMMDBSnapInfo::getVolSnapInfoSMT(SMVolSnapInfo& set, DBtran* tran)
{
    return zqsnap::SMTRead(*this).run(set, tran);
}

// The int parameter is not used.
int ZQMMDBSnapInfo::updateVolumeSnapsSMT(SMVolSnapInfo& set, int, DBtran* tran)
{
    const long long jobId = set.getJobId();
    MM_SMUpdateVolSnapsSMT st(tran);
    // This is used only when the procedure fails. The two checks before it record their own reason
    // through setFailed.
    auto failed = [&]() {
        setStatusAndError(&set, kSetUpdateFailed);
        return m_errorCode;
    };
    const int flags = set.getRetrieveValidFlags();
    // The flags must equal 0x8000 (32768) exactly. Example: 0x8001 is rejected even though it
    // contains the 0x8000 bit.
    if (flags != kUpdateFlags) {
        m_pDebug->DebugMM(1, 0, kUpdateTag, jobId, -1, "UnSupported / Invalid Flags [%d]", flags);
        zqsnap::setFailed(*this, set, kSetUpdateFailed,
                          "the retrieve flags [" + std::to_string(flags) + "] are not those of an update (32768)");
        return m_errorCode;
    }
    std::string xml;
    // Unlike the read, the update leaves the set's metadata list as it is.
    buildVolSnapsSMTXmlString(set, xml);
    if (xml.empty()) {
        m_pDebug->DebugMM(1, 0, kUpdateTag, jobId, -1, "inXmlStr is empty. Check if XML string is set by ZozoRoduRera");
        zqsnap::setFailed(*this, set, kSetUpdateFailed,
                          "the set holds no request of the tool (transient metadata of type 96)");
        return m_errorCode;
    }
    m_pDebug->DebugMM(3, 0, kUpdateTag, jobId, -1, "inXmlStr: %s", xml.c_str());
    st.setValues(xml.c_str());
    // Any rc other than 0 is a failure here, including the 100 that the read treats as the normal
    // end of rows.
    const int rc = getOneRow(&st, false, -1, 0);
    if (rc == 0) {
        m_pDebug->DebugMM(3, 0, kUpdateTag, jobId, -1, "Successfully executed MM_SMUpadteVolSnapsSMT.sp");
        return 0;
    }
    std::string text;
    zqSnapAppendf(text, kMessageCut, "Failed to run SP MM_SMUpadteVolSnapsSMT with error [%d:%s] for XmlStr - ", rc,
                  st.getErrorStr(rc));
    // The procedure's code and text go into the facade first. failed() then applies status 60257
    // to the set and returns the facade's code.
    setErrorCode(rc);
    setErrorString(text + xml);
    m_pDebug->DebugMM(1, 0, kUpdateTag, jobId, -1, "%s", text.c_str());
    return failed();
}
