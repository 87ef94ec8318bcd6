/*
 * Builds the name a client is reached by, adding its client name and ports when either port is
 * positive.
 */
#include "sys/ZqHostName.h"

std::string MangleHostName(const char* netHostName, const char* clientName, int zqdPort, int evmgrcPort)
{
    if (netHostName == nullptr || *netHostName == '\0')
        return std::string();
    std::string name(netHostName);
    // For example "h", "c", 0, 5 gives "h*c*0*5".
    if (zqdPort > 0 || evmgrcPort > 0) {
        name += '*';
        name += clientName != nullptr ? clientName : "";
        name += '*';
        name += std::to_string(zqdPort);
        name += '*';
        name += std::to_string(evmgrcPort);
    }
    return name;
}
