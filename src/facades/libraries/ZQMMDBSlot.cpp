/*
 * Forwards setCAPForAction to the slot table after refusing a null capName, and passes the table's
 * error into the facade on failure.
 */
#include "facades/ZQMMDBSlot.h"
#include "facades/ZqFacadeSupport.h"

#include "tables/libraries/MMSlotDB.h"

ZQMMDBSlot::ZQMMDBSlot() = default;

ZQMMDBSlot::~ZQMMDBSlot() = default;

int ZQMMDBSlot::setCAPForAction(int libraryId, const char* capName, int action, DBtran* tran)
{
    if (capName == nullptr)
        return zqNullArgument(*this, "capName");
    MMSlotDB slots(m_debug);
    if (slots.setCAPForAction(libraryId, capName, action, tran) != 0) {
        zqPassError(*this, slots);
        return -1;
    }
    return 0;
}
