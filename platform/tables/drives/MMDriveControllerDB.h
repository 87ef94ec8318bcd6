/// \file
/// Drive controllers (table MMDriveController): the paths by which media agent
/// hosts reach drives. Operations are added as the facades need them.
#pragma once

#include "Db/Platform/MMDriveController.h"
#include "tables/MMTableBase.h"

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Why a host does not reach a drive through a controller; the values are
/// those stored in the database (0: it does).
enum DriveControllerOfflineReasons : int {};

/// Table class of the drive controllers (MMDriveController): how a host reaches
/// a drive. Results as MMTableBase says: 0, or -1 with the error kept here
/// (getDBError() 100 for no row), unless a function says otherwise.
class MMDriveControllerDB : public MMTableBase {
public:
    /// Built on the calling facade's debug log, which must outlive the object.
    explicit MMDriveControllerDB(MMDebug& debug) : MMTableBase(debug) { }

    // ---- one controller ----
    /// The controller of this id; no such controller: no row.
    int getInfo(int driveControllerId, MMDriveController_t& row, DBtran* tran = nullptr);

    /// The active controller of drive driveId (IsActive 1; the lowest
    /// controller id when several are).
    int getInfoForActiveCtrl(int driveId, MMDriveController_t& row, DBtran* tran = nullptr);
    /// Writes whether the controller's host reaches the drive (status) and
    /// why not (offlineReason): DriveAccessible and OfflineReason, in one
    /// statement. A controller that does not exist is a failure with database
    /// error 100.
    int setDriveAccessibleStatus(int driveControllerId, int status, DriveControllerOfflineReasons offlineReason,
                                 DBtran* tran = nullptr);

    // ---- controllers of a drive pool ----
    /// The controllers of drive pool drivePoolId in controller id order. None
    /// is no failure: 0 with a null list and a count of 0.
    int getListByDrvPoolId(int drivePoolId, MMDriveController_t*& list, int& count, DBtran* tran = nullptr);
    /// The controller of drive driveId in drive pool drivePoolId (the lowest
    /// controller id when several are): 0 with the row filled; 1 when the
    /// drive has no controller in the pool (no error kept); -1 on a database
    /// failure.
    int getInfoByDrvAndPoolId(int driveId, int drivePoolId, MMDriveController_t& row, DBtran* tran = nullptr);
    /// getInfoByDrvAndPoolId with the pool first: 0, 1 (no controller), -1.
    int getInfoByDrivePool(int drivePoolId, int driveId, MMDriveController_t& row, DBtran* tran = nullptr);
};

ZQMMDB_API_END
