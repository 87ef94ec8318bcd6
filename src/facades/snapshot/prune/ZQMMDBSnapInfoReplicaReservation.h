// Snapshot facade, prune: the steps of reserving replica groups
// (ZQMMDBSnapInfo::updateReplicaGroupInfo) and of associating snaps with
// their groups (ZQMMDBSnapInfo::updateSnapToReplicaGroupAssoc).
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <string>

namespace zqsnap {

// The ids the database gave: provisional group and entity ids to stored ones.
struct ReservedIds;

// The replica group reservation and association, one object per call.
class ReplicaReservation {
public:
    explicit ReplicaReservation(ZQMMDBSnapInfo& facade);

    // The operations, with their results.
    int reserveGroups(SMArrayReplicaInfo& request, DBtran* tran);
    int associateSnaps(SMVolSnapInfo& set, DBtran* tran);

private:
    // reserveGroups: a failure of the whole request (code and text into the
    // facade and the request); the procedure's rows into ids and the
    // groups' errors; the ids written back.
    int reservationFailed(SMArrayReplicaInfo& request, int code, const char* text, const std::string& xml);
    int readReservationRows(SMArrayReplicaInfo& request, const std::string& xml, ReservedIds& ids, DBtran* tran);
    void writeBackReservation(SMArrayReplicaInfo& request, const ReservedIds& ids);
    // associateSnaps without entries: 0 when no group is reserved for the
    // set's copy and application, else 60352 or 60353.
    int checkReplicaGroupNotReserved(SMVolSnapInfo& set);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
