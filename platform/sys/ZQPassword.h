/// @file
/// Stored passwords of the platform: a password kept in the database is
/// encrypted (AES-256-GCM) under the instance's password key, and decrypted
/// here only for the moment it is handed to the service that needs it.
///
/// The key is 32 bytes written as 64 hexadecimal characters in the file that
/// the setting "PasswordKeyFile" (section "MediaManager") names. The file must
/// be a regular file (not a symbolic link) owned by the service user and
/// closed to group and others, and hold exactly the key, with at most one
/// newline after it; any other file or text is refused. It is opened without
/// following a link and without waiting (a FIFO or a device never holds the
/// caller), and its type is checked before anything of it is read. No key is
/// built into the library.
///
/// Stored form: "z1:" followed by the base64 text of the 12-byte nonce, the
/// cipher text and the 16-byte tag. Key material and plain texts are wiped
/// as soon as they are no longer needed.
#pragma once

#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// @name Codes of ZQPassword::getLastError() after a failed call
///@{
constexpr long ZQ_PASSWORD_ERR_NO_KEY = 1;   ///< no key file is set, or it cannot be read
constexpr long ZQ_PASSWORD_ERR_KEY_FILE = 2; ///< the key file is not safe or holds no key
constexpr long ZQ_PASSWORD_ERR_FORMAT = 3;   ///< the stored text is not of the stored form
constexpr long ZQ_PASSWORD_ERR_DECRYPT = 4;  ///< the text does not decrypt under the key
constexpr long ZQ_PASSWORD_ERR_TOO_LONG = 5; ///< the plain text does not fit the buffer given
constexpr long ZQ_PASSWORD_ERR_CRYPTO = 6;   ///< the cipher library failed
///@}

/// Encrypts and decrypts stored passwords (see the file's description). The
/// key is read on the object's first use and kept, wiped when the object
/// goes.
class ZQPassword {
public:
    ZQPassword();
    /// Wipes the key.
    ~ZQPassword();
    ZQPassword(const ZQPassword&) = delete;
    ZQPassword& operator=(const ZQPassword&) = delete;

    /// Decrypts stored into out; len holds out's size on entry and the plain
    /// text's length on return. out is always terminated. Non-zero on
    /// success; 0 on failure (out then empty, the reason in getLastError; a
    /// plain text holding a NUL character is ZQ_PASSWORD_ERR_FORMAT).
    int decrypt(const char* stored, char* out, int& len);
    /// The stored form of plain (a fresh nonce each time). Non-zero on
    /// success; 0 on failure (stored then empty, the reason in getLastError).
    int encrypt(const char* plain, std::string& stored);

    /// Why the last call failed (ZQ_PASSWORD_ERR_...); 0 after a success.
    long getLastError() const { return m_lastError; }

private:
    bool loadKey();

    unsigned char m_key[32];
    bool m_haveKey = false;
    long m_lastError = 0;
};

ZQMMDB_API_END
