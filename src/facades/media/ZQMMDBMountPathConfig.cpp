// Mount paths of the configuration listing.
#include "facades/ZQMMDBMountPath.h"

#include "Db/Proc/MMConfigGetMountPathList.h"
#include "facades/ZqFacadeSupport.h"
#include "msg/ConfigListingMsgs.h"
#include "sys/ZqString.h"

#include <cstring>
#include <new>

// Hands the procedure the list text and lets zqReadAnnouncedList drive four callbacks: one takes
// the item count from a row's o_NumItems, one sizes the response to that count, one fills the
// element at each index, and one records a read failure; its result is the call's result.
int ZQMMDBMountPath::getMountPathList70(const char* maInList, MMGetInfoForLDConfig70Resp& resp)
{
    static const char kTag[] = "ZQMMDBMountPath::getMountPathList70";
    MMConfigGetMountPathList st(nullptr);
    // A null list is passed on as an empty text, so setValues always gets a readable string.
    st.setValues(maInList != nullptr ? maInList : "");

    // Shared by the sizing and filling callbacks: the filling one writes built[index], so it
    // depends on the array the sizing one allocated for the announced count.
    MMSMountpathInfo* built = nullptr;
    return zqReadAnnouncedList(
        st, [](const MMConfigGetMountPathList_t& row) { return row.o_NumItems; },
        [&](const MMConfigGetMountPathList_t& row, std::uint32_t count) {
            resp.numMountPaths = count;
            if (count > 0) {
                built = new (std::nothrow) MMSMountpathInfo[count];
                if (built == nullptr) {
                    m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
                    zqSetCode(*this, MM_ERR_NO_MEMORY_LIST, true);
                    // The count goes back to 0 so that releasing the response does not walk an
                    // array that was never allocated.
                    resp.numMountPaths = 0;
                    m_debug.Error(kTag, ":%s:%d: No memory available to store the %d rows returned. ", ZQ_FILE,
                                  __LINE__, row.o_NumItems);
                    return -1;
                }
                // From here the response owns the array, so elements filled before a later failure
                // are released with it.
                resp.mountPathList = built;
            }
            return 0;
        },
        [&](std::uint32_t index, const MMConfigGetMountPathList_t& row) {
            MMSMountpathInfo& e = built[index];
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
            // o_sizeOfValidData is widened to the 64-bit element field.
            e.sizeOfValidData = static_cast<std::int64_t>(row.o_sizeOfValidData);
            e.attribute = row.o_attribute;
            // The path always; the user name and password when they are not
            // empty.
            e.mountPathName = zqOwnedText(row.o_pathName);
            // Each copy is tried only when the ones before it succeeded; an empty user name or
            // password is not copied and its field keeps the element's default. One null result
            // sends the element to the failure below, with the texts already copied left in it.
            bool copied = e.mountPathName != nullptr;
            if (copied && row.o_userName[0] != '\0')
                copied = (e.userName = zqOwnedText(row.o_userName)) != nullptr;
            if (copied && row.o_userPassword[0] != '\0')
                copied = (e.userPassword = zqOwnedText(row.o_userPassword)) != nullptr;
            if (copied)
                return 0;
            m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
            zqSetCode(*this, MM_ERR_NO_MEMORY_LIST, true);
            m_debug.Error(kTag, ":%s:%d: No memory available to store the mount path %d. ", ZQ_FILE, __LINE__,
                          row.o_mountPathID);
            return -1;
        },
        [&](int rc) {
            // The elements read so far stay in the response for its release.
            zqSetCode(*this, MM_ERR_NO_ROW, true, st.getErrorStr(rc));
            // Any read failure is coded MM_ERR_NO_ROW with the procedure's text for rc; the log
            // adds rc itself.
            m_debug.Error(kTag, ":%s:%d: Retrieving mount path list failed. Error Code [%d], Error String [%s]",
                          ZQ_FILE, __LINE__, rc, st.getErrorStr(rc));
            return -1;
        });
}
