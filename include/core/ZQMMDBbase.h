/// \file
/// Base of every facade class.
///
/// A facade is its own error holder (MMS2BaseError), owns one logger
/// (m_debug: trace and error lines, event sink, and the debug object handed
/// to every table object it builds) and a set of text buffers that the
/// code-to-text lookups fill and return. The buffers stay valid until the same
/// lookup runs again on the same object. One object belongs to one thread at
/// a time; the class has no lock.
///
/// Members of this class are defined in several source files: the base itself
/// in src/core/ZQMMDBbase.cpp, the lookups, the configuration property names
/// and the journal JSON each in a file of their own.
#pragma once

#include "core/DDBJournalInfo.h"
#include "core/MMSMessageHdr.h"
#include "log/MMDebug.h"
#include "log/MMS2BaseError.h"
#include "tables/MMCodeTypes.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Base of every facade class.
class ZQMMDBbase : public MMS2BaseError {
public:
    // The console's job id: the job of what is done for no job (the
    // console's snap reservations, the log lines of operations that run for
    // no job), in every facade.
    static constexpr long long kConsoleJobId = -123456;

    ZQMMDBbase();
    virtual ~ZQMMDBbase();

    /// Always false: this library never runs on the central server.
    bool isOnHubkeeper() const { return false; }

    /// Releases the header's error text (delete[], see MMSResponseHdr) and
    /// nulls the pointer; no other field changes, a null pointer stays null.
    void freeResponseStatus(MMSResponseHdr& header);

    // ---- Configuration property names (src/core/ZQMMDBbaseConfigProps.cpp) ----

    /// Message ids of the display name and the description of a configuration
    /// property (name exact and case-sensitive). 0 when the property is known;
    /// -1 when not, both ids then left as the caller set them.
    int getConfigPropertyNameAndDescriptionEvEventCodes(std::string propertyName, int& nameId, int& descriptionId);

    // ---- Deduplication journal JSON (src/core/ZQMMDBbaseJournal.cpp) ----

    /// Reads a journal request {"Get": [names...], "Set": {values...}}: appends
    /// the "Get" names to names and copies the given "Set" values into info
    /// (an empty text, a 0 or a MaxAFPerSecFile below 1 leaves the field; texts
    /// longer than 127 bytes are cut). Returns false, with an error line and
    /// info and names untouched, when the text is not a JSON object or a
    /// member has the wrong type.
    bool parseDDBJournalInfo(const std::string& jsonString, DDBJournalInfo_t& info, std::vector<std::string>& names);
    /// Writes the flat JSON response of the fields of info that are given.
    /// Returns true.
    bool createDDBJournalInfo(std::string& jsonString, const DDBJournalInfo_t& info);

    // ---- Code-to-text lookups (src/core/ZQMMDBbaseLookups.cpp) ----
    // Pointer results point into a buffer of this object, valid until the
    // same lookup runs again on it; the other lookups assign the caller's
    // text. A failed table read copies the table object's error into this
    // object and returns null (0 for convertMedTypeString), the buffer
    // keeping its previous text. Locales are passed on unchanged.

    ///@{
    /// Names read from the database (at most 15 or 31 characters).
    char* getDriveTypeString(int driveTypeId);
    char* getMediaTypeString(int mediaTypeId);
    char* getRecordingFormatString(int recordingFormatId);
    ///@}
    /// Id of the media type of this name (also kept in m_mediaTypeId).
    int convertMedTypeString(const char* mediaTypeName);

    ///@{
    /// Texts of media and volume statuses; empty when the status has no text.
    char* getMediaStatusString(MediaFlags status);
    char* getVolumeStatusString(VolumeFlags status, unsigned long locale);
    char* getMediaFlagString(MediaFlags status, unsigned long locale);
    ///@}

    /// Offline and status reasons, read by the error holder.
    void getMountPathOfflineString(MountPathOfflineReason reason, std::string& text, int& messageId,
                                   unsigned long locale);
    void getMediaStatusReasonString(MediaStatusReason reason, std::string& text, int& messageId, unsigned long locale);
    void getDriveOfflineString(DriveOfflineReasons reason, std::string& text, int& messageId, unsigned long locale);
    void getMediaAgentOfflineString(HostOfflineReasons reason, std::string& text, int& messageId, unsigned long locale);

    /// Text of an error code (unused is not read).
    void getLibraryStatusReasonString(int errorCode, std::string& text, int& unused, unsigned long locale);
    /// Text of an error code; with a job id and a time both above 0, followed
    /// by " JobId : <job id> Date : <local time>".
    void getVolumeFullReasonString(int errorCode, std::string& text, long long jobId, std::int32_t time,
                                   unsigned long locale);

    ///@{
    /// Texts of fixed code tables.
    void getDrivePoolString(int drivePoolType, std::string& text, int locale);
    void getMediaExportString(MLMExportStates state, std::string& text, int locale);
    void getDriveOperationPhaseString(DriveOpPhase phase, std::string& text, int locale);
    void getIndexCacheOfflineString(IndexCacheOfflineReason reason, std::string& text, int locale);
    ///@}
    /// Message id of an index access path offline reason (for events and
    /// alerts), and its text.
    int getIndexAccessPathOfflineEvEventCode(IndexAccessPathOfflineReason reason) const;
    void getIndexAccessPathOfflineString(IndexAccessPathOfflineReason reason, std::string& text, int locale);
    char* getCloudTypeString(int cloudType, int locale);
    /// Media status text of a set of console attribute bits (low 32 bits).
    void getMediaStatusStringFromGUIAttributes(unsigned long attributes, std::string& text, unsigned long locale);

protected:
    char m_volumeStatusString[255];   ///< getVolumeStatusString
    char m_mediaStatusString[16];     ///< getMediaStatusString
    char m_recordingFormatString[32]; ///< getRecordingFormatString
    char m_mediaTypeString[32];       ///< getMediaTypeString
    char m_driveTypeString[16];       ///< getDriveTypeString
    char m_mediaFlagString[255];      ///< getMediaFlagString
    char m_cloudTypeString[255];      ///< getCloudTypeString
    std::int32_t m_mediaTypeId;       ///< convertMedTypeString
    MMDebug m_debug;                  ///< the facade's logger and event sink
};

ZQMMDB_API_END
