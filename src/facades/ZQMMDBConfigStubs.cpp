// Placeholders of the configuration listing: the facades whose list
// operations the listing calls but which are not built yet (see
// facades/ZQMMDBConfigStubs.h). Each block below goes to its facade's own
// source file when that facade is built.
#include "facades/ZQMMDBConfigStubs.h"

#include "facades/ZQMMDBDrivePool.h"

#include <atomic>

namespace {

std::atomic<ZqConfigListStubHook> g_stubHook{nullptr};

// 0, or -1 with the hook's code in the facade's error holder.
int placeholder(MMS2BaseError& facade, const char* operation, const char* text, int mode)
{
    const ZqConfigListStubHook hook = g_stubHook.load(std::memory_order_acquire);
    if (hook == nullptr)
        return 0;
    const int code = hook(operation, text, mode);
    if (code == 0)
        return 0;
    facade.m_errorCode = code;
    return -1;
}

} // namespace

void zqSetConfigListStubHook(ZqConfigListStubHook hook) { g_stubHook.store(hook, std::memory_order_release); }

// ---- PLACEHOLDER: ZQMMDBDrivePool::getDrivePoolFatList70 (drive pool lists) ----
// The rest of the facade is in src/facades/ZQMMDBDrivePool.cpp.

int ZQMMDBDrivePool::getDrivePoolFatList70(const char* maInList, MMGetInfoForLDConfig70Resp&)
{
    return placeholder(*this, "ZQMMDBDrivePool::getDrivePoolFatList70", maInList, -1);
}
