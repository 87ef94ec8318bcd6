#include "RoutineRuns.h"

#include <cstdlib>
#include <memory>
#include <sstream>

#include "db/DBtable.h"
#include "db/ZQDBDataType.h"

namespace {

const std::map<std::string, std::vector<std::string>> kInputs = {
    {"MMS2GetNonTalvexMediaListForGUI", {"3"}}, // the library of the medium without a volume
    {"MMS2GUISP_getExportedMediaList", {"3"}},  // the library of the medium at location 3
    {"MMProcessBadChunkInfoList",
     {"<r><h chunk=\"1\" chunkCCId=\"1\" mpId=\"1\" StoreId=\"1\" volId=\"1\" afId=\"1\" copyId=\"1\"/></r>", "1",
      "1"}},
    {"MMValidateChunksForStore", {"1", "0", "1,2"}},
    {"MM_SMAuxCopyUpdateDFM",
     {"<MM_SMAuxCopyUpdateDFM><AuxCopyJobId>1</AuxCopyJobId><KelVaneId>1</KelVaneId>"
      "<ArchGroupCopyId>1</ArchGroupCopyId><ControlHostId>1</ControlHostId><DataSetId>1</DataSetId>"
      "<ExtBackupVersion>1</ExtBackupVersion><ExtBackupInstanceId>1</ExtBackupInstanceId><ExtJobId>1</ExtJobId>"
      "<Status>1</Status><BytesTransfered>1</BytesTransfered><Flags>1</Flags></MM_SMAuxCopyUpdateDFM>",
      "0", ""}},
    {"RptGetLibListByClients", {""}},    // a condition, not a name
    {"RptGetLibraryDetails", {"(1,2)"}}, // library ids
    {"GetExportMediaList", {"1", "0", "0", "0", "0", "0"}},
    {"MMS2getMediaListByRWTimeNAGC", {"(1)", "", "0", "0"}},   // copy ids, no age condition
    {"RptGetDataSizeOnMedia", {"1", "0"}},                     // a volume
    {"MM_SMUpdateVolSnapsSMT", {"<MM_SMUpdateVolSnapsSMT/>"}}, // a request that changes nothing
    {"MM_SMGetAutoEngine", {"<MM_SMGetAutoEngine><Vendor>v1</Vendor></MM_SMGetAutoEngine>"}},
    // The prune requests; volume 3 is aged (PruneFlags 3), its array 3 has a
    // controller.
    {"MM_SMFetchPruneReq",
     {"<MM_SMFetchPruneReq><callForNewlyAgedSnaps>0</callForNewlyAgedSnaps></MM_SMFetchPruneReq>"}},
    {"MM_SMGetArrayControllersList",
     {"<MM_SMGetArrayControllersList><controlHostId>3</controlHostId></MM_SMGetArrayControllersList>", "262144"}},
    {"MM_SMFetchPruneReqDetails",
     {"<MM_SMFetchPruneReqDetails><req Eng=\"3\" Ctrl=\"3\" MAId=\"3\" IsAC=\"1\"/></MM_SMFetchPruneReqDetails>"}},
    {"MM_SMCleanupAppAwareVolumeMounts", {"0"}}, // every mount host: volume 2 is application-aware
    {"MM_SMProcessSnapPrune",
     {"<MM_SMProcessSnapPrune><useTransaction>1</useTransaction><callForNewlyAgedSnaps>0</callForNewlyAgedSnaps>"
      "</MM_SMProcessSnapPrune>"}},
    // The validations, each with its own document; volume 3 of job 3 is aged.
    {"MM_SMVolSnapsToMount",
     {"<MM_SMVolSnapsToMount><JobId>1</JobId><HostId>1</HostId><MountFlags>0</MountFlags><VolumeId>1</VolumeId>"
      "<VolumeId>2</VolumeId></MM_SMVolSnapsToMount>",
      "0", ""}},
    {"MM_SMVolSnapsToUnmount",
     {"<MM_SMVolSnapsToUnmount><JobId>1</JobId><HostId>1</HostId><OpSource>0</OpSource><VolumeId>1</VolumeId>"
      "<MountVolumeId>1</MountVolumeId><VolumeId>2</VolumeId></MM_SMVolSnapsToUnmount>",
      "0", ""}},
    {"MM_SMVolSnapsToDelete",
     {"<MM_SMVolSnapsToDelete><JobId>1</JobId><OpSource>0</OpSource><Flags>0</Flags><HostId>1</HostId>"
      "<ArrayCount>1</ArrayCount><EngineCount>1</EngineCount><VolumeId>1</VolumeId><VolumeId>2</VolumeId>"
      "</MM_SMVolSnapsToDelete>",
      "0", ""}},
    {"MM_SMVolSnapsToRevert",
     {"<MM_SMVolSnapsToRevert><JobId>1</JobId><HostId>1</HostId><VolumeId>1</VolumeId></MM_SMVolSnapsToRevert>", "0",
      ""}},
    {"MM_SMVolSnapsToPrepare", {"<MM_SMVolSnapsToPrepare><JobId>3</JobId></MM_SMVolSnapsToPrepare>", "0", ""}},
    {"MM_SMFetchSVMNameUsingArrayNum",
     {"<MM_SMFetchSVMNameUsingArrayNum><ArrayNum>1</ArrayNum></MM_SMFetchSVMNameUsingArrayNum>"}},
    {"MM_SMDeleteDFMDataSetsAndMembers",
     {"<MM_SMDeleteDFMDataSetsAndMembers><DataSet><DataSetId>1</DataSetId></DataSet></"
      "MM_SMDeleteDFMDataSetsAndMembers>",
      "0", ""}},
};

// After the rows of every table: what some routines look for that equal
// numbers in every column cannot give.
const char* const kFillChanges[] = {
    // An active sub-store (store 1): the reconstruction and fallback reads
    // look at active ones only.
    "UPDATE IdxSIDBSubStore SET InactiveMarker = 0 WHERE SubStoreId = 1",
    // A medium this system did not write: medium 3 has no volume.
    "DELETE FROM MMVolume WHERE MediaId = 3",
    // A second medium in a slot with medium 1's barcode (the duplicate
    // barcode lists).
    "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId, MediaLocation, LibraryId, ExportLocationId, mediaText1) "
    "VALUES (4, 'v1', 1, 1, 1, 1, '')",
    "INSERT INTO MMSlot (SlotId, BarCode, MediaId, LibraryId) VALUES (4, 's4', 4, 1)",
    // An application-aware volume (its mounts are cleaned up on their own).
    "UPDATE SMVolume SET VolumeFlags = 131072 WHERE SMVolumeId = 2",
    // A provisioned LUN whose unmap and one whose delete is requested.
    "UPDATE SProvLUN SET Status = 70 WHERE LUNId = 1",
    "UPDATE SProvLUN SET Status = 90 WHERE LUNId = 2",
    // An active test clone that was not made permanent.
    "UPDATE SMTestCloneDetails SET Flags = 0 WHERE Id = 1",
    // A storage service (with a node, on array 1) of a copy that is deleted.
    "INSERT INTO SMRelation (SMRelationId, ArchGroupId, ArchGroupCopyId, ExtRelationId, ControlHostId) "
    "VALUES (4, 1, 4, 'v4', 1)",
    "INSERT INTO SMRelationNode (SMRelationNodeId, SMRelationId, ExtRelationNodeId) VALUES (4, 4, 'v4')",
    // An aged dataset (on array 1): its one snap is gone.
    "INSERT INTO SMDataSet (DataSetId, ControlHostId, SMRelationId, ExtDataSetId) VALUES (4, 1, 1, 'v4')",
    "INSERT INTO SMSnapToDataSetMap (SMSnapId, DataSetId) VALUES (99, 4)",
};

std::vector<std::string> split(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, sep))
        parts.push_back(part);
    return parts;
}

} // namespace

const std::map<std::string, std::vector<std::string>>& routineInputs() { return kInputs; }

void fillEveryTable(ZqTestDatabase& db)
{
    const std::string tables = db.queryText("SELECT group_concat(name, '|') FROM (SELECT name FROM sqlite_master "
                                            "WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND name NOT LIKE "
                                            "'zq!_%' ESCAPE '!' ORDER BY name)");
    for (const std::string& table : split(tables, '|')) {
        const std::string columns =
            db.queryText("SELECT group_concat(name || ':' || upper(type), '|') FROM (SELECT name, type FROM "
                         "pragma_table_info('" +
                         table + "') ORDER BY cid)");
        for (int n = 1; n <= 3; ++n) {
            std::map<std::string, std::string> values;
            for (const std::string& column : split(columns, '|')) {
                const std::size_t colon = column.rfind(':');
                const std::string name = column.substr(0, colon);
                const std::string type = column.substr(colon + 1);
                values[name] = type.find("INT") != std::string::npos || type == "REAL"
                    ? std::to_string(n)
                    : ZqTestDatabase::lit("v" + std::to_string(n));
            }
            db.insert(table, values);
        }
    }
    for (const char* change : kFillChanges)
        db.exec(change);
}

int runRoutine(const ZqCatalogEntry& e, std::string& error, const std::vector<std::string>* inputs)
{
    std::unique_ptr<DBtable> st(e.newStatement(nullptr));
    const auto found = kInputs.find(e.name);
    const std::vector<std::string>* given = inputs != nullptr ? inputs
        : found != kInputs.end()                              ? &found->second
                                                              : nullptr;
    for (std::size_t i = 0; i < e.inputs.size(); ++i) {
        const std::string type = e.inputs[i].type;
        const bool text = type == "text" || type == "ntext";
        const std::string name = e.inputs[i].name;
        const bool inList = name.size() >= 4 && name.compare(name.size() - 4, 4, "List") == 0;
        std::string value = text ? (inList ? "('v1')" : "v1") : "1";
        if (given != nullptr && i < given->size())
            value = (*given)[i];
        if (text)
            st->BindInput(new ZQDB_string(value.c_str()));
        else if (type == "longlong")
            st->BindInput(new ZQDBInt64(std::atoll(value.c_str())));
        else
            st->BindInput(new ZQDBInt(std::atoi(value.c_str())));
    }
    int rows = 0;
    int rc;
    while ((rc = getNextRow(st.get(), &rows)) == 0) { }
    if (rc != 100) {
        error = std::to_string(rc) + ": " + st->getErrorStr(rc);
        return -1;
    }
    return rows;
}

std::vector<const ZqCatalogEntry*> routines()
{
    std::vector<const ZqCatalogEntry*> out;
    for (const ZqCatalogEntry& e : ZqDbgenCatalog::entries())
        if (e.headerType == 2 || e.headerType == 3)
            out.push_back(&e);
    return out;
}
