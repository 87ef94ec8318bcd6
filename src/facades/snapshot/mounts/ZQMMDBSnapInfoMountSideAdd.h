// Snapshot facade, mounts: the steps of recording the mount side of a
// volume-snapshot set (ZQMMDBSnapInfo::addMountVolSnaps): the
// clone-environment entry, copies of the volume-manager metadata, a mount
// volume, mount snap and mount map per volume, snap and map, the mount-side
// metadata, the entry completed with its id maps, and the coordinator's
// target devices of a multi-node mount.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

namespace zqsnap {

// What the steps share: the tables, the clone-environment entry and the id
// maps it records.
struct MountSideAddCall;

// The record of a set's mount side, one object per call.
class MountSideAdd {
public:
    explicit MountSideAdd(ZQMMDBSnapInfo& facade);

    // The operation: 0; else the facade's code at the first failure.
    int run(SMVolSnapInfo& set, DBtran* tran);

private:
    using Call = MountSideAddCall;

    // Each gives 0, or -1 with the facade's error set and its line written.
    int addCloneEnvEntry(Call& call, DBtran* tran);
    int copyVolumeManagerMetaData(SMVolSnapInfo& set, Call& call, DBtran* tran);
    int addMountVolumes(SMVolSnapInfo& set, Call& call, DBtran* tran);
    int addMountSnaps(SMVolSnapInfo& set, Call& call, DBtran* tran);
    int addMountMaps(SMVolSnapInfo& set, Call& call, DBtran* tran);
    int addMountSideMetaData(SMVolSnapInfo& set, Call& call, DBtran* tran);
    int completeCloneEnvEntry(SMVolSnapInfo& set, Call& call, DBtran* tran);
    // A failure there is only traced.
    void copyCoordinatorTargetDevices(SMVolSnapInfo& set, DBtran* tran);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
