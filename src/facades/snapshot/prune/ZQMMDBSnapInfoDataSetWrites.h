// Snapshot facade, prune: the steps of the dataset member writes
// (ZQMMDBSnapInfo::addDataSetMembers) and of the clean-up of aged datasets
// and members (ZQMMDBSnapInfo::dbCleanupAgedDataSetsAndMembers), each in a
// unit of its own.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <map>
#include <string>
#include <vector>

namespace zqsnap {

// The dataset writes, one object per call.
class DataSetWrites {
public:
    explicit DataSetWrites(ZQMMDBSnapInfo& facade);

    // The operations, with their results.
    int addMembers(std::vector<SMDataSetMemberInfo>& members, std::string& errorText, DBtran* tran);
    int cleanupAged(const std::vector<int>& dataSetIds, const std::vector<int>& memberIds, DBtran* tran);

private:
    // Each gives 0 or -1 with the facade's error set and its line written,
    // unless it says otherwise. addMembers: the procedure's rows, sequence
    // number -> member id; every member got an id above 0 (else 60913).
    int runAddDataSetMembers(const std::string& xml, std::map<int, int>& ids, std::string& errorText, long long jobId,
                             DBtran* tran);
    int checkDataSetMemberRows(const std::vector<SMDataSetMemberInfo>& members, const std::map<int, int>& ids,
                               std::string& errorText, long long jobId);
    // cleanupAged: one unit. 0; 1 when the procedure failed or refused
    // (60913, rolled back); -1 when the unit did not start or commit.
    int cleanupDataSetUnit(const std::string& xml, DBtran* tran);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
