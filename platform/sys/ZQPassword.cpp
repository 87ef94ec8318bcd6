/*
 * Encrypts and decrypts stored passwords with AES-256-GCM under a key read from the file that the
 * PasswordKeyFile setting names. encrypt and decrypt check their inputs and then call loadKey.
 * loadKey reads the file once through readKeyFile, decodes its 64 hexadecimal digits into m_key
 * and keeps the key for later calls. encrypt lays out nonce, cipher text and tag in one buffer and
 * base64-encodes it behind the "z1:" prefix; decrypt undoes that layout and lets the tag check
 * decide. Each failure sets m_lastError and each success clears it; buffers holding key or plain
 * text are wiped when they go.
 */
#include "sys/ZQPassword.h"

#include "sys/ZqSettings.h"
#include "sys/ZqString.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kPrefix[] = "z1:";
constexpr std::size_t kPrefixLen = sizeof kPrefix - 1;
constexpr int kNonceLen = 12;
constexpr int kTagLen = 16;
constexpr std::size_t kKeyHexLen = 64;
constexpr std::size_t kKeyFileMax = kKeyHexLen + 1; // the key and one newline
constexpr std::size_t kMaxStored = 4096;            // longer texts are not of the stored form

// Gives the value of one hexadecimal digit in either case, or -1 for any other character; for
// example 'B' gives 11.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A byte buffer wiped when it goes.
struct SecretBytes {
    explicit SecretBytes(std::size_t n) : bytes(n) { }
    ~SecretBytes() { zqWipe(bytes.data(), bytes.size()); }
    std::vector<unsigned char> bytes;
};

// Frees its context on every return path; ctx is null when allocation failed, which both callers
// test.
struct CipherCtx {
    CipherCtx() : ctx(EVP_CIPHER_CTX_new()) { }
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
    EVP_CIPHER_CTX* ctx;
};

// Reads the key file's text into text (kKeyFileMax bytes at most, n of
// them read): 0, ZQ_PASSWORD_ERR_NO_KEY when it cannot be opened (also a
// symbolic link), ZQ_PASSWORD_ERR_KEY_FILE when it is not safe or holds
// more. The file is opened without following a link and without waiting (a
// FIFO or a device would otherwise hold the caller); its type, owner and
// mode are checked on the open file before any byte is read, and all it
// holds must be read.
long readKeyFile(const std::string& path, char* text, std::size_t& n)
{
    n = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return ZQ_PASSWORD_ERR_NO_KEY;
    struct stat st { };
    // The checks run on the open descriptor, so the file examined is the one read; a size of 0 or
    // above 65 bytes is refused before any read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
        st.st_size > 0 && static_cast<std::size_t>(st.st_size) <= kKeyFileMax;
    while (ok) {
        char* into = n < kKeyFileMax ? text + n : nullptr;
        char more = 0;
        // Past kKeyFileMax one byte more is asked for: the file grew.
        const ssize_t got = into != nullptr ? ::read(fd, into, kKeyFileMax - n) : ::read(fd, &more, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        // A read error, or any byte read after the buffer is full, ends the loop with ok false;
        // only end of file with ok still true accepts the text.
        ok = got > 0 && into != nullptr;
        if (ok)
            n += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return ok ? 0 : ZQ_PASSWORD_ERR_KEY_FILE;
}

} // namespace

ZQPassword::ZQPassword() { zqWipe(m_key, sizeof m_key); }

ZQPassword::~ZQPassword() { zqWipe(m_key, sizeof m_key); }

bool ZQPassword::loadKey()
{
    if (m_haveKey)
        return true;
    std::string path;
    if (!zq::settings::get(zq::settings::kMediaManager, zq::settings::key::PasswordKeyFile, path) || path.empty()) {
        m_lastError = ZQ_PASSWORD_ERR_NO_KEY;
        return false;
    }
    // Exactly the key: 64 hexadecimal digits, then at most one newline.
    char text[kKeyFileMax] = {};
    std::size_t n = 0;
    // A file that opens but is refused still reports its partial count; the checks below then fail
    // it as ZQ_PASSWORD_ERR_KEY_FILE.
    const long refused = readKeyFile(path, text, n);
    if (refused == ZQ_PASSWORD_ERR_NO_KEY) {
        m_lastError = refused;
        return false;
    }
    // A 65-byte text is accepted only when its last byte is a newline, and then counts as the 64
    // digits.
    if (n == kKeyFileMax && text[kKeyHexLen] == '\n')
        n = kKeyHexLen;
    bool ok = refused == 0 && n == kKeyHexLen;
    // Each pair of digits makes one key byte: "3f" gives 3 << 4 | 15 = 0x3F. A bad digit ends the
    // loop with ok false.
    for (std::size_t i = 0; ok && i < kKeyHexLen / 2; ++i) {
        const int hi = hexValue(text[2 * i]);
        const int lo = hexValue(text[2 * i + 1]);
        ok = hi >= 0 && lo >= 0;
        if (ok)
            m_key[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    zqWipe(text, sizeof text);
    if (!ok) {
        // A partly decoded key is wiped, and m_haveKey stays false, so the next call reads the
        // file again.
        zqWipe(m_key, sizeof m_key);
        m_lastError = ZQ_PASSWORD_ERR_KEY_FILE;
        return false;
    }
    m_haveKey = true;
    return true;
}

int ZQPassword::decrypt(const char* stored, char* out, int& len)
{
    const int size = len;
    len = 0;
    if (out != nullptr && size > 0)
        out[0] = '\0';
    if (out == nullptr || size <= 0) {
        m_lastError = ZQ_PASSWORD_ERR_TOO_LONG;
        return 0;
    }
    const std::size_t storedLen = stored != nullptr ? std::strlen(stored) : 0;
    // After the 3-byte prefix, the length must be a positive multiple of 4, because base64 comes
    // in groups of 4 characters.
    if (storedLen <= kPrefixLen || storedLen > kMaxStored || std::strncmp(stored, kPrefix, kPrefixLen) != 0 ||
        (storedLen - kPrefixLen) % 4 != 0) {
        m_lastError = ZQ_PASSWORD_ERR_FORMAT;
        return 0;
    }
    if (!loadKey())
        return 0;
    const char* b64 = stored + kPrefixLen;
    const int b64Len = static_cast<int>(storedLen - kPrefixLen);
    SecretBytes raw(static_cast<std::size_t>(b64Len / 4 * 3));
    int rawLen = EVP_DecodeBlock(raw.bytes.data(), reinterpret_cast<const unsigned char*>(b64), b64Len);
    if (rawLen < 0) {
        m_lastError = ZQ_PASSWORD_ERR_FORMAT;
        return 0;
    }
    // EVP_DecodeBlock counts padding as zero bytes, so each trailing '=' takes one byte off: 44
    // characters give 33 bytes, or 31 when they end in "==". b64Len is at least 4 here, so both
    // indexes are in range.
    if (b64[b64Len - 1] == '=')
        --rawLen;
    if (b64[b64Len - 2] == '=')
        --rawLen;
    if (rawLen < kNonceLen + kTagLen) {
        m_lastError = ZQ_PASSWORD_ERR_FORMAT;
        return 0;
    }
    const int cipherLen = rawLen - kNonceLen - kTagLen;
    // One byte of out is kept for the terminator: 40 raw bytes hold 12 cipher bytes and need a
    // size of at least 13.
    if (cipherLen > size - 1) {
        m_lastError = ZQ_PASSWORD_ERR_TOO_LONG;
        return 0;
    }
    unsigned char* nonce = raw.bytes.data();
    unsigned char* cipher = nonce + kNonceLen;
    unsigned char* tag = cipher + cipherLen;
    SecretBytes plain(static_cast<std::size_t>(cipherLen) + 16);
    CipherCtx c;
    int outLen = 0;
    int finalLen = 0;
    // The expected tag is set before the final call, which is where GCM checks it.
    if (c.ctx == nullptr || EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, m_key, nonce) != 1 ||
        EVP_DecryptUpdate(c.ctx, plain.bytes.data(), &outLen, cipher, cipherLen) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagLen, tag) != 1) {
        m_lastError = ZQ_PASSWORD_ERR_CRYPTO;
        return 0;
    }
    // A wrong key or an altered text fails here, and is reported apart from failures of the
    // library itself.
    if (EVP_DecryptFinal_ex(c.ctx, plain.bytes.data() + outLen, &finalLen) != 1) {
        m_lastError = ZQ_PASSWORD_ERR_DECRYPT;
        return 0;
    }
    const int plainLen = outLen + finalLen;
    // A NUL inside would cut the returned C string short, so such a plain text is refused.
    if (std::memchr(plain.bytes.data(), '\0', static_cast<std::size_t>(plainLen)) != nullptr) {
        m_lastError = ZQ_PASSWORD_ERR_FORMAT;
        return 0;
    }
    std::memcpy(out, plain.bytes.data(), static_cast<std::size_t>(plainLen));
    out[plainLen] = '\0';
    len = plainLen;
    m_lastError = 0;
    return 1;
}

int ZQPassword::encrypt(const char* plain, std::string& stored)
{
    stored.clear();
    if (plain == nullptr) {
        m_lastError = ZQ_PASSWORD_ERR_FORMAT;
        return 0;
    }
    if (!loadKey())
        return 0;
    const int plainLen = static_cast<int>(std::strlen(plain));
    if (plainLen > static_cast<int>(kMaxStored)) {
        m_lastError = ZQ_PASSWORD_ERR_TOO_LONG;
        return 0;
    }
    SecretBytes raw(static_cast<std::size_t>(kNonceLen + plainLen + kTagLen + 16));
    unsigned char* nonce = raw.bytes.data();
    unsigned char* cipher = nonce + kNonceLen;
    CipherCtx c;
    int outLen = 0;
    int finalLen = 0;
    // A fresh random nonce is drawn on every call. The tag is written straight after the cipher
    // text, in the order decrypt expects.
    if (RAND_bytes(nonce, kNonceLen) != 1 || c.ctx == nullptr ||
        EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLen, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, m_key, nonce) != 1 ||
        EVP_EncryptUpdate(c.ctx, cipher, &outLen, reinterpret_cast<const unsigned char*>(plain), plainLen) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, cipher + outLen, &finalLen) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagLen, cipher + outLen + finalLen) != 1) {
        m_lastError = ZQ_PASSWORD_ERR_CRYPTO;
        return 0;
    }
    const int rawLen = kNonceLen + outLen + finalLen + kTagLen;
    // Base64 takes 4 characters per 3 bytes, rounded up, plus the terminator that EVP_EncodeBlock
    // writes. An 8-byte password gives 12 + 8 + 16 = 36 raw bytes and 48 characters.
    std::string b64(static_cast<std::size_t>((rawLen + 2) / 3 * 4 + 1), '\0');
    const int b64Len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&b64[0]), raw.bytes.data(), rawLen);
    b64.resize(static_cast<std::size_t>(b64Len));
    stored = kPrefix + b64;
    m_lastError = 0;
    return 1;
}
