// Snapshot facade, arrays: the steps of looking a storage array (control
// host) up by the first criterion a flag word names
// (ZQMMDBSnapInfo::getControlHostInfo): its configuration text, host names
// with the alias search behind, the control host id or array id through
// MM_SMGetArrayInfo with the access nodes of the vendors that have them, a
// client or client name, the control host table itself, the physical array
// or an address type; and the steps both array lookups share (the
// requesting client, the alias search, the access nodes, the configuration
// text).
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <string>
#include <vector>

namespace zqsnap {

// One lookup of a control host, one object per call.
class ControlHostLookup {
public:
    explicit ControlHostLookup(ZQMMDBSnapInfo& facade);

    // The operation: 0 with the array in record (newer vendor names handed
    // over as the older ones), else the code of the lookup that failed.
    int run(SMControlHostInfo& record, int flag, DBtran* tran, const std::string& clientName);

private:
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

// The client id of the requesting client named name (0 without a name, or
// for a name no client has): 0; -1 when it could not be read, with 259 and
// the database's text in the facade (the caller writes the lines).
int requestingClientId(ZQMMDBSnapInfo& facade, const std::string& name, DBtran* tran, unsigned long& clientId);

// The exhaustive alias search of a control host record or an array record
// (ZQMMDBSnapInfo::getArrayInfoByArrayAliases without its clean start), a
// step of the lookups by host names: the names joined by "|" into the
// record's array id text, looked up without a transaction. 0 with the array
// in record, the facade's error state as it was; else the lookup's code,
// which the facade's code becomes (its text the lookup's).
int searchArrayAliases(ZQMMDBSnapInfo& facade, const std::vector<std::string>& names, SMControlHostInfo& record,
                       unsigned long clientId);
int searchArrayAliases(ZQMMDBSnapInfo& facade, const std::vector<std::string>& names, ISArrayInfo& record,
                       unsigned long clientId);

// The access nodes of array arrayNum (getArrayControllerList, whose result
// is listed and its error text errorText) as the text the lookups keep in
// the record: 0, also when the procedure refused the request (text then
// from the controllers read before it), with the facade's error state as it
// was before; -1 when the controllers could not be read from the database,
// with that failure in the facade.
int readAccessNodes(ZQMMDBSnapInfo& facade, int arrayNum, std::string& text, std::string& errorText, int& listed);

// The configuration text of array record (ZQMMDBSnapInfo::getArrayConfigs):
// 0, also when no text came back (traced); 1 for an error row in place of
// the text (traced; with leaveRefusal its code and text, the code's
// catalogue text when it gives none, in the facade); 60295 for array number
// 0; -1 when the read failed, with its failure in the facade.
int readArrayConfigs(ZQMMDBSnapInfo& facade, ISArrayInfo& record, unsigned long flags, DBtran* tran,
                     unsigned long maHostId, bool leaveRefusal);

// The configuration text of an array through MM_SMGetVolSnaps (request
// document xml, on tran): 0 with the text in configs (empty when the row
// gave none); 100 when no row came back; 1 for a row that reports an error
// in place of the text (its code and text in code and text); -1 when the
// read failed, with 259 and the database's diagnostic in the facade (and in
// code and text).
int readArrayConfigsText(ZQMMDBSnapInfo& facade, const std::string& xml, DBtran* tran, std::string& configs, int& code,
                         std::string& text);

} // namespace zqsnap
