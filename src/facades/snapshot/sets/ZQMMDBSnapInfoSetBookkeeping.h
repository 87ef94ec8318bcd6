// Snapshot facade, sets: the bookkeeping of a whole-set update, kept in line
// with the records it wrote: new-to-old snap ids, the replication status and
// external identifiers of an auxiliary copy, the copy regions of archive
// files, the mount status time of linked volumes, and the replica volumes
// and missing replica parents of an inline snap backup.
//
// Every step runs on the update's working transaction, before its commit,
// and reports to the update (SetUpdate), which undoes the whole update on a
// failure of any of them (but the job type and replication checks, which
// only decide what is written). The bookkeeping never ends the update
// itself.
#pragma once

#include "facades/snapshot/sets/ZQMMDBSnapInfoSetUpdate.h"

#include <string>

namespace zqsnap {

class SetBookkeeping {
public:
    explicit SetBookkeeping(ZQMMDBSnapInfo& facade);

    // After the record writes: snap source ids, auxiliary-copy records, copy
    // regions, linked volumes. 0, or -1 with the failure in the facade and
    // its line written.
    int keep(SMVolSnapInfo& set, SetUpdateCall& call);
    // The replica volumes of an inline snap backup and the missing parents
    // of a snap replica. 0, or -1 as keep.
    int addReplicaRecords(SMVolSnapInfo& set, SetUpdateCall& call);

private:
    void recordSnapSourceIds(SMVolSnapInfo& set, SetUpdateCall& call);
    bool isReplicatingJob(SMVolSnapInfo& set, SetUpdateCall& call, int opType);
    int updateAuxCopyRecords(SMVolSnapInfo& set, SetUpdateCall& call);
    int addCopyRegions(SMVolSnapInfo& set, SetUpdateCall& call);
    int updateLinkedVolumes(SMVolSnapInfo& set, SetUpdateCall& call);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
