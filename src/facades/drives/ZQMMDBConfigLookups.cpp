// Configuration lookups of the configuration facade: the highest drive or
// library controller id, the disk array vendors, one configuration value.
#include "facades/ZQMMDBConfig.h"

#include "Db/Cursor/MMS2GetMaxEntityIdForLDConfig.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMConfigsDB.h"
#include "tables/drives/MMDiskArrayVendorInfoDB.h"

#include <cstring>
#include <new>

namespace {

// Size of the name text handed back for a controller.
constexpr std::size_t kEntityNameSize = 1024;
constexpr char kNoEntity[] = "N/A";

// Releases the owned text of one entry.
void releaseOwnedText(MMConfigDiskArrayVendorInfo& entry)
{
    delete[] entry.ownedText;
    entry.ownedText = nullptr;
}

} // namespace

// Looks up the highest id for one entity type and places it in resp together with a name. The name
// array is new[]-allocated here and left in resp; nothing in this method frees it. A missing row
// is not an error: it gives id 0 and the text kNoEntity.
int ZQMMDBConfig::getMaxEntityIdForLDConfig(int entityType, MMGetMaxEntityIdForLDConfigResp& resp)
{
    static const char kTag[] = "ZQMMDBConfig::getMaxEntityIdForLDConfig";
    MMS2GetMaxEntityIdForLDConfig st(nullptr);
    int rc = st.setValues(entityType);
    // The fetch runs only when setValues returned 0, so rc carries whichever step failed first.
    if (rc == 0)
        rc = getOneRow(&st);
    // MM_DB_NO_ROW passes as a normal outcome. Any other nonzero code records the database error,
    // sets m_bDBError and fails.
    if (rc != 0 && rc != MM_DB_NO_ROW) {
        setError(MM_ERR_DATABASE, st.getErrorStr(rc));
        m_bDBError = true;
        zqMarkCodeCause(*this);
        m_debug.Error(kTag,
                      ":%s:%d: Failed to fetch the MaxEntityId for the entityType [%d]. Error Code [%d], Error String "
                      "[%s]",
                      ZQ_FILE, __LINE__, entityType, rc, st.getErrorStr(rc));
        return -1;
    }

    const bool found = rc == 0;
    // With a row, 1024 bytes are allocated and the controller name is copied into them. Without a
    // row, sizeof(kNoEntity) gives 4 bytes, which hold N/A and its terminator.
    const std::size_t size = found ? kEntityNameSize : sizeof(kNoEntity);
    char* name = new (std::nothrow) char[size];
    // The nothrow form of new returns null instead of throwing, so this check is the only way an
    // allocation failure is seen.
    if (name == nullptr) {
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the entity name");
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for the name of entityType [%d]", ZQ_FILE, __LINE__,
                      entityType);
        return -1;
    }
    zqstrcpy(name, found ? st.getDataPtr()->o_entityName : kNoEntity, size);
    // resp is written only on this success path; both failure returns above leave it as it was.
    resp.maxEntityId = found ? st.getDataPtr()->o_maxEntityId : 0;
    resp.entityName = name;
    return 0;
}

// Resets the response, reads every vendor row and copies each row into a new array that
// freeInfoForDiskArrayVendorInfo releases later. No rows gives success with an empty list, whether
// the table reports MM_DB_NO_ROW or a count of 0.
int ZQMMDBConfig::getDiskArrayVendorInfo(MMConfigGetDiskArrayVendorInfoResp& resp)
{
    static const char kTag[] = "ZQMMDBConfig::getDiskArrayVendorInfo";
    MMDiskArrayVendorInfoDB vendors(m_debug);
    freeResponseStatus(resp.respHdr); // an error text an earlier call left
    // Clearing the header, count and list first means each early return leaves an empty response
    // that can still be released.
    resp.respHdr = MMSResponseHdr();
    resp.numVendors = 0;
    resp.vendorList = nullptr;

    MMDiskArrayVendorInfo_t* rows = nullptr;
    int count = 0;
    if (vendors.getList(rows, count, nullptr) != 0) {
        // The row list is released on this path too, before the error is judged.
        MMDiskArrayVendorInfoDB::DeleteList(rows, __FILE__, __LINE__);
        if (vendors.getDBError() == MM_DB_NO_ROW)
            return 0; // no vendor: an empty list
        zqPassError(*this, vendors);
        m_bDBError = true;
        m_debug.Error(kTag, ":%s:%d: Failed to get the list of disk array vendors. Error Code [%d], Error String [%s]",
                      ZQ_FILE, __LINE__, m_errorCode, m_errorString);
        return -1;
    }
    if (count <= 0) {
        MMDiskArrayVendorInfoDB::DeleteList(rows, __FILE__, __LINE__);
        return 0;
    }

    // count is above 0 here, so the cast cannot wrap.
    const std::uint32_t numVendors = static_cast<std::uint32_t>(count);
    MMConfigDiskArrayVendorInfo* list = new (std::nothrow) MMConfigDiskArrayVendorInfo[numVendors];
    if (list == nullptr) {
        MMDiskArrayVendorInfoDB::DeleteList(rows, __FILE__, __LINE__);
        setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for the disk array vendor list");
        m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for %d disk array vendors", ZQ_FILE, __LINE__, count);
        return -1;
    }
    if (rows != nullptr) {
        for (std::uint32_t i = 0; i < numVendors; ++i) {
            const MMDiskArrayVendorInfo_t& row = rows[i];
            MMConfigDiskArrayVendorInfo& entry = list[i];
            zqstrcpy(entry.firstText, row.vendorShortName);
            zqstrcpy(entry.secondText, row.vendorName);
            zqstrcpy(entry.thirdText, row.vendorDescript);
            entry.firstValue = row.vendorId;
            entry.secondValue = row.vendorType;
            entry.thirdValue = row.vendorFlags;
            entry.fourthValue = row.vendorValue;
            // ownedText is the only field whose storage belongs to the entry; releaseOwnedText
            // later frees it with delete[]. A null return is treated as out of memory.
            entry.ownedText = zqOwnedText(row.vendorNote);
            if (entry.ownedText == nullptr) {
                // The line names the vendor before its row goes with the list.
                m_debug.Error(kTag, ":%s:%d: Failed to allocate memory for the text of disk array vendor %d", ZQ_FILE,
                              __LINE__, row.vendorId);
                // Only entries 0 to i-1 hold owned text, so the count passed for release is i. For
                // example, a failure at i = 2 releases the text of entries 0 and 1 along with the
                // array.
                std::uint32_t filled = i;
                zqReleasePair(filled, list, releaseOwnedText);
                MMDiskArrayVendorInfoDB::DeleteList(rows, __FILE__, __LINE__);
                setError(MM_ERR_NO_MEMORY, "Failed to allocate memory for a disk array vendor's text");
                return -1;
            }
        }
    }
    MMDiskArrayVendorInfoDB::DeleteList(rows, __FILE__, __LINE__);
    resp.numVendors = numVendors;
    resp.vendorList = list;
    return 0;
}

// Undoes getDiskArrayVendorInfo: the header status, then each entry's owned text and the array,
// then the count.
void ZQMMDBConfig::freeInfoForDiskArrayVendorInfo(MMConfigGetDiskArrayVendorInfoResp& resp)
{
    freeResponseStatus(resp.respHdr);
    // The array goes whatever the count says, so none is left behind.
    zqReleasePair(resp.numVendors, resp.vendorList, releaseOwnedText);
    resp.numVendors = 0;
}

// Reads one named configuration row and copies its value, bounds, type and name into resp. A null
// name fails at once through zqNullArgument. A failed read returns the table's own code rather
// than -1.
int ZQMMDBConfig::getMMConfigsParam(const char* name, MMGetMMConfigsParamResp& resp)
{
    if (name == nullptr)
        return zqNullArgument(*this, "name");
    MMConfigsDB configs(m_debug);
    MMConfigs_t row;
    const int rc = configs.getValue(name, row, nullptr);
    if (rc != 0) {
        zqPassError(*this, configs);
        m_bDBError = true;
        m_debug.Error("ZQMMDBConfig::getMMConfigsParam",
                      ":%s:%d: Failed to get the config info for [%s], due to err %d, %s.", ZQ_FILE, __LINE__,
                      name != nullptr ? name : "", m_errorCode, m_errorString);
        return rc;
    }
    resp.paramValue = row.value;
    resp.maxValue = row.nMax;
    resp.minValue = row.nMin;
    resp.paramType = row.nType;
    zqstrcpy(resp.paramName, row.name);
    return 0;
}
