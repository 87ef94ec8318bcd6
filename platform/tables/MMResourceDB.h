// Reservations of resources by jobs (table MMResource). Operations are added
// as the facades need them.
#pragma once

#include "Db/Platform/MMResource.h"
#include "tables/MMTableBase.h"

class MMResourceDB : public MMTableBase {
public:
    // flag: kept for the services' signature; not read.
    MMResourceDB(MMDebug& debug, bool flag) : MMTableBase(debug) { (void)flag; }

    // Whether a reservation that is not released logically holds the volume.
    int isVolumeReserved(int volumeId, bool& reserved, DBtran* tran = nullptr);

    // ---- drive reservations (MMResourceDB_pools.cpp) ----

    // Number of drive reservations (DriveId above 0) in master pool
    // masterPoolId that are not released logically, into count (unchanged
    // on failure).
    int getResCountByMasterPool(int masterPoolId, int& count, DBtran* tran = nullptr);
};
