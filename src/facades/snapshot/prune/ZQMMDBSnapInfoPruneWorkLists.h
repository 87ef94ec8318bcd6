// Snapshot facade, prune: the steps of the prune work lists per media agent
// (ZQMMDBSnapInfo::getDatasetsAndMembersForPruning and
// getOCUMStorageServicesForPruning): each list's procedure drained, the
// details its rows name read in one statement per kind, the rows taken in
// order and the records made.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <cstddef>
#include <vector>

template <class Row> class MMRowMap;
struct SMRelation_t;

namespace zqsnap {

// A failure that ended a list's procedure, and what the steps of each list
// share: the rows, how their read ended, the details read and the records
// made.
struct PruneListEnd;
struct DataSetPruneCall;
struct StorageServicePruneCall;

// The prune work lists, one object per call.
class PruneWorkLists {
public:
    explicit PruneWorkLists(ZQMMDBSnapInfo& facade);

    // The operations: 0; else the code of the failure, the list as it was.
    int dataSets(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran);
    int storageServices(std::vector<SMDataSetAndMemberPruneInfo>& list, DBtran* tran);

private:
    // Each gives 0 or -1 with the facade's error set and its line written,
    // unless it says otherwise. A failed detail lookup; a procedure that
    // ended with a failure row or a database error (0 when it did not).
    int pruneLookupFailed(const MMS2BaseError& table, const char* tag, const char* what, int id);
    int pruneListEnded(const PruneListEnd& end, const char* tag, const char* what, const char* procedure);
    // The rows of each list's procedure (always 0: how the read ended is
    // kept in the call), the details read in one statement per kind, one
    // row taken, the records made.
    int readAgedDataSetRows(DataSetPruneCall& call, DBtran* tran);
    void prefetchDataSetDetails(DataSetPruneCall& call);
    int takeAgedDataSetRow(DataSetPruneCall& call, std::size_t row);
    void emitDataSetPruneList(DataSetPruneCall& call, std::vector<SMDataSetAndMemberPruneInfo>& list);
    int readDeletedCopyServiceRows(StorageServicePruneCall& call, DBtran* tran);
    void prefetchServiceDetails(StorageServicePruneCall& call);
    int takeDeletedCopyServiceRow(StorageServicePruneCall& call, std::size_t row);
    // A storage service or array record, from the rows read at once or
    // looked up alone.
    int takeRelation(const MMRowMap<SMRelation_t>& rows, int relationId, int controlHostId, SMRelationOpInfo& service,
                     const char* tag);
    int takeControlHost(const MMRowMap<SMControlHost_t>& rows, int controlHostId, SMControlHostInfo& host,
                        const char* tag);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
