/*
 * Reads storage policy, copy and data path details for reports. Results come either as names
 * copied into caller buffers or as rows appended to caller vectors. Where two vectors are filled
 * from one row, they grow together, so entries from the same row line up by position when the
 * vectors started at the same length. Methods return 1 on success, 0 on a refused argument, and
 * zqrpt::readFailed's result on a query failure.
 */
#include "facades/ZQMMDBInfoForRpt.h"

#include "Db/Cursor/RptGetAGByMediaGroupId.h"
#include "Db/Cursor/RptGetSPInfo.h"
#include "Db/Proc/MMS2getArchGrpNCopyListByLibId.h"
#include "facades/reports/ZQMMDBInfoForRptCommon.h"

#include <cinttypes>

// ---- storage policies, copies and data paths ----

int ZQMMDBInfoForRpt::getSPInfoByMediaGroupId(int mediaGroupId, char* storagePolicyName, char* copyName)
{
    if (zqrpt::noList(*this, storagePolicyName, "storagePolicyName"))
        return 0;
    if (zqrpt::noList(*this, copyName, "copyName"))
        return 0;
    RptGetSPInfo st(nullptr);
    int rc = st.setValues(mediaGroupId);
    if (rc == 0)
        rc = getOneRow(&st, false, -1, 0);
    // Both names are emptied on failure so no text from an earlier call remains; on success each
    // is copied bounded by its source field, so the buffers must be at least that large.
    if (rc != 0) {
        storagePolicyName[0] = '\0';
        copyName[0] = '\0';
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getSPInfoByMediaGroupId",
                                 "Error getOneRow for media group [%d] in RptGetSPInfo. Error[%s]", mediaGroupId);
    }
    const RptGetSPInfo_t& row = *st.getDataPtr();
    zqstrcpy(storagePolicyName, row.storagePolicy, sizeof row.storagePolicy);
    zqstrcpy(copyName, row.storagePolicyCopy, sizeof row.storagePolicyCopy);
    return 1;
}

int ZQMMDBInfoForRpt::getAGListByMediaId(int mediaId, std::vector<AGInfo_t>& policies, std::vector<AGCInfo_t>& copies)
{
    RptGetAGByMediaGroupId st(nullptr);
    int rc = st.setValues(mediaId);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const RptGetAGByMediaGroupId_t& row) {
            AGInfo_t policy;
            // Each row yields one policy with its incremental policy and one copy, both built in
            // full before either list changes.
            policy.storagePolicy = row.storagePolicy;
            policy.incrSP = row.incrSP;
            policy.storagePolicyName = row.storagePolicyName;
            policy.incrSPName = row.incrSPName;
            AGCInfo_t copy;
            copy.storagePolicyCopy = row.storagePolicyCopy;
            copy.storagePolicyCopyName = row.storagePolicyCopyName;
            // Both or neither: the lists stay in step.
            zqrpt::roomForOne(policies);
            zqrpt::roomForOne(copies);
            policies.push_back(std::move(policy));
            copies.push_back(std::move(copy));
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getAGListByMediaId",
                                 "Error fetching AG list for media [%d]. Error [%s]", mediaId);
    return 1;
}

int ZQMMDBInfoForRpt::getDataPathByCopy(std::uint64_t copyId, std::vector<MMS2getCopyFailOverConfig_t>* dataPaths)
{
    if (zqrpt::noList(*this, dataPaths, "dataPaths"))
        return 0;
    if (zqrpt::refuseWideId(*this, m_debug, "ZQMMDBInfoForRpt::getDataPathByCopy", copyId, "copy id"))
        return 0;
    MMS2getCopyFailOverConfig st(nullptr);
    // The copy id is the second of five bound values, the rest 0; refuseWideId is consulted first
    // because of the narrowing to int.
    int rc = st.setValues(0, static_cast<int>(copyId), 0, 0, 0);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMS2getCopyFailOverConfig_t& row) { dataPaths->push_back(row); });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getDataPathByCopy",
                                 "Error fetching data path for copy [%" PRIu64 "]. Error [%s]", copyId);
    return 1;
}

int ZQMMDBInfoForRpt::getArchGrpNCopyListByLibId(int libraryId, std::vector<std::int32_t>& policyIds,
                                                 std::vector<std::int32_t>& copyIds)
{
    MMS2getArchGrpNCopyListByLibId st(nullptr);
    int rc = st.setValues(libraryId);
    if (rc == 0)
        rc = zqrpt::eachRow(st, [&](const MMS2getArchGrpNCopyListByLibId_t& row) {
            // Group and copy ids of one row are appended together, so position i in policyIds and
            // copyIds comes from the same row.
            zqrpt::roomForOne(policyIds);
            zqrpt::roomForOne(copyIds);
            policyIds.push_back(row.groupId);
            copyIds.push_back(row.copyId);
        });
    if (rc != 0)
        return zqrpt::readFailed(*this, m_debug, st, rc, "ZQMMDBInfoForRpt::getArchGrpNCopyListByLibId",
                                 "Error fetching archGrpNCopy list for lib [%d]. Error [%s]", libraryId);
    return 1;
}
