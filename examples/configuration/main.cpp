// A media-management configuration from nothing: makes a management
// database in a fresh file, adds a media agent, a tape library with two
// drives, a master pool and a drive pool, and a disk library with a mount
// path, then runs the configuration listing and prints what it lists.
//
//     zq_example_configuration [database file]
//
// Without an argument the database goes into a new directory under $TMPDIR
// (or /tmp), removed at the end of a run that went through; a file that is
// given must not exist yet, and is kept.
#include "Db/Platform/MMDriveController.h"
#include "Db/Platform/MMDrivePool.h"
#include "Db/Platform/MMDriveType.h"
#include "Db/Platform/MMLibraryController.h"
#include "Db/Platform/MMMasterPool.h"
#include "Db/Tbl/MMDrive.h"
#include "Db/Tbl/MMLibrary.h"
#include "Db/Tbl/MMMountPath.h"
#include "ExampleDatabase.h"
#include "core/ZqVersion.h"
#include "db/ZqDatabase.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBMasterPoolInfo.h"
#include "facades/ZQMMDBMediaAgent.h"
#include "services/ZQClient.h"
#include "sys/ZqString.h"
#include "tables/MMKeyedInsert.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A failed step: what failed and the facade's code and text.
int failed(const char* what, const MMS2BaseError& error)
{
    // Returns -1 so that a caller can write return failed(...) directly; run turns any nonzero
    // step result into exit status 1.
    std::fprintf(stderr, "%s failed: error %d: %s\n", what, error.getErrorCode(), error.m_errorString);
    return -1;
}

// Reports a table statement's nonzero return code together with the statement's own text for that
// code, and returns -1 like failed.
int failedStatement(const char* what, DBtable& statement, int rc)
{
    std::fprintf(stderr, "%s failed: database error %d: %s\n", what, rc, statement.getErrorStr(rc));
    return -1;
}

// A row of a table the table layer writes with a new id, the id put back
// into the row. 0 or -1.
template <class Row> int addRow(const char* what, Row& row, const char* idColumn)
{
    // The keyed insert works on the row's layout and names idColumn as the column that receives
    // the new id. The callers read that id back from the row right after the insert, so later rows
    // can refer to it.
    MMKeyedInsert st(zqRowLayout(&row), &row, idColumn, nullptr);
    const int rc = st.rowInsert(true);
    return rc == 0 ? 0 : failedStatement(what, st, rc);
}

// Ids of the records that later steps link to. Each stays 0 until its step has inserted the
// record, so the steps must run in the order run calls them.
struct Built {
    int mediaAgent = 0;
    int tapeLibrary = 0;
    int diskLibrary = 0;
};

// The media agent: its client record, then the install of the media agent.
int addMediaAgent(const char* name, Built& built)
{
    // The client record must exist before its id can be looked up, so createClient comes first.
    // Both failures are reported with the client's last error text, not a facade error.
    ZQClient client(name, false, 0);
    if (client.createClient(nullptr) != 0) {
        std::fprintf(stderr, "client %s: %s\n", name, client.getLastErrorText());
        return -1;
    }
    unsigned long long id = 0;
    if (client.getClientId(id, nullptr) != 0) {
        std::fprintf(stderr, "client %s: %s\n", name, client.getLastErrorText());
        return -1;
    }
    // Later rows store this id in int fields, so only ids that fit in an int keep their value.
    built.mediaAgent = static_cast<int>(id);
    // AddHost takes a non-const char pointer, so the name is copied into a writable buffer. The +
    // 1 takes the terminating zero along.
    std::vector<char> text(name, name + std::char_traits<char>::length(name) + 1);
    ZQMMDBMediaAgent agent;
    if (agent.AddHost(text.data(), 0) != 0)
        return failed("adding the media agent", agent);
    return 0;
}

// Fills the table's own row buffer and inserts it. The generated LibraryId is then read from that
// same buffer into id. The callers pass type 1 for the tape library and 3 for the disk library.
int addLibrary(const char* name, int type, int& id)
{
    MMLibrary st(nullptr);
    MMLibrary_t& row = *st.getDataPtr();
    zqstrcpy(row.LibraryName, name);
    zqstrcpy(row.AliasName, name);
    row.LibraryTypeId = type;
    row.BaseAddress = 256;
    const int rc = st.rowInsert(true);
    if (rc != 0)
        return failedStatement("adding a library", st, rc);
    id = row.LibraryId;
    return 0;
}

// The tape library: its controller on the media agent, a master pool with a
// drive pool, a drive type and two drives, each reached through the pool.
int addTapeLibrary(Built& built)
{
    if (addLibrary("tape library 1", 1, built.tapeLibrary) != 0)
        return -1;
    // The controller links the tape library to the media agent. Both ids must already be in built,
    // which is why run calls addMediaAgent before this.
    MMLibraryController_t controller;
    zqstrcpy(controller.LibraryControllerName, "changer of ma1");
    controller.ClientId = built.mediaAgent;
    controller.LibraryId = built.tapeLibrary;
    controller.LibraryControllerSoftState = 1;
    controller.LibraryControllerEnabled = 1;
    controller.LibraryControllerActive = 1;
    if (addRow("adding the library controller", controller, "LibraryControllerId") != 0)
        return -1;

    MMMasterPool_t master;
    zqstrcpy(master.MasterPoolName, "master pool");
    master.LibraryId = built.tapeLibrary;
    // Matches the two drives the loop below adds to this master pool.
    master.NumberOfDrives = 2;
    master.MaxSwitchForHost = -1;
    master.Enabled = 1;
    if (addRow("adding the master pool", master, "MasterPoolId") != 0)
        return -1;
    ZQMMDBMasterPoolInfo masterPools;
    // Renames the pool just inserted as "master pool" to "tape pool" through the facade. This
    // needs the MasterPoolId that addRow put back into master.
    if (masterPools.setMasterpoolName(master.MasterPoolId, "tape pool", nullptr) != 0)
        return failed("naming the master pool", masterPools);

    MMDrivePool_t pool;
    zqstrcpy(pool.drivePoolName, "drive pool");
    pool.masterPoolId = master.MasterPoolId;
    pool.clientId = built.mediaAgent;
    pool.drivePoolType = 1;
    pool.enabled = 1;
    if (addRow("adding the drive pool", pool, "drivePoolId") != 0)
        return -1;
    ZQMMDBDrivePool drivePools;
    if (drivePools.setDrivepoolName(pool.drivePoolId, "tape drives of ma1", nullptr) != 0)
        return failed("naming the drive pool", drivePools);

    // The drive type gets its own id here, and each drive below takes that id as its DriveTypeId.
    MMDriveType_t type;
    zqstrcpy(type.DriveTypeName, "LTO8");
    type.capabilityNumber = 1;
    if (addRow("adding the drive type", type, "DriveTypeId") != 0)
        return -1;

    // Each pass inserts one drive and then its controller. The controller needs drive.DriveId from
    // the drive's insert, so this order cannot be swapped.
    for (int number = 1; number <= 2; ++number) {
        MMDrive st(nullptr);
        MMDrive_t& drive = *st.getDataPtr();
        const std::string name = "drive " + std::to_string(number);
        zqstrcpy(drive.DriveName, name.c_str());
        zqstrcpy(drive.AliasName, name.c_str());
        drive.MasterPoolId = master.MasterPoolId;
        drive.DriveTypeId = type.DriveTypeId;
        drive.DriveNumber = number;
        drive.DriveEnabled = 1;
        const int rc = st.rowInsert(true);
        if (rc != 0)
            return failedStatement("adding a drive", st, rc);

        // The controller ties the drive to the drive pool and the media agent. It holds the
        // drive's device path.
        MMDriveController_t access;
        zqstrcpy(access.DriveControllerName, ("access to " + name).c_str());
        access.HostId = built.mediaAgent;
        access.DriveId = drive.DriveId;
        access.DrivePoolId = pool.drivePoolId;
        access.IsActive = 1;
        access.DriveAccessible = 1;
        // Device numbers start at 0 while drive numbers start at 1: drive 1 gets /dev/nst0 and
        // drive 2 gets /dev/nst1.
        zqstrcpy(access.AccessPath, ("/dev/nst" + std::to_string(number - 1)).c_str());
        if (addRow("adding a drive controller", access, "DriveControllerId") != 0)
            return -1;
    }
    return 0;
}

// The disk library: a master pool with the media agent's disk pool and one
// mount path in it.
int addDiskLibrary(Built& built)
{
    if (addLibrary("disk library 1", 3, built.diskLibrary) != 0)
        return -1;
    MMMasterPool_t master;
    zqstrcpy(master.MasterPoolName, "disk pool");
    master.LibraryId = built.diskLibrary;
    master.Enabled = 1;
    if (addRow("adding the disk master pool", master, "MasterPoolId") != 0)
        return -1;
    // The disk pool uses the named disk type constant, where the tape drive pool above uses type
    // 1.
    MMDrivePool_t pool;
    zqstrcpy(pool.drivePoolName, "disk of ma1");
    pool.masterPoolId = master.MasterPoolId;
    pool.clientId = built.mediaAgent;
    pool.drivePoolType = MM_DRIVE_POOL_TYPE_DISK;
    pool.enabled = 1;
    if (addRow("adding the disk pool", pool, "drivePoolId") != 0)
        return -1;

    MMMountPath st(nullptr);
    MMMountPath_t& path = *st.getDataPtr();
    // Unlike the rows above, the mount path's id is set here, and rowInsert is called with false.
    path.MountPathId = 1;
    zqstrcpy(path.MountPathName, "/srv/backup/mount1");
    path.LibraryId = built.diskLibrary;
    path.MasterPoolId = master.MasterPoolId;
    path.MaxConcurrentWriters = 4;
    path.IsEnabled = 1;
    const int rc = st.rowInsert(false);
    return rc == 0 ? 0 : failedStatement("adding the mount path", st, rc);
}

// Used for the drive pool and mount path names, which the listing may leave null. Passing null to
// %s is undefined behavior, so "" is printed instead.
const char* orEmpty(const char* text) { return text != nullptr ? text : ""; }

// Walks each list of the response up to its count field. All text printed here belongs to resp, so
// print must run before freeInfoForLDConfig.
void print(ZQMMDBConfig& config, const MMGetInfoForLDConfig70Resp& resp)
{
    std::printf("Media agents (%u)\n", resp.numMediaAgents);
    for (std::uint32_t i = 0; i < resp.numMediaAgents; ++i) {
        const auto& e = resp.mediaAgentList[i];
        std::printf("  %-4d %-20s host %s, %s\n", e.clientId, e.clientName, e.netHostName,
                    e.enabled ? "enabled" : "disabled");
    }
    std::printf("Libraries (%u)\n", resp.numLibraries);
    for (std::uint32_t i = 0; i < resp.numLibraries; ++i) {
        const auto& e = resp.libraryList[i];
        std::printf("  %-4d %-20s type %d, media agent %d\n", e.libraryId, e.libraryName, e.libraryTypeId, e.clientId);
    }
    std::printf("Library controllers (%u)\n", resp.numLcps);
    for (std::uint32_t i = 0; i < resp.numLcps; ++i) {
        const auto& e = resp.lcpList[i];
        std::printf("  %-4d library %d, media agent %d\n", e.libraryControllerId, e.libraryId, e.clientId);
    }
    std::printf("Master pools (%u)\n", resp.numMasterPools);
    for (std::uint32_t i = 0; i < resp.numMasterPools; ++i) {
        const auto& e = resp.masterPoolList[i];
        std::printf("  %-4d %-20s library %d, %d drives\n", e.masterPoolId, e.masterPoolName, e.libraryId,
                    e.totalDrives);
    }
    std::printf("Drive pools (%u)\n", resp.numDrivePools);
    for (std::uint32_t i = 0; i < resp.numDrivePools; ++i) {
        const auto& e = resp.drivePoolList[i];
        std::string kind;
        // Turns the pool's type number into text. The return value is not checked, so kind may
        // stay empty and print as nothing.
        config.getDrivePoolString(e.drivePoolType, kind, 0);
        std::printf("  %-4d %-20s %s, master pool %d, media agent %d\n", e.drivePoolId, orEmpty(e.drivePoolName),
                    kind.c_str(), e.masterDrivePoolId, e.maClientId);
    }
    std::printf("Drives (%u)\n", resp.numDrives);
    for (std::uint32_t i = 0; i < resp.numDrives; ++i) {
        const auto& e = resp.driveList[i];
        std::printf("  %-4d %-20s number %d in %s\n", e.driveId, e.driveName, e.driveNumber, e.libraryName);
    }
    std::printf("Drive controllers (%u)\n", resp.numDcps);
    for (std::uint32_t i = 0; i < resp.numDcps; ++i) {
        const auto& e = resp.dcpList[i];
        std::printf("  %-4d drive %d through %s, pool %d, media agent %d\n", e.dcpId, e.driveId, e.accessPath,
                    e.drivePoolId, e.hostId);
    }
    std::printf("Mount paths (%u)\n", resp.numMountPaths);
    for (std::uint32_t i = 0; i < resp.numMountPaths; ++i) {
        const auto& e = resp.mountPathList[i];
        std::printf("  %-4d %-20s library %d\n", e.mountPathId, orEmpty(e.mountPathName), e.libraryId);
    }
}

// Everything above on the database at path: 0, or 1 once a step failed
// (its line written).
int run(ExampleDatabase& database)
{
    // Printed before the database is created, so a failed creation still shows which file it was.
    std::printf("zqmmdb %s, database %s\n\n", zqmmdbVersion(), database.path().c_str());
    if (database.create() != 0)
        return 1;

    Built built;
    // The || stops at the first failing step. Each later step relies on ids from the earlier ones:
    // the tape library needs built.mediaAgent.
    if (addMediaAgent("ma1", built) != 0 || addTapeLibrary(built) != 0 || addDiskLibrary(built) != 0)
        return 1;

    ZQMMDBConfig config;
    MMGetInfoForLDConfig70Resp resp;
    // Lists only the configuration of media agent "ma1", in full mode.
    if (config.getInfoForLDConfig({"ma1"}, MM_LDCONFIG_MODE_FULL, resp) != 0) {
        failed("the configuration listing", config);
        // The response is freed on this failure path as well as after printing.
        config.freeInfoForLDConfig(resp);
        return 1;
    }
    print(config, resp);
    config.freeInfoForLDConfig(resp);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ExampleDatabase database;
    // On a refused argument the program exits with 1 before anything is created.
    if (!database.choose(argc, argv))
        return 1;
    // finish receives run's status (0 or 1), and its result becomes the exit code.
    return database.finish(run(database));
}
