// Small helpers of the mount path facade's source files: owned heap texts,
// wiping of secrets, procedure failures (the check of the parts of texts
// composed for a data mover is ZqDataMoverText.h's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "facades/ZqFacadeSupport.h"
#include "facades/media/ZqDataMoverText.h"
#include "log/MMDebug.h"
#include "msg/MountPathMsgs.h"
#include "sys/ZqString.h"

namespace zqmountpath {

// Frees a heap text, wiping it first when it is a secret, and nulls it.
inline void releaseText(char*& slot, bool secret)
{
    if (slot == nullptr)
        return;
    if (secret)
        zqWipe(slot, std::strlen(slot));
    delete[] slot;
    slot = nullptr;
}

// Puts text (already owned) into slot, releasing what slot held.
inline void replaceText(char*& slot, char* text, bool secret)
{
    if (slot == text)
        return;
    releaseText(slot, secret);
    slot = text;
}

// Puts a copy of text into slot. false when no memory is left (slot
// unchanged).
inline bool storeText(char*& slot, const char* text, bool secret)
{
    char* copy = zqOwnedText(text);
    if (copy == nullptr)
        return false;
    replaceText(slot, copy, secret);
    return true;
}

// Error lines of a failed copy of a mount path row's path, user name and password.
constexpr const char* kRowTextsFailed[3] = {"Failed to allocate Memory  for Mount Path ",
                                            "Failed to allocate Memory  for User Name ",
                                            "Failed to allocate Memory  for User Password "};

// Puts copies of the path, user name and password into a mount path element.
// A failed allocation raises the out-of-memory event and sets 105 in the
// facade (zqNoMemory), writes the error line given for that text
// (failedLines: path, user name, password) and gives false at once; the
// texts stored before it stay with the element.
inline bool storeElementTexts(MMS2BaseError& facade, MMDebug& debug, const char* tag, MMSMountpathInfo& info,
                              const char* path, const char* userName, const char* password,
                              const char* const failedLines[3])
{
    char** const slots[3] = {&info.mountPathName, &info.userName, &info.userPassword};
    const char* const texts[3] = {path, userName, password};
    for (int i = 0; i < 3; ++i) {
        if (!storeText(*slots[i], texts[i], i == 2)) {
            zqNoMemory(facade, debug);
            debug.Error(tag, ":%s:%d: %s", ZQ_FILE, __LINE__, failedLines[i]);
            return false;
        }
    }
    return true;
}

// Whether a table object's failed call failed on the database or for want of
// memory, rather than finding no row or refusing its argument: a read whose
// missing row the operation goes on without still fails on such a failure.
inline bool tableCallBroke(const MMS2BaseError& table)
{
    return table.m_errorCode != MM_ERR_BAD_ARGUMENT && table.getDBError() != MM_DB_NO_ROW;
}

// A procedure read that failed with database code dbError: code 259 with the
// database-error flag and a text naming what was read ("store [7]"), the
// error line with the caller's file and line; -1.
inline int procedureFailed(MMS2BaseError& facade, MMDebug& debug, const char* tag, const char* file, int line,
                           const char* what, int id, int dbError, const char* diagnostic)
{
    char text[MMS2_ERROR_TEXT_SIZE];
    std::snprintf(text, sizeof text, "Failed to execute stored procedure for %s [%d] Err[%d]. %s", what, id, dbError,
                  diagnostic != nullptr ? diagnostic : "");
    facade.setError(MM_ERR_DATABASE, text);
    facade.m_bDBError = true;
    facade.m_dbErrorCode = zqdb::reportedCode(dbError);
    zqMarkOpenFailure(facade);
    debug.Error(tag, ":%s:%d: %s", file, line, text);
    return -1;
}

// Mount path types that lie on a storage device.
inline bool onStorageDevice(int mountPathType)
{
    return mountPathType == 2 || (mountPathType >= 4 && mountPathType <= 7);
}

// The low 32 bits of a 64-bit number.
inline std::int32_t low32(long long value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(value)));
}

} // namespace zqmountpath
