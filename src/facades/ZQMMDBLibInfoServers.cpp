/*
 * Collects the ids of the library-server libraries that one host serves. The whole host info list
 * is read, and each entry of the given client leads to a lookup of its library by library
 * controller id; only libraries of sub type kLibrarySubTypeServer are kept.
 */
#include "facades/ZQMMDBLibInfo.h"

#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMLibraryDB.h"
#include "tables/MMLibraryHostInfoDB.h"

#include <set>

namespace {
constexpr int kLibrarySubTypeServer = 3;
}

// ---- library-server libraries of a host ----

int ZQMMDBLibInfo::getLSLibraryListForHost(int hostClientId, std::vector<std::int32_t>& libraryIds, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBLibInfo::getLSLibraryListForHost";
    MMLibraryHostInfoDB hostInfoDB(m_debug);
    MMLibraryHostInfo_t* entries = nullptr;
    int count = 0;
    if (hostInfoDB.getList(entries, count, tran) == -1) {
        zqTableFailed(*this, m_debug, hostInfoDB, kTag,
                      ":%s:%d: Failed to get library host info list due to error [%d: %s].", ZQ_FILE, __LINE__);
        MMLibraryHostInfoDB::DeleteList(entries, __FILE__, __LINE__);
        return -1;
    }
    // The set drops duplicates when several entries lead to the same library, and it keeps the ids
    // in ascending order.
    std::set<std::int32_t> found;
    for (int i = 0; i < count; ++i) {
        if (entries[i].ClientId != hostClientId)
            continue;
        MMLibraryDB libraryDB(m_debug);
        MMLibrary_t library;
        // The library lookup runs with nullptr rather than tran.
        if (libraryDB.getInfoByLibCtrlId(entries[i].LibraryControllerId, library, nullptr) == -1) {
            zqTableFailed(*this, m_debug, libraryDB, kTag,
                          ":%s:%d: Failed to get library info for Library ctl [%d] due to error [%d, %s].", ZQ_FILE,
                          __LINE__, entries[i].LibraryControllerId);
            MMLibraryHostInfoDB::DeleteList(entries, __FILE__, __LINE__);
            return -1;
        }
        if (library.LibrarySubType == kLibrarySubTypeServer)
            found.insert(library.LibraryId);
    }
    // The ids go in front of whatever libraryIds already held: with [9] and found {7, 4}, the
    // result is [4, 7, 9]. Every failure returns before this line, so libraryIds is then
    // unchanged.
    libraryIds.insert(libraryIds.begin(), found.begin(), found.end());
    MMLibraryHostInfoDB::DeleteList(entries, __FILE__, __LINE__);
    return 0;
}
