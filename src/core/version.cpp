/*
 * Returns the library's version text, the ZQMMDB_VERSION macro's value.
 */
#include "core/ZqVersion.h"

const char* zqmmdbVersion() { return ZQMMDB_VERSION; }
