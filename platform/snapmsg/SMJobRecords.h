/// @file
/// Records of snapshot job bookkeeping that travel outside a volume-snapshot
/// set: active snaps of an array and their request, the disks of an
/// application-aware virtual machine to detach, and the statistics of one
/// snapshot operation request.
///
/// Values like the records of snapmsg/SMRecords.h: numbers 0 and texts empty
/// after construction, copied whole, a getter and a setter per field.
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// One snapshot on a storage array.
#define SM_ACTIVESNAP_FIELDS(F, T, S) \
    F(std::int32_t, SMSnapId)         \
    T(ArrayName)                      \
    T(SourceDevice)                   \
    T(TargetDevice)                   \
    F(std::int32_t, Status)           \
    F(std::int32_t, Flags)

/// One snapshot on a storage array (fields: SM_ACTIVESNAP_FIELDS).
class SMActiveSnapInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_ACTIVESNAP_FIELDS); the setter replaces the value.
    SM_ACTIVESNAP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMActiveSnapInfo(); }
    /// Writes every field as "Name[value] " into text (its content replaced), for log lines.
    void dump(std::string& text) const;
};

/// Request and reply of an active snap operation: the operation (1 read, 3
/// set, 5 delete), the active snaps it names and, on return, the active snaps
/// the database answered with; the error of a failed operation.
class SMActiveSnapInfoMsg {
public:
    ///@{
    /// The active snaps, in the order of their adds.
    std::vector<SMActiveSnapInfo>& getActiveSnapInfoList() { return m_list; }
    const std::vector<SMActiveSnapInfo>& getActiveSnapInfoList() const { return m_list; }
    ///@}
    ///@{
    /// Begin and end of the list of active snaps, to walk or change it in
    /// place.
    std::vector<SMActiveSnapInfo>::iterator getActiveSnapInfoListBegin() { return m_list.begin(); }
    std::vector<SMActiveSnapInfo>::iterator getActiveSnapInfoListEnd() { return m_list.end(); }
    ///@}
    /// Appends a copy of an active snap.
    void addActiveSnapInfo(const SMActiveSnapInfo& info) { m_list.push_back(info); }

    ///@{
    /// The operation (1 read, 3 set, 5 delete).
    std::int32_t getOpType() const { return m_opType; }
    void setOpType(std::int32_t opType) { m_opType = opType; }
    ///@}
    ///@{
    /// The job the operation is for.
    long long getJobId() const { return m_jobId; }
    void setJobId(long long jobId) { m_jobId = jobId; }
    ///@}
    ///@{
    /// The error code of a failed operation (0: none).
    std::int32_t getErrCode() const { return m_errCode; }
    void setErrCode(std::int32_t code) { m_errCode = code; }
    ///@}
    ///@{
    /// The error text of a failed operation.
    const std::string& getErrString() const { return m_errString; }
    void setErrString(const std::string& text) { m_errString = text; }
    ///@}

private:
    std::vector<SMActiveSnapInfo> m_list;
    std::int32_t m_opType = 0;
    long long m_jobId = 0;
    std::int32_t m_errCode = 0;
    std::string m_errString;
};

/// Disks of an application-aware virtual machine snapshot to detach: the
/// virtual machine they are mounted on (GUID), the archive file of the parent
/// index, the archive files of the children, flags and the job.
class SMAppAwareSnapInfo {
public:
    ///@{
    /// The archive file of the parent index.
    std::int32_t getParetIndexAFId() const { return m_paretIndexAFId; }
    void setParetIndexAFId(std::int32_t id) { m_paretIndexAFId = id; }
    ///@}
    ///@{
    /// The GUID of the virtual machine the disks are mounted on.
    std::string getMountVMGuid() const { return m_mountVMGuid; }
    void setMountVMGuid(const std::string& guid) { m_mountVMGuid = guid; }
    ///@}
    ///@{
    /// Begin and end of the archive files of the children, in the order of
    /// their adds.
    std::vector<std::int32_t>::const_iterator childAFIdListBegin() const { return m_childAFIds.begin(); }
    std::vector<std::int32_t>::const_iterator childAFIdListEnd() const { return m_childAFIds.end(); }
    ///@}
    /// Appends the archive file of a child.
    void addChildAFId(std::int32_t id) { m_childAFIds.push_back(id); }
    ///@{
    /// The flags of the request.
    std::int32_t getFlags() const { return m_flags; }
    void setFlags(std::int32_t flags) { m_flags = flags; }
    ///@}
    ///@{
    /// The job.
    long long getJobId() const { return m_jobId; }
    void setJobId(long long jobId) { m_jobId = jobId; }
    ///@}

private:
    std::vector<std::int32_t> m_childAFIds;
    std::int32_t m_paretIndexAFId = 0;
    std::string m_mountVMGuid;
    std::int32_t m_flags = 0;
    long long m_jobId = 0;
};

/// One snapshot operation request as a worker handles it: the request, the
/// worker's process and thread, and the volumes it covers as pairs of volume
/// id and mount volume id.
class ISSnapOpStat {
public:
    ///@{
    /// The request id.
    std::int32_t getReqId() const { return m_reqId; }
    void setReqId(std::int32_t id) { m_reqId = id; }
    ///@}
    ///@{
    /// The worker's thread id.
    std::uint64_t getWorkerThreadId() const { return m_workerThreadId; }
    void setWorkerThreadId(std::uint64_t id) { m_workerThreadId = id; }
    ///@}
    ///@{
    /// The worker's process id.
    std::uint64_t getWorkerProcessId() const { return m_workerProcessId; }
    void setWorkerProcessId(std::uint64_t id) { m_workerProcessId = id; }
    ///@}
    /// The volumes as pairs of volume id and mount volume id, in the order of
    /// their adds.
    const std::vector<std::pair<std::int32_t, std::int32_t>>& getVolumeList() const { return m_volumes; }
    /// Appends a volume and its mount volume.
    void addVolume(std::int32_t volumeId, std::int32_t mountVolumeId)
    {
        m_volumes.emplace_back(volumeId, mountVolumeId);
    }
    /// "ReqId[..] WorkerProcessId[..] WorkerThreadId[..] Volumes[id:mount ...] "
    std::string dump() const;

private:
    std::int32_t m_reqId = 0;
    std::uint64_t m_workerThreadId = 0;
    std::uint64_t m_workerProcessId = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> m_volumes;
};

ZQMMDB_API_END
