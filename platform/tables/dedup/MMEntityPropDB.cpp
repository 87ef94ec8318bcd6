/*
 * Reads and writes named properties of an entity, each a row of MMEntityProp keyed by entity id,
 * entity type, property name and kelVaneId. setIntValue and setLongLongValue both go through
 * setValue, which updates intValue or longlongValue with modifiedTime and inserts a new row only
 * when that update changed none. A null or empty name is refused before any statement runs.
 */
#include "tables/dedup/MMEntityPropDB.h"

#include "sys/ZqString.h"

#include <cstring>
#include <ctime>

int MMEntityPropDB::getValue(int entityId, int entityType, const char* name, MMEntityProp_t& row, DBtran* tran,
                             int kelVaneId)
{
    static const char kOp[] = "MMEntityPropDB::getValue";
    if (name == nullptr || *name == '\0')
        return badArgument(kOp, "property name");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    const int rc = st.setWhere("entityId = %d AND entityType = %d AND propertyName = N'%s' AND kelVaneId = %d",
                               entityId, entityType, name, kelVaneId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    // The result is kept so the cursor can be closed before it is returned.
    const int result = readOne(st, kOp);
    st.closeCursor();
    return result;
}

int MMEntityPropDB::setIntValue(int entityId, int entityType, const char* name, int value, DBtran* tran, int kelVaneId)
{
    // The int travels as long long and is cast back in setValue, so its value arrives unchanged
    // and only intValue is written.
    return setValue(entityId, entityType, name, false, value, tran, kelVaneId, "MMEntityPropDB::setIntValue");
}

int MMEntityPropDB::setLongLongValue(int entityId, int entityType, const char* name, long long value, DBtran* tran,
                                     int kelVaneId)
{
    return setValue(entityId, entityType, name, true, value, tran, kelVaneId, "MMEntityPropDB::setLongLongValue");
}

int MMEntityPropDB::setValue(int entityId, int entityType, const char* name, bool wide, long long value, DBtran* tran,
                             int kelVaneId, const char* operation)
{
    if (name == nullptr || *name == '\0')
        return badArgument(operation, "property name");
    // A longer name would be stored cut: a property that no read by its name
    // finds, and that a second write of it collides with.
    if (std::strlen(name) >= sizeof(MMEntityProp_t::propertyName))
        return badArgument(operation, "property name longer than 1024 bytes");
    // One time serves the update and the insert, so a new property's createdTime and modifiedTime
    // are equal.
    const long long now = static_cast<long long>(std::time(nullptr));
    MMEntityProp_t row;
    MMRowStatement st(zqRowLayout(&row), nullptr, tran);
    int rc = st.setWhere("entityId = %d AND entityType = %d AND propertyName = N'%s' AND kelVaneId = %d", entityId,
                         entityType, name, kelVaneId);
    if (rc != 0)
        return whereFailed(st, rc, operation);
    // wide picks the column: setIntValue with 7 runs "intValue = 7, modifiedTime = now", leaving
    // longlongValue as it was.
    rc = wide ? st.rowUpdate("longlongValue = %lld, modifiedTime = %lld", value, now)
              : st.rowUpdate("intValue = %d, modifiedTime = %lld", static_cast<int>(value), now);
    if (rc != 0)
        return dbFailed(st, rc, operation);
    // No changed row means the property does not exist yet for this key, and it is inserted below.
    if (st.getRowsChanged() > 0)
        return 0;
    // Not there yet: the property with this value.
    row.entityId = entityId;
    row.entityType = entityType;
    // The length check above keeps strlen(name) below the field size, so the name and its
    // terminator fit.
    zqstrcpy(row.propertyName, name);
    row.kelVaneId = kelVaneId;
    if (wide)
        row.longlongValue = value;
    else
        row.intValue = static_cast<int>(value);
    row.createdTime = now;
    row.modifiedTime = now;
    // The statement is bound to row for the insert only and unbound right after it.
    st.bindTo(&row);
    rc = st.rowInsert(false);
    st.bindTo(nullptr);
    return rc == 0 ? 0 : dbFailed(st, rc, operation);
}
