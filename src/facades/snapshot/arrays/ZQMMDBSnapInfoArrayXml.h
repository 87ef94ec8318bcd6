// Snapshot facade: pieces of the array lookup requests (MM_SMGetArrayInfo)
// and of the array records that the lookups of control hosts and of array
// records share. Private to the facade's array files.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"
#include "facades/snapshot/sets/ZQMMDBSnapInfoXml.h"

#include <string>
#include <vector>

// The older vendor name callers know when the database has a newer one, else
// the name itself.
inline const std::string& zqOlderVendorName(const std::string& name)
{
    const auto found = ZQMMDBSnapInfo::m_umapNewVendorToOldVendor.find(name);
    return found != ZQMMDBSnapInfo::m_umapNewVendorToOldVendor.end() ? found->second : name;
}

// The access-node text of an array: the client id of each controller, each
// followed by "|".
inline std::string zqAccessNodeText(const std::vector<SMArrayControllerInfo>& controllers)
{
    std::string nodes;
    for (const SMArrayControllerInfo& controller : controllers) {
        nodes += std::to_string(controller.getClientId());
        nodes += '|';
    }
    return nodes;
}
