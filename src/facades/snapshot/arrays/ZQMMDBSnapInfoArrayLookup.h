// Snapshot facade, arrays: the steps of looking a storage array (control
// host) up by the first criterion a flag word names
// (ZQMMDBSnapInfo::getControlHostInfo): its configuration text, host names
// with the alias search behind, the control host id or array id through
// MM_SMGetArrayInfo with the access nodes of the vendors that have them, a
// client or client name, the control host table itself, the physical array
// or an address type.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <string>

namespace zqsnap {

// One lookup of a control host, one object per call.
class ControlHostLookup {
public:
    explicit ControlHostLookup(ZQMMDBSnapInfo& facade);

    // The operation: 0 with the array in record (newer vendor names handed
    // over as the older ones), else the code of the lookup that failed.
    int run(SMControlHostInfo& record, int flag, DBtran* tran, const std::string& clientName);

private:
    // The client id of the requesting client (0 without a name).
    unsigned long requestingClientId(const std::string& clientName, DBtran* tran);
    // Each lookup gives 0, or the code run returns, with the facade's error
    // set and its line written.
    int lookUpArrayConfigs(SMControlHostInfo& record, int flag, unsigned long requester, DBtran* tran);
    int lookUpByHostNames(SMControlHostInfo& record, unsigned long requester, DBtran* tran);
    int lookUpWithAccessNodes(SMControlHostInfo& record, int lookup, unsigned long requester, DBtran* tran);
    int lookUpThroughProcedure(SMControlHostInfo& record, int lookup, unsigned long clientId, DBtran* tran);
    int lookUpInControlHostTable(SMControlHostInfo& record, bool byArrayId, DBtran* tran);
    int refuseControlHostFlag(int flag);

    ZQMMDBSnapInfo& m_facade;
    MMDebug& m_debug;
};

} // namespace zqsnap
