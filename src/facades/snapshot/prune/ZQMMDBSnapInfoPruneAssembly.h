// Snapshot facade, prune lists: how the rows of a prune procedure become
// volume-snapshot sets, one per deletion key (the prune lists run it for
// all three).
//
// A row names a volume-snapshot map (map id not 0) with its volume, snap,
// metadata, whether the snap itself is aged, the media agent that deletes
// and the deletion key; or, with map id 0, a metadata record of a volume
// (snap id 0) or of a snap (volume id 0). Rows of one key arrive together: a
// key that comes back after another key keeps only its later run.
//
// The lists drain their procedure first. prefetch then reads every record
// the rows name in one statement per kind (maps, volumes, snaps, metadata,
// then the control hosts and engines of those snaps) into the caches, heap
// copies by id; addRow takes the rows in order as the rows would have been
// read one by one (the first row naming a snap decides whether it is marked
// aged; a metadata record is linked to its volume or snap only by the first
// row naming it, and only when that is a metadata row), and a record the
// statements did not return is read on its own, so its failure is the
// table's own at its row. emit builds the sets from the caches. Ids of 0 or
// below name no control host, engine or map metadata and are not read.
//
// Every failure sets the facade's error (a table's code and text, or 104 when
// a copy cannot be made), writes the record's error line with the list's
// tag, and gives -1. The caches are released when the assembly goes, on
// every path.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include "tables/snapshot/sets/SMControlHostDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace zqprune {

// One row of a prune procedure, as the lists keep it.
struct PruneRow {
    long long mapId = 0;
    long long volumeId = 0;
    long long snapId = 0;
    long long metaDataId = 0;
    long long snapLinked = 0;
    long long agent = 0; // media agent for deletion
    std::string key;     // deletion key
};

class PruneSetAssembly {
public:
    PruneSetAssembly(ZQMMDBSnapInfo& facade, const char* tag);
    ~PruneSetAssembly();
    PruneSetAssembly(const PruneSetAssembly&) = delete;
    PruneSetAssembly& operator=(const PruneSetAssembly&) = delete;

    // 0, or -1 with the failure set and written.
    int prefetch(const std::vector<PruneRow>& rows);
    int addRow(const PruneRow& row);
    // Appends one set per key, keys in ascending byte order.
    int emit(std::vector<SMVolSnapInfo>& sets);

private:
    enum Kind { kMap, kVolume, kSnap, kControlHost, kEngine, kMapMetaData, kLinkedMetaData };

    template <class Record, class Row, class Table>
    int record(std::map<int, Record*>& cache, Table& table, long long id, Kind kind, Record*& out);
    template <class Record, class Row, class Table>
    int prefetchKind(std::map<int, Record*>& cache, Table& table, const char* keyColumn, std::vector<long long> ids,
                     Kind kind);
    template <class Record, class Row> Record* newRecord(const Row& row);
    int snapRecord(long long id, SMSnapInfo*& out);
    int metaDataRecord(long long id, Kind kind, SMMetaDataInfo*& out);
    int readFailed(MMS2BaseError& table, Kind kind, long long id);
    int noMemory(Kind kind, long long id);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
    const char* m_tag;

    SMVolSnapMapDB m_mapTable;
    SMVolumeDB m_volumeTable;
    SMSnapDB m_snapTable;
    SMControlHostDB m_hostTable;
    SMSnapShotEngineDB m_engineTable;
    SMMetaDataDB m_metaDataTable;

    std::map<int, SMVolumeInfo*> m_volumes;
    std::map<int, SMSnapInfo*> m_snaps;
    std::map<int, SMMetaDataInfo*> m_metaData;
    std::map<int, SMVolSnapMapInfo*> m_maps;
    std::map<int, SMSnapShotEngineInfo*> m_engines;
    std::map<int, SMControlHostInfo*> m_hosts;

    // What the rows named so far.
    std::set<int> m_seenSnaps, m_seenMetaData;
    std::map<int, std::vector<int>> m_volumeLinks, m_snapLinks;
    std::map<std::string, std::vector<int>> m_runs;
    std::map<std::string, int> m_runAgents;
    std::string m_previousKey;
    bool m_anyMapRow = false;
};

} // namespace zqprune
