// A VFS over SQLite's default one that raises SIGKILL at the nth file change.
#include "support/ZqKillVfs.h"

#include <sqlite3.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// State shared by every file of the layer: the default VFS it forwards to, the registered VFS and
// method table (static so SQLite can keep pointers to them), the change count, the change at which
// to kill, and the names of the files changed so far.
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;
long g_killAt = 0;
long g_changes = 0;
std::vector<std::string> g_trace;

void change(const char* file)
{
    // The count is raised first, so n = 3 kills at the third change, before that change is traced
    // or reaches the real file. SIGKILL cannot be caught, so nothing after it runs.
    if (++g_changes == g_killAt)
        ::kill(::getpid(), SIGKILL);
    g_trace.emplace_back(file ? file : "");
}

// A file of the layer: the real VFS's file follows it in the same block.
struct KillFile {
    // base comes first so the sqlite3_file pointer SQLite passes can be cast to KillFile.
    sqlite3_file base;
    sqlite3_file* real;
    const char* name; // SQLite keeps it until the file closes
};

// These casts hold because SQLite hands each method the same block it allocated for the file.
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<KillFile*>(f)->real; }
const char* name(sqlite3_file* f) { return reinterpret_cast<KillFile*>(f)->name; }

int kfClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int kfRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at)
{
    return real(f)->pMethods->xRead(real(f), buf, n, at);
}
int kfWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    // Writes, truncations and syncs each count as a change, and the count is taken before they are
    // forwarded.
    change(name(f));
    return real(f)->pMethods->xWrite(real(f), buf, n, at);
}
int kfTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    change(name(f));
    return real(f)->pMethods->xTruncate(real(f), size);
}
int kfSync(sqlite3_file* f, int flags)
{
    change(name(f));
    return real(f)->pMethods->xSync(real(f), flags);
}
// The remaining methods forward to the real file without counting.
int kfFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int kfLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int kfUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int kfCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int kfFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int kfSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int kfDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int kfShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
}
int kfShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void kfShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int kfShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int kfFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out)
{
    return real(f)->pMethods->xFetch(real(f), at, n, out);
}
int kfUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return real(f)->pMethods->xUnfetch(real(f), at, p); }

int kvOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    // Opening with SQLITE_OPEN_CREATE counts as a change whether or not the file already exists.
    if (flags & SQLITE_OPEN_CREATE)
        change(name);
    KillFile* f = reinterpret_cast<KillFile*>(file);
    // The real file lives just past KillFile in the block SQLite allocated with szOsFile bytes.
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->name = name;
    const int rc = g_real->xOpen(g_real, name, f->real, flags, outFlags);
    // The default VFS's files have every method of version 3; the layer's
    // methods are only set for a file that opened.
    f->base.pMethods = f->real->pMethods ? &g_methods : nullptr;
    return rc;
}

int kvDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    // Deleting a file counts as a change.
    change(name);
    return g_real->xDelete(g_real, name, syncDir);
}

int kvAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int kvFullPathname(sqlite3_vfs*, const char* name, int n, char* out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
int kvRandomness(sqlite3_vfs*, int n, char* out) { return g_real->xRandomness(g_real, n, out); }
int kvSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int kvCurrentTime(sqlite3_vfs*, double* out) { return g_real->xCurrentTime(g_real, out); }
int kvGetLastError(sqlite3_vfs*, int n, char* out) { return g_real->xGetLastError(g_real, n, out); }
int kvCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return g_real->xCurrentTimeInt64(g_real, out); }

} // namespace

void zqKillAtFileChange(long n)
{
    // Each call sets a new target and restarts the count and trace; the VFS is built and
    // registered only on the first call.
    g_killAt = n;
    g_changes = 0;
    g_trace.clear();
    if (g_real)
        return;
    // A null name gives the default VFS, which is captured before this one is registered as
    // default.
    g_real = sqlite3_vfs_find(nullptr);
    std::memset(&g_vfs, 0, sizeof g_vfs);
    // Version 2 uses the members up to xCurrentTimeInt64, and the memset leaves the others null.
    g_vfs.iVersion = 2;
    // SQLite allocates this many bytes for each open file: room for KillFile followed by the real
    // VFS's file.
    g_vfs.szOsFile = static_cast<int>(sizeof(KillFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "zq-kill";
    g_vfs.xOpen = kvOpen;
    g_vfs.xDelete = kvDelete;
    g_vfs.xAccess = kvAccess;
    g_vfs.xFullPathname = kvFullPathname;
    g_vfs.xRandomness = kvRandomness;
    g_vfs.xSleep = kvSleep;
    g_vfs.xCurrentTime = kvCurrentTime;
    g_vfs.xGetLastError = kvGetLastError;
    g_vfs.xCurrentTimeInt64 = kvCurrentTimeInt64;
    // Version 3 methods, including shared memory and fetch, to match the default VFS's files.
    g_methods = sqlite3_io_methods {3,
                                    kfClose,
                                    kfRead,
                                    kfWrite,
                                    kfTruncate,
                                    kfSync,
                                    kfFileSize,
                                    kfLock,
                                    kfUnlock,
                                    kfCheckReservedLock,
                                    kfFileControl,
                                    kfSectorSize,
                                    kfDeviceCharacteristics,
                                    kfShmMap,
                                    kfShmLock,
                                    kfShmBarrier,
                                    kfShmUnmap,
                                    kfFetch,
                                    kfUnfetch};
    // Registered as the default (second argument 1), so connections opened without naming a VFS go
    // through it.
    sqlite3_vfs_register(&g_vfs, 1);
}

// Changes counted since the last zqKillAtFileChange.
long zqFileChanges() { return g_changes; }

// Names of the changed files in order; the change that killed the process is never added.
const std::vector<std::string>& zqFileChangeTrace() { return g_trace; }
