// Named properties of entities (table MMEntityProp): a deduplication store
// (entity type 3) or sub-store (7) and the like, addressed by entity id,
// entity type, name and deployment domain.
#pragma once

#include "Db/Platform/MMEntityProp.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

// Entity types of the properties the deduplication facade keeps.
constexpr int MM_ENTITY_SIDB_STORE = 3;
constexpr int MM_ENTITY_SIDB_SUBSTORE = 7;

class MMEntityPropDB : public MMTableBase {
public:
    explicit MMEntityPropDB(MMDebug& debug) : MMTableBase(debug) { }

    // The property into row; none is a failure with database error 100. A
    // null or empty name is refused.
    int getValue(int entityId, int entityType, const char* name, MMEntityProp_t& row, DBtran* tran, int kelVaneId);
    // Writes the property's 32-bit / 64-bit value, adding the property when
    // it does not exist yet.
    int setIntValue(int entityId, int entityType, const char* name, int value, DBtran* tran, int kelVaneId);
    int setLongLongValue(int entityId, int entityType, const char* name, long long value, DBtran* tran, int kelVaneId);

private:
    int setValue(int entityId, int entityType, const char* name, bool wide, long long value, DBtran* tran,
                 int kelVaneId, const char* operation);
};

ZQMMDB_API_END
