// The refusal the provisioning facade's operations share: a message, or the
// part of one that an operation reads, of which something cannot be read (an
// element of another class, a value that does not fit its field) is refused
// before anything is read or written. Read as 0, an unreadable id would name
// id 0's records, and an unreadable list would read as empty.
#pragma once

#include "facades/ZQMMDBSProvInfo.h"
#include "facades/ZqFacadeSupport.h"
#include "log/MMDebug.h"
#include "xml/SProvMessages.h"

#include <list>
#include <string>

namespace zqsprov {

// What an operation reads of a message, read as sprovReadable reads the
// same of a whole message: 0, or -1 with reason naming what cannot be read.
// The whole message; its request alone (the request, its options with their
// user, its client); the parts of a host (client, user, user group,
// reserve); the part of a LUN (its user: its mounts are entries of their
// own).
inline int readable(const StorageProvisioning::MMSProvInfo& info, std::string& reason)
{
    return StorageProvisioning::sprovReadable(info, reason);
}

inline int requestReadable(const StorageProvisioning::MMSProvInfo& info, std::string& reason)
{
    using namespace StorageProvisioning;
    MMSProvInfo request;
    sprovCopyPart(request, info, MMSProvInfo::kRequest);
    return sprovReadable(request, reason);
}

inline int readable(const StorageProvisioning::MMSProvHostInfo& host, std::string& reason)
{
    using namespace StorageProvisioning;
    MMSProvInfo holder;
    sprovSetList(holder, MMSProvInfo::kHosts, std::list<MMSProvHostInfo> {host});
    return sprovReadable(holder, reason);
}

inline int readable(const StorageProvisioning::MMSProvLUNInfo& lun, std::string& reason)
{
    using namespace StorageProvisioning;
    MMSProvLUNInfo user;
    sprovCopyPart(user, lun, MMSProvLUNInfo::kUser);
    MMSProvInfo holder;
    sprovSetList(holder, MMSProvInfo::kLUNs, std::list<MMSProvLUNInfo> {user});
    return sprovReadable(holder, reason);
}

// A message of which check finds something that cannot be read: true, with
// 103 and "the provisioning message cannot be read: <what>" in the facade
// (no database error) and that line under tag (none when tag is null: the
// caller writes its own). Nothing of the message is changed.
template <class Message>
bool refuseUnreadable(ZQMMDBSProvInfo& facade, MMDebug& debug, const char* tag, const Message& message,
                      int (*check)(const Message&, std::string&))
{
    std::string reason;
    if (check(message, reason) == 0)
        return false;
    const std::string text = "the provisioning message cannot be read: " + reason;
    zqSetCode(facade, MM_ERR_BAD_ARGUMENT, false, text.c_str());
    if (tag != nullptr)
        debug.Error(tag, "%s", facade.m_errorString);
    return true;
}

// The same with what is read of Message by readable above.
template <class Message>
bool refuseUnreadable(ZQMMDBSProvInfo& facade, MMDebug& debug, const char* tag, const Message& message)
{
    return refuseUnreadable<Message>(facade, debug, tag, message, &readable);
}

} // namespace zqsprov
