/// @file
/// Settings reader of the running instance (see sys/ZqSettings.h for the file).
///
/// getNumber answers true when the setting exists and holds a number that fits
/// the value's type; otherwise it answers false and leaves the value as it was.
#pragma once

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Reads the settings of the running instance (see the file's description).
class ZQPlatformInfo {
public:
    /// A reader with an empty instance name.
    ZQPlatformInfo();
    /// The instance name is kept for callers that ask for it; this host runs
    /// one instance, so every instance reads the same settings.
    explicit ZQPlatformInfo(const char* instanceName);

    ///@{
    /// The number of setting name in section: true when it is set and a
    /// whole number that fits the value's type; otherwise false, value
    /// unchanged.
    bool getNumber(const char* section, const char* name, int& value) const;
    bool getNumber(const char* section, const char* name, unsigned int& value) const;
    bool getNumber(const char* section, const char* name, long& value) const;
    bool getNumber(const char* section, const char* name, unsigned long& value) const;
    bool getNumber(const char* section, const char* name, long long& value) const;
    bool getNumber(const char* section, const char* name, unsigned long long& value) const;
    ///@}

    /// Same, through the value's address (null answers false).
    template <typename T> bool getNumber(const char* section, const char* name, T* value) const
    {
        return value != nullptr && getNumber(section, name, *value);
    }

    /// Copies the text of the setting into buf (at most size-1 bytes, always
    /// terminated); false, buf untouched, when it is not set.
    bool getString(const char* section, const char* name, char* buf, int size) const;
    /// The text of the setting into value; false when it is not set.
    bool getString(const char* section, const char* name, std::string& value) const;

    /// Host name of the central management server: setting "HubkeeperHostName"
    /// of section "MediaManager", else this host's name. False when neither is
    /// known (buf then holds an empty text).
    bool getHubkeeperHostName(char* buf, int size) const;

    /// The instance name given (empty when none); lives as long as the object.
    const char* getInstanceName() const { return m_instanceName.c_str(); }

private:
    template <typename T> bool readNumber(const char* section, const char* name, T& value) const;

    std::string m_instanceName;
};

ZQMMDB_API_END
