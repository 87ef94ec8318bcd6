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
};
