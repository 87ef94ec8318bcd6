/// \file
/// Local settings of the running instance.
///
/// The settings file is INI-like: "[Section]" lines open a section and
/// "name=value" lines set a value in it; blank lines and lines starting with
/// ';' or '#' are ignored. Section and value names compare without regard to
/// case. The file named by the environment variable ZQMMDB_SETTINGS is read on
/// first use; reload() reads it again.
///
/// Values set in process (setTestValue) take precedence over the file, so a
/// test can set or hide a value without writing a file.
#pragma once

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

namespace zq {
namespace settings {

/// The section that holds the media-management settings.
constexpr const char* kMediaManager = "MediaManager";

/// Every key of section "MediaManager" the library reads, with the kind of
/// value it takes: the one list of them. The check of the settings file (a
/// key it does not know, a value that does not parse) is made from it, and
/// every reader names its key by the constant it gives (key::DebugLevel), so
/// no key is read that the check calls unknown, and none is checked that
/// nothing reads. Kinds: Text, Number (a whole number), Milliseconds (a whole
/// number from 0 to 2^31-1), SyncLevel (FULL, NORMAL or OFF).
#define ZQ_MEDIA_MANAGER_SETTINGS(X)                                       \
    X(DebugLevel, Number)                                                  \
    X(LogDirectory, Text)                                                  \
    X(MessageCatalogue, Text)                                              \
    X(DatabaseSynchronous, SyncLevel)                                      \
    X(DatabaseBusyTimeoutMs, Milliseconds)                                 \
    X(HubkeeperHostName, Text)                                             \
    X(PasswordKeyFile, Text)                                               \
    X(ForceDeconfigureLSMA, Number)                                        \
    X(nSnapLockStatResetIntervalInMinute, Number)                          \
    X(nSnapLockWarningTimeInSecond, Number)                                \
    X(nSnapDbOptimizationEnabled, Number)                                  \
    X(nSnapGetTransEnabled, Number)                                        \
    X(nSnapGetReadUncommitted, Number)                                     \
    X(nSnapDisableNewSnapPruning, Number)                                  \
    X(WildCardBasedSiloRetrieval, Number)                                  \
    X(bDoNotMangleMigratedSILOPath, Number)                                \
    /* Debug levels of the library's areas (EvDebug::getAppDebugLevel). */ \
    X(SnapDebug, Number)                                                   \
    X(SM_DumpVolSnap_MM, Number)

/// The names of the keys of ZQ_MEDIA_MANAGER_SETTINGS.
namespace key {
/// Defines key::name as the text "name" (used once, for the list above).
#define ZQ_SETTING_NAME(name, kind) inline constexpr char name[] = #name;
ZQ_MEDIA_MANAGER_SETTINGS(ZQ_SETTING_NAME)
#undef ZQ_SETTING_NAME
} // namespace key

/// Looks the value up; false when it is not set.
bool get(const char* section, const char* name, std::string& value);

/// Parses the value as a signed decimal number (or 0x... hexadecimal);
/// false when it is not set or not a whole number in range.
bool getNumber(const char* section, const char* name, long long& value);

/// Rereads the file named by ZQMMDB_SETTINGS now (the in-process values stay).
void reload();

/// Rereads the file only when its name, size or modification time changed.
void refresh();

/// Test hook: sets a value in process. A null value hides the setting, so it
/// reads as not set even when the file has it.
void setTestValue(const char* section, const char* name, const char* value);

/// Test hook: drops every value set in process.
void clearTestValues();

} // namespace settings
} // namespace zq

ZQMMDB_API_END
