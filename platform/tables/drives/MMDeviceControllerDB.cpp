/*
 * Looks up device controller rows in several ways: one by id, by host and device, by access type
 * bits or by SNR volume; a device's controllers as an array; and callback reads over many device
 * ids. It also writes the mounted flag of the controllers of an SNR volume. The single-row
 * lookups, except the one by id, order by deviceControllerId, so readOne keeps the lowest id when
 * several rows match. No statement outlives a call, so calls share nothing beyond the error kept
 * in MMTableBase.
 */
#include "tables/drives/MMDeviceControllerDB.h"

int MMDeviceControllerDB::getInfoByHstAndDeviceId(int clientId, int deviceId, MMDeviceController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDeviceControllerDB::getInfoByHstAndDeviceId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Ordering matters because a host may reach one device through several controllers, and
    // readOne keeps only the first row.
    st.setOrderBy("deviceControllerId");
    int rc = st.setWhere("clientId = %d AND deviceId = %d", clientId, deviceId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- controller by id, preferred controller (media description) ----

int MMDeviceControllerDB::getInfo(int deviceControllerId, MMDeviceController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDeviceControllerDB::getInfo";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    int rc = st.setWhere("deviceControllerId = %d", deviceControllerId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDeviceControllerDB::getDevCtrlInfoByAccessType(int deviceId, int accessType, MMDeviceController_t& row,
                                                     DBtran* tran)
{
    static const char kOp[] = "MMDeviceControllerDB::getDevCtrlInfoByAccessType";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    st.setOrderBy("deviceControllerId");
    // The bitwise test matches a controller whose DeviceAccessType shares any bit with accessType.
    // With accessType 8, a DeviceAccessType of 12 matches (12 & 8 = 8) and one of 4 does not (4 &
    // 8 = 0). An accessType of 0 matches no controller.
    int rc = st.setWhere("deviceId = %d AND (DeviceAccessType & %d) <> 0", deviceId, accessType);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

// ---- controllers of a device, SNR volumes ----

int MMDeviceControllerDB::getListByDeviceId(int deviceId, MMDeviceController_t*& list, int& count, DBtran* tran)
{
    static const char kOp[] = "MMDeviceControllerDB::getListByDeviceId";
    MMRowStatement st(zqRowLayout(static_cast<const MMDeviceController_t*>(nullptr)), nullptr, tran);
    st.setOrderBy("deviceControllerId");
    int rc = st.setWhere("deviceId = %d", deviceId);
    // If the filter cannot be set, the outputs are cleared before returning, so the caller never
    // reads a list or count left over from an earlier call.
    if (rc != 0) {
        list = nullptr;
        count = 0;
        return whereFailed(st, rc, kOp);
    }
    return readList(st, list, count, kOp);
}

int MMDeviceControllerDB::setDeviceMountedBySNRVolumeId(int snrVolumeId, int mounted, DBtran* tran)
{
    static const char kOp[] = "MMDeviceControllerDB::setDeviceMountedBySNRVolumeId";
    // One keyed update through setColumnByKey writes deviceMounted on the rows whose SNRVolumeId
    // equals snrVolumeId; no row is read first.
    return setColumnByKey(zqRowLayout(static_cast<const MMDeviceController_t*>(nullptr)), "SNRVolumeId", snrVolumeId,
                          "deviceMounted", mounted, kOp, tran);
}

int MMDeviceControllerDB::getInfoBySnrVolId(int snrVolumeId, MMDeviceController_t& row, DBtran* tran)
{
    static const char kOp[] = "MMDeviceControllerDB::getInfoBySnrVolId";
    MMRowStatement st(zqRowLayout(&row), &row, tran);
    // Several controllers may carry the same SNR volume, and the order by controller id decides
    // which one readOne keeps.
    st.setOrderBy("deviceControllerId");
    int rc = st.setWhere("SNRVolumeId = %d", snrVolumeId);
    if (rc != 0)
        return whereFailed(st, rc, kOp);
    return readOne(st, kOp);
}

int MMDeviceControllerDB::getListByDeviceIds(const std::vector<long long>& deviceIds,
                                             const std::function<int(const MMDeviceController_t&)>& each, DBtran* tran)
{
    // Ordering by device and then by controller id hands each device's controllers to each one
    // after another, lowest controller first.
    return readEachByKeys<MMDeviceController_t>("deviceId", deviceIds, each, "MMDeviceControllerDB::getListByDeviceIds",
                                                tran, "deviceId, deviceControllerId");
}

int MMDeviceControllerDB::getListByDeviceIds(const std::vector<long long>& deviceIds, const MMColumns& columns,
                                             const std::function<int(const MMDeviceController_t&)>& each, DBtran* tran)
{
    // This is the same read, with columns limiting which fields readEachByKeys fills. The order
    // string is the same, so both overloads deliver rows in the same sequence.
    return readEachByKeys<MMDeviceController_t>(columns, "deviceId", deviceIds, each,
                                                "MMDeviceControllerDB::getListByDeviceIds", tran,
                                                "deviceId, deviceControllerId");
}
