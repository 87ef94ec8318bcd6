/// \file
/// Named properties of entities (table MMEntityProp): a deduplication store
/// (entity type 3) or sub-store (7) and the like, addressed by entity id,
/// entity type, name and deployment domain.
#pragma once

#include "Db/Platform/MMEntityProp.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// @name Entity types of the properties the deduplication facade keeps
///@{
constexpr int MM_ENTITY_SIDB_STORE = 3;    ///< a deduplication store (entity id: its store id)
constexpr int MM_ENTITY_SIDB_SUBSTORE = 7; ///< a deduplication sub-store (entity id: its sub-store id)
///@}

/// Table class of the entity properties (MMEntityProp): one property, named
/// by entity id, entity type, property name (compared as the database
/// compares texts) and deployment domain kelVaneId. Results as MMTableBase
/// says: 0, or -1 with the error kept here.
class MMEntityPropDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMEntityPropDB(MMDebug& debug) : MMTableBase(debug) { }

    /// The property into row; none is a failure with database error 100. A
    /// null or empty name is refused (-1, code 103).
    int getValue(int entityId, int entityType, const char* name, MMEntityProp_t& row, DBtran* tran, int kelVaneId);
    ///@{
    /// Writes the property's 32-bit value (intValue) or 64-bit value
    /// (longlongValue) and its modifiedTime (seconds since 1970), adding the
    /// property when it does not exist yet (created and modified now, other
    /// values 0). An update, then an insert when it changed no row: give a
    /// transaction to make them one. A null or empty name, or one longer
    /// than the column's 1,024 bytes, is refused (-1, code 103), nothing
    /// written.
    int setIntValue(int entityId, int entityType, const char* name, int value, DBtran* tran, int kelVaneId);
    int setLongLongValue(int entityId, int entityType, const char* name, long long value, DBtran* tran, int kelVaneId);
    ///@}

private:
    int setValue(int entityId, int entityType, const char* name, bool wide, long long value, DBtran* tran,
                 int kelVaneId, const char* operation);
};

ZQMMDB_API_END
