/// \file
/// Kept so that callers including "core/FXLocks.h" compile: the header is
/// "sys/FXLocks.h", with the other stand-ins of the platform.
#pragma once

#include "sys/FXLocks.h"
