/*
 * Implements the error holder's text handling and its message-catalogue lookups. Every write into
 * the fixed error buffer or a caller's buffer goes through copyText. Error codes map to message
 * ids through errorTextIdOf, and reasons map through reasonText, each falling back as described at
 * those functions; the static lookups touch no object state.
 */
#include "log/MMS2BaseError.h"

#include "event/EvGetLocText.h"

#include <cstdio>
#include <cstring>

namespace {

// Message ids of the reason texts: base + reason; a reason without a text
// of its own reads the base's "unknown reason" text.
constexpr int kMountPathOfflineBase = 0x41000000;
constexpr int kMediaStatusReasonBase = 0x41010000;
constexpr int kDriveOfflineBase = 0x41020000;
constexpr int kMediaAgentOfflineBase = 0x41030000;
constexpr int kUnknownReasonOffset = 0xFFFF;

// A reason below 0, or at kUnknownReasonOffset or above, skips the lookup; so does an in-range
// reason without catalogue text. Both read base + kUnknownReasonOffset, so messageId always names
// the id the text came from.
void reasonText(int base, int reason, std::string& text, int& messageId)
{
    int id = base + kUnknownReasonOffset;
    if (reason >= 0 && reason < kUnknownReasonOffset && zq::catalogue::lookup(base + reason, text)) {
        messageId = base + reason;
        return;
    }
    messageId = id;
    text = zq::catalogue::textOf(id);
}

// The message id of an error code's text: the code's own; for an extended
// code of the database engine that has none (its primary code, 1 to 28, in
// the low byte and a number above it, below the library's own 20001...),
// that of its primary code, so 2067 (a unique key refused a row) reads the
// text of 19. 0 when neither has a text.
int errorTextIdOf(int code)
{
    std::string text;
    int id = zq::catalogue::errorTextId(code);
    if (id != 0 && zq::catalogue::lookup(id, text))
        return id;
    // Codes of 0xff or below skip this fallback, since their primary code is the code itself and
    // was already tried; the bound of 20000 keeps the library's own codes out.
    const int primary = code & 0xff;
    if (code > 0xff && code < 20000 && primary >= 1 && primary <= 28) {
        id = zq::catalogue::errorTextId(primary);
        if (id != 0 && zq::catalogue::lookup(id, text))
            return id;
    }
    return 0;
}

// At most size - 1 bytes are copied, then a terminator; with size 4 and text "hello", buf gets
// "hel". A null text gives an empty string, and a null buf or size 0 writes nothing.
void copyText(char* buf, std::size_t size, const char* text)
{
    if (!buf || size == 0)
        return;
    std::size_t n = text ? std::strlen(text) : 0;
    if (n > size - 1)
        n = size - 1;
    std::memmove(buf, text ? text : "", n);
    buf[n] = '\0';
}

} // namespace

MMS2BaseError::MMS2BaseError() : m_errorCode(0), m_errorString {}, m_bDBError(false), m_dbErrorCode(0) { }

MMS2BaseError::~MMS2BaseError() = default;

void MMS2BaseError::getErrCodeAndString(const MMS2BaseError& other)
{
    if (&other == this)
        return;
    m_errorCode = other.m_errorCode;
    copyText(m_errorString, sizeof m_errorString, other.m_errorString);
}

char* MMS2BaseError::getLastError(char* buf, int size) const
{
    if (buf && size > 0)
        copyText(buf, static_cast<std::size_t>(size), m_errorString);
    return buf;
}

void MMS2BaseError::resetError()
{
    m_errorCode = 0;
    m_errorString[0] = '\0';
    m_bDBError = false;
    m_dbErrorCode = 0;
}

void MMS2BaseError::appendError(const char* text)
{
    if (!text)
        return;
    // Forcing the last byte to a terminator keeps strlen inside the buffer even if a caller wrote
    // the public field unterminated. used is then at most 2047, so copyText always has room for
    // the terminator, and a full buffer drops the appended text.
    m_errorString[sizeof m_errorString - 1] = '\0';
    std::size_t used = std::strlen(m_errorString);
    copyText(m_errorString + used, sizeof m_errorString - used, text);
}

void MMS2BaseError::setError(int code, const char* text)
{
    m_errorCode = code;
    copyText(m_errorString, sizeof m_errorString, text);
}

char* MMS2BaseError::getErrorStringForCode(int code, char* buf, int size, unsigned long locale)
{
    if (!buf || size <= 0)
        return buf;
    const int id = errorTextIdOf(code);
    if (id != 0)
        return EvGetLocText(id, buf, size, locale);
    // Even the longest int fits in this buffer with room to spare; copyText then cuts the text to
    // the caller's size.
    char fallback[64];
    std::snprintf(fallback, sizeof fallback, "Error code %d has no text", code);
    copyText(buf, static_cast<std::size_t>(size), fallback);
    return buf;
}

int MMS2BaseError::getEvEventErrorCodeID(int code)
{
    const int id = errorTextIdOf(code);
    // When neither the code nor its primary code has a text, the catalogue's raw id for the code
    // is still returned, which may be 0.
    return id != 0 ? id : zq::catalogue::errorTextId(code);
}

int MMS2BaseError::getEvEventAdviseCode(int code) { return zq::catalogue::errorAdviceId(code); }

void MMS2BaseError::GetMountPathOfflineString(MountPathOfflineReason reason, std::string& text, int& messageId,
                                              unsigned long)
{
    reasonText(kMountPathOfflineBase, static_cast<int>(reason), text, messageId);
}

void MMS2BaseError::GetMediaStatusReasonString(MediaStatusReason reason, std::string& text, int& messageId,
                                               unsigned long)
{
    reasonText(kMediaStatusReasonBase, static_cast<int>(reason), text, messageId);
}

void MMS2BaseError::GetDriveOfflineString(DriveOfflineReasons reason, std::string& text, int& messageId, unsigned long)
{
    reasonText(kDriveOfflineBase, static_cast<int>(reason), text, messageId);
}

void MMS2BaseError::GetMediaAgentOfflineString(HostOfflineReasons reason, std::string& text, int& messageId,
                                               unsigned long)
{
    reasonText(kMediaAgentOfflineBase, static_cast<int>(reason), text, messageId);
}

char* ErrorTrans::getErrorString(int code, char* buf, int size, unsigned long locale)
{
    return MMS2BaseError::getErrorStringForCode(code, buf, size, locale);
}
