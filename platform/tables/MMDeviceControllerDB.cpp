/*
 * Reads the device controller that joins one client to one device. Ordering by deviceControllerId
 * fixes which row comes first if the pair occurs more than once.
 */
#include "tables/MMDeviceControllerDB.h"

int MMDeviceControllerDB::getInfoByHstAndDeviceId(int clientId, int deviceId, MMDeviceController_t& row,
                                                  DBtran* tran)
{
    static const char kOp[] = "MMDeviceControllerDB::getInfoByHstAndDeviceId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("deviceControllerId");
    int rc = st.setWhere("clientId = %d AND deviceId = %d", clientId, deviceId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}
