// Placeholders of the configuration listing.
//
// The listing calls one list operation per facade. The facades below are
// not built yet; until they are, each of their list operations is a
// placeholder in src/facades/ZQMMDBConfigStubs.cpp (together with the
// facade's constructor and destructor) that returns 0 and leaves its pair of
// the response as it was:
//
//   ZQMMDBDrivePool::getDrivePoolFatList70      drive pools
//
// Whoever builds one of these facades moves its constructor, destructor and
// list operation into the facade's own source file, removes them there and
// drops the line above.
#pragma once

// Test hook: when set, every placeholder calls it with its qualified name,
// the text it was given (null for the lists that take none) and the listing
// mode (-1 for the lists that take none). A result other than 0 makes the
// placeholder fail: it returns -1 with that result as its facade's error
// code. Null removes the hook.
using ZqConfigListStubHook = int (*)(const char* operation, const char* text, int mode);
void zqSetConfigListStubHook(ZqConfigListStubHook hook);
