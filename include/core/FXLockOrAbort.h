/// \file
/// Kept so that callers including "core/FXLockOrAbort.h" compile: the header is
/// "sys/FXLockOrAbort.h", with the other stand-ins of the platform.
#pragma once

#include "sys/FXLockOrAbort.h"
