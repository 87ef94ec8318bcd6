// Mount path facade: the mount paths of a deduplication store with the path
// by which the store's data is reached, and the mount paths of a storage
// policy copy with their online state.
#include "facades/ZQMMDBMountPath.h"

#include "Db/Proc/MMGetListOfMountPathStatusForCopy.h"
#include "Db/Proc/MMGetMountpathListForStore.h"
#include "ZQMMDBMountPathText.h"
#include "facades/ZqFacadeSupport.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

using namespace zqmountpath;

namespace {

constexpr char kStoreTag[] = "ZQMMDBMountPath::getMountPathListForStore";
constexpr char kCopyTag[] = "ZQMMDBMountPath::getMountPathListForCopy";
constexpr char kTraceCategory[] = "MNTPATH ";

// Device access types of a storage device reached over the network; a mount
// path with none of them is reached through its folder directly.
constexpr int kAccessIp = 16;
// Example: the mask is 16 | 32 | 128 = 176, so a type of 48 (IP and fibre channel bits) counts as
// over the network while a type of 8 does not.
constexpr int kAccessFibreChannel = 32;
constexpr int kAccessIscsi = 128;
constexpr int kAccessOverNetwork = kAccessIp | kAccessFibreChannel | kAccessIscsi;

// Appended as the last segment of every store path, whatever the access type.
constexpr char kVolumeFolder[] = "ZQ_MAGNETIC";

std::string decimal(int value)
{
    // 16 chars hold any 32-bit int: the longest, -2147483648, needs 11 plus the terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

// The path by which a store reaches the mount path of a row: the folder
// path, or the device access text for a device reached over the network.
std::string storeAccessPath(const MMGetMountpathListForStore_t& row)
{
    std::string path;
    const int type = row.o_DeviceAccessType;
    if ((type & kAccessOverNetwork) != 0) {
        // When several network bits are set IP wins over fibre channel, which wins over iSCSI:
        // type 48 gives "IP|", type 160 gives "FC|".
        path = (type & kAccessIp) != 0 ? "IP|" : (type & kAccessFibreChannel) != 0 ? "FC|" : "ISCSI|";
        // Example: type 16, host 5 named h1, mount path 9, folder F and name MP1 give
        // IP|16|5|h1|9|F\MP1\ZQ_MAGNETIC; with type 0 the same row gives F\MP1\ZQ_MAGNETIC.
        path += decimal(type) + "|" + decimal(row.o_clientId) + "|" + row.o_clientName + "|" +
            decimal(row.o_MountPathId) + "|";
    }
    // The separators after the folder are always backslashes, whatever the host's system.
    path += row.o_FolderPath;
    path += '\\';
    path += row.o_MountpathName;
    path += '\\';
    path += kVolumeFolder;
    return path;
}

// The name part of a row that would change what the data mover reads, or
// null when every part is safe.
const char* unsafeStorePart(const MMGetMountpathListForStore_t& row)
{
    // Parts are checked in the order they appear in the path, and the host name only when the
    // network prefix puts it there; the first unsafe one is named in the error.
    if (zqUnsafePathPart(row.o_FolderPath, ZqPartRule::DeviceText) != nullptr)
        return "folder path";
    if (zqUnsafePathPart(row.o_MountpathName, ZqPartRule::DeviceText) != nullptr)
        return "mount path name";
    if ((row.o_DeviceAccessType & kAccessOverNetwork) != 0 &&
        zqUnsafePathPart(row.o_clientName, ZqPartRule::DeviceText) != nullptr)
        return "host name";
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- deduplication store

int ZQMMDBMountPath::getMountPathListForStore(MMListMountPathsForStoreReq& req, MMListMountPathsForStoreResp& resp)
{
    MMGetMountpathListForStore st(nullptr);
    st.setValues(req.storeId, req.option);

    // filled counts the elements fully built; begun tells whether this call has already set
    // resp.mountPaths and its count.
    std::uint32_t filled = 0;
    bool begun = false;
    // The count callback returns the announcing row's o_MountPathId as the number of rows to
    // expect.
    const int rc = zqReadCountRowList(
        st, [](const MMGetMountpathListForStore_t& row) { return row.o_MountPathId; },
        [&](const MMGetMountpathListForStore_t&, std::uint32_t count) {
            MMSMountpathInfo2* list = nullptr;
            // A count of 0 leaves the list null with a count of 0, and still marks the response
            // begun.
            if (count > 0) {
                list = new (std::nothrow) MMSMountpathInfo2[count];
                if (list == nullptr) {
                    zqNoMemory(*this, m_debug);
                    m_debug.Error(kStoreTag, ":%s:%d: Failed to allocate memory for %u mount paths of store [%d]",
                                  ZQ_FILE, __LINE__, count, req.storeId);
                    return -1;
                }
            }
            resp.mountPaths = list;
            resp.numMountPaths = count;
            begun = true;
            return 0;
        },
        [&](std::uint32_t index, const MMGetMountpathListForStore_t& row) {
            // Checked before any text is copied, so the row's element is left without texts when
            // it fails.
            const char* unsafe = unsafeStorePart(row);
            if (unsafe != nullptr) {
                char text[512];
                std::snprintf(text, sizeof text,
                              "Mount path [%d] of store [%d]: the %s holds \"|\", \"##\" or a \"..\" segment and "
                              "cannot be handed to a data mover",
                              row.o_MountPathId, req.storeId, unsafe);
                setError(MM_MOUNTPATH_ERR_UNSAFE_TEXT, text);
                m_bDBError = false;
                m_debug.Error(kStoreTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
                return -1;
            }
            MMSMountpathInfo2& e = resp.mountPaths[index];
            e.mountPathId = row.o_MountPathId;
            e.originalMountPathId = row.o_originalMountPathId;
            e.mountPathType = row.o_MountPathType;
            e.mountPathAttributes = row.o_MountpathAttributes;
            // Each copy runs only when the one before it succeeded, so the single null check below
            // covers all three; the path comes from storeAccessPath.
            e.userName = zqOwnedText(row.o_userName);
            if (e.userName != nullptr)
                e.userPassword = zqOwnedText(row.o_userPassword);
            if (e.userPassword != nullptr)
                e.mountPathName = zqOwnedText(storeAccessPath(row).c_str());
            if (e.mountPathName == nullptr) {
                zqNoMemory(*this, m_debug);
                m_debug.Error(kStoreTag, ":%s:%d: Failed to allocate memory for mount path [%d] of store [%d]", ZQ_FILE,
                              __LINE__, row.o_MountPathId, req.storeId);
                return -1;
            }
            // Example: after the row at index 2 is built, filled is 3; it stays at the last
            // completed index plus one.
            filled = index + 1;
            return 0;
        },
        [&](int dbError) {
            return procedureFailed(*this, m_debug, kStoreTag, ZQ_FILE, __LINE__, "store", req.storeId, dbError,
                                   st.getErrorStr(dbError));
        });
    if (rc != 0) {
        // No half list: what was filled goes (passwords wiped), count 0.
        if (begun)
            zqReleaseArray(resp.mountPaths, resp.numMountPaths);
        return -1;
    }
    // A count row that announced more rows than followed: only the filled
    // elements count.
    if (begun)
        resp.numMountPaths = filled;
    return 0;
}

// Frees the status and deletes the array; the pointer is nulled so a second call deletes nothing.
void ZQMMDBMountPath::freeListMountPathsResp(MMListMountPathsForStoreResp& resp)
{
    freeResponseStatus(resp.hdr);
    // Each element releases its texts (the password wiped) as it goes.
    delete[] resp.mountPaths;
    resp.mountPaths = nullptr;
}

// ---------------------------------------------------------------- storage policy copy

int ZQMMDBMountPath::getMountPathListForCopy(const MMGetMountPathsForCopyReq& req, MMGetMountPathsForCopyResp& resp)
{
    // A copyId below 1 fails before any read, with MM_ERR_BAD_ARGUMENT and m_bDBError set to true,
    // and the response is emptied.
    if (req.copyId < 1) {
        char text[256];
        std::snprintf(text, sizeof text, "Invalid copyId [%d] specified, failing the API.", req.copyId);
        setError(MM_ERR_BAD_ARGUMENT, text);
        m_bDBError = true;
        m_debug.Error(kCopyTag, ":%s:%d: %s", ZQ_FILE, __LINE__, text);
        // The count goes to 0 first, so the release below hands zqReleaseArray a count of 0.
        resp.numMountPaths = 0;
        freeMountPathsForCopyResp(resp);
        return -1;
    }

    MMGetListOfMountPathStatusForCopy st(nullptr);
    st.setValues(req.copyId, 0);
    std::vector<MMMountPathIdStatusInfo> rows;
    const int rc = zqReadRows(
        st,
        [&](const MMGetListOfMountPathStatusForCopy_t& row) {
            MMMountPathIdStatusInfo info;
            info.mountPathId = row.o_MountPathId;
            info.status = row.o_Status;
            // The element's flags come from the row's o_reserveParam.
            info.flags = row.o_reserveParam;
            rows.push_back(info);
        },
        [&](int dbError) {
            return procedureFailed(*this, m_debug, kCopyTag, ZQ_FILE, __LINE__, "copyId", req.copyId, dbError,
                                   st.getErrorStr(dbError));
        });
    if (rc != 0) {
        // A failed read empties the response through its own release function.
        freeMountPathsForCopyResp(resp);
        return -1;
    }
    if (rows.empty()) {
        // No mount paths still succeeds with no list; the case is only logged, at error level.
        m_debug.Error(kCopyTag, ":%s:%d: No mountpaths returned for copyId [%d].", ZQ_FILE, __LINE__, req.copyId);
        return 0;
    }

    MMMountPathIdStatusInfo* list = new (std::nothrow) MMMountPathIdStatusInfo[rows.size()];
    if (list == nullptr) {
        m_debug.Error(kCopyTag, ":%s:%d: Failed to allocate memory for response", ZQ_FILE, __LINE__);
        zqNoMemory(*this, m_debug);
        freeMountPathsForCopyResp(resp);
        return -1;
    }
    // The list is in the response before the copy loop, which has no failure path.
    resp.mountPaths = list;
    resp.numMountPaths = static_cast<std::uint32_t>(rows.size());
    const int debugLevel = m_debug.getDebugLevel();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        list[i] = rows[i];
        m_debug.DebugMM(3, debugLevel, kTraceCategory, -1, -1, "MountPath [%d] is [%s] flags[%d].", list[i].mountPathId,
                        list[i].status > 0 ? "Online" : "Offline", list[i].flags);
    }
    return 0;
}

void ZQMMDBMountPath::freeMountPathsForCopyResp(MMGetMountPathsForCopyResp& resp)
{
    // Releases the status first, then the elements with zqReleaseArray, using the count as it
    // stands.
    freeResponseStatus(resp.hdr);
    zqReleaseArray(resp.mountPaths, resp.numMountPaths);
}
