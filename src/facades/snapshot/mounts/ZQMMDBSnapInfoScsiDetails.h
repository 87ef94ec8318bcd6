// Snapshot facade, mounts: the SCSI export details of a set's mount snaps
// read back (MM_SMGetSCSIDetails), for ZQMMDBSnapInfo::getSCSIDetails and
// for the read of clone environments. It reads no set itself, so the set
// reads can build on it.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

namespace zqsnap {

// Metadata types of the SCSI export details of a snap.
constexpr int kMdtScsiLun = 114;    // "number|serial[|initiator IQN]"
constexpr int kMdtScsiTarget = 115; // the target IQN

// Appends the stored SCSI details of the set's mount snaps (each snap's
// SMMountSnapId) as transient metadata of its snap: type 115, then 114 with
// a three-part LUN text; a row for a mount snap not asked for is skipped.
// Answers for its own read: 0, or the code of an error row of the procedure
// or of the failed read, each also in the facade, whatever code the facade
// held before; the set is then left as it was handed in.
int readScsiDetails(ZQMMDBSnapInfo& facade, SMVolSnapInfo& set, DBtran* tran);

} // namespace zqsnap
