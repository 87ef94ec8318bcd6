// Snapshot facade, prune and clean-up lists: release of the records they
// cache by id.
//
// A list operation keeps one ordered map per record kind (SMVolumeInfo,
// SMSnapInfo, SMMetaDataInfo, SMVolSnapMapInfo, SMSnapShotEngineInfo,
// SMControlHostInfo) from an id to a record it made with new the first time
// it met the id. The sets it returns hold copies, so the cached records are
// released at the end of the call, on success and on every failure alike:
// once per map, volumes, snaps, metadata, maps, engines and control hosts in
// that order. The map itself is left as it is (no entry erased); its owner
// drops it right after without reading the pointers again.
//
// Private to the library's sources.
#pragma once

#include <map>

template <class Record> void DEALLOCATE_MAPS_SNAP_PRUNING(const std::map<int, Record*>& cache)
{
    for (const auto& entry : cache)
        delete entry.second; // a null entry is skipped by delete itself
}
