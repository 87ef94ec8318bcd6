// Media agent install and enabled state.
#include "facades/ZQMMDBMediaAgent.h"

#include "Db/Platform/MMCopyManagerCtrl.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/MMHost.h"
#include "db/DBtable.h"
#include "facades/ZqFacadeSupport.h"
#include "sys/ZqString.h"
#include "tables/MMMiscDB.h"
#include "tables/drives/MMCopyManagerCtrlDB.h"
#include "tables/drives/MMHostDB.h"

namespace {

// These ids, together with id 1, become the three copy manager control rows of a newly added host.
// They also decide which error line is logged when one of those adds fails.
constexpr int MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID = 2;
constexpr int MMS2_SNAPVAULT_ONTAP_COPYMGR_ID = 3;

} // namespace

// Installs the media agent row for a named client, then adds its copy manager controls. Only a
// null name or a failed install returns -1. Once the install has succeeded, every later failure is
// logged and the call still returns 0, so the host stays added with some or all of its controls
// missing.
int ZQMMDBMediaAgent::AddHost(char* clientName, int unused, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaAgent::AddHost";
    (void)unused;
    if (clientName == nullptr) {
        zqNullArgument(*this, "clientName");
        m_debug.Error(kTag, ":%s:%d:Unable to add host [%s] due to error %d, string : %s", ZQ_FILE, __LINE__, "",
                      m_errorCode, m_errorString);
        return -1;
    }

    MMHostDB hosts(m_debug);
    if (hosts.installMediaAgent(clientName, tran) != 0)
        return zqTableFailed(*this, m_debug, hosts, kTag, ":%s:%d:Unable to add host [%s] due to error %d, string : %s",
                             ZQ_FILE, __LINE__, clientName);

    APP_Client_t client;
    MMMiscDB misc(m_debug);
    // The client and host reads serve only to get the client id for the control rows. If either
    // fails, the control rows are skipped but the host stays installed, so the call returns 0.
    if (misc.getClientInfo(clientName, client, tran, true) != 0) {
        zqTableFailed(*this, m_debug, misc, kTag,
                      ":%s:%d:Failed to get APP_Client Info For APP_Client %s. Copy Manager control will not be "
                      "installed. Error %d, string : %s",
                      ZQ_FILE, __LINE__, clientName);
        return 0;
    }
    MMHost_t host;
    if (hosts.getInfo(client.id, host, tran) != 0) {
        zqTableFailed(*this, m_debug, hosts, kTag,
                      ":%s:%d:Failed to get host info for APP_Client %d. Copy Manager Control will not be installed. "
                      "Error %d, string : %s",
                      ZQ_FILE, __LINE__, client.id);
        return 0;
    }

    // One control record is reused for every add. Client, scsi id and access path stay fixed, with
    // both strings set to N/A, and only the two ids are set on each pass.
    MMCopyManagerCtrl_t control;
    control.clientId = host.ClientId;
    zqstrcpy(control.scsiId, "N/A");
    zqstrcpy(control.accessPath, "N/A");
    static const int kCopyManagers[] = {1, MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID, MMS2_SNAPVAULT_ONTAP_COPYMGR_ID};
    MMCopyManagerCtrlDB controls(m_debug);
    for (const int copyManagerId : kCopyManagers) {
        control.copyMgrCtrlId = 0;
        control.copyManagerId = copyManagerId;
        int newId = 0;
        // A failed add copies the table's error into this facade for the log line and moves on to
        // the next copy manager, so one failure does not stop the other rows.
        if (controls.addCopyManagerCtrl(control, newId, tran) == 0)
            continue;
        zqPassError(*this, controls);
        if (copyManagerId == MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID)
            m_debug.Error(kTag,
                          ":%s:%d:Failed to add MMS2_SNAPVAULT_OPENSYSTEMS_COPYMGR_ID Control for recently added "
                          "host.Error %d, string : %s",
                          ZQ_FILE, __LINE__, m_errorCode, m_errorString);
        else if (copyManagerId == MMS2_SNAPVAULT_ONTAP_COPYMGR_ID)
            m_debug.Error(kTag,
                          ":%s:%d:Failed to add MMS2_SNAPVAULT_ONTAP_COPYMGR_ID Control for recently added host.Error "
                          "%d, string : %s",
                          ZQ_FILE, __LINE__, m_errorCode, m_errorString);
        else
            m_debug.Error(kTag,
                          ":%s:%d:Failed to add Copy Manager Control for recently added host.Error %d, string : %s",
                          ZQ_FILE, __LINE__, m_errorCode, m_errorString);
    }
    return 0;
}

// Sets the host of mediaAgentClientId to enabled or disabled. The host row is read first, and its
// ClientId, not mediaAgentClientId, is passed to setEnabled or setDisabled. Returns -1 when the
// start, read, update or commit fails, and 0 only after a successful commit.
int ZQMMDBMediaAgent::setMediaAgentStatus(bool enable, DBtran* tran)
{
    static const char kTag[] = "ZQMMDBMediaAgent::setMediaAgentStatus";
    // One unit of its own: inside the caller's transaction when one is
    // given (a failure undoes this change only), else a transaction of its
    // own. A failure rolls it back as it goes.
    ZqUnit unit(tran);
    if (unit.start(*this) != 0)
        return -1;

    MMHostDB hosts(m_debug);
    MMHost_t host;
    if (hosts.getInfo(mediaAgentClientId, host, unit.get()) != 0)
        return zqTableFailed(*this, m_debug, hosts, kTag,
                             ":%s:%d: Failed to get host info for APP_Client %d, due to error %d, string : %s", ZQ_FILE,
                             __LINE__, mediaAgentClientId);
    if (enable) {
        // Only -1 from setEnabled or setDisabled counts as a failure; any other value goes on to
        // the commit.
        if (hosts.setEnabled(host.ClientId, unit.get()) == -1) {
            zqPassError(*this, hosts);
            m_debug.Error(kTag, ":%s:%d: Error in enable Media Agent %d.  ", ZQ_FILE, __LINE__, host.ClientId);
            return -1;
        }
    } else if (hosts.setDisabled(host.ClientId, unit.get()) == -1) {
        zqPassError(*this, hosts);
        m_debug.Error(kTag, ":%s:%d: Error in disable Media AgentId[%d].  ", ZQ_FILE, __LINE__, host.ClientId);
        return -1;
    }

    const int rc = unit.commit();
    if (rc != 0) {
        // The change did not stand: never report it as done.
        zqSetCode(*this, MM_ERR_COMMIT, true, unit.errorText(rc));
        m_debug.Error(kTag, ":%s:%d: Failed to commit the status of Media Agent %d, error [%d].", ZQ_FILE, __LINE__,
                      host.ClientId, rc);
        return -1;
    }
    return 0;
}
