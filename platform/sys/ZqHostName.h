/// @file
/// Host names by which clients are reached.
#pragma once

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The name by which a client is reached: its network host name, followed by
/// "*<client name>*<port>*<event port>" when the client listens on ports of
/// its own (either port above 0). Empty, a failure, when the network host
/// name is null or empty.
std::string MangleHostName(const char* netHostName, const char* clientName, int zqdPort, int evmgrcPort);

ZQMMDB_API_END
