// Spare media groups: one group, its media, its barcode pattern links and
// settings, and the creation of a group of each kind.
#include "facades/ZQMMDBSpareGroup.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/MMMediaDB.h"
#include "tables/media/MMSpareGroupDB.h"
#include "tables/media/MMSpareGroupToPatternsDB.h"

#include <new>

namespace {

// Frees the barcode of each entry of a media list and the array: null
// array, count 0.
void releaseMediaEntries(MMGetMediaListInSpareGroupResp& resp)
{
    zqReleasePair(resp.numMedia, resp.media, [](MMMediaInfo& entry) {
        delete[] entry.barCode;
        entry.barCode = nullptr;
    });
}

} // namespace

ZQMMDBSpareGroup::ZQMMDBSpareGroup() = default;

ZQMMDBSpareGroup::~ZQMMDBSpareGroup() = default;

// The name is copied before any field of resp changes, so a failed copy leaves resp as it was; the
// old name is freed only once the new copy exists.
int ZQMMDBSpareGroup::getSpareInfo(MMGetSpareGrpInfoReq& req, MMGetSpareGrpInfoResp& resp)
{
    static const char kTag[] = "ZQMMDBSpareGroup::getSpareInfo";
    MMSpareGroupDB groups(m_debug);
    MMSpareGroup_t group;
    if (groups.getInfo(req.spareGroupId, group) != 0)
        return zqTableFailed(*this, m_debug, groups, kTag,
                             ":%s:%d: Failed to get Spare Group Infofor Spare Group %d due to error %d, string: %s",
                             ZQ_FILE, __LINE__, req.spareGroupId);
    char* name = zqOwnedText(group.SpareGroupName);
    if (name == nullptr)
        return zqNoMemory(*this, m_debug);
    delete[] resp.spareGroupName;
    resp.spareGroupName = name;
    resp.libraryId = group.LibraryId;
    resp.spareGroupValue2 = group.SpareGroupValue2;
    resp.spareGroupType = group.SpareGroupType;
    // Goes through an unsigned 32-bit value, so only the low 32 bits are kept and read as signed:
    // 4294967295 becomes -1.
    resp.spareGroupValue4 = static_cast<std::int32_t>(static_cast<std::uint32_t>(group.SpareGroupValue4));
    return 0;
}

int ZQMMDBSpareGroup::getMediaListInGroup(MMGetMediaListInSpareGroupReq& req, MMGetMediaListInSpareGroupResp& resp)
{
    static const char kTag[] = "MLMSpareGroup::getSpareGroupInfo";
    MMMediaDB media(m_debug);
    MMTableList<MMMedia_t> rows;
    if (media.getListInSpareGrp(req.spareGroupId, rows.list, rows.count) != 0)
        return zqTableFailed(*this, m_debug, media, kTag,
                             ":%s:%d: Failed to get Media Listfor Spare Group %d due to error %d, string: %s", ZQ_FILE,
                             __LINE__, req.spareGroupId);
    // An empty group leaves resp untouched and is not an error.
    if (rows.count <= 0)
        return 0;
    MMMediaInfo* entries = new (std::nothrow) MMMediaInfo[rows.count];
    if (entries == nullptr)
        return zqNoMemory(*this, m_debug);
    // The array goes into resp before it is filled, so a failed barcode copy can free the entries
    // made so far through releaseMediaEntries.
    resp.media = entries;
    resp.numMedia = static_cast<std::uint32_t>(rows.count);
    // Each entry takes its media id and a copy of its barcode from the row of the same index, in
    // the order the table read them.
    for (int i = 0; i < rows.count; ++i) {
        entries[i].mediaId = rows.list[i].MediaId;
        entries[i].barCode = zqOwnedText(rows.list[i].BarCode);
        if (entries[i].barCode == nullptr) {
            // No entry of a list that failed is handed out.
            releaseMediaEntries(resp);
            return zqNoMemory(*this, m_debug);
        }
    }
    return 0;
}

void ZQMMDBSpareGroup::freeGetSpareGrpInfoResp(MMGetSpareGrpInfoResp& resp)
{
    // Frees the header status as well as the name; the name slot is nulled, so a second call frees
    // no name.
    freeResponseStatus(resp.hdr);
    delete[] resp.spareGroupName;
    resp.spareGroupName = nullptr;
}

void ZQMMDBSpareGroup::freeGetMediaListInSpareGroupResp(MMGetMediaListInSpareGroupResp& resp)
{
    freeResponseStatus(resp.hdr);
    // Frees the header status, then every barcode and the array.
    releaseMediaEntries(resp);
}

int ZQMMDBSpareGroup::createSpareGroup(MMSpareGroup_t& row, int& spareGroupId, DBtran* tran)
{
    MMSpareGroupDB groups(m_debug);
    int rc = 0;
    // Each kind of group has its own create call on the table; the table's code goes through
    // zqTableResult as this facade's result.
    switch (row.SpareGroupType) {
    case MM_SPARE_GROUP_TYPE_REGULAR: rc = groups.createRegularSpareGrp(row, spareGroupId, tran); break;
    case MM_SPARE_GROUP_TYPE_FOREIGN: rc = groups.createForeignGrp(row, spareGroupId, tran); break;
    case MM_SPARE_GROUP_TYPE_CLEANING: rc = groups.createCleaningGrp(row, spareGroupId, tran); break;
    case MM_SPARE_GROUP_TYPE_DEPRECATED: rc = groups.createDeprecatedGrp(row, spareGroupId, tran); break;
    case MM_SPARE_GROUP_TYPE_AGED: rc = groups.createAgedGrp(row, spareGroupId, tran); break;
    default: return 0; // not a kind of spare group: nothing to create
    }
    return zqTableResult(*this, groups, rc);
}

int ZQMMDBSpareGroup::addPattern(int spareGroupId, int patternId, DBtran* tran)
{
    MMSpareGroupToPatternsDB links(m_debug);
    // Adds one link of the group to a barcode pattern; the table's code is passed on through
    // zqTableResult, as in each setter below.
    return zqTableResult(*this, links, links.addSpareGroupToPatterns(spareGroupId, patternId, tran));
}

int ZQMMDBSpareGroup::removePattern(int spareGroupId, int patternId, DBtran* tran)
{
    MMSpareGroupToPatternsDB links(m_debug);
    // Removes that one link of the group to the pattern in tran.
    return zqTableResult(*this, links, links.deleteSpareGroupToPattern(spareGroupId, patternId, tran));
}

int ZQMMDBSpareGroup::setHighWaterMark(int spareGroupId, int value, DBtran* tran)
{
    MMSpareGroupDB groups(m_debug);
    // Each setter hands one value of the group to the table in tran and passes the table's code
    // on.
    return zqTableResult(*this, groups, groups.setHighWaterMark(spareGroupId, value, tran));
}

int ZQMMDBSpareGroup::setAttributes(int spareGroupId, int value, DBtran* tran)
{
    MMSpareGroupDB groups(m_debug);
    return zqTableResult(*this, groups, groups.setAttributes(spareGroupId, value, tran));
}

int ZQMMDBSpareGroup::setMediaType(int spareGroupId, int value, DBtran* tran)
{
    MMSpareGroupDB groups(m_debug);
    return zqTableResult(*this, groups, groups.setMediaType(spareGroupId, value, tran));
}

int ZQMMDBSpareGroup::setSpareGroupName(int spareGroupId, const char* name, DBtran* tran)
{
    // A null name is refused before the table is touched.
    if (name == nullptr)
        return zqNullArgument(*this, "name");
    MMSpareGroupDB groups(m_debug);
    return zqTableResult(*this, groups, groups.setSpareGroupName(spareGroupId, name, tran));
}
