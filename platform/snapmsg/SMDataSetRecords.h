/// @file
/// Records of the jobs and datasets of an external data-management product
/// that auxiliary copy jobs work through: one job of that product as the
/// services report it; the members of its datasets and the snaps that hold
/// them; and the prune work of aged datasets, members and storage services
/// handed to one media agent.
///
/// Values like the records of snapmsg/SMRecords.h: a getter and a setter per
/// field.
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// One external job of an auxiliary copy job: the deployment, copy, array
/// and dataset it copied, the external product's backup version, instance and
/// job (as numbers and as its own identifier texts), their outcome and the
/// bytes moved.
#define SM_DFMJOB_FIELDS(F, T, S)        \
    F(std::int32_t, AuxCopyJobId)        \
    F(std::int32_t, KelVaneId)           \
    F(std::int32_t, ArchGroupCopyId)     \
    F(std::int32_t, ControlHostId)       \
    F(std::int32_t, DataSetId)           \
    F(std::int32_t, ExtBackupVersion)    \
    F(std::int32_t, ExtBackupInstanceId) \
    F(std::int32_t, ExtJobId)            \
    F(std::int32_t, Status)              \
    T(FailureReason)                     \
    F(std::int64_t, BytesTransfered)     \
    F(std::int32_t, Flags)               \
    T(DataSetSID)                        \
    T(ExtBackupVersionSID)               \
    T(ExtBackupInstanceSID)              \
    T(ExtJobSID)

/// One external job of an auxiliary copy job (fields: SM_DFMJOB_FIELDS).
class SMDFMJobInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_DFMJOB_FIELDS); the setter replaces the value.
    SM_DFMJOB_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMDFMJobInfo(); }
};

/// One member of a dataset of the external product: the product's identifier
/// and name of it, the dataset (by id, or by the product's identifier of it)
/// and array it belongs to, and its id in the database (DataSetMemberId, 0
/// before it is added). JobId names the job for log lines only.
#define SM_DATASETMEMBER_FIELDS(F, T, S) \
    F(std::int32_t, AppId)               \
    F(std::int32_t, ControlHostId)       \
    F(std::int32_t, DataSetId)           \
    T(ExtDataSetId)                      \
    F(std::int32_t, DataSetMemberId)     \
    T(ExtDataSetMemberId)                \
    T(ExtDataSetMemberName)              \
    F(std::int32_t, Flags)               \
    F(std::int32_t, JobId)

/// One member of a dataset of the external product (fields: SM_DATASETMEMBER_FIELDS).
class SMDataSetMemberInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_DATASETMEMBER_FIELDS); the setter replaces the value.
    SM_DATASETMEMBER_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMDataSetMemberInfo(); }
};

/// A snap that holds a dataset member. JobId names the job for log lines
/// only; Flags is carried, not stored.
#define SM_SNAPDATASETMEMBERMAP_FIELDS(F, T, S) \
    F(std::int32_t, SMSnapId)                   \
    F(std::int32_t, DataSetMemberId)            \
    F(std::int32_t, Flags)                      \
    F(std::int32_t, JobId)

/// A snap that holds a dataset member (fields: SM_SNAPDATASETMEMBERMAP_FIELDS).
class SMSnapDataSetMemberMapInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_SNAPDATASETMEMBERMAP_FIELDS); the setter replaces the value.
    SM_SNAPDATASETMEMBERMAP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMSnapDataSetMemberMapInfo(); }
};

/// Prune work: an aged dataset member with the product's identifier and name.
#define SM_DATASETMEMBEROP_FIELDS(F, T, S) \
    F(std::int32_t, DataSetMemberId)       \
    F(std::int32_t, DataSetId)             \
    T(ExtDataSetMemberId)                  \
    T(ExtDataSetMemberName)

/// Prune work (fields: SM_DATASETMEMBEROP_FIELDS).
class SMDataSetMemberOpInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_DATASETMEMBEROP_FIELDS); the setter replaces the value.
    SM_DATASETMEMBEROP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMDataSetMemberOpInfo(); }
};

/// Prune work: a dataset with the product's identifier and name, its array
/// and storage service.
#define SM_DATASETOP_FIELDS(F, T, S) \
    F(std::int32_t, DataSetId)       \
    T(ExtDataSetId)                  \
    T(ExtDataSetName)                \
    F(std::int32_t, ControlHostId)   \
    F(std::int32_t, SMRelationId)

/// Prune work (fields: SM_DATASETOP_FIELDS).
class SMDataSetOpInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_DATASETOP_FIELDS); the setter replaces the value.
    SM_DATASETOP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMDataSetOpInfo(); }
};

/// Prune work: a storage service (relation) with the product's identifier and
/// name and its array; for the services of deleted storage policies and
/// copies also the policy, the copy, whether the whole policy is deleted, and
/// the relation node the work is about.
#define SM_RELATIONOP_FIELDS(F, T, S) \
    F(std::int32_t, SMRelationId)     \
    T(ExtRelationId)                  \
    T(ExtRelationName)                \
    F(std::int32_t, ControlHostId)    \
    F(std::int32_t, ArchGroupId)      \
    F(std::int32_t, ArchGroupCopyId)  \
    F(bool, IsDeletePolicy)           \
    F(std::int32_t, SMRelationNodeId) \
    T(ExtRelationNodeId)

/// Prune work (fields: SM_RELATIONOP_FIELDS).
class SMRelationOpInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_RELATIONOP_FIELDS); the setter replaces the value.
    SM_RELATIONOP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMRelationOpInfo(); }
};

/// Operation types of SMDataSetAndMemberPruneInfo.
constexpr std::int32_t SM_DATASET_PRUNE_DATASETS = 1;         ///< aged datasets
constexpr std::int32_t SM_DATASET_PRUNE_MEMBERS = 2;          ///< aged dataset members
constexpr std::int32_t SM_DATASET_PRUNE_STORAGE_SERVICES = 3; ///< storage services of deleted policies, copies

/// The prune work of one media agent and operation type: four lists appended
/// in step (each add keeps its own copy, duplicates included).
#define SM_DATASETPRUNE_FIELDS(F, T, S) \
    F(std::int32_t, MediaAgentId)       \
    F(std::int32_t, OpType)

/// The prune work of one media agent and operation type (fields: SM_DATASETPRUNE_FIELDS).
class SMDataSetAndMemberPruneInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_DATASETPRUNE_FIELDS); the setter replaces the value.
    SM_DATASETPRUNE_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMDataSetAndMemberPruneInfo(); }

    ///@{
    /// Appends a copy to its list.
    void addDataSetMember(const SMDataSetMemberOpInfo& member) { m_dataSetMembers.push_back(member); }
    void addDataSet(const SMDataSetOpInfo& dataSet) { m_dataSets.push_back(dataSet); }
    void addStorageService(const SMRelationOpInfo& service) { m_storageServices.push_back(service); }
    void addControlHost(const SMControlHostInfo& host) { m_controlHosts.push_back(host); }
    ///@}

    ///@{
    /// A list, in the order of its adds.
    const std::vector<SMDataSetMemberOpInfo>& dataSetMembers() const { return m_dataSetMembers; }
    const std::vector<SMDataSetOpInfo>& dataSets() const { return m_dataSets; }
    const std::vector<SMRelationOpInfo>& storageServices() const { return m_storageServices; }
    const std::vector<SMControlHostInfo>& controlHosts() const { return m_controlHosts; }
    ///@}

private:
    std::vector<SMDataSetMemberOpInfo> m_dataSetMembers;
    std::vector<SMDataSetOpInfo> m_dataSets;
    std::vector<SMRelationOpInfo> m_storageServices;
    std::vector<SMControlHostInfo> m_controlHosts;
};

ZQMMDB_API_END
