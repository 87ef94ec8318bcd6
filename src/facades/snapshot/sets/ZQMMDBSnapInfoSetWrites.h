// Snapshot facade, sets: the steps of adding a whole volume-snapshot set
// (ZQMMDBSnapInfo::addXDRInfoToDB of a set), and the pieces the add and the
// whole-set update share.
//
// The add is one unit (a transaction of its own, or a savepoint inside the
// caller's transaction): on failure nothing of it stays in the database,
// and the set goes back to what was given (keeping the reason of the
// failure), so that it can be added again.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <set>

namespace zqsnap {

// A failed whole-set write gives the set back as given: with the reason of
// the failure (the set's error code and text when it failed) and status
// (setStatusAndError), or untouched when the database was busy.
void handSetBack(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, const SMVolSnapInfo& given, int status);

// A packed metadata record stored on work: the row of its reference
// updated, or added when the reference has none; the set's entries packed
// into it (ids in packedIds) take the row's id and mode 0. 0, or -1 with the
// facade's error set and the line written under tag.
int storePackedRow(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, SMMetaDataInfo& entry, const std::set<int>& packedIds,
                   DBtran* work, const char* tag);

// A metadata record whose text holds a NUL is refused: true, with 103 and a
// text naming the record (never its text) in the facade and the line written
// under tag; false, nothing changed, for any other text. Every write of a
// metadata row goes through it (the conversion to a row), and the whole-set
// writes check their records with it before anything is written.
bool refuseNulMetaData(ZQMMDBSnapInfo& facade, const SMMetaDataInfo& record, const char* tag);
// The first metadata record of the set that is not transient (so may be
// written) refused as refuseNulMetaData refuses it; false when none is.
bool refuseNulMetaDataOfSet(ZQMMDBSnapInfo& facade, const SMVolSnapInfo& set, const char* tag);

// The add of a whole set, one object per call.
class SetAdd {
public:
    explicit SetAdd(ZQMMDBSnapInfo& facade);

    // The operation (ZQMMDBSnapInfo::addXDRInfoToDB of a set): 0, or the
    // facade's error code.
    int run(SMVolSnapInfo& set, DBtran* tran);

private:
    // What the steps share: the unit, the set as given and the ids each step
    // moved.
    struct Call;

    // Each gives 0, or -1 once abandonSetAdd has rolled the add back and
    // recorded the failure in the set and the facade (its line written).
    int abandonSetAdd(SMVolSnapInfo& set, Call& call);
    int startSetAdd(SMVolSnapInfo& set, Call& call);
    int addSetVolumes(SMVolSnapInfo& set, Call& call);
    int addSetSnaps(SMVolSnapInfo& set, Call& call);
    int addSetMetaData(SMVolSnapInfo& set, Call& call);
    int storePackedMetaData(SMVolSnapInfo& set, Call& call);
    int addSetMaps(SMVolSnapInfo& set, Call& call);
    int finishSetAdd(SMVolSnapInfo& set, Call& call);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
