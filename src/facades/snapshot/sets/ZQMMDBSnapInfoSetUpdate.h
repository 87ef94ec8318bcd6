// Snapshot facade, whole-set update: the state its steps share
// (src/facades/snapshot/sets/ZQMMDBSnapInfoSetUpdate.cpp, ZQMMDBSnapInfoSetBookkeeping.cpp).
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"

#include <map>
#include <set>
#include <string>

namespace zqsetupdate {

// Tag of the update's log lines.
constexpr const char* kTag = "ZQMMDBSnapInfo::updateXDRInfoToDB";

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

} // namespace zqsetupdate

// What the steps of a whole-set update share: the unit, the set as given,
// the ids each step moved and what the bookkeeping gathers.
struct ZQMMDB_INTERNAL ZQMMDBSnapInfo::SetUpdate {
    SetUpdate(const SMVolSnapInfo& set, bool volumes, bool snaps, bool metaData, bool maps, DBtran* tran)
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
