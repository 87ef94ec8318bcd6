/*
 * Writes single library settings through MMLibraryDB, updates extended attribute bits, cancels
 * media exports in batches through MMMediaExportDB, and reads two stored-procedure row lists into
 * C arrays. The setters pass each table's result through zqTableResult, so on failure the table's
 * code and text land in the facade. The two list readers first collect rows into a vector, then
 * copy them into one std::calloc block handed to the caller. Storage policy pairs carry strdup
 * texts, which deletePair releases together with the block.
 */
#include "facades/ZQMMDBLibInfo.h"

#include "Db/Proc/MMS2GetLibListForER.h"
#include "Db/Proc/MMS2getArchGrpNCopyListByLibId.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/libraries/MMLibraryDB.h"
#include "tables/libraries/MMMediaExportDB.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// ---- library settings, export cancellation, storage policy copy pairs ----

namespace {

// The list type the entity report asks for.
constexpr int kEntityReportListType = 2;

// A C-library duplicate of a text (null: the empty text); null without memory.
char* cDuplicate(const char* text) { return strdup(text != nullptr ? text : ""); }

} // namespace

int ZQMMDBLibInfo::setAliasName(int libraryId, char const* aliasName, DBtran* tran)
{
    MMLibraryDB libraries(m_debug);
    return zqTableResult(*this, libraries, libraries.setAliasName(libraryId, aliasName, tran));
}

int ZQMMDBLibInfo::setDescription(int libraryId, char const* description, DBtran* tran)
{
    MMLibraryDB libraries(m_debug);
    return zqTableResult(*this, libraries, libraries.setDescription(libraryId, description, tran));
}

// direction and startElementAddress go to the table's virtual mailslot setter unchanged.
int ZQMMDBLibInfo::setVMSForLib(int libraryId, int direction, int startElementAddress, DBtran* tran)
{
    MMLibraryDB libraries(m_debug);
    return zqTableResult(*this, libraries,
                         libraries.setVirtualMailslot(libraryId, direction, startElementAddress, tran));
}

int ZQMMDBLibInfo::setThresholdPercentage(int libraryId, int percentage, DBtran* tran)
{
    MMLibraryDB libraries(m_debug);
    return zqTableResult(*this, libraries, libraries.setThresholdPercentage(libraryId, percentage, tran));
}

// The PNP minimum disk size is stored in the library's LowWaterMarkMB column, the same value
// getLibInfoForDM reports as lowWaterMarkMB.
int ZQMMDBLibInfo::setPNPMinDiskSize(int libraryId, int sizeMB, DBtran* tran)
{
    MMLibraryDB libraries(m_debug);
    return zqTableResult(*this, libraries, libraries.setLowWaterMarkMB(libraryId, sizeMB, tran));
}

int ZQMMDBLibInfo::createMediaForShelf(int libraryId, int mediaTypeId, char const* barCode, int spareGroupId,
                                       int containerId, int& mediaId, DBtran* tran)
{
    // A null barCode is refused before any table object is made.
    if (barCode == nullptr)
        return zqNullArgument(*this, "barCode");
    MMLibraryDB libraries(m_debug);
    return zqTableResult(
        *this, libraries,
        libraries.createMediaForShelf(libraryId, mediaTypeId, barCode, spareGroupId, containerId, mediaId, tran));
}

int ZQMMDBLibInfo::createMediaForShelf(int libraryId, int mediaTypeId, std::list<std::string> barCodes,
                                       int spareGroupId, int& created, DBtran* tran)
{
    MMLibraryDB libraries(m_debug);
    return zqTableResult(*this, libraries,
                         libraries.createMediaForShelf(libraryId, mediaTypeId, barCodes, spareGroupId, created, tran));
}

// ---- extended attributes and settings read back ----

int ZQMMDBLibInfo::setLibExtendedAttribute(int libraryId, int bitsToSet, int bitsToClear, DBtran* tran)
{
    // Read-modify-write on tran: the bits of bitsToSet are turned on first, then the bits of
    // bitsToClear are turned off, so a bit in both ends off. A mask of 0 or below is skipped.
    // Example: 0b1010 with set 0b0001 and clear 0b1000 gives 0b0011.
    MMLibraryDB libraries(m_debug);
    MMLibrary_t library;
    if (libraries.getInfo(libraryId, library, tran) == -1)
        return zqTableResult(*this, libraries, -1);
    int value = library.ExtendedAttributes;
    if (bitsToSet > 0)
        value |= bitsToSet;
    if (bitsToClear > 0)
        value &= ~bitsToClear;
    if (libraries.setLibraryExtendedAttribute(libraryId, value, tran) == -1)
        return zqTableResult(*this, libraries, -1);
    return 0;
}

int ZQMMDBLibInfo::setLibExtendedAttributeByMask(int libraryId, int value, int mask, DBtran* tran)
{
    // Bits inside mask take value's bits, and bits outside it keep the stored ones. Example:
    // stored 0b1100, value 0b0011 and mask 0b0110 give (0b1100 & 0b1001) | 0b0010 = 0b1010.
    MMLibraryDB libraries(m_debug);
    MMLibrary_t library;
    if (libraries.getInfo(libraryId, library, tran) == -1)
        return zqTableResult(*this, libraries, -1);
    const int written = (library.ExtendedAttributes & ~mask) | (value & mask);
    if (libraries.setLibraryExtendedAttribute(libraryId, written, tran) == -1)
        return zqTableResult(*this, libraries, -1);
    return 0;
}

int ZQMMDBLibInfo::getExtendedAttributes(int libraryId, int& extendedAttributes)
{
    // Both getters read the library row without a transaction and write their output only on
    // success.
    MMLibraryDB libraries(m_debug);
    MMLibrary_t library;
    if (libraries.getInfo(libraryId, library, nullptr) == -1)
        return zqTableResult(*this, libraries, -1);
    extendedAttributes = library.ExtendedAttributes;
    return 0;
}

int ZQMMDBLibInfo::getThresholdPercentage(int libraryId, int& percentage)
{
    MMLibraryDB libraries(m_debug);
    MMLibrary_t library;
    if (libraries.getInfo(libraryId, library, nullptr) == -1)
        return zqTableResult(*this, libraries, -1);
    percentage = library.ThresholdPercentage;
    return 0;
}

// ---- export cancellation ----

int ZQMMDBLibInfo::cancelExportForElementAddress(std::vector<int> elementAddresses, int libraryId, DBtran* tran)
{
    // Addresses are cancelled one by one on tran. The first failure returns -1, and the ones
    // before it stay cancelled on tran. An empty vector returns 0 with no table call.
    MMMediaExportDB exports(m_debug);
    for (int address : elementAddresses)
        if (exports.updatePhaseBySrcElAddress(address, libraryId, MM_EXPORT_PHASE_CANCELLED, 0, tran) != 0)
            return zqTableResult(*this, exports, -1);
    return 0;
}

int ZQMMDBLibInfo::cancelExportForMediaId(std::vector<int> mediaIds, DBtran* tran)
{
    // Same order and stop-at-first-failure rule as cancelExportForElementAddress, keyed by media
    // id.
    MMMediaExportDB exports(m_debug);
    for (int mediaId : mediaIds)
        if (exports.updatePhaseByMediaId(mediaId, MM_EXPORT_PHASE_CANCELLED, 0, tran) != 0)
            return zqTableResult(*this, exports, -1);
    return 0;
}

int ZQMMDBLibInfo::cancelExportForRequestId(std::vector<std::int64_t> requestIds, DBtran* tran)
{
    // Every id is checked before any is cancelled: one wider than the
    // table's 32 bits would name another request.
    for (std::int64_t requestId : requestIds) {
        if (zqRefuseWideId(*this, requestId, "export request id"))
            return -1;
    }
    MMMediaExportDB exports(m_debug);
    for (std::int64_t requestId : requestIds) {
        // The narrowing cast relies on the loop above having refused any id too wide for the
        // table.
        if (exports.updatePhaseByRequestId(static_cast<int>(requestId), MM_EXPORT_PHASE_CANCELLED, tran) != 0)
            return zqTableResult(*this, exports, -1);
    }
    return 0;
}

// ---- storage policy copy pairs, library list for the entity report ----

int ZQMMDBLibInfo::getStoragePolicyCopyPair(int libraryId, MMStoragePolicyPair*& pairs, int& count)
{
    // A libraryId of 0 or below and an empty result both return 0, with pairs null and count 0.
    static const char kTag[] = "ZQMMDBLibInfo::getStoragePolicyCopyPair";
    count = 0;
    pairs = nullptr;
    if (libraryId <= 0)
        return 0;

    // Rows are collected first so the array can be sized to the exact row count in one allocation.
    struct Row {
        int groupId;
        int copyId;
        std::string groupName, copyName, gName;
    };
    std::vector<Row> rows;
    MMS2getArchGrpNCopyListByLibId st(nullptr);
    st.setValues(libraryId);
    const int rc = zqReadRows(
        st,
        [&](const MMS2getArchGrpNCopyListByLibId_t& row) {
            rows.push_back({row.groupId, row.copyId, row.groupName, row.copyName, row.gName});
        },
        [&](int code) {
            zqFetchFailed(*this, st, code);
            m_debug.Error(kTag, ":%s:%d: Failed to get the storage policy copies of library %d. Error [%d, %s]",
                          ZQ_FILE, __LINE__, libraryId, code, st.getErrorStr(code));
            return -1;
        });
    // A fetch failure returns the -1 from the error callback, after zqFetchFailed has passed the
    // code into the facade.
    if (rc != 0 || rows.empty())
        return rc;

    // The block comes from calloc so that deletePair can release it with std::free; each entry is
    // constructed in place as it is filled.
    auto* built = static_cast<MMStoragePolicyPair*>(std::calloc(rows.size(), sizeof(MMStoragePolicyPair)));
    bool whole = built != nullptr;
    int filled = 0;
    for (std::size_t i = 0; whole && i < rows.size(); ++i) {
        MMStoragePolicyPair& pair = *new (&built[i]) MMStoragePolicyPair();
        // filled also counts an entry whose strdup failed, so deletePair frees the texts that
        // entry did get; std::free of a null pointer does nothing.
        ++filled;
        pair.groupId = rows[i].groupId;
        pair.copyId = rows[i].copyId;
        pair.groupName = cDuplicate(rows[i].groupName.c_str());
        pair.copyName = cDuplicate(rows[i].copyName.c_str());
        pair.gName = cDuplicate(rows[i].gName.c_str());
        whole = pair.groupName != nullptr && pair.copyName != nullptr && pair.gName != nullptr;
    }
    // Covers both a failed calloc (built is null, so deletePair returns at once) and a failed
    // strdup; in both cases pairs stays null and count stays 0.
    if (!whole) {
        deletePair(built, filled);
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        zqSetCode(*this, MM_ERR_NO_MEMORY, false);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
        return -1;
    }
    pairs = built;
    count = filled;
    return 0;
}

// Releases an array from getStoragePolicyCopyPair: the three texts of each of the first count
// entries, then the block, all with std::free to match strdup and calloc. pairs and count are
// reset, so a second call does nothing.
void ZQMMDBLibInfo::deletePair(MMStoragePolicyPair*& pairs, int& count)
{
    if (pairs == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        std::free(pairs[i].groupName);
        std::free(pairs[i].copyName);
        std::free(pairs[i].gName);
        pairs[i].groupName = pairs[i].copyName = pairs[i].gName = nullptr;
    }
    std::free(pairs);
    pairs = nullptr;
    count = 0;
}

int ZQMMDBLibInfo::fetchLibraryListForER(MMLibInfo2*& libraries, int& count)
{
    static const char kTag[] = "ZQMMDBLibInfo::fetchLibraryListForER";
    // Same shape as getStoragePolicyCopyPair but with no per-entry allocation, so only the calloc
    // can fail. Each entry holds the library id, name, alias and type id.
    count = 0;
    libraries = nullptr;

    std::vector<MMLibInfo2> rows;
    MMS2GetLibListForER st(nullptr);
    st.setValues(kEntityReportListType);
    const int rc = zqReadRows(
        st,
        [&](const MMS2GetLibListForER_t& row) {
            MMLibInfo2 entry;
            entry.libraryId = row.LibraryId;
            zqstrcpy(entry.libraryName, row.LibraryName);
            zqstrcpy(entry.aliasName, row.AliasName);
            entry.libraryTypeId = row.LibraryTypeId;
            rows.push_back(entry);
        },
        [&](int code) {
            zqFetchFailed(*this, st, code);
            m_debug.Error(kTag, ":%s:%d: Failed to get the library list. Error [%d, %s]", ZQ_FILE, __LINE__, code,
                          st.getErrorStr(code));
            return -1;
        });
    if (rc != 0 || rows.empty())
        return rc;

    auto* built = static_cast<MMLibInfo2*>(std::calloc(rows.size(), sizeof(MMLibInfo2)));
    if (built == nullptr) {
        m_debug.CriticalEvent(MM_EVENT_NO_MEMORY, 0, 0);
        zqSetCode(*this, MM_ERR_NO_MEMORY, false);
        m_debug.Error(kTag, ":%s:%d: Failed to allocate Memory", ZQ_FILE, __LINE__);
        return -1;
    }
    // Each entry is copy-constructed into the zeroed block; the outputs are set only once all
    // entries are in place.
    for (std::size_t i = 0; i < rows.size(); ++i)
        new (&built[i]) MMLibInfo2(rows[i]);
    libraries = built;
    count = static_cast<int>(rows.size());
    return 0;
}
