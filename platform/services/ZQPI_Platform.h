/// @file
/// Platform readers of the running instance: the instance a process works for
/// (its focus), and the platform base a step builds to reach the central
/// server.
#pragma once

#include "sys/ZQPlatformInfo.h"

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// The instance this process works for, process-wide. It starts as
/// ZQPI_DEFAULT_INSTANCE.
class ZQPI_Focus {
public:
    /// The instance name (a copy).
    static std::string getFocus();
    /// A null name is taken as empty.
    static void setFocus(const char* instanceName);
};

/// The instance a process works for until it says otherwise.
constexpr const char* ZQPI_DEFAULT_INSTANCE = "Instance001";

/// Platform base of one step: the instance its event manager works for, and
/// the settings of that instance.
class ZQPI_PlatformBase {
public:
    /// A base of the instance ZQPI_DEFAULT_INSTANCE.
    ZQPI_PlatformBase();

    /// The instance whose settings the base reads from now on.
    void setFocus(const char* instanceName);
    /// The instance name held by the base's platform information.
    const char* getFocus() const { return m_platformInfo.getInstanceName(); }
    /// Host name of the central management server (ZQPlatformInfo).
    bool getHubkeeperHostName(char* buf, int size) const { return m_platformInfo.getHubkeeperHostName(buf, size); }

private:
    ZQPlatformInfo m_platformInfo;
};

ZQMMDB_API_END
