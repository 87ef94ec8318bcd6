// Snapshot facade: one record of the snapshot tables read by id and turned
// into its set record, for the deletion, unmount and clean-up lists
// (src/facades/snapshot/prune/ZQMMDBSnapInfoDeleteLists.cpp, ZQMMDBSnapInfoMountCleanup.cpp).
//
// Each read runs without a transaction, into a fresh row. On failure the
// table object's code and text go into the facade (zqPassError) and the
// read answers the table's result; the caller writes its own error line.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"
#include "facades/ZqFacadeSupport.h"

#include "tables/snapshot/sets/SMControlHostDB.h"
#include "tables/snapshot/sets/SMMetaDataDB.h"
#include "tables/snapshot/sets/SMSnapDB.h"
#include "tables/snapshot/sets/SMSnapShotEngineDB.h"
#include "tables/snapshot/sets/SMVolSnapMapDB.h"
#include "tables/snapshot/sets/SMVolumeDB.h"

namespace zqsnaprecords {

class RecordReads {
public:
    RecordReads(ZQMMDBSnapInfo& facade, MMDebug& debug)
        : m_facade(facade), m_maps(debug), m_volumes(debug), m_snaps(debug), m_metaData(debug), m_hosts(debug),
          m_engines(debug)
    { }

    int map(int id, SMVolSnapMapInfo& record) { return read<SMVolSnapMap_t>(m_maps, id, record); }
    int volume(int id, SMVolumeInfo& record) { return read<SMVolume_t>(m_volumes, id, record); }
    int snap(int id, SMSnapInfo& record) { return read<SMSnap_t>(m_snaps, id, record); }
    int metaData(int id, SMMetaDataInfo& record) { return read<SMMetaData_t>(m_metaData, id, record); }
    int controlHost(int id, SMControlHostInfo& record) { return read<SMControlHost_t>(m_hosts, id, record); }
    int engine(int id, SMSnapShotEngineInfo& record) { return read<SMSnapShotEngine_t>(m_engines, id, record); }

    // Every metadata item of a volume or snap (ascending by id), appended to
    // the set as read from the database.
    int addVolumeMetaData(int volumeId, SMVolSnapInfo& set)
    {
        return addList(volumeId, set, &SMMetaDataDB::getListBySMVolumeId);
    }
    int addSnapMetaData(int snapId, SMVolSnapInfo& set)
    {
        return addList(snapId, set, &SMMetaDataDB::getListBySMSnapId);
    }

private:
    template <class Row, class Table, class Record> int read(Table& table, int id, Record& record)
    {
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

    int addList(int id, SMVolSnapInfo& set, int (SMMetaDataDB::*list)(int, SMMetaData_t*&, int&, DBtran*))
    {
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
};

} // namespace zqsnaprecords
