/// \file
/// Kept so that callers including "core/ThreadId.h" compile: the header is
/// "sys/ThreadId.h", with the other stand-ins of the platform.
#pragma once

#include "sys/ThreadId.h"
