// Snapshot facade, prune: the clean-up of deleted storage policies and
// copies (ZQMMDBSnapInfo::dbCleanupDeletedStoragePolicyCopies), one unit
// of its own per policy and per copy.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <set>

namespace zqsnap {

// The clean-up of deleted policies and copies, one object per call.
class PolicyCopyCleanup {
public:
    explicit PolicyCopyCleanup(ZQMMDBSnapInfo& facade);

    // The operation: every policy, then every copy; 0, or -1 at the first
    // unit that did not start or commit.
    int run(const std::set<int>& policyIds, const std::set<int>& copyIds);

private:
    // One policy (copyId 0) or copy in a unit of its own. 0 (also when the
    // procedure refused it: rolled back, traced), -1 when the unit did not
    // start or commit.
    int cleanupDeletedPolicyOrCopy(int policyId, int copyId);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
