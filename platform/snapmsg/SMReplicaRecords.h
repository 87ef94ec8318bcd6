/// @file
/// Records of array replication: replica entities (an object on a storage
/// array), replica groups (a source and a target entity replicating as one)
/// and the request that reserves the groups and entities of a storage policy
/// copy and an application (SMArrayReplicaInfo).
///
/// Values like the records of snapmsg/SMRecords.h: a getter and a setter per
/// field. A reservation request holds its groups and entities in lists that
/// are iterated in place, so the ids the database gives can be written back.
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// A replica entity: array number (the array's control host id), entity type,
/// the array's identifier and name of the entity, flags.
#define SM_REPLICAENTITY_FIELDS(F, T, S) \
    F(std::int32_t, ReplicaEntityId)     \
    F(std::int32_t, ArrayNum)            \
    F(std::int32_t, EntityType)          \
    T(EntityId)                          \
    T(EntityName)                        \
    F(std::uint64_t, Flags)

/// A replica entity (fields: SM_REPLICAENTITY_FIELDS).
class SMReplicaEntityInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_REPLICAENTITY_FIELDS); the setter replaces the value.
    SM_REPLICAENTITY_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMReplicaEntityInfo(); }
};

/// A replica group: its source and target entity (by ReplicaEntityId), the
/// storage side's identifier and name of the group, type and flags; the
/// outcome of its reservation in ErrorCode and ErrorString.
#define SM_REPLICAGROUP_FIELDS(F, T, S) \
    F(std::int32_t, ReplicaGroupId)     \
    F(std::int32_t, SrcEntityId)        \
    F(std::int32_t, TgtEntityId)        \
    T(GroupId)                          \
    T(GroupName)                        \
    F(std::int32_t, GroupType)          \
    F(std::uint64_t, Flags)             \
    F(std::int32_t, ErrorCode)          \
    T(ErrorString)

/// A replica group (fields: SM_REPLICAGROUP_FIELDS).
class SMReplicaGroupInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_REPLICAGROUP_FIELDS); the setter replaces the value.
    SM_REPLICAGROUP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    /// Numbers 0 and texts empty.
    void reset() { *this = SMReplicaGroupInfo(); }
};

/// The reservation of the replica groups and entities of copy ReqCopyId and
/// application ReqAppId (ReqJobId names the job for log lines only). The ids
/// of groups and entities are the caller's provisional ones until the
/// reservation writes the database's ids back; ErrorCode is its outcome.
#define SM_ARRAYREPLICA_FIELDS(F, T, S) \
    F(std::int32_t, ReqCopyId)          \
    F(std::int64_t, ReqAppId)           \
    F(std::int64_t, ReqJobId)           \
    F(std::int32_t, ErrorCode)

/// The reservation of the replica groups and entities of a copy and an
/// application (fields: SM_ARRAYREPLICA_FIELDS), with its lists of groups and
/// entities.
class SMArrayReplicaInfo {
    ///@{
    /// Getter and setter of the field named in them (the fields and their
    /// types: SM_ARRAYREPLICA_FIELDS); the setter replaces the value.
    SM_ARRAYREPLICA_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
    ///@}
public:
    using GroupList = std::list<SMReplicaGroupInfo>;   ///< The groups, in insertion order.
    using EntityList = std::list<SMReplicaEntityInfo>; ///< The entities, in insertion order.

    /// Numbers 0 and texts empty.
    void reset() { *this = SMArrayReplicaInfo(); }

    /// Appends a copy of a group.
    void addReplicaGroup(const SMReplicaGroupInfo& group) { m_groups.push_back(group); }
    /// Appends a copy of an entity.
    void addReplicaEntity(const SMReplicaEntityInfo& entity) { m_entities.push_back(entity); }
    ///@{
    /// The groups, to walk or change in place.
    GroupList& replicaGroups() { return m_groups; }
    const GroupList& replicaGroups() const { return m_groups; }
    ///@}
    ///@{
    /// The entities, to walk or change in place.
    EntityList& replicaEntities() { return m_entities; }
    const EntityList& replicaEntities() const { return m_entities; }
    ///@}

private:
    GroupList m_groups;
    EntityList m_entities;
};

ZQMMDB_API_END
