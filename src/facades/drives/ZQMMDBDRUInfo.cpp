/*
 * Reads DRU rows through MMDRUInfoDB into MMDRUInfoMsg entries, either as a whole list or as one
 * DRU chosen by id or mount path. readDRUs does the shared list read: a counting callback
 * allocates the array at the announced number of rows, and a row callback copies each row with
 * copyDRU. The array is handed out only when at least one row was copied. getDRUList resets and
 * fills its own response, while getDRUList70 fills the list pair of a configuration response. The
 * free methods release the array and the response status.
 */
#include "facades/ZQMMDBDRUInfo.h"

#include "facades/ZQMMDBConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/drives/MMDRUInfoDB.h"

#include <memory>
#include <new>

namespace {

// The entry's texts come from the row in the order 2, 3, 1; each is cut to
// its field.
void copyDRU(MMDRUInfoMsg& entry, const MMDRUInfo_t& row)
{
    entry.druId = row.druId;
    zqstrcpy(entry.druText2, row.druText2);
    zqstrcpy(entry.druText3, row.druText3);
    zqstrcpy(entry.druText1, row.druText1);
    entry.druValue = row.druValue;
}

} // namespace

ZQMMDBDRUInfo::ZQMMDBDRUInfo() = default;

ZQMMDBDRUInfo::~ZQMMDBDRUInfo() = default;

int ZQMMDBDRUInfo::readDRUs(MMDRUInfoMsg*& list, int& count, const char* tag)
{
    list = nullptr;
    count = 0;
    // This value marks an allocation failure in rc, kept apart from the table's own failure.
    constexpr int kNoMemory = 1;
    MMDRUInfoDB drus(m_debug);
    // The entries are made once at the number of DRUs and filled as the rows
    // arrive; value-initialised: every entry starts zeroed.
    std::unique_ptr<MMDRUInfoMsg[]> built;
    int counted = 0;
    int numRows = 0;
    const int rc = drus.getCountedList(
        [&](int rows) {
            counted = rows;
            // A count of 0 or less allocates nothing and lets the read go on.
            if (rows < 1)
                return 0;
            built.reset(new (std::nothrow) MMDRUInfoMsg[static_cast<std::size_t>(rows)]());
            return built ? 0 : kNoMemory;
        },
        [&](int index, const MMDRUInfo_t& row) {
            copyDRU(built[static_cast<std::size_t>(index)], row);
            // numRows follows the last index copied; for example, rows at indexes 0, 1 and 2 leave
            // 3.
            numRows = index + 1;
            return 0;
        });
    if (rc == kNoMemory) {
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the DRU list");
        m_debug.Error(tag, ":%s:%d: Failed to allocate memory for %d DRUs", ZQ_FILE, __LINE__, counted);
        return -1;
    }
    if (rc != 0) {
        zqPassError(*this, drus);
        m_debug.Error(tag, ":%s:%d:Unable get List of drus due to error %s:%d\n", ZQ_FILE, __LINE__, m_errorString,
                      m_errorCode);
        return -1;
    }
    // With no rows copied, built frees any array when it goes out of scope, and the outputs stay
    // null and 0.
    if (numRows < 1)
        return 0; // no DRU: an empty list
    // Ownership passes to the caller, and freeGetDRUList releases the array with delete[].
    list = built.release();
    count = numRows;
    return 0;
}

int ZQMMDBDRUInfo::getDRUList(MMGetDRUListResp& resp)
{
    freeResponseStatus(resp.respHdr); // an error text an earlier call left
    resp.respHdr = MMSResponseHdr();
    resp.numDRUs = 0;
    resp.druList = nullptr;
    MMDRUInfoMsg* list = nullptr;
    int count = 0;
    if (readDRUs(list, count, "ZQMMDBDRUInfo::getDRUList") != 0)
        return -1;
    resp.druList = list;
    resp.numDRUs = count;
    return 0;
}

void ZQMMDBDRUInfo::freeGetDRUList(MMGetDRUListResp& resp)
{
    if (resp.druList != nullptr) {
        // The pointer and count are reset only when there was an array; the header status is
        // released in either case.
        delete[] resp.druList;
        resp.druList = nullptr;
        resp.numDRUs = 0;
    }
    freeResponseStatus(resp.respHdr);
}

int ZQMMDBDRUInfo::getDRUInfo(MMGetDRUInfoResp& resp, int druId, int mountPathId)
{
    static const char kTag[] = "ZQMMDBDRUInfo::getDRUInfo";
    MMDRUInfoDB drus(m_debug);
    MMDRUInfo_t row;
    // A druId of 1 or more selects by id; otherwise the DRU is looked up by mount path.
    const int rc = druId >= 1 ? drus.getInfo(druId, row, nullptr) : drus.getInfoByMountPath(mountPathId, row, nullptr);
    if (rc != 0) {
        zqPassError(*this, drus);
        m_debug.Error(kTag, ":%s:%d:Unable get druinfodue to error %s:%d\n", ZQ_FILE, __LINE__, m_errorString,
                      m_errorCode);
        return -1;
    }
    copyDRU(resp.druInfo, row);
    return 0;
}

void ZQMMDBDRUInfo::freeGetDruInfoResponse(MMGetDRUInfoResp& resp) { freeResponseStatus(resp.respHdr); }

int ZQMMDBDRUInfo::getDRUList70(MMGetInfoForLDConfig70Resp& resp)
{
    MMDRUInfoMsg* list = nullptr;
    int count = 0;
    if (readDRUs(list, count, "ZQMMDBDRUInfo::getDRUList70") != 0)
        return -1;
    if (count < 1)
        return 0; // no DRU: the pair stays as it was
    resp.druList = list;
    resp.numDRUs = static_cast<std::uint32_t>(count);
    return 0;
}
