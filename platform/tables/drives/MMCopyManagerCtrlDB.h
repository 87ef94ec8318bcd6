/// \file
/// Copy manager controls (table MMCopyManagerCtrl): one media agent client
/// reaching one copy manager. Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMCopyManagerCtrl.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Table class of the copy manager controls of media agent hosts
/// (MMCopyManagerCtrl). Results as MMTableBase says: 0, or -1 with the error
/// kept here.
class MMCopyManagerCtrlDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMCopyManagerCtrlDB(MMDebug& debug) : MMTableBase(debug) { }

    /// Every copy manager control, by control id (none: -1, getDBError() 100).
    int getList(MMCopyManagerCtrl_t*& list, int& count, DBtran* tran = nullptr);

    // ---- controls of a host ----

    /// Copy manager id of the Lan Manager.
    static constexpr int kLanManagerCopyMgrId = 1;

    /// Adds row as a new control (its copyMgrCtrlId not used); newId receives
    /// the generated id (also written to the row). 0, or -1 on a database
    /// failure (newId then unchanged).
    int addCopyManagerCtrl(MMCopyManagerCtrl_t& row, int& newId, DBtran* tran = nullptr);
    /// Removes the host's control of the Lan Manager (none is no failure).
    int removeLanManagerCtrlForHost(int clientId, DBtran* tran = nullptr);
    /// Removes the host's controls of copy manager copyManagerId (none is no
    /// failure).
    int removeCopyMgrCtrlForHost(int clientId, int copyManagerId, DBtran* tran = nullptr);
};

ZQMMDB_API_END
