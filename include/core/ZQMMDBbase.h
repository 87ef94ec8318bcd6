/// \file
/// Base of every facade class.
///
/// A facade is its own error holder (MMS2BaseError), owns one logger
/// (m_debug: trace and error lines, event sink, and the debug object handed
/// to every table object it builds) and a set of text buffers that the
/// code-to-text lookups fill and return. The buffers stay valid until the same
/// lookup runs again on the same object. One object belongs to one thread at
/// a time; the class has no lock.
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

/// Base of every facade class: the error holder, the logger, the code-to-text
/// lookups, the configuration property names and the deduplication journal
/// JSON that all facades share.
///
/// The lookups that return a pointer return one into a text buffer of this
/// object, valid until the same lookup runs again on it; the other lookups
/// assign the caller's text. A lookup that reads a table and fails copies the
/// table object's error into this object and returns null (0 for
/// convertMedTypeString), the buffer keeping its previous text. A locale is
/// passed on to the message catalogue unchanged (the reason texts of the
/// error holder read none).
class ZQMMDBbase : public MMS2BaseError {
public:
    /// The console's job id: the job of what is done for no job (the
    /// console's snap reservations, the log lines of operations that run for
    /// no job), in every facade.
    static constexpr long long kConsoleJobId = -123456;

    ZQMMDBbase();
    virtual ~ZQMMDBbase();

    /// Always false: this library never runs on the central server.
    bool isOnHubkeeper() const { return false; }

    /// Releases the header's error text (delete[], see MMSResponseHdr) and
    /// nulls the pointer; no other field changes, a null pointer stays null.
    void freeResponseStatus(MMSResponseHdr& header);

    // ---- Configuration property names ----

    /// Message ids of the display name and the description of a configuration
    /// property (name exact and case-sensitive). 0 when the property is known;
    /// -1 when not, both ids then left as the caller set them, with 103 and
    /// "configuration property [<name>] is not known" in the error holder.
    int getConfigPropertyNameAndDescriptionEvEventCodes(std::string propertyName, int& nameId, int& descriptionId);

    // ---- Deduplication journal JSON ----

    /// Reads a journal request {"Get": [names...], "Set": {values...}}: appends
    /// the "Get" names to names and copies the given "Set" values into info
    /// (an empty text, a 0 or a MaxAFPerSecFile below 1 leaves the field; texts
    /// longer than 127 bytes are cut). Returns false, with an error line and
    /// info and names untouched, when the text is not a JSON object or a
    /// member has the wrong type: 103 in the error holder, its text saying
    /// why ("the journal text is not readable: " and where the parser stopped,
    /// or which member is not of its type).
    bool parseDDBJournalInfo(const std::string& jsonString, DDBJournalInfo_t& info, std::vector<std::string>& names);
    /// Writes the flat JSON response of the fields of info that are given.
    /// Returns true.
    bool createDDBJournalInfo(std::string& jsonString, const DDBJournalInfo_t& info);

    // ---- Code-to-text lookups (rules in the class comment) ----

    ///@{
    /// Name of a drive type, media type or recording format, read from its
    /// lookup table by id (at most 15, 31 and 31 characters).
    char* getDriveTypeString(int driveTypeId);
    char* getMediaTypeString(int mediaTypeId);
    char* getRecordingFormatString(int recordingFormatId);
    ///@}
    /// Id of the media type of this name (also kept in m_mediaTypeId); 0 when
    /// the read fails or no media type has the name.
    int convertMedTypeString(const char* mediaTypeName);

    /// Fixed English name of a media status (at most 15 characters);
    /// "Unknown" for a value outside the statuses.
    char* getMediaStatusString(MediaFlags status);
    ///@{
    /// Catalogue text of a volume or media status (at most 254 bytes); empty
    /// when the status has no message.
    char* getVolumeStatusString(VolumeFlags status, unsigned long locale);
    char* getMediaFlagString(MediaFlags status, unsigned long locale);
    ///@}

    ///@{
    /// Catalogue text of an offline or status reason, assigned to text, with
    /// the message id it was read from in messageId (a reason without a text
    /// of its own gives the reason kind's "unknown" text). The locale is not
    /// read.
    void getMountPathOfflineString(MountPathOfflineReason reason, std::string& text, int& messageId,
                                   unsigned long locale);
    void getMediaStatusReasonString(MediaStatusReason reason, std::string& text, int& messageId, unsigned long locale);
    void getDriveOfflineString(DriveOfflineReasons reason, std::string& text, int& messageId, unsigned long locale);
    void getMediaAgentOfflineString(HostOfflineReasons reason, std::string& text, int& messageId, unsigned long locale);
    ///@}

    /// Catalogue text of an error code, assigned to text (unused is neither
    /// read nor written).
    void getLibraryStatusReasonString(int errorCode, std::string& text, int& unused, unsigned long locale);
    /// Catalogue text of an error code, assigned to text; with a job id and a
    /// time (seconds since 1970) both above 0, followed by
    /// " JobId : <job id> Date : <local time>".
    void getVolumeFullReasonString(int errorCode, std::string& text, long long jobId, std::int32_t time,
                                   unsigned long locale);

    ///@{
    /// Catalogue text of a value of a fixed code table, assigned to text: a
    /// drive pool type, a media export state, a drive operation phase, an
    /// index cache offline reason. An export state or phase outside its table
    /// gives "Unknown"; another unknown value the table's default text.
    void getDrivePoolString(int drivePoolType, std::string& text, int locale);
    void getMediaExportString(MLMExportStates state, std::string& text, int locale);
    void getDriveOperationPhaseString(DriveOpPhase phase, std::string& text, int locale);
    void getIndexCacheOfflineString(IndexCacheOfflineReason reason, std::string& text, int locale);
    ///@}
    /// Message id of an index access path offline reason (for events and
    /// alerts); an unknown reason gives the id of the first reason's text.
    int getIndexAccessPathOfflineEvEventCode(IndexAccessPathOfflineReason reason) const;
    /// Catalogue text of that message id, assigned to text.
    void getIndexAccessPathOfflineString(IndexAccessPathOfflineReason reason, std::string& text, int locale);
    /// Catalogue name of a cloud storage type (at most 254 bytes); a type
    /// the library does not know gives the text for an unknown type.
    char* getCloudTypeString(int cloudType, int locale);
    /// Media status text of a set of console attribute bits (low 32 bits),
    /// assigned to text: the first status whose bits are set, in a fixed
    /// order; a default status text when none is.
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
