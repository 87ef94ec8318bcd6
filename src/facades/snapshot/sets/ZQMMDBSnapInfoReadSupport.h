// Snapshot facade, set reads: what the plain, optimised and snap-only reads
// and the read of clone environments share. It calls no read of a set
// itself: the reads build on it.
//
// A read first drains the listing (MM_SMGetVolSnaps) into ListingRow
// entries, then reads every map, volume, snap, metadata item, engine and
// control host that the entries name in one statement per kind
// (SetRecords::prefetch, each row made into its record as it arrives), and
// then hands the records to the set entry by entry, in the listing's order,
// as the rows would have given them one by one. An id the statements did not
// return is read on its own, so that its failure is the table's own (no row:
// database error 100).
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include "facades/ZqFacadeSupport.h"

#include "tables/MMMiscDB.h"
#include "tables/snapshot/sets/SMControlHostDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zqsnapread {

// Validity marks of a listing row.
constexpr int kMarkDeleted = 2;  // map, volume, snap and metadata from the history tables
constexpr int kMarkNoVolume = 3; // the map's volume is left out

constexpr int kStatusReadFailed = 60258;

// One listing row: the five numbers a read keeps of it.
struct ListingRow {
    long long mapId;
    long long volumeId;
    long long snapId;
    long long metaDataId;
    long long mark;
};

// The listing of a request, drained. result: 0 when every row arrived; else
// the failure that stopped it (the fetch's code, or 60258 for an error row
// whose code and text are errorCode and errorText).
struct Listing {
    std::vector<ListingRow> rows;
    int fetchResult = 0;
    std::string fetchText; // the statement's text for fetchResult
    bool errorRow = false;
    int errorCode = 0;
    std::string errorText;
};

// Runs MM_SMGetVolSnaps with request and mode on tran and drains it (the
// statement closed on return). Keeps the rows before a failure.
void drainListing(const std::string& request, int mode, DBtran* tran, Listing& listing);

// The unit of its own of a read that got no transaction (unit made on
// none): started under "nSnapGetTransEnabled", otherwise left unstarted,
// its statements then running as they come. 0, or -1 (290, traced) when it
// does not start.
int startReadUnit(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, ZqUnit& unit, const char* tag);
// Commits that unit, started or not: 0, or -1 (254, failure traced).
int commitReadUnit(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, ZqUnit& unit, const char* tag, const char* failure);

// A stored packed metadata row whose text cannot be read (reason, as
// unpack gives it) fails the read that met it, never handed out as an
// entry: 60258 with its text and the reason after it, traced under tag; -1.
int packedMetaDataUnreadable(ZQMMDBSnapInfo& facade, long long jobId, const char* tag, const std::string& reason);
// The set's packed metadata unpacked in place (SMVolSnapInfo::unpackMetaData):
// 0, or -1 as packedMetaDataUnreadable fails a row that cannot be read.
int unpackSetMetaData(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const char* tag);

// Records of the kinds the reads hand to a set, fetched for a list of
// listing rows and handed out by id. Each record is made from its row as the
// row arrives (no row array) and handed out once: it moves to the caller,
// and a second request for the same id reads its row again.
class SetRecords {
public:
    SetRecords(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, DBtran* tran, const char* tag);

    // Reads what rows name: 0, or -1 with the facade's error set and traced.
    // snapsOnly: only the snaps and metadata of snap entries (the snap-only
    // read), with their engines and control hosts.
    int prefetch(const std::vector<ListingRow>& rows, bool snapsOnly);

    // The record of an id, taken from what prefetch read or, when there is
    // none, from a read of its own. 0; 1 (only with missingIsNone) when a
    // live row does not exist; -1 with the facade's error set and traced.
    int map(int id, bool deleted, SMVolSnapMapInfo& record);
    int metaData(int id, bool deleted, SMMetaDataInfo& record, bool missingIsNone = false);
    int volume(int id, bool deleted, SMVolumeInfo& record);
    int snap(int id, bool deleted, SMSnapInfo& record, bool missingIsNone = false);
    int engine(int id, SMSnapShotEngineInfo& record);
    // dfm: the text names a DFM host rather than an array.
    int controlHost(int id, bool dfm, SMControlHostInfo& record);
    // The metadata of control host id (reference type 5), ascending by id.
    int controlHostMetaData(int id, bool dfm, std::list<SMMetaDataInfo>& list);

private:
    template <class Record> using ById = std::unordered_map<int, Record>;

    template <class Row, class Record, class Table>
    int fetch(Table& table, const char* keyColumn, const std::vector<long long>& ids, ById<Record>& records);
    int fetchMaps(const std::vector<ListingRow>& rows);
    int fetchHostMetaData(const std::vector<long long>& hosts);
    template <class Record, class Table, class Live, class Deleted>
    int record(int id, bool deleted, Record& record, Table& table, ById<Record>& live, ById<Record>& gone,
               int (Table::*readLive)(int, Live&, DBtran*), int (Table::*readGone)(int, Deleted&, DBtran*),
               const char* liveWhat, const char* goneWhat, bool missingIsNone);
    int tableFailed(MMS2BaseError& table, const char* what, int id, bool withId = true);

    ZQMMDBSnapInfo& m_facade;
    SMVolSnapInfo& m_set;
    DBtran* m_tran;
    const char* m_tag;

    SMVolSnapMapDB m_maps;
    SMMetaDataDB m_metaData;
    SMVolumeDB m_volumes;
    SMSnapDB m_snaps;
    SMSnapShotEngineDB m_engines;
    SMControlHostDB m_hosts;

    ById<SMVolSnapMapInfo> m_liveMaps, m_deletedMaps;
    ById<SMMetaDataInfo> m_liveMetaData, m_deletedMetaData;
    ById<SMVolumeInfo> m_liveVolumes, m_deletedVolumes;
    ById<SMSnapInfo> m_liveSnaps, m_deletedSnaps;
    ById<SMSnapShotEngineInfo> m_engineRecords;
    ById<SMControlHostInfo> m_hostRecords;
    std::map<int, std::list<SMMetaDataInfo>> m_hostMetaData;
    std::set<long long> m_hostMetaDataRead;
};

} // namespace zqsnapread
