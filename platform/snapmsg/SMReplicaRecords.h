// Records of array replication: replica entities (an object on a storage
// array), replica groups (a source and a target entity replicating as one)
// and the request that reserves the groups and entities of a storage policy
// copy and an application (SMArrayReplicaInfo).
//
// Values like the records of snapmsg/SMRecords.h: a getter and a setter per
// field. A reservation request holds its groups and entities in lists that
// are iterated in place, so the ids the database gives can be written back.
#pragma once

#include "snapmsg/SMRecords.h"

#include <cstdint>
#include <list>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// A replica entity: array number (the array's control host id), entity type,
// the array's identifier and name of the entity, flags.
#define SM_REPLICAENTITY_FIELDS(F, T, S) \
    F(std::int32_t, ReplicaEntityId)     \
    F(std::int32_t, ArrayNum)            \
    F(std::int32_t, EntityType)          \
    T(EntityId)                          \
    T(EntityName)                        \
    F(std::uint64_t, Flags)

class SMReplicaEntityInfo {
    SM_REPLICAENTITY_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
public:
    void reset() { *this = SMReplicaEntityInfo(); }
};

// A replica group: its source and target entity (by ReplicaEntityId), the
// storage side's identifier and name of the group, type and flags; the
// outcome of its reservation in ErrorCode and ErrorString.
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

class SMReplicaGroupInfo {
    SM_REPLICAGROUP_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
public:
    void reset() { *this = SMReplicaGroupInfo(); }
};

// The reservation of the replica groups and entities of copy ReqCopyId and
// application ReqAppId (ReqJobId names the job for log lines only). The ids
// of groups and entities are the caller's provisional ones until the
// reservation writes the database's ids back; ErrorCode is its outcome.
#define SM_ARRAYREPLICA_FIELDS(F, T, S) \
    F(std::int32_t, ReqCopyId)          \
    F(std::int64_t, ReqAppId)           \
    F(std::int64_t, ReqJobId)           \
    F(std::int32_t, ErrorCode)

class SMArrayReplicaInfo {
    SM_ARRAYREPLICA_FIELDS(SM_DECLARE_NUM, SM_DECLARE_TEXT, SM_DECLARE_SECRET)
public:
    using GroupList = std::list<SMReplicaGroupInfo>;
    using EntityList = std::list<SMReplicaEntityInfo>;

    void reset() { *this = SMArrayReplicaInfo(); }

    void addReplicaGroup(const SMReplicaGroupInfo& group) { m_groups.push_back(group); }
    void addReplicaEntity(const SMReplicaEntityInfo& entity) { m_entities.push_back(entity); }
    GroupList& replicaGroups() { return m_groups; }
    const GroupList& replicaGroups() const { return m_groups; }
    EntityList& replicaEntities() { return m_entities; }
    const EntityList& replicaEntities() const { return m_entities; }

private:
    GroupList m_groups;
    EntityList m_entities;
};

ZQMMDB_API_END
