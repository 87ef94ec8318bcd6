// Snapshot facade, prune: the steps of the relation information of a copy
// and application for offline replication
// (ZQMMDBSnapInfo::getRelationInfoForOfflineRepl).
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <map>
#include <string>
#include <vector>

namespace zqsnap {

// One replica entity as read.
struct ReplicaEntityRow;

// The relation information for offline replication, one object per call.
class ReplicaRelations {
public:
    explicit ReplicaRelations(ZQMMDBSnapInfo& facade);

    // The operation, with its result.
    int relationInfo(int copyId, int appId, std::string& json, DBtran* tran);

private:
    // The entities of ids in one read: 0, or -1 with the facade's error set.
    int readReplicaEntities(const std::vector<int>& ids, std::map<int, ReplicaEntityRow>& entities, DBtran* tran);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
