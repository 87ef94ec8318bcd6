// Snapshot facade, sets: the steps of the snapshot management tool's read of
// a volume-snapshot set (ZQMMDBSnapInfo::getVolSnapInfoSMT).
//
// The read runs MM_SMGetVolSnapsSMT with the tool's request and fills the
// set from its rows as they arrive: each map, the metadata it names, its
// volume and snap, the snap's engine, array and DFM host with their
// metadata, each record once.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

namespace zqsnap {

// The tool's read of one set, one object per call.
class SMTRead {
public:
    explicit SMTRead(ZQMMDBSnapInfo& facade);

    // The operation: 0 (also when no volume comes back), or the code of the
    // failure with the set's status 60258 unless it had one.
    int run(SMVolSnapInfo& set, DBtran* tran);

private:
    // The tables, rows and records of the read, the ids already in the set
    // and the row being taken.
    struct Call;

    // Each gives 0, or the code run returns, with the failure recorded in
    // the set and the facade and its line written.
    int smtReadFailed(SMVolSnapInfo& set);
    int smtTableFailed(SMVolSnapInfo& set, Call& call, const MMS2BaseError& table, const char* format, int id);
    int takeSMTRow(SMVolSnapInfo& set, Call& call, DBtran* tran);
    int readSMTMapRecords(SMVolSnapInfo& set, Call& call, DBtran* tran);
    int readSMTHost(SMVolSnapInfo& set, Call& call, int hostId, const char* readFormat, const char* listFormat,
                    const char* emptyFormat, DBtran* tran);
    int checkSMTResult(SMVolSnapInfo& set, Call& call, const std::string& xml);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
