// Snapshot facade, sets: the steps of bringing a set read earlier into line
// with the database (ZQMMDBSnapInfo::checkAndRefreshVolSnapInfo).
//
// Sets of test clones, multi mounts, mounts with the snap-in-use lock and
// SCSI server operations are never refreshed; a live browse or a SCSI
// server mount is read anew from its mounted volumes; any other set is
// refreshed in place once a volume's mount status or a map's metadata text
// differs from the database.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <list>
#include <set>

namespace zqsnap {

// The refresh of one set, one object per call.
class SetRefresh {
public:
    explicit SetRefresh(ZQMMDBSnapInfo& facade);

    // The operation: 1 when the set is current, exempt or refreshed; 0 on
    // failure, with the facade's error set and its line written.
    int run(SMVolSnapInfo& set);

private:
    // The tables the steps share.
    struct Call;

    // Whether the set is exempt (its line written), and whether it is to be
    // rebuilt from its mounted volumes.
    bool isRefreshSkipped(const SMVolSnapInfo& set, bool& rebuild);
    // Each gives 0, or -1 with the facade's error set and its line written.
    int rebuildMountedSet(SMVolSnapInfo& set, Call& call);
    int checkVolumesAgainstDb(const SMVolSnapInfo& set, Call& call, bool& refresh);
    int checkMapMetaDataAgainstDb(const SMVolSnapInfo& set, Call& call, bool& refresh);
    int refreshVolumesAndSnaps(SMVolSnapInfo& set, Call& call);
    int refreshSetMetaData(SMVolSnapInfo& set, Call& call);
    int takePackedRow(const SMVolSnapInfo& set, const SMMetaDataInfo& row, std::list<SMMetaDataInfo>& entries,
                      std::set<int>& unpackedRows);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
