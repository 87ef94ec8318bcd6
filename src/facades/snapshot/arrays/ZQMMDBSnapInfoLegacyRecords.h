// Snapshot facade, arrays: the completion of a release-8.0 snapshot record
// with its control host and engine (ZQMMDBSnapInfo::fillSnapShotInfoXDR),
// its outcome told apart for the release-8.0 reads: a row that does not
// exist leaves the record without it, a database failure or a copy without
// memory fails the read.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

namespace zqsnap {

// How the completion of a snapshot record went.
enum class SnapShotFill {
    Done,   // everything the record names was copied
    NoRow,  // its control host or engine does not exist: the record without
            // it, the failure (a code and a text) in the facade
    Failed, // a read failed on a database error, or a copy found no memory:
            // the code and text in the facade
};

// fillSnapShotInfoXDR's work, the record kept as far as it was copied.
SnapShotFill completeSnapShot(ZQMMDBSnapInfo& facade, const SMSnapShot_t& row, MM_SMSnapShotInfo& record);
// The same for the row of a deleted snapshot: the record is zeroed and the
// row always copied.
SnapShotFill completeSnapShot(ZQMMDBSnapInfo& facade, const SMDeletedSnapShot_t& row, MM_SMSnapShotInfo& record);

} // namespace zqsnap
