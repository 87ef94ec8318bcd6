// Recording formats of drives and volumes (table MMRecordingFormats).
#pragma once

#include "Db/Platform/MMRecordingFormats.h"
#include "tables/MMTableBase.h"

class MMRecordingFormatsDB : public MMTableBase {
public:
    explicit MMRecordingFormatsDB(MMDebug& debug) : MMTableBase(debug) {}

    // The recording format with this id.
    int getInfo(int recordingFormatId, MMRecordingFormats_t& row, DBtran* tran = nullptr);
};
