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

#include "core/DDBJournalInfo.h"
#include "core/MMSMessageHdr.h"
#include "log/MMDebug.h"
#include "log/MMS2BaseError.h"

#include <cstdint>
#include <string>
#include <vector>

class ZQMMDBbase : public MMS2BaseError {
public:
    ZQMMDBbase();
    virtual ~ZQMMDBbase();

    // Always false: this library never runs on the central server.
    bool isOnHubkeeper() const { return false; }

    // Releases the header's error text (delete[], see MMSResponseHdr) and
    // nulls the pointer; no other field changes, a null pointer stays null.
    void freeResponseStatus(MMSResponseHdr& header);

    // ---- Configuration property names (src/core/ZQMMDBbaseConfigProps.cpp) ----

    // Message ids of the display name and the description of a configuration
    // property (name exact and case-sensitive). 0 when the property is known;
    // -1 when not, both ids then left as the caller set them.
    int getConfigPropertyNameAndDescriptionEvEventCodes(std::string propertyName, int& nameId, int& descriptionId);

    // ---- Deduplication journal JSON (src/core/ZQMMDBbaseJournal.cpp) ----

    // Reads a journal request {"Get": [names...], "Set": {values...}}: appends
    // the "Get" names to names and copies the given "Set" values into info
    // (an empty text, a 0 or a MaxAFPerSecFile below 1 leaves the field; texts
    // longer than 127 bytes are cut). Returns false, with an error line and
    // info and names untouched, when the text is not a JSON object or a
    // member has the wrong type.
    bool parseDDBJournalInfo(const std::string& jsonString, DDBJournalInfo_t& info, std::vector<std::string>& names);
    // Writes the flat JSON response of the fields of info that are given.
    // Returns true.
    bool createDDBJournalInfo(std::string& jsonString, const DDBJournalInfo_t& info);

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
