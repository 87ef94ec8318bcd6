// Snapshot facade: replication of snapshots by their arrays. The replication
// settings of an application in a storage policy (MM_SMGetAppReplConfig and
// the array's control host), and whether a storage policy is replicated by
// its array (table ArchGroupControlHost).
#include "facades/ZQMMDBSnapInfo.h"

#include "Db/Proc/MM_SMGetAppReplConfig.h"
#include "Db/Tbl/ArchGroupControlHost.h"
#include "facades/ZqFacadeSupport.h"
#include "tables/snapshot/sets/SMControlHostDB.h"

#include <cstdio>

namespace {

// Trace tags of the two lookups in this file.
const char kReplConfigTag[] = "ZQMMDBSnapInfo::getAppReplicationConfig";
const char kReplEnabledTag[] = "ZQMMDBSnapInfo::isReplicationEnabled";
// The code set when the ArchGroupControlHost read fails with anything other than no row.
constexpr int kErrReplicationLookup = 60902;
// The code of every refusal and failure in getAppReplicationConfig except the control host lookup,
// which passes on the error of the table.
constexpr int kErrReplicationConfig = 60908;
// The code for a non-zero kind that has neither kByPolicy nor kByCopy set.
constexpr int kErrBadKind = 103;
// Bits of the kind passed to isReplicationEnabled: kByPolicy wins when both are set, and a kind of
// 0 makes the id an application's.
constexpr int kByPolicy = 0x1;
constexpr int kByCopy = 0x2;

} // namespace

// Fills config from the rows of the procedure, then fills controlHost from SMControlHostDB by the
// control host id of the config; returns 0 on success. Both outputs are reset first, so a refusal
// leaves them reset, or partly filled from earlier rows.
int ZQMMDBSnapInfo::getAppReplicationConfig(unsigned long appId, unsigned long archGroupId, int flags,
                                            SMControlHostInfo& controlHost, SMAppReplConfigInfo& config,
                                            std::string& errorText, DBtran* tran)
{
    MM_SMGetAppReplConfig st(tran);
    config.reset();
    controlHost.reset();
    m_pDebug->DebugMM(3, 0, kReplConfigTag, kConsoleJobId, -1, "AppId[%lu] Flags[%d] ArchGroupId[%lu]", appId, flags,
                      archGroupId);
    // Both ids go to 32-bit columns: a wider one would read another
    // application's or policy's settings.
    if (zqRefuseWideId(*this, appId, "application id") || zqRefuseWideId(*this, archGroupId, "storage policy id")) {
        errorText = m_errorString;
        m_pDebug->DebugMM(1, 0, kReplConfigTag, kConsoleJobId, -1, "%s", m_errorString);
        return m_errorCode;
    }
    st.setValues(static_cast<int>(appId), 0, static_cast<int>(archGroupId), 0);
    char message[1024] = {};
    int rc = 0;
    // Each accepted row overwrites every field of config, so with several rows the last one wins.
    while ((rc = getNextRow(&st, nullptr)) == 0) {
        const MM_SMGetAppReplConfig_t& row = *st.getDataPtr();
        // The checks run in this order, and only the first that matches writes a message; going by
        // their texts, -1 and -2 are the procedure's answers for an invalid policy id and a
        // missing dataset row.
        if (row.o_AppId == -1)
            std::snprintf(message, sizeof message,
                          "Getting Replication Config failed for AppId[%lu]. ArchGroupId input [%lu] is invalid.",
                          appId, archGroupId);
        else if (row.o_AppId == -2)
            std::snprintf(message, sizeof message,
                          "No dataset row exists in SMDataSetToSubClientMap for ArchGroupId input [%lu].", archGroupId);
        else if (row.o_CopyId < 1)
            std::snprintf(message, sizeof message,
                          "Getting Replication Config failed for AppId[%lu]. No valid CopyId[%d]. Err[%d].", appId,
                          row.o_CopyId, kErrReplicationConfig);
        else if (row.o_ControlHostId < 1)
            std::snprintf(message, sizeof message,
                          "Getting Replication Config failed for AppId[%lu]. No valid ControlHostId[%d]. Err[%d].",
                          appId, row.o_ControlHostId, kErrReplicationConfig);
        // message starts zeroed and only a refusal writes to it, so a non-empty message means this
        // row was refused; the call returns before the row is copied.
        if (message[0] != '\0') {
            setErrorCode(kErrReplicationConfig);
            setErrorString(message);
            errorText = message;
            return kErrReplicationConfig;
        }
        config.setAppId(static_cast<std::uint64_t>(static_cast<std::int64_t>(row.o_AppId)));
        config.setArchGroupCopyId(row.o_CopyId);
        config.setControlHostId(row.o_ControlHostId);
        config.setRelationId(row.o_RelationId);
        config.setExtRelationId(row.o_ExtRelationId);
        config.setExtRelationSID(row.o_ExtRelationSID);
        config.setExtRelationName(row.o_ExtRelationName);
        config.setNodeId(row.o_NodeId);
        config.setNodeSID(row.o_NodeSID);
        config.setDataSetId(row.o_DataSetId);
        config.setDataSetSID(row.o_DataSetSID);
        config.setDataSetName(row.o_DataSetName);
        config.setvFilerId(row.o_vfilerid);
        config.setvolName(row.o_volName);
    }
    // Any code other than 100 after the loop is a failed read: the message built here carries the
    // database text, and zqFetchFailed records the error of the facade.
    if (rc != 100) {
        std::snprintf(message, sizeof message, "Getting Replication Config failed for AppId[%lu] with DBErr[%d:%s].",
                      appId, rc, st.getErrorStr(rc));
        zqFetchFailed(*this, st, rc, kErrReplicationConfig);
        errorText = message;
        return kErrReplicationConfig;
    }
    SMControlHostDB table(*m_pDebug);
    SMControlHost_t row;
    // Read with the caller's transaction tran, as the procedure was.
    if (table.getInfo(config.getControlHostId(), row, tran) != 0) {
        zqPassError(*this, table);
        errorText = m_errorString;
        m_pDebug->Error(kReplConfigTag, "Failed to get array info for ControlHostId[%d] due to DBErr[%d:%s]",
                        config.getControlHostId(), m_errorCode, m_errorString);
        return m_errorCode;
    }
    copyDBToXDRInfo(controlHost, row);
    m_pDebug->DebugMM(3, 0, kReplConfigTag, kConsoleJobId, -1,
                      "Retrieved Replication Config details successfully AppId[%d] CopyId[%d] CtrlHostId[%d] "
                      "DataSetId[%d] VfilerId[%d] VolName[%s] DataSetName[%s] RelationId[%d] ExtRelationId[%d] "
                      "ExtRelationName[%s] NodeId[%d]",
                      static_cast<int>(config.getAppId()), config.getArchGroupCopyId(), config.getControlHostId(),
                      config.getDataSetId(), config.getvFilerId(), config.getvolName().c_str(),
                      config.getDataSetName().c_str(), config.getRelationId(), config.getExtRelationId(),
                      config.getExtRelationName().c_str(), config.getNodeId());
    return 0;
}

int ZQMMDBSnapInfo::addAppReplicationConfig(const SMAppReplConfigInfo&, int, std::string&, DBtran*) { return 0; }

// Tells whether the policy bound to id has a replication protocol: enabled is true exactly when
// SMReplicationProtocolType is positive. No row is not an error: the outputs stay false and 0, and
// the result is 0.
int ZQMMDBSnapInfo::isReplicationEnabled(int id, int kind, bool& enabled, int& protocolType, std::string& errorText,
                                         DBtran*)
{
    enabled = false;
    protocolType = 0;
    // The result is the facade's code: the call starts from a clean error
    // state.
    resetError();
    char text[MMS2_ERROR_TEXT_SIZE] = {};
    // Example: kind 1 or 3 reads by policy, kind 2 by copy and kind 0 by application, while kind 4
    // is refused here with kErrBadKind.
    if (kind != 0 && (kind & (kByPolicy | kByCopy)) == 0) {
        // No condition for such a kind: the read would take any policy's row.
        setErrorCode(kErrBadKind);
        std::snprintf(text, sizeof text, "Failed to get ArchGroupControlHost info for Id[%d]: kind [%d] is not valid.",
                      id, kind);
        setErrorString(text);
        errorText = text;
        m_pDebug->DebugMM(1, 0, kReplEnabledTag, kConsoleJobId, -1, "%s", text);
        return m_errorCode;
    }
    // Read outside any transaction of the caller, as the lookup always was.
    ArchGroupControlHost binding(nullptr);
    int rc = 0;
    // Each branch picks the row of the policy in its own way: by id directly, through the
    // archGroupId of the copy, or through the dataArchGrpID of the application.
    if (kind & kByPolicy)
        rc = binding.setWhere("ArchGroupId = %d", id);
    else if (kind & kByCopy)
        rc = binding.setWhere("ArchGroupId = (SELECT archGroupId FROM archGroupCopy WITH(NOLOCK) WHERE id = %d)", id);
    else
        rc = binding.setWhere("ArchGroupId = (SELECT dataArchGrpID FROM APP_Application WITH(NOLOCK) WHERE id = %d)",
                              id);
    // A failed setWhere skips the read and reaches the error branch below with its own code.
    if (rc == 0)
        rc = getOneRow(&binding);
    // A code of 100 falls through both branches, so no error is set and the outputs keep their
    // defaults.
    if (rc == 0) {
        protocolType = binding.getDataPtr()->SMReplicationProtocolType;
        enabled = protocolType > 0;
    } else if (rc != 100) {
        setErrorCode(kErrReplicationLookup);
        std::snprintf(text, sizeof text,
                      "Failed to get ArchGroupControlHost info for Id[%d] with Err[%d] DBErr[%d:%s].", id,
                      kErrReplicationLookup, rc, binding.getErrorStr(rc));
        setErrorString(text);
        errorText = text;
        m_pDebug->DebugMM(1, 0, kReplEnabledTag, kConsoleJobId, -1, "%s", text);
    }
    // Holds 0 unless a branch above set kErrReplicationLookup.
    return m_errorCode;
}
