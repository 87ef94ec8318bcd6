/// \file
/// Error holder: the base of every facade and every table object.
///
/// Callers read and set the public fields directly: the error code, the error
/// text (always a terminated text) and the database-error flag; the database
/// error number is what getDBError answers (100: no row).
#pragma once

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Bytes of the error text buffer (m_errorString), its terminator included.
constexpr int MMS2_ERROR_TEXT_SIZE = 2048;

///@{
/// Reasons for which a mount path, a medium, a drive or a media agent is
/// offline; the values are those stored in the database.
enum MountPathOfflineReason : int {};
enum MediaStatusReason : int {};
enum DriveOfflineReasons : int {};
enum HostOfflineReasons : int {};
///@}

/// Error holder: an error code, its text, whether the database failed and its
/// error number. Every facade and table object derives it; the members below
/// are the same in each of them.
class MMS2BaseError {
public:
    /// Code 0, empty text, flag cleared, database error 0.
    MMS2BaseError();
    virtual ~MMS2BaseError();
    ///@{
    /// Copies code, text, flag and database error.
    MMS2BaseError(const MMS2BaseError&) = default;
    MMS2BaseError& operator=(const MMS2BaseError&) = default;
    ///@}

    int m_errorCode;                          ///< Error code of the last failure; 0: none since resetError.
    char m_errorString[MMS2_ERROR_TEXT_SIZE]; ///< Error text, always terminated.
    bool m_bDBError;                          ///< Whether the failure came from the database.
    int m_dbErrorCode;                        ///< Database error number of the last failure (getDBError).

    /// Copies the other holder's code and text into this one.
    void getErrCodeAndString(const MMS2BaseError& other);

    /// The error code (m_errorCode).
    int getErrorCode() const { return m_errorCode; }
    /// Copies the error text into buf (at most size bytes with the
    /// terminator) and returns buf.
    char* getLastError(char* buf, int size = MMS2_ERROR_TEXT_SIZE) const;
    /// Database error number of the last failed call; 100 means no row.
    int getDBError() const { return m_dbErrorCode; }

    /// Code 0, empty text, flag cleared, database error 0.
    void resetError();
    /// Appends text to the error text (cut at the buffer's end).
    void appendError(const char* text);
    /// Sets code and text (text may be null: empty).
    void setError(int code, const char* text);

    /// Text of an error code from the message catalogue, into buf (at most
    /// size bytes with the terminator); returns buf (null buf or size 0 or
    /// less: buf untouched). An extended code of the database engine reads the
    /// text of its primary code (2067: that of 19); a code without a text
    /// gives "Error code <code> has no text".
    static char* getErrorStringForCode(int code, char* buf, int size, unsigned long locale);

    ///@{
    /// Message ids that name an error code in events and messages: its text,
    /// and the advice for it (0 when there is none).
    static int getEvEventErrorCodeID(int code);
    static int getEvEventAdviseCode(int code);
    ///@}

    ///@{
    /// Texts of offline and status reasons from the message catalogue. text is
    /// assigned the reason's whole text (a reason without a text of its own:
    /// the "unknown reason" text of its kind); messageId receives the message
    /// id the text was read from. locale is not used.
    static void GetMountPathOfflineString(MountPathOfflineReason reason, std::string& text, int& messageId,
                                          unsigned long locale);
    static void GetMediaStatusReasonString(MediaStatusReason reason, std::string& text, int& messageId,
                                           unsigned long locale);
    static void GetDriveOfflineString(DriveOfflineReasons reason, std::string& text, int& messageId,
                                      unsigned long locale);
    static void GetMediaAgentOfflineString(HostOfflineReasons reason, std::string& text, int& messageId,
                                           unsigned long locale);
    ///@}
};

/// Error translator: the text of an error code.
class ErrorTrans {
public:
    /// As MMS2BaseError::getErrorStringForCode.
    static char* getErrorString(int code, char* buf, int size, unsigned long locale);
};

ZQMMDB_API_END
