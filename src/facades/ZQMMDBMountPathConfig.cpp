// Mount paths of the configuration listing.
#include "facades/ZQMMDBMountPath.h"

#include "Db/Proc/MMConfigGetMountPathList.h"
#include "facades/ZQMMDBConfig.h"
#include "sys/ZqString.h"

#include <cstring>
#include <new>

namespace {

// Code set when a fetch fails with anything but the end of rows.
constexpr int kErrDatabase = 262;
// Code set when an array or a text copy cannot be allocated.
constexpr int kErrNoMemory = 104;
// Event raised through CriticalEvent on each failed allocation.
constexpr int kEventNoMemory = 0x20000001;

// A new[] copy of the whole text (length plus one bytes). Throws
// std::bad_alloc.
char* heapCopy(const char* text)
{
    const std::size_t len = std::strlen(text);
    char* copy = new char[len + 1];
    std::memcpy(copy, text, len + 1);
    return copy;
}

} // namespace

// A null maInList is passed to the procedure as the empty text. Returns 0 at the end of rows (100)
// and -1 on a fetch or memory failure.
int ZQMMDBMountPath::getMountPathList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBMountPath::getMountPathList70";
    MMConfigGetMountPathList st(nullptr);
    st.setValues(maInList != nullptr ? maInList : "");

    int rowNumber = 0;
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;
    MMSMountpathInfo* built = nullptr;
    for (;;) {
        const int rc = getNextRow(&st, &rowNumber, -1, 0);
        if (rc == 100)
            return 0;
        if (rc != 0) {
            // The elements read so far stay in the response for its release.
            m_errorCode = kErrDatabase;
            m_bDBError = true;
            m_debug.Error(kTag, ":%s:%d: Retrieving mount path list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        }
        const MMConfigGetMountPathList_t& row = *st.getDataPtr();
        if (rowNumber == 1) {
            // The first row announces the count. A count of 0 or less allocates nothing, and every
            // row is then dropped at the capacity check.
            capacity = row.o_NumItems > 0 ? static_cast<std::uint32_t>(row.o_NumItems) : 0u;
            // This reports the announced count, not the rows filled. Example: 5 announced and 3
            // rows read gives numMountPaths 5 with 3 entries copied. 3 announced and 5 read fills
            // 3 and drops 2.
            resp.numMountPaths = capacity;
            if (capacity > 0) {
                built = new (std::nothrow) MMSMountpathInfo[capacity];
                if (built == nullptr) {
                    m_debug.CriticalEvent(kEventNoMemory, 0, 0);
                    m_errorCode = kErrNoMemory;
                    m_bDBError = true;
                    resp.numMountPaths = 0;
                    m_debug.Error(kTag, ":%s:%d: No memory available to store the %d rows returned. ", ZQ_FILE,
                                  __LINE__, row.o_NumItems);
                    return -1;
                }
                // The response owns the array as soon as it exists, so entries filled before a
                // later failure are released with it.
                resp.mountPathList = built;
            }
        }
        if (used >= capacity)
            continue; // more rows than the first row announced: dropped
        MMSMountpathInfo& e = built[used++];
        e.mountPathId = row.o_mountPathID;
        e.libraryId = row.o_libID;
        e.flags = row.o_flags;
        e.availSpace = row.o_availSpace;
        e.numReaders = row.o_numReaders;
        e.numWriters = row.o_numWriters;
        e.maxReaders = row.o_maxReaders;
        e.maxWriters = row.o_maxWriters;
        e.maxReadersAndWriters = row.o_maxReadersAndWriters;
        e.mediaId = row.o_mediaID;
        e.mediaSideId = row.o_mediaSideID;
        e.isOffline = row.o_isOffline;
        e.offlineReason = row.o_offlineReason;
        e.mountPathType = row.o_mountPathType;
        e.foreignAgentId = row.o_foreignAgantId;
        e.spaceReservedMB = row.o_mountPathSpaceReservedInMb;
        e.maxDataToWriteMB = row.o_maxDataToWriteMB;
        e.sizeOfValidData = static_cast<std::int64_t>(row.o_sizeOfValidData);
        e.attribute = row.o_attribute;
        try {
            e.mountPathName = heapCopy(row.o_pathName);
            // An empty user name or password is not copied; the entry's field is left as it was.
            if (row.o_userName[0] != '\0')
                e.userName = heapCopy(row.o_userName);
            if (row.o_userPassword[0] != '\0')
                e.userPassword = heapCopy(row.o_userPassword);
        } catch (const std::bad_alloc&) {
            // The entry keeps any text copies made before the failure. For example, a failure on
            // the password leaves the name and user copies with the response.
            m_debug.CriticalEvent(kEventNoMemory, 0, 0);
            m_errorCode = kErrNoMemory;
            m_bDBError = true;
            m_debug.Error(kTag, ":%s:%d: No memory available to store the mount path %d. ", ZQ_FILE, __LINE__,
                          row.o_mountPathID);
            return -1;
        }
    }
}
