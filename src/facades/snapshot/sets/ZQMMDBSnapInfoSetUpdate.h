// Snapshot facade, sets: the steps of updating a whole volume-snapshot set
// (ZQMMDBSnapInfo::updateXDRInfoToDB of a set), and the state they share
// with the bookkeeping that follows the record writes (SetBookkeeping).
//
// The update is one unit (inside a caller's transaction, a savepoint): a
// failure at any step rolls it back, leaving the caller's transaction and
// its work alive, and gives the set back as it was handed in, with the
// reason of the failure, so it can be written again. A failure because the
// database was busy leaves the set untouched. The volume-snapshot lock is
// taken once the unit has started (and so holds the database's write lock),
// held to after the last step and released however the call ends.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"

#include <map>
#include <set>
#include <string>

namespace zqsnap {

// Tag of the update's log lines.
constexpr const char* kSetUpdateTag = "ZQMMDBSnapInfo::updateXDRInfoToDB";

// Flags of a set and of its records that the update and its bookkeeping read.
constexpr std::int64_t kVolumeFlagReplica = 0x100000000LL;           // first volume: snap replica
constexpr std::int64_t kActionFlagExSharedSnaps = 0x20000000000LL;   // set: shared snaps refreshed
constexpr std::int64_t kActionFlagExInlineReplica = 0x10000000000LL; // set: inline replica volumes

// The set's first volume, or null for a set without volumes.
inline const SMVolumeInfo* firstVolume(const SMVolSnapInfo& set)
{
    return set.numOfVolume() > 0 ? &set.volumes().front() : nullptr;
}

// The first volume's extended flags (0 without a volume).
inline std::int64_t firstVolumeFlagsEx(const SMVolSnapInfo& set)
{
    const SMVolumeInfo* first = firstVolume(set);
    return first != nullptr ? first->getVolumeFlagsEx() : 0;
}

// Snaps of a replica whose ids were refreshed from their shared snaps.
inline bool refreshesSharedSnaps(const SMVolSnapInfo& set)
{
    return (firstVolumeFlagsEx(set) & kVolumeFlagReplica) != 0 &&
        (set.getSnapActionFlagsEx() & kActionFlagExSharedSnaps) != 0;
}

// What the steps of a whole-set update share: the unit, the set as given,
// the ids each step moved and what the bookkeeping gathers.
struct SetUpdateCall {
    SetUpdateCall(const SMVolSnapInfo& set, bool volumes, bool snaps, bool metaData, bool maps, DBtran* tran)
        : jobId(set.getJobId()), volumes(volumes), snaps(snaps), metaData(metaData), maps(maps), given(set), unit(tran),
          work(unit.get())
    { }

    const long long jobId;
    // What the caller asked to write.
    const bool volumes, snaps, metaData, maps;
    // The set as given, which a failed update gives back.
    const SMVolSnapInfo given;
    // The update's unit (inside a caller's transaction, a savepoint), and
    // the transaction its statements join.
    ZqUnit unit;
    DBtran* const work;
    // Ids after the writes by the ids before (every record visited); the
    // metadata also the other way.
    std::map<int, int> volumeIds, snapIds, metaDataIds, metaDataIdsBack;
    // Each snap's id before the shared snaps were refreshed.
    std::map<const SMSnapInfo*, int> preRefreshIds;
    // External identifiers of an auxiliary copy by (new) snap id, from the
    // new snap metadata of types 27, 26, 25 and 28.
    std::map<int, std::string> extBackupVersions, extBackupInstances, extJobs, dataSets;
    // Metadata packed into one row per reference, and the ids of the entries packed.
    std::set<int> packedIds;
    SMVolSnapInfo::MetaDataList packed;
    // "<new id>:<id before>||" of each snap added, or refreshed from a shared snap.
    std::string pairs;
};

// The update of a whole set, one object per call.
class SetUpdate {
public:
    explicit SetUpdate(ZQMMDBSnapInfo& facade);

    // The operation (ZQMMDBSnapInfo::updateXDRInfoToDB of a set): 0, or the
    // facade's error code.
    int run(SMVolSnapInfo& set, bool volumes, bool snaps, bool metaData, bool maps, DBtran* tran);

private:
    using Call = SetUpdateCall;

    // Each gives 0, or -1 once abandonSetUpdate has rolled the unit back,
    // given the set back as it was and recorded the failure in the set and
    // the facade (its line written).
    int abandonSetUpdate(SMVolSnapInfo& set, Call& call);
    int startSetUpdate(SMVolSnapInfo& set, Call& call);
    int prepareSetUpdate(SMVolSnapInfo& set, Call& call);
    int updateSetMountSide(SMVolSnapInfo& set, Call& call, bool& mountSideOnly);
    int updateSetVolumes(SMVolSnapInfo& set, Call& call);
    void linkMountedVm(SMVolSnapInfo& set, Call& call, const SMVolumeInfo& volume, const std::string& guid);
    int updateSetSnaps(SMVolSnapInfo& set, Call& call);
    int repointSetMetaData(SMVolSnapInfo& set, Call& call);
    int updateSetMetaData(SMVolSnapInfo& set, Call& call);
    int updateArrayConfigMetaData(SMVolSnapInfo& set, Call& call);
    int updateSetMaps(SMVolSnapInfo& set, Call& call);
    int keepSetBookkeeping(SMVolSnapInfo& set, Call& call);
    int addReplicaRecords(SMVolSnapInfo& set, Call& call);
    int finishSetUpdate(SMVolSnapInfo& set, Call& call);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
