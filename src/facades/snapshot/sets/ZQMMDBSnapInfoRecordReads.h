// Snapshot facade: the records of the snapshot tables read by id and turned
// into their set records, for the deletion, unmount and clean-up lists.
//
// A list first names every id it will ask for (fetch...: one statement per
// kind for the whole call, each row made into its record as it arrives),
// then asks for the records one by one in the order it takes its rows. An id
// named n times is handed out n times: a copy while it is still wanted, the
// record itself the last time. An id the statement did not return, or one
// asked for more often than named, is read on its own, and so is every id of
// a kind whose statement failed: a failure is always the read of its own id,
// with the table's code and text. Reads run without a transaction of their
// own (inside the list's read scope). On failure the table object's code and
// text go into the facade (zqPassError) and the read answers the table's
// result; the caller writes its own error line.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "tables/snapshot/sets/SMControlHostDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace zqsnaprecords {

class RecordReads {
public:
    RecordReads(ZQMMDBSnapInfo& facade, MMDebug& debug)
        : m_facade(facade), m_maps(debug), m_volumes(debug), m_snaps(debug), m_metaData(debug), m_hosts(debug),
          m_engines(debug)
    { }

    // The records of ids (an id once per time it will be asked for).
    void fetchMaps(const std::vector<long long>& ids) { fetch<SMVolSnapMap_t>(m_maps, "SMVolSnapMapId", ids, m_map); }
    void fetchVolumes(const std::vector<long long>& ids) { fetch<SMVolume_t>(m_volumes, "SMVolumeId", ids, m_volume); }
    void fetchSnaps(const std::vector<long long>& ids) { fetch<SMSnap_t>(m_snaps, "SMSnapId", ids, m_snap); }
    void fetchMetaData(const std::vector<long long>& ids)
    {
        fetch<SMMetaData_t>(m_metaData, "MetaDataId", ids, m_metaDataById);
    }
    void fetchControlHosts(const std::vector<long long>& ids)
    {
        fetch<SMControlHost_t>(m_hosts, "ControlHostId", ids, m_host);
    }
    void fetchEngines(const std::vector<long long>& ids)
    {
        fetch<SMSnapShotEngine_t>(m_engines, "SnapShotEngineId", ids, m_engine);
    }
    // The metadata lists of volumes and of snaps (addVolumeMetaData,
    // addSnapMetaData).
    void fetchVolumeMetaData(const std::vector<long long>& ids) { fetchLists(SM_REF_VOLUME, ids, m_volumeLists); }
    void fetchSnapMetaData(const std::vector<long long>& ids) { fetchLists(SM_REF_SNAP, ids, m_snapLists); }

    // What a fetch read of a map or snap and still holds (null: nothing), for
    // the ids a list fetches next.
    const SMVolSnapMapInfo* fetchedMap(int id) const { return peek(m_map, id); }
    const SMSnapInfo* fetchedSnap(int id) const { return peek(m_snap, id); }

    int map(int id, SMVolSnapMapInfo& record) { return read<SMVolSnapMap_t>(m_maps, m_map, id, record); }
    int volume(int id, SMVolumeInfo& record) { return read<SMVolume_t>(m_volumes, m_volume, id, record); }
    int snap(int id, SMSnapInfo& record) { return read<SMSnap_t>(m_snaps, m_snap, id, record); }
    int metaData(int id, SMMetaDataInfo& record) { return read<SMMetaData_t>(m_metaData, m_metaDataById, id, record); }
    int controlHost(int id, SMControlHostInfo& record) { return read<SMControlHost_t>(m_hosts, m_host, id, record); }
    int engine(int id, SMSnapShotEngineInfo& record)
    {
        return read<SMSnapShotEngine_t>(m_engines, m_engine, id, record);
    }

    // Every metadata item of a volume or snap (ascending by id), appended to
    // the set as read from the database.
    int addVolumeMetaData(int volumeId, SMVolSnapInfo& set)
    {
        return addList(volumeId, set, m_volumeLists, &SMMetaDataDB::getListBySMVolumeId);
    }
    int addSnapMetaData(int snapId, SMVolSnapInfo& set)
    {
        return addList(snapId, set, m_snapLists, &SMMetaDataDB::getListBySMSnapId);
    }

private:
    // What a fetch read of one id, and how many times it is still wanted.
    template <class Value> struct Wanted {
        Value value;
        int uses = 0;
    };
    template <class Value> using Fetched = std::unordered_map<int, Wanted<Value>>;
    using MetaDataList = std::vector<SMMetaDataInfo>;

    static int idOf(const SMVolSnapMapInfo& r) { return r.getSMVolSnapMapId(); }
    static int idOf(const SMVolumeInfo& r) { return r.getSMVolumeId(); }
    static int idOf(const SMSnapInfo& r) { return r.getSMSnapId(); }
    static int idOf(const SMMetaDataInfo& r) { return r.getMetaDataId(); }
    static int idOf(const SMControlHostInfo& r) { return r.getControlHostId(); }
    static int idOf(const SMSnapShotEngineInfo& r) { return r.getSnapShotEngineId(); }

    // Hands out what a fetch read of id into out: false when it holds none.
    template <class Value> static bool take(Fetched<Value>& fetched, int id, Value& out)
    {
        const auto found = fetched.find(id);
        if (found == fetched.end())
            return false;
        if (--found->second.uses > 0) {
            out = found->second.value;
        } else {
            out = std::move(found->second.value);
            fetched.erase(found);
        }
        return true;
    }

    template <class Value> static const Value* peek(const Fetched<Value>& fetched, int id)
    {
        const auto found = fetched.find(id);
        return found == fetched.end() ? nullptr : &found->second.value;
    }

    // The times each id is wanted.
    static std::unordered_map<int, int> usesOf(const std::vector<long long>& ids)
    {
        std::unordered_map<int, int> uses;
        for (long long id : ids)
            ++uses[static_cast<int>(id)];
        return uses;
    }

    template <class Row, class Record, class Table>
    void fetch(Table& table, const char* keyColumn, const std::vector<long long>& ids, Fetched<Record>& fetched)
    {
        if (ids.empty())
            return;
        const std::unordered_map<int, int> uses = usesOf(ids);
        fetched.reserve(fetched.size() + uses.size());
        Record record;
        const int rc = table.template readEachByKeys<Row>(
            keyColumn, ids,
            [&](const Row& row) {
                record.reset();
                m_facade.copyDBToXDRInfo(record, row);
                const int id = idOf(record);
                const auto wanted = uses.find(id);
                if (wanted == uses.end())
                    return;
                Wanted<Record>& entry = fetched[id];
                entry.value = std::move(record);
                entry.uses += wanted->second;
            },
            "RecordReads::fetch", nullptr);
        if (rc != 0)
            fetched.clear(); // each id is read on its own when asked for
    }

    void fetchLists(int refType, const std::vector<long long>& ids, Fetched<MetaDataList>& lists)
    {
        if (ids.empty())
            return;
        for (const auto& wanted : usesOf(ids))
            lists[wanted.first].uses += wanted.second;
        SMMetaDataInfo record;
        const int rc = m_metaData.getEachByRefIds(refType, ids, [&](const SMMetaData_t& row) {
            const auto list = lists.find(row.RefId);
            if (list == lists.end())
                return;
            record.reset();
            m_facade.copyDBToXDRInfo(record, row);
            list->second.value.push_back(std::move(record));
        });
        if (rc != 0)
            lists.clear();
    }

    template <class Row, class Table, class Record>
    int read(Table& table, Fetched<Record>& fetched, int id, Record& record)
    {
        if (take(fetched, id, record))
            return 0;
        Row row;
        const int rc = table.getInfo(id, row, nullptr);
        if (rc != 0) {
            zqPassError(m_facade, table);
            return rc;
        }
        record.reset();
        m_facade.copyDBToXDRInfo(record, row);
        return 0;
    }

    int addList(int id, SMVolSnapInfo& set, Fetched<MetaDataList>& lists,
                int (SMMetaDataDB::*list)(int, SMMetaData_t*&, int&, DBtran*))
    {
        MetaDataList fetched;
        if (take(lists, id, fetched)) {
            for (SMMetaDataInfo& record : fetched)
                set.addMetaData(std::move(record), false);
            return 0;
        }
        MMTableList<SMMetaData_t> rows;
        const int rc = (m_metaData.*list)(id, rows.list, rows.count, nullptr);
        if (rc != 0) {
            zqPassError(m_facade, m_metaData);
            return rc;
        }
        SMMetaDataInfo record;
        for (int i = 0; i < rows.count; ++i) {
            record.reset();
            m_facade.copyDBToXDRInfo(record, rows.list[i]);
            set.addMetaData(record, false);
        }
        return 0;
    }

    ZQMMDBSnapInfo& m_facade;
    SMVolSnapMapDB m_maps;
    SMVolumeDB m_volumes;
    SMSnapDB m_snaps;
    SMMetaDataDB m_metaData;
    SMControlHostDB m_hosts;
    SMSnapShotEngineDB m_engines;

    Fetched<SMVolSnapMapInfo> m_map;
    Fetched<SMVolumeInfo> m_volume;
    Fetched<SMSnapInfo> m_snap;
    Fetched<SMMetaDataInfo> m_metaDataById;
    Fetched<SMControlHostInfo> m_host;
    Fetched<SMSnapShotEngineInfo> m_engine;
    Fetched<MetaDataList> m_volumeLists, m_snapLists;
};

} // namespace zqsnaprecords
