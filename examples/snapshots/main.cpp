// A volume-snapshot set through the snapshot facade: makes a management
// database in a fresh file, adds the snapshot engine and the array that take
// the snaps and the statistics row of the snapshot job, then
//   - records the job's set: three volumes, two snaps (the first of two
//     volumes at once), their maps and the volume-manager metadata of a
//     volume;
//   - reads the set back whole, as a service asks for it by its job;
//   - updates it: a volume mounted on a host, the snaps' devices recorded;
//   - validates a mount of the three volumes on that host, which tells the
//     volume already mounted there from those a new mount is made for;
//   - marks the set's volumes aged and lists the snaps to prune, one set
//     per array, engine and media agent;
//   - deletes the set and reads it again: nothing of it is left.
//
//     zq_example_snapshots [database file]
//
// Without an argument the database goes into a new directory under $TMPDIR
// (or /tmp), removed at the end of a run that went through; a file that is
// given must not exist yet, and is kept.
#include "Db/Platform/SMControlHost.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/SMSnapShotEngine.h"
#include "ExampleDatabase.h"
#include "core/ZqVersion.h"
#include "db/DBtable.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBSnapInfo.h"
#include "snapmsg/SMVolSnapInfo.h"
#include "sys/ZqString.h"
#include "tables/MMKeyedInsert.h"
#include "tables/MMMiscDB.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kJob = 70;          // the snapshot job
constexpr int kMountJob = 71;     // the job that asks for the mount
constexpr int kEngine = 60;       // the snapshot engine
constexpr int kSourceClient = 5;  // the client whose volumes are snapped
constexpr int kMountHost = 21;    // the host the volumes are mounted on
constexpr int kMounted = 59;      // mount status of a mounted volume
constexpr int kVolumeManager = 2; // metadata type: the volume manager of a volume
constexpr int kAged = 3;          // prune flags of a volume whose snaps are due for pruning
constexpr int kNoSet = 60307;     // a set read that finds no volume

int failed(const char* what, const ZQMMDBSnapInfo& facade, const SMVolSnapInfo* set = nullptr)
{
    std::fprintf(stderr, "%s failed: error %d: %s\n", what, facade.getErrorCode(), facade.m_errorString);
    if (set != nullptr)
        std::fprintf(stderr, "  the set: status %d, error %d: %s\n", set->getStatus(), set->getErrorCode(),
                     set->getErrorString().c_str());
    return 1;
}

int failedStatement(const char* what, DBtable& statement, int rc)
{
    std::fprintf(stderr, "%s failed: database error %d: %s\n", what, rc, statement.getErrorStr(rc));
    return 1;
}

// What the set's snaps and its read need besides the set: the snapshot
// engine, the array (its control host, which gets a new id) and the job's
// statistics row, which a read looks up for the job's type. 0 or 1.
int addEngineArrayAndJob(int& array)
{
    SMSnapShotEngine engine(nullptr);
    SMSnapShotEngine_t& e = *engine.getDataPtr();
    e.SnapShotEngineId = kEngine;
    zqstrcpy(e.SnapEngineName, "example engine");
    zqstrcpy(e.SnapVendorName, "example vendor");
    int rc = engine.rowInsert(false);
    if (rc != 0)
        return failedStatement("adding the snapshot engine", engine, rc);

    SMControlHost_t host;
    host.SnapShotEngineId = kEngine;
    zqstrcpy(host.SMHostName, "array1");
    zqstrcpy(host.SMArrayId, "ARRAY-0001");
    host.IsEnabled = 1;
    host.IsActive = 1;
    MMKeyedInsert hostInsert(zqRowLayout(&host), &host, "ControlHostId", nullptr);
    rc = hostInsert.rowInsert(true);
    if (rc != 0)
        return failedStatement("adding the array", hostInsert, rc);
    array = host.ControlHostId;

    JMJobStats job(nullptr);
    JMJobStats_t& j = *job.getDataPtr();
    j.jobId = kJob;
    j.kelVaneId = MM_LOCAL_KELVANE_ID; // the job runs in the local deployment domain
    j.opType = 1;
    rc = job.rowInsert(false);
    return rc == 0 ? 0 : failedStatement("adding the job's statistics row", job, rc);
}

// The job's set as its snapshot job records it. Records to add carry
// provisional ids (negative here) by which the maps and metadata name
// them; the add gives each its database id.
SMVolSnapInfo newSet(int array)
{
    SMVolSnapInfo set;
    set.setJobId(kJob);
    const char* paths[] = {"/data/db", "/data/logs", "/home"};
    for (int i = 0; i < 3; ++i) {
        SMVolumeInfo volume;
        volume.setSMVolumeId(-(i + 1));
        volume.setJobId(kJob);
        volume.setSourceClientId(kSourceClient);
        volume.setSourcePath(paths[i]);
        volume.setDbOpMode(MMSM_DBOP_ADD);
        set.addVolume(volume);
    }
    const char* devices[] = {"/dev/vg_data", "/dev/vg_home"};
    for (int i = 0; i < 2; ++i) {
        SMSnapInfo snap;
        snap.setSMSnapId(-(11 + i));
        snap.setSnapShotEngineId(kEngine);
        snap.setControlHostId(array);
        snap.setSnapSourceDevice(devices[i]);
        snap.setDbOpMode(MMSM_DBOP_ADD);
        set.addSnap(snap);
    }
    // /data/db and /data/logs on the first snap, /home on the second.
    const int pairs[][2] = {{-1, -11}, {-2, -11}, {-3, -12}};
    for (const auto& pair : pairs) {
        SMVolSnapMapInfo map;
        map.setSMVolumeId(pair[0]);
        map.setSMSnapId(pair[1]);
        map.setDbOpMode(MMSM_DBOP_ADD);
        set.addVolSnapMap(map);
    }
    SMMetaDataInfo manager;
    manager.setMetaDataId(-21);
    manager.setMetaDataType(kVolumeManager);
    manager.setRefType(SM_REF_VOLUME);
    manager.setRefId(-1);
    manager.setMetaData("lvm:vg_data/lv_db");
    manager.setDbOpMode(MMSM_DBOP_ADD);
    set.addMetaData(manager);
    return set;
}

void print(const SMVolSnapInfo& set)
{
    std::printf("  volumes (%d)\n", set.numOfVolume());
    for (const SMVolumeInfo& v : set.volumes()) {
        std::printf("    %-4d %-12s client %d", v.getSMVolumeId(), v.getSourcePath().c_str(), v.getSourceClientId());
        if (v.getMountStatus() != 0)
            std::printf(", mount status %d on host %d at %s", v.getMountStatus(), v.getMountHostId(),
                        v.getMountPath().c_str());
        std::printf("\n");
    }
    std::printf("  snaps (%d)\n", set.numOfSnap());
    for (const SMSnapInfo& s : set.snaps())
        std::printf("    %-4d %-12s engine %d, array %d%s%s\n", s.getSMSnapId(), s.getSnapSourceDevice().c_str(),
                    s.getSnapShotEngineId(), s.getControlHostId(), s.getSnapDevice().empty() ? "" : ", device ",
                    s.getSnapDevice().c_str());
    std::printf("  maps (%d)\n", set.numOfVolSnapMap());
    for (const SMVolSnapMapInfo& m : set.volSnapMaps())
        std::printf("    %-4d volume %d on snap %d\n", m.getSMVolSnapMapId(), m.getSMVolumeId(), m.getSMSnapId());
    std::printf("  metadata (%d)\n", set.numOfMetaData());
    for (const SMMetaDataInfo& m : set.metaData())
        std::printf("    %-4d type %d of %s %d: %s%s\n", m.getMetaDataId(), m.getMetaDataType(),
                    m.getRefType() == SM_REF_VOLUME     ? "volume"
                        : m.getRefType() == SM_REF_SNAP ? "snap"
                                                        : "set",
                    m.getRefId(), m.getMetaData().c_str(),
                    m.getDbOpMode() == MMSM_DBOP_TRANSIENT ? " (made for the caller, not stored)" : "");
    std::printf("  snapshot engines (%d)\n", set.numOfSnapShotEngine());
    for (const SMSnapShotEngineInfo& e : set.snapEngines())
        std::printf("    %-4d %s\n", e.getSnapShotEngineId(), e.getSnapEngineName().c_str());
    std::printf("  arrays (%d)\n", set.numOfControlHost());
    for (const SMControlHostInfo& h : set.controlHosts())
        std::printf("    %-4d %s (%s)\n", h.getControlHostId(), h.getSMHostName().c_str(), h.getSMArrayId().c_str());
}

// The job's set read whole: its volumes, snaps, maps and metadata, and the
// engines and arrays its snaps name. 0 or 1.
int readSet(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set)
{
    set = SMVolSnapInfo();
    set.setJobId(kJob);
    set.setSnapJobId(kJob);
    if (facade.getVolSnapInfo(set, nullptr) != 0)
        return failed("reading the set", facade, &set);
    return 0;
}

// The set as read, changed and written back: /data/db mounted on the host,
// each snap's device as the array made it. Volumes and snaps are written;
// maps and metadata stay as they are. 0 or 1.
int updateSet(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set)
{
    SMVolumeInfo& db = *set.volumeListBegin();
    db.setMountHostId(kMountHost);
    db.setMountStatus(kMounted);
    db.setMountPath("/mnt/restore/db");
    for (auto s = set.snapListBegin(); s != set.snapListEnd(); ++s)
        s->setSnapDevice(s->getSnapSourceDevice() + "-snap" + std::to_string(s->getSMSnapId()));
    if (facade.updateXDRInfoToDB(set, true, true, false, false, nullptr) != 0)
        return failed("updating the set", facade, &set);
    return 0;
}

// A mount of every volume of the set on the host, validated: the volume
// already mounted there is given its mount path, the others none (a new
// mount is made for them). 0, or 1 when the mount is refused.
int validateMount(ZQMMDBSnapInfo& facade, const SMVolSnapInfo& stored)
{
    SMVolSnapInfo request = stored;
    request.setJobId(kMountJob);
    for (auto v = request.volumeListBegin(); v != request.volumeListEnd(); ++v) {
        v->setMountHostId(kMountHost);
        v->setMountPath("");
    }
    if (facade.mountValidation(request, nullptr) != 0)
        return failed("validating the mount", facade, &request);
    std::printf("Mount of %d volumes on host %d: may go ahead\n", request.numOfVolume(), kMountHost);
    for (const SMVolumeInfo& v : request.volumes()) {
        if (v.getMountPathFlag())
            std::printf("  %-4d %-12s already mounted there at %s\n", v.getSMVolumeId(), v.getSourcePath().c_str(),
                        v.getMountPath().c_str());
        else
            std::printf("  %-4d %-12s a new mount\n", v.getSMVolumeId(), v.getSourcePath().c_str());
    }
    return 0;
}

// The set's volumes marked aged (their prune flags written in a transaction
// of the caller's: the operation needs one), then the prune list: one set
// per array, engine and media agent, with the maps, volumes and snaps due
// for deletion. 0 or 1.
int listSnapsToPrune(ZQMMDBSnapInfo& facade, SMVolSnapInfo& stored)
{
    DBtran tran(false);
    int rc = tran.startTran();
    if (rc != 0) {
        std::fprintf(stderr, "starting a transaction failed: %s\n", tran.getErrorStr(rc));
        return 1;
    }
    if (facade.updatePruneFlags(&stored, kAged, &tran) != 0) {
        tran.rollbackTran();
        return failed("marking the set's volumes aged", facade, &stored);
    }
    rc = tran.commitTran();
    if (rc != 0) {
        std::fprintf(stderr, "committing the prune flags failed: %s\n", tran.getErrorStr(rc));
        return 1;
    }
    std::vector<SMVolSnapInfo> list;
    // The request scheduler answers 0 whatever happens; a failure shows in
    // the facade's error code.
    if (facade.getVolSnapListForSnapPruning(list, false, nullptr) != 0 || facade.getErrorCode() != 0)
        return failed("listing the snaps to prune", facade);
    std::printf("Snaps to prune: %zu set(s), one per array, engine and media agent\n", list.size());
    for (const SMVolSnapInfo& group : list) {
        std::printf("  pruned by media agent %d: %d maps\n", group.getSourceClientId(), group.numOfVolSnapMap());
        for (const SMVolumeInfo& v : group.volumes())
            std::printf("    volume %-4d %-12s prune flags %d\n", v.getSMVolumeId(), v.getSourcePath().c_str(),
                        v.getPruneFlags());
        for (const SMSnapInfo& s : group.snaps())
            std::printf("    snap %-4d   %-20s %s\n", s.getSMSnapId(), s.getSnapDevice().c_str(),
                        s.getSnapAged() ? "no live volume left on it: deleted on the array"
                                        : "still mapped to a live volume: only its maps go");
    }
    return 0;
}

// The whole set deleted (its maps, volumes, snaps and metadata in one unit),
// then read again by its job: a read that finds no volume fails with 60307.
// 0 or 1.
int deleteSet(ZQMMDBSnapInfo& facade, SMVolSnapInfo& stored)
{
    if (facade.deleteXDRInfoFromDB(stored, nullptr) != 0)
        return failed("deleting the set", facade, &stored);
    SMVolSnapInfo after;
    after.setJobId(kJob);
    after.setSnapJobId(kJob);
    if (facade.getVolSnapInfo(after, nullptr) == 0 || facade.getErrorCode() != kNoSet) {
        std::fprintf(stderr, "the deleted set is still read: error %d, %d volumes\n", facade.getErrorCode(),
                     after.numOfVolume());
        return 1;
    }
    std::printf("Deleted the set of job %d: a read of it finds no volume (%d)\n", kJob, kNoSet);
    return 0;
}

int run(ExampleDatabase& database)
{
    std::printf("zqmmdb %s, database %s\n\n", zqmmdbVersion(), database.path().c_str());
    if (database.create() != 0)
        return 1;
    int array = 0;
    if (addEngineArrayAndJob(array) != 0)
        return 1;

    ZQMMDBSnapInfo facade;
    SMVolSnapInfo set = newSet(array);
    if (facade.addXDRInfoToDB(set, nullptr) != 0)
        return failed("recording the set", facade, &set);
    std::printf("Recorded the set of job %d\n", kJob);
    print(set);

    SMVolSnapInfo stored;
    if (readSet(facade, stored) != 0)
        return 1;
    std::printf("\nRead back whole\n");
    print(stored);

    if (updateSet(facade, stored) != 0 || readSet(facade, stored) != 0)
        return 1;
    std::printf("\nUpdated and read back\n");
    print(stored);

    std::printf("\n");
    if (validateMount(facade, stored) != 0)
        return 1;

    std::printf("\n");
    if (listSnapsToPrune(facade, stored) != 0)
        return 1;
    std::printf("\n");
    return deleteSet(facade, stored);
}

} // namespace

int main(int argc, char** argv)
{
    ExampleDatabase database;
    if (!database.choose(argc, argv))
        return 1;
    return database.finish(run(database));
}
