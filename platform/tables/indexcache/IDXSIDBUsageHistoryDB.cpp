/*
 * Records the usage figures of a sub-store in one row keyed by store and sub-store id. An update
 * first rewrites the figures that usageFlags selects, always with KelVaneId and the modification
 * time. When it changes no row, a new row is inserted through the same statement, carrying the
 * selected figures and zero in the others.
 */
#include "tables/indexcache/IDXSIDBUsageHistoryDB.h"

#include <ctime>

int IDXSIDBUsageHistoryDB::setIdxSIDBUsageHistoryInfo(const IdxSIDBUsageHistory_t& in, int usageFlags, DBtran* tran)
{
    static const char kOp[] = "IDXSIDBUsageHistoryDB::setIdxSIDBUsageHistoryInfo";
    // on turns each usage flag into 1 or 0 for its CASE WHEN. now is taken once, so the update and
    // a following insert carry the same ModifiedTime.
    const auto on = [usageFlags](int bit) { return (usageFlags & bit) != 0 ? 1 : 0; };
    const int now = static_cast<int>(std::time(nullptr));
    MMRowStatement st(zqRowLayout(&in), nullptr, tran);
    int rc = st.setWhere("SIDBStoreId = %d AND SubStoreId = %d", in.SIDBStoreId, in.SubStoreId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    rc = st.rowUpdate("KelVaneId = %d, ModifiedTime = %d, "
                      "PrimaryEntries = CASE WHEN %d THEN %lld ELSE PrimaryEntries END, "
                      "SecondaryEntries = CASE WHEN %d THEN %lld ELSE SecondaryEntries END, "
                      "AvgQITime = CASE WHEN %d THEN %lld ELSE AvgQITime END, "
                      "AvgQITimeSampleCount = CASE WHEN %d THEN %d ELSE AvgQITimeSampleCount END, "
                      "ZeroRefCount = CASE WHEN %d THEN %lld ELSE ZeroRefCount END, "
                      "DataSizeToPrune = CASE WHEN %d THEN %lld ELSE DataSizeToPrune END, "
                      "NumOfConnections = CASE WHEN %d THEN %d ELSE NumOfConnections END, "
                      "ReserveField1 = CASE WHEN %d THEN %d ELSE ReserveField1 END",
                      in.KelVaneId, now, on(IDX_USAGE_PRIMARY_ENTRIES), in.PrimaryEntries,
                      on(IDX_USAGE_SECONDARY_ENTRIES), in.SecondaryEntries, on(IDX_USAGE_AVG_QI_TIME), in.AvgQITime,
                      on(IDX_USAGE_AVG_QI_SAMPLES), in.AvgQITimeSampleCount, on(IDX_USAGE_ZERO_REF_COUNT),
                      in.ZeroRefCount, on(IDX_USAGE_DATA_SIZE_TO_PRUNE), in.DataSizeToPrune, on(IDX_USAGE_CONNECTIONS),
                      in.NumOfConnections, on(IDX_USAGE_RESERVE_FIELD1), in.ReserveField1);
    if (rc != 0)
        return dbFailed(st, rc, kOp);
    // A change count above 0 means the row existed; zero is taken as no row yet and leads to the
    // insert.
    if (st.getRowsChanged() > 0)
        return 0;
    // No figures yet: a row with the selected ones.
    IdxSIDBUsageHistory_t row;
    row.SIDBStoreId = in.SIDBStoreId;
    row.SubStoreId = in.SubStoreId;
    row.KelVaneId = in.KelVaneId;
    row.ModifiedTime = now;
    // Unselected figures start at 0 rather than taking in's values. For example, usageFlags with
    // only IDX_USAGE_CONNECTIONS gives a new row whose other figures are all 0.
    row.PrimaryEntries = on(IDX_USAGE_PRIMARY_ENTRIES) ? in.PrimaryEntries : 0;
    row.SecondaryEntries = on(IDX_USAGE_SECONDARY_ENTRIES) ? in.SecondaryEntries : 0;
    row.AvgQITime = on(IDX_USAGE_AVG_QI_TIME) ? in.AvgQITime : 0;
    row.AvgQITimeSampleCount = on(IDX_USAGE_AVG_QI_SAMPLES) ? in.AvgQITimeSampleCount : 0;
    row.ZeroRefCount = on(IDX_USAGE_ZERO_REF_COUNT) ? in.ZeroRefCount : 0;
    row.DataSizeToPrune = on(IDX_USAGE_DATA_SIZE_TO_PRUNE) ? in.DataSizeToPrune : 0;
    row.NumOfConnections = on(IDX_USAGE_CONNECTIONS) ? in.NumOfConnections : 0;
    row.ReserveField1 = on(IDX_USAGE_RESERVE_FIELD1) ? in.ReserveField1 : 0;
    // The statement is bound to the local row only for the insert and unbound right after, since
    // row lives only until the method returns.
    st.bindTo(&row);
    rc = st.rowInsert(false);
    st.bindTo(nullptr);
    return rc == 0 ? 0 : dbFailed(st, rc, kOp);
}
