// Base of every facade class.
//
// A facade is its own error holder (MMS2BaseError), owns one logger
// (m_debug: trace and error lines, event sink, and the debug object handed
// to every table object it builds) and a set of text buffers that the
// code-to-text lookups fill and return. The buffers stay valid until the same
// lookup runs again on the same object. One object belongs to one thread at
// a time; the class has no lock.
//
// Members of this class are defined in several source files: the base itself
// in src/core/ZQMMDBbase.cpp, the lookups, the configuration property names
// and the journal JSON each in a file of their own.
#pragma once

#include "core/MMSMessageHdr.h"
#include "log/MMDebug.h"
#include "log/MMS2BaseError.h"

#include <cstdint>

class ZQMMDBbase : public MMS2BaseError {
public:
    ZQMMDBbase();
    virtual ~ZQMMDBbase();

    // Always false: this library never runs on the central server.
    bool isOnHubkeeper() const { return false; }

    // Releases the header's error text (delete[], see MMSResponseHdr) and
    // nulls the pointer; no other field changes, a null pointer stays null.
    void freeResponseStatus(MMSResponseHdr& header);

protected:
    char m_volumeStatusString[255];    // getVolumeStatusString
    char m_mediaStatusString[16];      // getMediaStatusString
    char m_recordingFormatString[32];  // getRecordingFormatString
    char m_mediaTypeString[32];        // getMediaTypeString
    char m_driveTypeString[16];        // getDriveTypeString
    char m_mediaFlagString[255];       // getMediaFlagString
    char m_cloudTypeString[255];       // getCloudTypeString
    std::int32_t m_mediaTypeId;        // convertMedTypeString
    MMDebug m_debug;                   // the facade's logger and event sink
};
