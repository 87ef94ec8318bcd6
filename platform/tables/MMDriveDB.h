// Drives (table MMDrive). Operations are added as the facades need them.
#pragma once

#include "Db/Tbl/MMDrive.h"
#include "tables/MMTableBase.h"

class MMDriveDB : public MMTableBase {
public:
    explicit MMDriveDB(MMDebug& debug) : MMTableBase(debug) {}

    // ---- library description ----

    // Drives of library libraryId (through their master pool) that hold a
    // medium (DriveOccupied not 0), into count: 0, or -1 on a database
    // failure (count then unchanged).
    int getOccupiedDrives(int libraryId, int& count, DBtran* tran = nullptr);
};
