// Lists at scale. A database made by zqCreateDatabase is filled through its
// real tables with N entities of each kind (media agents, libraries, library
// controllers, master pools, drive pools, drives, drive controllers, mount
// paths with their media and sides, devices with controllers, Centeras, DRUs,
// copy managers, ten volumes per mount path), for N = 100, 1,000 and 10,000.
// On it the benchmarks time, each against the same joins run with the raw
// SQLite API in this process:
//   - the configuration listing (ZQMMDBConfig::getInfoForLDConfig, full mode,
//     every media agent named);
//   - the device, mount path (one library), drive and drive pool lists;
//   - single-row reads: a drive's information, a mount path record;
//   - the listing's peak heap against the size of the response it returns;
//   - the listing's response arrays alone, made and released (what fresh
//     memory for the response costs before a row is read);
//   - reads through facades from eight threads against one.
// The summary at the end gives the ratios and the time per entity.
//
//   zq_bench_lists [--sizes=100,1000,10000] [benchmark flags]
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ZqBenchDatabase.h"
#include "ZqBenchSummary.h"
#include "ZqHeapMeter.h"
#include "facades/ZQMMDBCentera.h"
#include "facades/ZQMMDBConfig.h"
#include "facades/ZQMMDBCopyManager.h"
#include "facades/ZQMMDBDRUInfo.h"
#include "facades/ZQMMDBDcpInfo.h"
#include "facades/ZQMMDBDeviceInfo.h"
#include "facades/ZQMMDBDriveInfo.h"
#include "facades/ZQMMDBDrivePool.h"
#include "facades/ZQMMDBLibInfo.h"
#include "facades/ZQMMDBMasterPoolInfo.h"
#include "facades/ZQMMDBMountPath.h"
#include "sys/ZqSettings.h"

namespace {

// ---------------------------------------------------------------- database

constexpr int kVolumesPerMountPath = 10;
// Drive types run from 1 to 10. Drives and master pools take type (i % kDriveTypes) + 1, so drive
// 25 has type 6. Each type is mapped to two recording formats, which is why kRecordingFormats is
// twice this count.
constexpr int kDriveTypes = 10;
constexpr int kMediaTypes = 3;
// Type t is given formats 2t-1 and 2t, so the 20 formats are each used by exactly one drive type.
constexpr int kRecordingFormats = 20;
// Library 1 gets LibraryTypeId 3, and every medium and mount path is placed in it. The mount path
// list of this library therefore returns all n paths.
constexpr int kDiskLibrary = 1; // holds every mount path
// This is the entityType written into APP_CredentialAssoc for device controllers.
// kRawDevicesWithCredentials joins on the same value written as a literal, so the two must change
// together.
constexpr int kCredentialEntityDeviceController = 186;

// Pads the number to five digits: numbered("ma", 42) gives "ma00042". Numbers above 99999 simply
// print wider. snprintf truncates a result longer than 63 characters.
std::string numbered(const char* prefix, int i)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%05d", prefix, i);
    return buf;
}

// The same function names both the APP_Client rows and the list the listings ask for, so the names
// always match the stored clients.
std::string maName(int i) { return numbered("ma", i); }

// Inserts rows into one table: each call binds its values in order.
class Inserter {
public:
    // Builds one INSERT for the table and prepares it once. For columns {a, b} on table t it
    // produces "INSERT INTO t (a, b) VALUES (?, ?)". The prepare result is passed to zqBenchCheck
    // with the table named.
    Inserter(sqlite3* db, const std::string& table, const std::vector<std::string>& columns) : m_db(db)
    {
        std::string cols, marks;
        for (const std::string& c : columns) {
            // The first column gets no separator. Each later one is preceded by ", ", and the
            // placeholders are built the same way.
            cols += (cols.empty() ? "" : ", ") + c;
            marks += marks.empty() ? "?" : ", ?";
        }
        const std::string sql = "INSERT INTO " + table + " (" + cols + ") VALUES (" + marks + ")";
        zqBenchCheck(sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr), db, "prepare " + table);
        // The table name is kept only for the message row() passes to zqBenchCheck.
        m_table = table;
    }
    // The single statement is finalized here. Copying is deleted so it is finalized exactly once.
    ~Inserter() { sqlite3_finalize(m_stmt); }
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;

    // The implicit constructors let one braced list mix ints, long longs and texts. isText chooses
    // the bind call, and ints and long longs are both bound as 64-bit integers.
    struct Value {
        Value(long long v) : isText(false), number(v) { }
        Value(int v) : isText(false), number(v) { }
        Value(const std::string& v) : isText(true), text(v) { }
        Value(const char* v) : isText(true), text(v) { }
        bool isText;
        long long number = 0;
        std::string text;
    };

    // Binds the values to parameters 1, 2, … in list order, so the list must follow the column
    // order given to the constructor. A value left off the end stays NULL, because bindings are
    // cleared after every row.
    void row(std::initializer_list<Value> values)
    {
        int index = 1;
        for (const Value& v : values) {
            if (v.isText)
                sqlite3_bind_text(m_stmt, index, v.text.c_str(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(m_stmt, index, v.number);
            ++index;
        }
        zqBenchCheck(sqlite3_step(m_stmt), m_db, "insert into " + m_table);
        // Reset and clear so the next row starts from a clean statement, with nothing left bound
        // from this one.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::string m_table;
};

// Fills a new database with n entities of each kind.
void fill(sqlite3* db, int n)
{
    // One NAS client per ten media agents, with at least one: n = 100 gives 10 and n = 10 gives 1.
    // Their client ids follow the agents' at n+1 … n+nasClients.
    const int nasClients = std::max(1, n / 10);
    // A single transaction wraps every insert. The inserters live in the inner block, so all
    // statements are finalized before COMMIT runs.
    zqBenchCheck(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    {
        Inserter client(db, "APP_Client", {"id", "name", "net_hostname", "simOperatingSystemId", "status"});
        Inserter host(db, "MMHost",
                      {"ClientId", "MmHostType", "MmHostSoftState", "MmHostEnabled", "OfflineReason", "Attribute"});
        Inserter prop(db, "APP_ClientProp", {"componentNameId", "attrName", "attrType", "attrVal"});
        for (int i = 1; i <= n; ++i) {
            // Media agent i gets client id i and OS id 1. Its MMHost and install-directory
            // property rows use the same id.
            client.row({i, maName(i), maName(i) + ".example.com", 1, 0});
            host.row({i, 1, 1, 1, 0, 0});
            prop.row({i, "InstallDir", 1, "/opt/zq/" + maName(i)});
        }
        // NAS clients get OS id 2 and the ids after the agents, so they never collide with the
        // agents' ids.
        for (int k = 1; k <= nasClients; ++k)
            client.row({n + k, numbered("nas", k), numbered("nas", k) + ".example.com", 2, 0});

        Inserter driveType(db, "MMDriveType",
                           {"DriveTypeId", "DriveTypeName", "DriveCategory", "MaxSoftErrsSinceClean",
                            "MaxSoftErrsLifeTime", "MaxHardErrsSinceClean", "MaxHardErrsLifeTime",
                            "MaxMinutesUsedSinceClean", "MaxMinutesUsedLifeTime", "capabilityNumber",
                            "CleaningDurationSec"});
        for (int t = 1; t <= kDriveTypes; ++t)
            driveType.row({t, numbered("LTO-", t), t % 3, 100, 1000, 10, 100, 600, 60000, t % 2, 120});
        Inserter format(db, "MMRecordingFormats", {"RecordingFormatId", "RecordingFormatName", "RecordingFormatValue"});
        for (int f = 1; f <= kRecordingFormats; ++f)
            format.row({f, numbered("format-", f), f});
        Inserter typeFormat(db, "MMDriveTypeToRecFormat", {"DriveTypeId", "RecordingFormatId"});
        // Type 3, for example, maps to formats 5 and 6. Every drive's information therefore lists
        // exactly two recording formats, which readDriveInfo checks.
        for (int t = 1; t <= kDriveTypes; ++t) {
            typeFormat.row({t, 2 * t - 1});
            typeFormat.row({t, 2 * t});
        }
        Inserter mediaType(db, "MMMediaType",
                           {"MediaTypeId", "MediaTypeName", "DefaultMaxReaders", "DefaultMaxConcurrentWriters",
                            "DefaultMaxReadersAndWriters"});
        // The three media types scale their default reader and writer limits by t. These defaults
        // are what the mount path joins read through each medium.
        for (int t = 1; t <= kMediaTypes; ++t)
            mediaType.row({t, numbered("disk-", t), 10 * t, 5 * t, 15 * t});

        Inserter library(db, "MMLibrary",
                         {"LibraryId", "LibraryName", "AliasName", "LibraryTypeId", "LibraryVendor", "LibraryModel",
                          "FirmwareRevision", "SerialNumber", "WWNNumber", "BaseAddress", "DriveCount", "ExternalGUID",
                          "PrivateData", "ConfigParams", "LibraryEnabled"});
        Inserter libraryController(db, "MMLibraryController",
                                   {"LibraryControllerId", "LibraryControllerName", "ClientId", "LibraryId",
                                    "LibraryControllerSoftState", "LibraryControllerType", "LibraryControllerEnabled",
                                    "LibraryControllerActive", "ConnectionType", "SCSIId"});
        Inserter masterPool(db, "MMMasterPool",
                            {"MasterPoolId", "MasterPoolName", "SoftState", "Enabled", "LibraryId", "NumberOfDrives",
                             "MaxSwitchForHost", "DriveTypeId"});
        Inserter ndmp(db, "MMNDMPHostInfo", {"NDMPHostId", "UserName", "Password", "NasClientId"});
        Inserter drivePool(db, "MMDrivePool",
                           {"drivePoolId", "drivePoolName", "softState", "enabled", "masterPoolId", "drivePoolType",
                            "clientId", "ndmpHostId", "copyManagerCtrlId", "costCategoryId", "description"});
        Inserter drive(db, "MMDrive",
                       {"DriveId",       "DriveName",    "AliasName",   "DriveSoftState",       "DriveEnabled",
                        "DriveBroken",   "MasterPoolId", "DriveVendor", "DriveModel",           "FirmwareRevision",
                        "SerialNumber",  "WWNNumber",    "DriveTypeId", "DriveNumber",          "NumMountsLifeTime",
                        "LastCleantime", "ExternalGUID", "PrivateData", "SCSIDeviceIdentifier", "Attributes"});
        Inserter driveController(db, "MMDriveController",
                                 {"DriveControllerId", "DriveControllerName", "HostId", "SoftState", "IsActive",
                                  "DriveControllerType", "DriveAccessible", "DriveId", "DrivePoolId", "ScsiId",
                                  "AccessPath"});
        Inserter resource(db, "MMResource", {"MasterPoolId", "DriveId", "LogicallyReleased", "LibraryId"});
        // NDMP host k belongs to NAS client n+k. kRawDrivePools reaches that client through
        // NasClientId.
        for (int k = 1; k <= nasClients; ++k)
            ndmp.row({k, "root", numbered("stored-", k), n + k});
        // One library, library controller, master pool, drive pool, drive and drive controller are
        // made per i, all keyed by i. Master pool i lies in library i, drive i is in master pool
        // i, and controller i serves drive i from drive pool i on host i.
        for (int i = 1; i <= n; ++i) {
            const bool disk = i == kDiskLibrary;
            // Library 1 gets type 3 and the others type 1. Even-numbered libraries get an empty
            // ExternalGUID.
            library.row({i, numbered("library", i), numbered("alias", i), disk ? 3 : 1, "Vendor", "Model-T950", "4.20",
                         numbered("SN-L", i), numbered("WWN-L", i), 256, 16, i % 2 ? numbered("guid", i) : "",
                         "private library data", "config=1", 1});
            libraryController.row({i, numbered("lcp", i), i, i, 1, 1, 1, 1, 0, "0:0:1:0"});
            // The master pool's drive type uses the same formula as drive i's type, so pool and
            // drive agree.
            masterPool.row({i, numbered("master", i), 1, 1, i, 4, 2, (i % kDriveTypes) + 1});
            // Every tenth drive pool has type 3 and names an NDMP host, wrapping over the NAS
            // clients. At n = 100 with 10 clients, pool 10 takes host 1 and pool 100 takes (10-1)
            // % 10 + 1 = 10. Other pools get host 0, which the raw join only consults for type 3.
            const bool ndmpPool = i % 10 == 0;
            drivePool.row({i, numbered("pool", i), 1, 1, i, ndmpPool ? 3 : 1, i,
                           ndmpPool ? (i / 10 - 1) % nasClients + 1 : 0, 0, 0, "drive pool"});
            drive.row({i,
                       numbered("drive", i),
                       numbered("drive-alias", i),
                       1,
                       1,
                       0,
                       i,
                       "Vendor",
                       "ULT3580",
                       "G9Q1",
                       numbered("SN-D", i),
                       numbered("WWN-D", i),
                       (i % kDriveTypes) + 1,
                       1,
                       i,
                       1700000000LL + i,
                       numbered("dguid", i),
                       "private drive data",
                       numbered("scsi-", i),
                       0});
            // Each drive has exactly one active controller. kRawDriveInfo's subquery therefore
            // finds controller i, and the facade's ctrlFound check holds.
            driveController.row({i, numbered("dcp", i), i, 1, 1, 1, 1, i, i, "0:0:2:0", numbered("/dev/nst", i)});
            // MMResource gets a row only for every hundredth drive, so sizes below 100 have none.
            if (i % 100 == 0)
                resource.row({i, i, 0, i});
        }

        // Every medium lies in the disk library, with its media type cycling 1..3. Side i belongs
        // to medium i, and mount path i uses side i.
        Inserter media(db, "MMMedia", {"MediaId", "UniqueId", "BarCode", "MediaTypeId", "LibraryId", "MediaFlags"});
        Inserter side(db, "MMMediaSide", {"MediaSideId", "MediaId", "sideName", "sideCounter4", "CapacityMB"});
        Inserter mountPath(db, "MMMountPath",
                           {"MountPathId", "MountPathName", "MediaSideId", "UserName", "UserPassword", "IsEnabled",
                            "NumberOfWriters", "MaxConcurrentWriters", "IsOffline", "OfflineReason", "MountPathTypeId",
                            "MaxDataToWriteMB", "MagneticSpaceRsrvInMB", "Attribute", "MasterPoolId", "LibraryId",
                            "MagneticChunkFileIncrSizeMB"});
        Inserter volume(db, "MMVolume",
                        {"VolumeName", "MediaId", "MediaSideId", "CurrMountPathId", "VolumeFlags", "VolumeState",
                         "LogicalBytesMB", "PhysicalBytesMB", "RecordingFormatId"});
        Inserter device(db, "MMDevice",
                        {"deviceId", "deviceName", "deviceNumber1", "deviceNumber2", "deviceNumber3", "deviceNumber5",
                         "deviceNumber6", "deviceNumber12", "deviceNumber18", "deviceText"});
        Inserter deviceController(db, "MMDeviceController",
                                  {"deviceControllerId", "clientId", "deviceId", "deviceControllerActive",
                                   "deviceControllerEnabled", "SNRVolumeId", "userName", "userPassword", "folder",
                                   "DeviceAccessType", "credentialAssocId"});
        Inserter credential(db, "APP_CredentialAssoc", {"assocId", "credentialId", "entityId", "entityType"});
        Inserter storage(db, "MMMountPathToStorageDevice", {"MountPathId", "DeviceId", "DeviceControllerId"});
        Inserter centera(db, "MMCenteraInfo",
                         {"CenteraId", "centeraText1", "centeraText2", "centeraText3", "centeraText4",
                          "centeraValue1First", "centeraNumber"});
        Inserter accessNode(db, "MMCenteraAccessNode", {"AccessNodeId", "AccessNodeText", "CenteraId"});
        Inserter dru(db, "MMDRUInfo", {"druId", "druText1", "druText2", "druText3", "druValue", "druValue2"});
        Inserter copyManager(db, "MMCopyManager",
                             {"copyManagerId", "copyMgrName", "manufacturer", "model", "firmwareRevision",
                              "serialNumber", "wwnNumber", "copyManagerType", "concurrencyLimit"});
        Inserter copyManagerCtrl(db, "MMCopyManagerCtrl",
                                 {"copyMgrCtrlId", "clientId", "copyManagerId", "scsiId", "accessPath"});
        int deviceControllerId = 0;
        for (int i = 1; i <= n; ++i) {
            media.row({i, numbered("uid-", i), numbered("MP", i), (i % kMediaTypes) + 1, kDiskLibrary, 0});
            side.row({i, i, "A", 500000LL + i, 1000000});
            // Types: 1 on a Centera, 2 on a storage device, 0 a plain path.
            const int type = i % 4 == 0 ? 1 : (i % 4 == 1 ? 2 : 0);
            // Names spread over seven directories, disk0 to disk6. MaxConcurrentWriters is -1 for
            // odd i and 5 for even i.
            mountPath.row({i, "/mnt/zq/disk" + std::to_string(i % 7) + "/" + numbered("mp", i), i, "svc-user",
                           "stored-password", 1, 2, i % 2 ? -1 : 5, 0, 0, type, 100000, 1024, 0, kDiskLibrary,
                           kDiskLibrary, 64});
            // Volume names are V_ followed by i*10+v, so mount path 3 holds V_00030 … V_00039 and
            // names never repeat across paths.
            for (int v = 0; v < kVolumesPerMountPath; ++v)
                volume.row({numbered("V_", i * kVolumesPerMountPath + v), i, i, i, 0, 1, 10, 10, 1});
            device.row({i, numbered("device", i), 1, 2, 3, 5, 6, 12, 18, "device text"});
            // Every fourth device gets two controllers and the rest one. deviceControllerId counts
            // across all devices, so at n = 100 the ids run 1..125 without gaps. A second
            // controller belongs to the next media agent, (i % n) + 1, which wraps to 1 at i = n.
            const int controllers = i % 4 == 0 ? 2 : 1;
            for (int c = 0; c < controllers; ++c) {
                ++deviceControllerId;
                // Every tenth controller id gets a credential association whose assocId and
                // entityId both equal that id. This is exactly what kRawDevicesWithCredentials'
                // join requires.
                const bool withCredential = deviceControllerId % 10 == 0;
                deviceController.row({deviceControllerId, c == 0 ? i : (i % n) + 1, i, 1, 1, 0, "dev-user",
                                      "stored-device-password", numbered("/export/f", i), 1,
                                      withCredential ? deviceControllerId : 0});
                if (withCredential)
                    credential.row({deviceControllerId, 7, deviceControllerId, kCredentialEntityDeviceController});
            }
            // Mount path i is linked to storage id i. Centera i and device i both exist, so a type
            // 1 path finds Centera i and a type 2 path finds device i.
            storage.row({i, i, i});
            centera.row({i, numbered("centera", i), "pool-a", "profile", "cluster", 1, i});
            accessNode.row({i, numbered("10.0.0.", i), i});
            dru.row({i, numbered("dru", i), "text2", "text3", i, 0});
            copyManager.row(
                {i, numbered("copymgr", i), "Vendor", "CM-1", "1.0", numbered("SN-C", i), numbered("WWN-C", i), 1, 4});
            copyManagerCtrl.row({i, i, i, "0:0:3:0", numbered("/dev/cm", i)});
        }
    }
    // Nothing is visible to other connections until this commit succeeds.
    zqBenchCheck(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    // ANALYZE records table statistics for the query planner once the tables are full, before any
    // benchmark reads them.
    zqBenchCheck(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), db, "analyze");
}

struct Database : ZqBenchDatabase {
    // Holds the names in id order, ma00001 … for ids 1..n, as passed to every listing call.
    std::vector<std::string> names; // every media agent's client name
};

// This filler runs for a database of size d.n. It records the names in the same order fill() gave
// the clients their ids.
ZqBenchDatabases<Database> g_databases("zq_bench_lists", [](sqlite3* db, Database& d) {
    fill(db, d.n);
    for (int i = 1; i <= d.n; ++i)
        d.names.push_back(maName(i));
});

Database& databaseFor(int n) { return g_databases.forSize(n); }

// The facades' database for this run (set once, before the threads start).
void useDatabase(const benchmark::State& state) { g_databases.use(state); }

// ---------------------------------------------------------------- raw SQLite

// Statements run with the raw SQLite API on a connection of its own: every
// column of every row is copied out (texts into a buffer, numbers summed), as
// a reader that wants the values must.
class RawDb {
public:
    // The connection is read-only and opened with SQLITE_OPEN_NOMUTEX, so it must be used from one
    // thread at a time. The raw benchmarks are registered without extra threads.
    explicit RawDb(const std::string& path)
    {
        zqBenchCheck(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr), m_db,
                     "open");
    }
    // Cached statements are finalized before the close, because sqlite3_close refuses to close
    // while statements remain unfinalized.
    ~RawDb()
    {
        for (auto& s : m_statements)
            sqlite3_finalize(s.second);
        sqlite3_close(m_db);
    }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // The cache is keyed by the full SQL text. The first call prepares the statement as
    // persistent, and later calls return the same statement, which must come back reset; rows()
    // does that. Error messages show only the first 60 characters of the SQL.
    sqlite3_stmt* statement(const std::string& sql)
    {
        auto it = m_statements.find(sql);
        if (it != m_statements.end())
            return it->second;
        sqlite3_stmt* st = nullptr;
        zqBenchCheck(sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), m_db,
                     "prepare " + sql.substr(0, 60));
        m_statements[sql] = st;
        return st;
    }

    // The body of a procedure as stored in the database, its in-list taken
    // apart by json_each(?9) (the same set of names) so that it runs here.
    std::string body(const char* procedure)
    {
        sqlite3_stmt* st = statement("SELECT body FROM zq_routine WHERE name = ?1");
        sqlite3_bind_text(st, 1, procedure, -1, SQLITE_STATIC);
        std::string text;
        if (sqlite3_step(st) == SQLITE_ROW)
            text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_reset(st);
        // A missing or empty body throws. A throw during a run reaches main's catch, which reports
        // it and exits with 1.
        if (text.empty())
            throw std::runtime_error(std::string("no body for ") + procedure);
        // Each zq_inlist( … ) call, including nested parentheses, is replaced with json_each(?9).
        // depth starts at 1 after the opening parenthesis, and end stops one past the matching
        // ')'. For example, "x IN zq_inlist(?1, f(a))" becomes "x IN json_each(?9)". The outer
        // loop repeats until no call is left.
        for (std::size_t at; (at = text.find("zq_inlist(")) != std::string::npos;) {
            std::size_t end = at + std::strlen("zq_inlist(");
            for (int depth = 1; end < text.size() && depth > 0; ++end)
                depth += text[end] == '(' ? 1 : (text[end] == ')' ? -1 : 0);
            text.replace(at, end - at, "json_each(?9)");
        }
        return text;
    }

    // Steps every row of st, copying every column; the row count.
    long long rows(sqlite3_stmt* st)
    {
        long long n = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(st);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                    const unsigned char* text = sqlite3_column_text(st, c);
                    std::size_t size = static_cast<std::size_t>(sqlite3_column_bytes(st, c));
                    // Texts longer than the buffer are cut to 4095 bytes, leaving room for the
                    // terminator.
                    if (size >= sizeof m_text)
                        size = sizeof m_text - 1;
                    std::memcpy(m_text, text, size);
                    m_text[size] = '\0';
                } else {
                    m_sum += sqlite3_column_int64(st, c);
                }
            }
            ++n;
        }
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        // DoNotOptimize keeps the copies and the sum from being dropped as unused work.
        benchmark::DoNotOptimize(m_sum);
        benchmark::DoNotOptimize(m_text);
        return n;
    }

private:
    sqlite3* m_db = nullptr;
    std::map<std::string, sqlite3_stmt*> m_statements;
    char m_text[4096];
    long long m_sum = 0;
};

// One raw connection per size, made on first use. They are kept until main clears the map, before
// the databases are removed.
std::map<int, std::unique_ptr<RawDb>> g_raw;

RawDb& rawFor(int n)
{
    auto it = g_raw.find(n);
    if (it != g_raw.end())
        return *it->second;
    RawDb* raw = new RawDb(databaseFor(n).path);
    g_raw[n].reset(raw);
    return *raw;
}

// Builds a JSON array of the names: {"ma00001", "ma00002"} gives ["ma00001","ma00002"], and an
// empty list gives []. Names go in without escaping; maName's names contain no quotes or
// backslashes.
std::string jsonNames(const std::vector<std::string>& names)
{
    std::string json = "[";
    for (const std::string& name : names)
        json += (json.size() > 1 ? ",\"" : "\"") + name + "\"";
    return json + "]";
}

// ---------------------------------------------------------------- raw queries

// The listing's tables read whole, with the joins their entries need.
const char kRawCenteras[] = "SELECT * FROM MMCenteraInfo ORDER BY CenteraId";
// This table and MMDRUInfo are read whole, in id order, as the listing reads them.
const char kRawAccessNodes[] = "SELECT * FROM MMCenteraAccessNode ORDER BY AccessNodeId";
const char kRawDrus[] = "SELECT * FROM MMDRUInfo ORDER BY druId";
// Every device with each of its controllers; the LEFT JOIN keeps a device without controllers as
// one row. The credential column is filled only when assocId, entityId and type all match. At n =
// 100 this yields 125 rows. deviceNumber7 to deviceNumber10 are never filled and read as NULL.
const char kRawDevicesWithCredentials[] =
    "SELECT d.deviceId, d.deviceName, d.deviceNumber1, d.deviceNumber2, d.deviceNumber3, d.deviceNumber5, "
    "d.deviceNumber6, d.deviceNumber7, d.deviceNumber8, d.deviceNumber9, d.deviceNumber10, d.deviceNumber12, "
    "d.deviceNumber18, c.deviceControllerId, c.clientId, c.deviceControllerActive, c.deviceControllerEnabled, "
    "c.SNRVolumeId, c.userName, c.userPassword, c.folder, c.DeviceAccessType, a.credentialId "
    "FROM MMDevice d LEFT JOIN MMDeviceController c ON c.deviceId = d.deviceId "
    "LEFT JOIN APP_CredentialAssoc a ON a.assocId = c.credentialAssocId AND a.entityId = c.deviceControllerId "
    "AND a.entityType = 186 ORDER BY d.deviceId, c.deviceControllerId";
// The same device and controller rows without the credential join. The device list benchmark
// compares the facade against this.
const char kRawDevices[] =
    "SELECT d.deviceId, d.deviceName, d.deviceNumber1, d.deviceNumber2, d.deviceNumber3, d.deviceNumber5, "
    "d.deviceNumber6, d.deviceNumber7, d.deviceNumber8, d.deviceNumber9, d.deviceNumber10, d.deviceNumber12, "
    "c.deviceControllerId, c.clientId, c.deviceControllerActive, c.deviceControllerEnabled, c.SNRVolumeId, "
    "c.userName, c.userPassword, c.folder, c.DeviceAccessType "
    "FROM MMDevice d LEFT JOIN MMDeviceController c ON c.deviceId = d.deviceId "
    "ORDER BY d.deviceId, c.deviceControllerId";
// Mount paths of library ?1 with their side, medium and media type. The CASE takes the smallest
// linked Centera id for type 1, the smallest linked device id for type 2 or types 4 to 7, and NULL
// otherwise. With this fill, path 4 yields Centera 4, path 5 yields device 5, and path 6 yields
// NULL.
const char kRawMountPaths[] =
    "SELECT mp.MountPathId, mp.MountPathName, mp.UserName, mp.UserPassword, mp.IsEnabled, mp.NumberOfWriters, "
    "mp.MaxConcurrentWriters, mp.IsOffline, mp.OfflineReason, mp.MountPathTypeId, mp.MediaSideId, s.sideCounter4, "
    "t.DefaultMaxReaders, t.DefaultMaxConcurrentWriters, t.DefaultMaxReadersAndWriters, "
    "CASE WHEN mp.MountPathTypeId = 1 THEN (SELECT min(ce.CenteraId) FROM MMMountPathToStorageDevice sd "
    "  JOIN MMCenteraInfo ce ON ce.CenteraId = sd.DeviceId WHERE sd.MountPathId = mp.MountPathId) "
    "WHEN mp.MountPathTypeId = 2 OR mp.MountPathTypeId BETWEEN 4 AND 7 THEN (SELECT min(dv.deviceId) "
    "  FROM MMMountPathToStorageDevice sd JOIN MMDevice dv ON dv.deviceId = sd.DeviceId "
    "  WHERE sd.MountPathId = mp.MountPathId) END "
    "FROM MMMountPath mp LEFT JOIN MMMediaSide s ON s.MediaSideId = mp.MediaSideId "
    "LEFT JOIN MMMedia md ON md.MediaId = s.MediaId LEFT JOIN MMMediaType t ON t.MediaTypeId = md.MediaTypeId "
    "WHERE mp.LibraryId = ?1 ORDER BY mp.MountPathId";
// Only drives with at least one drive controller are listed. The inner joins to type, master pool
// and library drop any drive missing one of them.
const char kRawDrives[] =
    "SELECT d.DriveId, d.MediaId, d.DriveName, d.AliasName, d.DriveVendor, d.DriveModel, d.FirmwareRevision, "
    "d.SerialNumber, d.WWNNumber, d.DriveNumber, d.DriveBroken, d.DriveEnabled, d.CleaningRequired, "
    "d.OfflineReason, d.DriveSoftState, d.ExternalGUID, d.PrivateData, d.DriveOccupied, d.NumRestoresLifeTime, "
    "d.NumBackupsLifeTime, d.NumMountsLifeTime, d.NumSoftErrsSinceClean, d.NumSoftErrsLifeTime, "
    "d.NumHardErrsSinceClean, d.NumHardErrsLifeTime, d.MinutesUsedSinceClean, d.MinutesUsedLifeTime, "
    "d.LastCleantime, d.LastServiceTime, t.DriveTypeId, t.DriveTypeName, t.DriveCategory, "
    "t.MaxSoftErrsSinceClean, t.MaxSoftErrsLifeTime, t.MaxHardErrsSinceClean, t.MaxHardErrsLifeTime, "
    "t.MaxMinutesUsedSinceClean, t.MaxMinutesUsedLifeTime, t.capabilityNumber, l.LibraryName, l.AliasName, "
    "l.BaseAddress, l.ExternalGUID "
    "FROM MMDrive d JOIN MMDriveType t ON t.DriveTypeId = d.DriveTypeId "
    "JOIN MMMasterPool m ON m.MasterPoolId = d.MasterPoolId JOIN MMLibrary l ON l.LibraryId = m.LibraryId "
    "WHERE d.DriveId IN (SELECT DriveId FROM MMDriveController) ORDER BY d.DriveId";
// Each pool's NDMP user, password and NAS host name come only for type 3, through the join
// condition. All other pools get NULLs there.
const char kRawDrivePools[] =
    "SELECT p.drivePoolId, p.drivePoolName, p.drivePoolType, p.copyManagerCtrlId, m.MasterPoolId, m.LibraryId, "
    "c.net_hostname, n.UserName, n.Password, nc.net_hostname "
    "FROM MMDrivePool p JOIN MMMasterPool m ON m.MasterPoolId = p.masterPoolId "
    "JOIN APP_Client c ON c.id = p.clientId "
    "LEFT JOIN MMNDMPHostInfo n ON p.drivePoolType = 3 AND n.NDMPHostId = p.ndmpHostId "
    "LEFT JOIN APP_Client nc ON nc.id = n.NasClientId ORDER BY p.drivePoolId";
// One drive with its lowest-id active controller. The LEFT JOIN still returns the drive's row,
// with NULL controller columns, when no active controller exists.
const char kRawDriveInfo[] =
    "SELECT d.DriveId, d.MediaId, d.DriveName, d.AliasName, d.DriveVendor, d.DriveModel, d.FirmwareRevision, "
    "d.SerialNumber, d.WWNNumber, d.DriveNumber, d.DriveBroken, d.DriveEnabled, d.CleaningRequired, "
    "d.OfflineReason, d.DriveSoftState, d.ExternalGUID, d.PrivateData, d.DriveOccupied, d.NumRestoresLifeTime, "
    "d.NumBackupsLifeTime, d.NumMountsLifeTime, d.NumSoftErrsSinceClean, d.NumSoftErrsLifeTime, "
    "d.NumHardErrsSinceClean, d.NumHardErrsLifeTime, d.MinutesUsedSinceClean, d.MinutesUsedLifeTime, "
    "d.LastCleantime, d.LastServiceTime, t.DriveTypeId, t.DriveTypeName, t.DriveCategory, "
    "t.MaxSoftErrsSinceClean, t.MaxSoftErrsLifeTime, t.MaxHardErrsSinceClean, t.MaxHardErrsLifeTime, "
    "t.MaxMinutesUsedSinceClean, t.MaxMinutesUsedLifeTime, t.capabilityNumber, l.LibraryName, l.AliasName, "
    "l.BaseAddress, l.ExternalGUID, c.DrivePoolId, c.DriveControllerId, c.ScsiId, c.AccessPath "
    "FROM MMDrive d JOIN MMDriveType t ON t.DriveTypeId = d.DriveTypeId "
    "JOIN MMMasterPool m ON m.MasterPoolId = d.MasterPoolId JOIN MMLibrary l ON l.LibraryId = m.LibraryId "
    "LEFT JOIN MMDriveController c ON c.DriveControllerId = (SELECT min(x.DriveControllerId) "
    "  FROM MMDriveController x WHERE x.DriveId = d.DriveId AND x.IsActive = 1) "
    "WHERE d.DriveId = ?1";
// The two formats of one drive type, ordered by id. BM_DriveInfo_Raw binds the type itself, using
// fill()'s formula.
const char kRawDriveFormats[] =
    "SELECT f.RecordingFormatId, f.RecordingFormatName FROM MMDriveTypeToRecFormat x "
    "JOIN MMRecordingFormats f ON f.RecordingFormatId = x.RecordingFormatId WHERE x.DriveTypeId = ?1 "
    "ORDER BY f.RecordingFormatId";
// One mount path with its medium and library. A path whose side, medium or library is missing
// gives no row, which BM_MountPathInfo_Raw treats as a failure.
const char kRawMountPathInfo[] =
    "SELECT mp.MountPathId, mp.MountPathName, mp.UserName, mp.UserPassword, mp.MediaSideId, mp.IsEnabled, "
    "mp.NumberOfWriters, mp.MaxConcurrentWriters, mp.IsOffline, mp.OfflineReason, mp.MountPathTypeId, "
    "mp.MagneticSpaceRsrvInMB, mp.MaxDataToWriteMB, mp.Attribute, md.MediaId, md.LibraryId, s.sideCounter4, "
    "t.DefaultMaxConcurrentWriters, l.LibraryName, "
    "CASE WHEN mp.MountPathTypeId = 1 THEN (SELECT min(ce.CenteraId) FROM MMMountPathToStorageDevice sd "
    "  JOIN MMCenteraInfo ce ON ce.CenteraId = sd.DeviceId WHERE sd.MountPathId = mp.MountPathId) "
    "WHEN mp.MountPathTypeId = 2 OR mp.MountPathTypeId BETWEEN 4 AND 7 THEN (SELECT min(dv.deviceId) "
    "  FROM MMMountPathToStorageDevice sd JOIN MMDevice dv ON dv.deviceId = sd.DeviceId "
    "  WHERE sd.MountPathId = mp.MountPathId) END "
    "FROM MMMountPath mp JOIN MMMediaSide s ON s.MediaSideId = mp.MediaSideId "
    "JOIN MMMedia md ON md.MediaId = s.MediaId JOIN MMLibrary l ON l.LibraryId = md.LibraryId "
    "LEFT JOIN MMMediaType t ON t.MediaTypeId = md.MediaTypeId WHERE mp.MountPathId = ?1";

// The listing's procedures in the order it calls them (full mode); the media
// agent list is always asked for every media agent.
const char* const kListingProcedures[] = {
    "MMConfigGetMediaAgentList",  "MMConfigGetLibraryList",     "MMConfigGetLCPList",
    "MMConfigGetMasterPoolList",  "MMConfigGetDrivePoolList",   "MMConfigGetDriveList",
    "MMS2GetDriveControllerlist", "MMConfigGetCopyManagerList", "MMConfigGetCopyManagerCtrlList",
};

// Runs each procedure's stored body in the listing's order. The whole-table reads follow, and the
// mount path list comes last. The result is the total row count. body() runs on every call, so the
// zq_routine lookup and the rewrite are timed too; statement() then finds the already prepared
// statement by its text.
long long rawListing(RawDb& raw, const std::string& inList, const std::string& json, int n)
{
    long long rows = 0;
    for (const char* procedure : kListingProcedures) {
        sqlite3_stmt* st = raw.statement(raw.body(procedure));
        const bool agents = std::strcmp(procedure, "MMConfigGetMediaAgentList") == 0;
        // The media agent list is bound the two-character text "" and an empty JSON array rather
        // than the names. Every other procedure gets the in-list and the JSON names.
        const std::string& text = agents ? std::string("\"\"") : inList;
        sqlite3_bind_text(st, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        // This procedure also takes parameters 2 to 6, each bound to 0.
        if (std::strcmp(procedure, "MMS2GetDriveControllerlist") == 0)
            for (int i = 2; i <= 6; ++i)
                sqlite3_bind_int(st, i, 0);
        // A length of -1 makes SQLite read the text up to its terminating NUL.
        sqlite3_bind_text(st, 9, agents ? "[]" : json.c_str(), -1, SQLITE_TRANSIENT);
        rows += raw.rows(st);
    }
    // Centeras, access nodes, DRUs, and devices with credentials, each read whole.
    for (const char* sql : {kRawCenteras, kRawAccessNodes, kRawDrus, kRawDevicesWithCredentials})
        rows += raw.rows(raw.statement(sql));
    sqlite3_stmt* st = raw.statement(raw.body("MMConfigGetMountPathList"));
    sqlite3_bind_text(st, 1, inList.c_str(), static_cast<int>(inList.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 9, json.c_str(), -1, SQLITE_TRANSIENT);
    rows += raw.rows(st);
    (void)n;
    return rows;
}

// ---------------------------------------------------------------- benchmarks

int entities(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// SkipWithError marks the run as failed. SummaryReporter then leaves its figures out.
void fail(benchmark::State& state, const char* what) { state.SkipWithError(what); }

// Times call (one facade call of a list of n entities: true when it gave the
// whole list). Two untimed calls go first: a process's first two calls of a
// long list touch the memory of its response fresh (tens of MB at 10,000;
// glibc's malloc moves its thresholds after the first release, so the second
// call takes fresh heap once more), which is the allocator's start, not the
// list's cost.
template <class Call> void timeList(benchmark::State& state, int n, const char* failure, Call call)
{
    // The two untimed calls run before the timing. A failure in either ends the benchmark before
    // timing starts.
    for (int i = 0; i < 2; ++i) {
        if (!call()) {
            fail(state, failure);
            return;
        }
    }
    // Each iteration makes one full call. A call that fails or returns a short list ends the loop.
    for (auto _ : state) {
        if (!call()) {
            fail(state, failure);
            break;
        }
    }
    // Items count entities, so items per second is entities listed per second.
    state.SetItemsProcessed(state.iterations() * n);
}

// Each call builds a fresh facade and response and frees the response inside the timed call. The
// result counts as whole only when the drive, mount path and device counts all equal n, as fill()
// makes them.
void BM_Listing_Facade(benchmark::State& state)
{
    const Database& d = databaseFor(entities(state));
    timeList(state, d.n, "listing failed or incomplete", [&]() {
        ZQMMDBConfig config;
        MMGetInfoForLDConfig70Resp resp;
        const int rc = config.getInfoForLDConfig(d.names, MM_LDCONFIG_MODE_FULL, resp);
        const bool whole = rc == 0 && resp.numDrives == static_cast<std::uint32_t>(d.n) &&
            resp.numMountPaths == static_cast<std::uint32_t>(d.n) && resp.numDevices == static_cast<std::uint32_t>(d.n);
        config.freeInfoForLDConfig(resp);
        return whole;
    });
}

// The in-list is built once, outside the loop, with ZQMMDBConfig's own builder. The raw bodies
// therefore receive the same text as the facade.
void BM_Listing_Raw(benchmark::State& state)
{
    const Database& d = databaseFor(entities(state));
    RawDb& raw = rawFor(d.n);
    const std::string inList = ZQMMDBConfig::buildMediaAgentInList(d.names);
    const std::string json = jsonNames(d.names);
    for (auto _ : state)
        benchmark::DoNotOptimize(rawListing(raw, inList, json, d.n));
    state.SetItemsProcessed(state.iterations() * d.n);
}

// The listing's response arrays alone, at the sizes of one listing's
// response: made as the facades make them (every entry zeroed) and released,
// the freed heap then given back to the system. The facade pays this before
// it reads a row whenever the allocator hands it fresh memory: glibc unmaps
// freed arrays above its mmap threshold and trims a heap top that grew past
// its trim threshold, so a listing after a listing faults most of its
// response's pages in again.
void BM_ListingArrays(benchmark::State& state)
{
    // One untimed listing supplies the 14 array sizes. The order of shape matches the types
    // allocated as a0 to a13.
    const Database& d = databaseFor(entities(state));
    std::uint32_t counts[14] = {};
    {
        ZQMMDBConfig config;
        MMGetInfoForLDConfig70Resp resp;
        // A failed listing still has its response freed before the benchmark is skipped.
        if (config.getInfoForLDConfig(d.names, MM_LDCONFIG_MODE_FULL, resp) != 0) {
            config.freeInfoForLDConfig(resp);
            fail(state, "listing failed");
            return;
        }
        const std::uint32_t shape[14] = {
            resp.numMediaAgents, resp.numCopyMgrs, resp.numCopyMgrCtrls, resp.numCenteras,  resp.numAccessNodes,
            resp.numDRUs,        resp.numDevices,  resp.numLibraries,    resp.numLcps,      resp.numMasterPools,
            resp.numDrivePools,  resp.numDrives,   resp.numDcps,         resp.numMountPaths};
        std::copy(shape, shape + 14, counts);
        config.freeInfoForLDConfig(resp);
    }
    for (auto _ : state) {
        // The trailing () value-initializes, so every entry is zeroed as the facades do. A count
        // of 0 gives an empty array that delete[] accepts.
        auto* a0 = new MMMediaAgentInfoExStruct70[counts[0]]();
        auto* a1 = new MMCopyMgr[counts[1]]();
        auto* a2 = new MMCopyMgrCtrl70[counts[2]]();
        auto* a3 = new MMCenteraInfoMsg[counts[3]]();
        auto* a4 = new MMCenteraAccessNodeInfoMsg[counts[4]]();
        auto* a5 = new MMDRUInfoMsg[counts[5]]();
        auto* a6 = new MMDeviceInfo[counts[6]]();
        auto* a7 = new MMLibInfo70[counts[7]]();
        auto* a8 = new MMLcpInfo70[counts[8]]();
        auto* a9 = new MMMasterDrivePoolInfo[counts[9]]();
        auto* a10 = new MMDrivePoolFatInfo70[counts[10]]();
        auto* a11 = new MMDriveInfoEx70[counts[11]]();
        auto* a12 = new MMDcpInfo70[counts[12]]();
        auto* a13 = new MMSMountpathInfo[counts[13]]();
        // Only a0 is passed to DoNotOptimize.
        benchmark::DoNotOptimize(a0);
        delete[] a0;
        delete[] a1;
        delete[] a2;
        delete[] a3;
        delete[] a4;
        delete[] a5;
        delete[] a6;
        delete[] a7;
        delete[] a8;
        delete[] a9;
        delete[] a10;
        delete[] a11;
        delete[] a12;
        delete[] a13;
#if defined(__GLIBC__)
        // malloc_trim exists only with glibc. Elsewhere freed memory may be reused without fresh
        // pages, and this timing is then lower.
        malloc_trim(0);
#endif
    }
    state.SetItemsProcessed(state.iterations() * d.n);
}

// The facade counts devices, n of them, while kRawDevices returns a row per device and controller
// pair, 125 at n = 100. Items are still counted per device.
void BM_DeviceList_Facade(benchmark::State& state)
{
    const int n = entities(state);
    timeList(state, n, "device list failed", [&]() {
        ZQMMDBDeviceInfo facade;
        MMGetDeviceListResp resp;
        const int rc = facade.getdeviceList(resp);
        const bool whole = rc == 0 && resp.numDevices == n;
        facade.freeGetDeviceList(resp);
        return whole;
    });
}

void BM_DeviceList_Raw(benchmark::State& state)
{
    RawDb& raw = rawFor(entities(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.rows(raw.statement(kRawDevices)));
    state.SetItemsProcessed(state.iterations() * entities(state));
}

// Every mount path is in the disk library, so the list is whole when it holds all n.
void BM_MountPathList_Facade(benchmark::State& state)
{
    const int n = entities(state);
    timeList(state, n, "mount path list failed", [&]() {
        ZQMMDBMountPath facade;
        MMListMountPathsReq req;
        req.libraryId = kDiskLibrary;
        MMListMountPathsResp resp;
        facade.getMountPathList(req, resp);
        const bool whole = resp.numMountPaths == static_cast<std::uint32_t>(n);
        facade.freeListMountPathsResp(resp);
        return whole;
    });
}

// The library id is bound on every iteration, because rows() clears the bindings after each run.
void BM_MountPathList_Raw(benchmark::State& state)
{
    RawDb& raw = rawFor(entities(state));
    for (auto _ : state) {
        sqlite3_stmt* st = raw.statement(kRawMountPaths);
        sqlite3_bind_int(st, 1, kDiskLibrary);
        benchmark::DoNotOptimize(raw.rows(st));
    }
    state.SetItemsProcessed(state.iterations() * entities(state));
}

// A default request is sent; the list is whole when it has all n drives, since every drive has a
// controller.
void BM_DriveList_Facade(benchmark::State& state)
{
    const int n = entities(state);
    timeList(state, n, "drive list failed", [&]() {
        ZQMMDBDriveInfo facade;
        MMGetDriveListExReq req;
        MMGetDriveListExResp resp;
        const int rc = facade.getDriveListEx(req, resp);
        const bool whole = rc == 0 && resp.numDrives == n;
        facade.freeGetDriveListExResp(resp);
        return whole;
    });
}

void BM_DriveList_Raw(benchmark::State& state)
{
    RawDb& raw = rawFor(entities(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.rows(raw.statement(kRawDrives)));
    state.SetItemsProcessed(state.iterations() * entities(state));
}

// A default request is sent; it must return all n drive pools.
void BM_DrivePoolList_Facade(benchmark::State& state)
{
    const int n = entities(state);
    timeList(state, n, "drive pool list failed", [&]() {
        ZQMMDBDrivePool facade;
        MMGetDrivePoolList3Req req;
        MMGetDrivePoolList3Resp resp;
        const int rc = facade.getDrivePoolFatList(req, resp);
        const bool whole = rc == 0 && resp.numDrivePools == n;
        facade.freeGetDrivePoolList3Resp(resp);
        return whole;
    });
}

void BM_DrivePoolList_Raw(benchmark::State& state)
{
    RawDb& raw = rawFor(entities(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.rows(raw.statement(kRawDrivePools)));
    state.SetItemsProcessed(state.iterations() * entities(state));
}

// Ids read one after another, spread over the whole table.
int spreadId(long long i, int n) { return static_cast<int>((i * 7919) % n) + 1; }

// The read is ok only with a controller found and exactly two recording formats, as fill() gives
// every drive. The response is freed before the result is returned.
bool readDriveInfo(int driveId)
{
    ZQMMDBDriveInfo facade;
    MMGetDriveInfoReq req;
    req.driveId = driveId;
    MMGetDriveInfoResp resp;
    const int rc = facade.getDriveInfo(req, resp);
    const bool ok = rc == 0 && resp.ctrlFound == 1 && resp.numRecordingFormats == 2;
    facade.freeGetDriveInfoResp(resp);
    return ok;
}

// The read is ok when the record returned carries the id asked for.
bool readMountPathInfo(int mountPathId)
{
    ZQMMDBMountPath facade;
    MMMountPathInfoReq req;
    req.mountPathId = mountPathId;
    MMMountPathInfoResp resp;
    const int rc = facade.getMountPathInfo(req, resp);
    const bool ok = rc == 0 && resp.mountPathInfo.mountPathId == mountPathId;
    facade.freeMountPathInfoResp(resp);
    return ok;
}

// Ids come from spreadId on a growing counter: at n = 100, i = 0 reads drive 1 and i = 1 reads
// (7919 % 100) + 1 = 20. There is one item per read.
void BM_DriveInfo_Facade(benchmark::State& state)
{
    const int n = entities(state);
    long long i = 0;
    for (auto _ : state) {
        if (!readDriveInfo(spreadId(i++, n))) {
            fail(state, "drive information failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The drive row and its two format rows must total 3 rows. Any other count fails the run.
void BM_DriveInfo_Raw(benchmark::State& state)
{
    const int n = entities(state);
    RawDb& raw = rawFor(n);
    long long i = 0;
    for (auto _ : state) {
        const int driveId = spreadId(i++, n);
        sqlite3_stmt* st = raw.statement(kRawDriveInfo);
        sqlite3_bind_int(st, 1, driveId);
        long long rows = raw.rows(st);
        st = raw.statement(kRawDriveFormats);
        // The type follows fill()'s formula: drive 25 has type 6, so formats 11 and 12 are read.
        sqlite3_bind_int(st, 1, (driveId % kDriveTypes) + 1);
        rows += raw.rows(st);
        if (rows != 3) {
            fail(state, "raw drive information failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_MountPathInfo_Facade(benchmark::State& state)
{
    const int n = entities(state);
    long long i = 0;
    for (auto _ : state) {
        if (!readMountPathInfo(spreadId(i++, n))) {
            fail(state, "mount path record failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Exactly one row must come back for each id read.
void BM_MountPathInfo_Raw(benchmark::State& state)
{
    const int n = entities(state);
    RawDb& raw = rawFor(n);
    long long i = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = raw.statement(kRawMountPathInfo);
        sqlite3_bind_int(st, 1, spreadId(i++, n));
        if (raw.rows(st) != 1) {
            fail(state, "raw mount path record failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// Peak heap of one listing against the heap its response holds when it
// returns (the response's arrays and texts).
void BM_ListingMemory(benchmark::State& state)
{
    // Without a heap meter the benchmark is skipped. The summary then prints no heap line for this
    // size.
    if (!zqbench::HeapMeter::available()) {
        fail(state, "no heap meter in this build");
        return;
    }
    const Database& d = databaseFor(entities(state));
    {
        // Connection, statements and caches warm, as in a running service.
        ZQMMDBConfig config;
        MMGetInfoForLDConfig70Resp resp;
        // The warm-up call's result is ignored; only the timed call's result is checked.
        config.getInfoForLDConfig(d.names, MM_LDCONFIG_MODE_FULL, resp);
        config.freeInfoForLDConfig(resp);
    }
    std::int64_t peak = 0;
    std::int64_t response = 0;
    for (auto _ : state) {
        ZQMMDBConfig config;
        MMGetInfoForLDConfig70Resp resp;
        zqbench::HeapMeter::start();
        const int rc = config.getInfoForLDConfig(d.names, MM_LDCONFIG_MODE_FULL, resp);
        zqbench::HeapMeter::stop();
        // Both readings are taken after stop, while resp still holds its arrays and texts, before
        // freeInfoForLDConfig releases them.
        peak = zqbench::HeapMeter::peak();
        response = zqbench::HeapMeter::current();
        config.freeInfoForLDConfig(resp);
        if (rc != 0) {
            fail(state, "listing failed");
            break;
        }
    }
    // Bytes become MB with 1 << 20 = 1,048,576. For example, a peak of 30 MB against a response of
    // 20 MB gives peak_per_response 1.5. A zero response gives 0.
    state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
    state.counters["response_MB"] = static_cast<double>(response) / (1 << 20);
    state.counters["peak_per_response"] = response > 0 ? static_cast<double>(peak) / static_cast<double>(response) : 0;
}

// One unit of the threads' work: a drive's information, a mount path record
// and the drive pool list of one media agent, each through its facade. Each
// thread has its connection before the timing starts, as the threads of a
// running service have theirs (the one thread of the comparison has had its
// own from the start).
void BM_Threads(benchmark::State& state)
{
    const int n = entities(state);
    // Each thread starts its counter at thread_index * 104729, so the threads read different ids.
    // Thread 1 at n = 1000 starts with (104729 * 7919) % 1000 + 1 = 952.
    long long i = state.thread_index() * 104729LL;
    // This untimed read gives the thread its connection before timing starts. A failure here marks
    // the run as failed.
    if (!readDriveInfo(spreadId(i, n)))
        fail(state, "a read failed"); // the loop below then does not run
    for (auto _ : state) {
        const int id = spreadId(i++, n);
        // The same id names the drive, the mount path and the media agent, since fill() keys all
        // three by i.
        bool ok = readDriveInfo(id) && readMountPathInfo(id);
        ZQMMDBDrivePool pools;
        MMGetDrivePoolList3Req req;
        // snprintf bounds the copy to clientName and terminates it. Drive pool i belongs to client
        // i, so exactly one pool is expected.
        std::snprintf(req.clientName, sizeof req.clientName, "%s", maName(id).c_str());
        MMGetDrivePoolList3Resp resp;
        ok = ok && pools.getDrivePoolFatList(req, resp) == 0 && resp.numDrivePools == 1;
        pools.freeGetDrivePoolList3Resp(resp);
        if (!ok) {
            fail(state, "a read failed");
            break;
        }
    }
    // Each iteration makes three reads, so items per second counts reads.
    state.SetItemsProcessed(state.iterations() * 3);
}

// ---------------------------------------------------------------- summary

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // The console report comes first. Then every run without error and with iterations is stored
    // under "name/N/threads", for example "BM_Threads/1000/8". With repetitions, a median replaces
    // the iteration figure for its key, and later iteration runs with that key are ignored.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            // "BM_Listing_Facade/1000[/real_time/threads:8]"
            const std::string& name = run.run_name.function_name;
            const std::string args = run.run_name.args;
            // atoi stops at the first non-digit, so only the leading size is read from the
            // argument text.
            const int n = std::atoi(args.c_str());
            const std::string key = name + "/" + std::to_string(n) + "/" + std::to_string(run.threads);
            if (!median && m_fromMedian.count(key))
                continue;
            Figure f;
            // GetAdjustedRealTime is in the run's own unit; dividing by that unit's multiplier
            // gives seconds. For example, 2.5 ms becomes 2.5 / 1000 = 0.0025 s.
            f.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto items = run.counters.find("items_per_second");
            f.itemsPerSecond = items != run.counters.end() ? static_cast<double>(items->second) : 0;
            for (const char* counter : {"peak_MB", "response_MB", "peak_per_response"}) {
                auto c = run.counters.find(counter);
                if (c != run.counters.end())
                    f.counters[counter] = c->second;
            }
            m_figures[key] = f;
            m_sizes.insert(n);
            if (median)
                m_fromMedian.insert(key);
        }
    }

    // Pairs are read for one thread only, with sizes in ascending order from the set. For lists,
    // ns per entity divides by N; for single reads it is the time of one read. For example, a
    // facade at 4 ms against raw at 2 ms with N = 1000 gives ratio 2.00x and 4000 ns per entity.
    void summary() const
    {
        std::printf("\nFacades against the same joins with the raw SQLite API (%u cores, SQLite %s):\n",
                    std::thread::hardware_concurrency(), sqlite3_libversion());
        std::printf("  %-26s %7s %12s %12s %8s %14s %7s\n", "", "N", "facade", "raw", "ratio", "ns per entity",
                    "target");
        const struct {
            const char* what;
            const char* name;
            bool perEntity;
            double target;
        } pairs[] = {
            {"configuration listing", "BM_Listing", true, 2},    {"device list", "BM_DeviceList", true, 3},
            {"mount path list", "BM_MountPathList", true, 3},    {"drive list", "BM_DriveList", true, 3},
            {"drive pool list", "BM_DrivePoolList", true, 3},    {"drive information", "BM_DriveInfo", false, 2},
            {"mount path record", "BM_MountPathInfo", false, 2},
        };
        for (const auto& p : pairs) {
            double perEntity1000 = 0, perEntity10000 = 0;
            int largest = 0;
            double ratioAtLargest = 0;
            for (int n : m_sizes) {
                const Figure* facade = find(std::string(p.name) + "_Facade", n, 1);
                const Figure* raw = find(std::string(p.name) + "_Raw", n, 1);
                if (facade == nullptr || raw == nullptr || raw->seconds <= 0)
                    continue;
                const double ratio = facade->seconds / raw->seconds;
                const double nsPerEntity = facade->seconds * 1e9 / (p.perEntity ? n : 1);
                if (n == 1000)
                    perEntity1000 = nsPerEntity;
                if (n == 10000)
                    perEntity10000 = nsPerEntity;
                std::printf("  %-26s %7d %10.3f ms %10.3f ms %7.2fx %14.0f %6.0fx %s\n", p.what, n,
                            facade->seconds * 1e3, raw->seconds * 1e3, ratio, nsPerEntity, p.target,
                            ratio <= p.target ? "" : "(above target)");
                largest = n;
                ratioAtLargest = ratio;
            }
            // Only the ratio at the largest size that has both figures is passed to zqBenchTarget.
            if (largest > 0)
                zqBenchTarget(std::string(p.what) + " at N = " + std::to_string(largest) +
                                  ", time against the raw joins",
                              ratioAtLargest, p.target);
            // This is printed only when both 1,000 and 10,000 ran. 1.00 means the time per entity
            // stayed the same as the list grew.
            if (p.perEntity && perEntity1000 > 0 && perEntity10000 > 0)
                std::printf("  %-26s time per entity at 10,000 / at 1,000: %.2f\n", p.what,
                            perEntity10000 / perEntity1000);
        }
        // This compares the array allocation cost alone against the raw listing at the same size.
        for (int n : m_sizes) {
            const Figure* raw = find("BM_Listing_Raw", n, 1);
            const Figure* arrays = find("BM_ListingArrays", n, 1);
            if (raw == nullptr || arrays == nullptr || raw->seconds <= 0)
                continue;
            std::printf("  listing at N = %d: its response's arrays alone in fresh memory %.3f ms = %.2fx the raw "
                        "joins\n",
                        n, arrays->seconds * 1e3, arrays->seconds / raw->seconds);
        }
        for (int n : m_sizes) {
            const Figure* memory = find("BM_ListingMemory", n, 1);
            if (memory == nullptr)
                continue;
            // at() finds all three counters, because errored runs are never stored and a
            // successful BM_ListingMemory run sets all three.
            std::printf("  listing heap at N = %d: peak %.1f MB, response %.1f MB, ratio %.2fx (target 1.25x)\n", n,
                        memory->counters.at("peak_MB"), memory->counters.at("response_MB"),
                        memory->counters.at("peak_per_response"));
            if (n == *m_sizes.rbegin())
                zqBenchTarget("configuration listing at N = " + std::to_string(n) + ", peak heap against its response",
                              memory->counters.at("peak_per_response"), 1.25);
        }
        // This compares the reads per second of eight threads with one thread. Only the largest
        // size is checked against the target of 5.
        for (int n : m_sizes) {
            const Figure* one = find("BM_Threads", n, 1);
            const Figure* eight = find("BM_Threads", n, 8);
            if (one == nullptr || eight == nullptr || one->itemsPerSecond <= 0)
                continue;
            std::printf("  reads at N = %d: 1 thread %.0f/s, 8 threads %.0f/s, ratio %.2fx (target 5x)\n", n,
                        one->itemsPerSecond, eight->itemsPerSecond, eight->itemsPerSecond / one->itemsPerSecond);
            if (n == *m_sizes.rbegin())
                zqBenchTarget("reads at N = " + std::to_string(n) + ", eight threads against one",
                              eight->itemsPerSecond / one->itemsPerSecond, 5, "x", true);
        }
    }

private:
    // The figures for one run: time in seconds, items per second (0 when absent), and any heap
    // counters.
    struct Figure {
        double seconds = 0;
        double itemsPerSecond = 0;
        std::map<std::string, double> counters;
    };
    // Builds the same key as ReportRuns. It returns nullptr when that run is absent or failed.
    const Figure* find(const std::string& name, int n, int threads) const
    {
        auto it = m_figures.find(name + "/" + std::to_string(n) + "/" + std::to_string(threads));
        return it == m_figures.end() ? nullptr : &it->second;
    }
    std::map<std::string, Figure> m_figures;
    // Holds the keys whose figure came from a median aggregate, so that iteration runs do not
    // overwrite them.
    std::set<std::string> m_fromMedian;
    // Sizes are kept sorted, so rbegin() is the largest size run.
    std::set<int> m_sizes;
};

// Splits on commas: "100,1000" gives {100, 1000}, and an empty text gives no sizes. A trailing
// comma ends the loop. An empty or non-numeric part reads as 0 and throws, as does any value below
// 10.
std::vector<int> parseSizes(const std::string& text)
{
    std::vector<int> sizes;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        const int n = std::atoi(text.substr(at, comma - at).c_str());
        if (n < 10)
            throw std::runtime_error("a size must be at least 10: " + text);
        sizes.push_back(n);
        at = comma + 1;
    }
    return sizes;
}

// Each benchmark gets one Arg per size and Setup(useDatabase), so the facades use that size's
// database before the run. List benchmarks report in milliseconds and single reads in
// microseconds.
void registerBenchmarks(const std::vector<int>& sizes)
{
    using Fn = void (*)(benchmark::State&);
    const struct {
        const char* name;
        Fn fn;
        bool perList;
    } all[] = {
        {"BM_Listing_Facade", BM_Listing_Facade, true},
        {"BM_Listing_Raw", BM_Listing_Raw, true},
        {"BM_ListingArrays", BM_ListingArrays, true},
        {"BM_DeviceList_Facade", BM_DeviceList_Facade, true},
        {"BM_DeviceList_Raw", BM_DeviceList_Raw, true},
        {"BM_MountPathList_Facade", BM_MountPathList_Facade, true},
        {"BM_MountPathList_Raw", BM_MountPathList_Raw, true},
        {"BM_DriveList_Facade", BM_DriveList_Facade, true},
        {"BM_DriveList_Raw", BM_DriveList_Raw, true},
        {"BM_DrivePoolList_Facade", BM_DrivePoolList_Facade, true},
        {"BM_DrivePoolList_Raw", BM_DrivePoolList_Raw, true},
        {"BM_DriveInfo_Facade", BM_DriveInfo_Facade, false},
        {"BM_DriveInfo_Raw", BM_DriveInfo_Raw, false},
        {"BM_MountPathInfo_Facade", BM_MountPathInfo_Facade, false},
        {"BM_MountPathInfo_Raw", BM_MountPathInfo_Raw, false},
    };
    for (const auto& b : all) {
        auto* registered = benchmark::RegisterBenchmark(b.name, b.fn)->Setup(useDatabase);
        // Statements prepared and pages cached before the timing starts.
        registered->Unit(b.perList ? benchmark::kMillisecond : benchmark::kMicrosecond)->MinWarmUpTime(0.05);
        for (int n : sizes)
            registered->Arg(n);
    }
    // A single iteration, since one metered call gives both the peak and the response size.
    auto* memory = benchmark::RegisterBenchmark("BM_ListingMemory", BM_ListingMemory)->Setup(useDatabase);
    memory->Iterations(1)->Unit(benchmark::kMillisecond);
    for (int n : sizes)
        memory->Arg(n);
    auto* threads = benchmark::RegisterBenchmark("BM_Threads", BM_Threads)->Setup(useDatabase);
    // The benchmark runs once with one thread and once with eight. With real time, items per
    // second reflects wall-clock throughput across all threads.
    threads->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinWarmUpTime(0.05);
    for (int n : sizes)
        threads->Arg(n);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {100, 1000, 10000};
    // zqBenchInitialize receives the default sizes and parseSizes. On false, main exits with 1
    // before registering anything.
    if (!zqBenchInitialize(argc, argv, sizes, parseSizes))
        return 1;
    std::string level = "FULL";
    // The setting is read into level, with "FULL" as the starting value, only so it can be
    // printed.
    zq::settings::get(zq::settings::kMediaManager, kZqDbSynchronousSetting, level);
    std::printf("Database synchronous level: %s (the runs only read)\n", level.c_str());
    registerBenchmarks(sizes);
    SummaryReporter reporter;
    // Exceptions thrown during the runs, such as a missing procedure body, end the program. The
    // raw connections are closed before the databases are removed.
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        g_raw.clear();
        g_databases.removeAll();
        return 1;
    }
    // The summary is printed only after every benchmark has reported.
    reporter.summary();
    benchmark::Shutdown();
    // The raw connections are closed first, because they keep the database files open.
    g_raw.clear();
    g_databases.removeAll();
    return 0;
}
