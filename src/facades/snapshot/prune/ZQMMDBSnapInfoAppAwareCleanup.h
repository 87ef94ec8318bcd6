// Snapshot facade, prune: the steps of the application-aware mounts due for
// clean-up (ZQMMDBSnapInfo::getVolSnapListForCleanupAppAware): the
// procedure's rows drained, each record read once while the rows are taken,
// one set per key's last run of maps, and the GUID of the mounted virtual
// machine on the flagged volumes.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <vector>

namespace zqsnap {

// What the steps share: the reads, the records read so far, the runs of
// each key and the row being taken.
struct AppAwareCall;

// The clean-up list of application-aware mounts, one object per call.
class AppAwareCleanup {
public:
    explicit AppAwareCleanup(ZQMMDBSnapInfo& facade);

    // The operation: 0; on the first failure the facade's error code, list
    // empty.
    int run(std::vector<SMVolSnapInfo>& list, DBtran* tran);

private:
    using Call = AppAwareCall;

    // Each row step gives 0, or the failure code with the facade's error set
    // and its line written.
    int takeAppAwareMapRow(Call& call);
    int takeAppAwareMetaDataRow(Call& call);
    void addMountedVmGuids(Call& call, SMVolSnapInfo& set);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
