// Snapshot facade, prune: the steps of the volumes a host is to delete
// (ZQMMDBSnapInfo::getVolSnapListToDelete): the procedure's rows drained,
// every record they name read once, one set per control host and engine,
// and the sets of the volumes of one copy and job spread over several
// control hosts.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <list>

namespace zqsnap {

// What the steps share: the reads, the records read so far and the row
// being taken.
struct DeleteListCall;

// The list of sets to delete, one object per call.
class DeleteList {
public:
    explicit DeleteList(ZQMMDBSnapInfo& facade);

    // The operation: 0; else the code (an error row's, the database's or a
    // table's) with list left empty.
    int run(int hostId, std::list<SMVolSnapInfo>& list, DBtran* tran);

private:
    using Call = DeleteListCall;

    // Each gives 0, or the code run returns, with the facade's error set and
    // its line written.
    int refuseDeleteListRow(int code);
    int deleteListReadFailed(const char* format, int id);
    int readDeleteListMetaData(Call& call, int id);
    int takeDeleteListMap(Call& call);
    int takeDeleteListMetaData(Call& call);
    void addMultiArrayDeleteSets(Call& call, std::list<SMVolSnapInfo>& list);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
