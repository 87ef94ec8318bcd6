/// \file
/// Kept so that callers including "core/ZQDBDataType.h" compile: the typed
/// values are the database layer's, "db/ZQDBDataType.h".
#pragma once

#include "db/ZQDBDataType.h"
