#include "tables/MMMediaTypeDB.h"

int MMMediaTypeDB::getInfo(int mediaTypeId, MMMediaType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MediaTypeId = %d", mediaTypeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMMediaTypeDB::getInfo(const char* mediaTypeName, MMMediaType_t& row, DBtran* tran)
{
    static const char kOp[] = "MMMediaTypeDB::getInfo(name)";
    if (mediaTypeName == nullptr)
        return badArgument(kOp, "no media type name given");
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("MediaTypeName = '%s'", mediaTypeName);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
