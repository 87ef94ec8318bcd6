/*
 * Copies text into bounded buffers without splitting a UTF-8 sequence. zqstrcpy measures the
 * source with strnlen, capped at the buffer size, and passes it to zqstrncpy. zqstrncpy asks
 * zqUtf8Cut for the longest prefix of whole sequences that fits in size-1 bytes, moves it and
 * terminates. Secrets are cleared with explicit_bzero, and zqBaseName returns the part of a path
 * after its last slash.
 */
#include "sys/ZqString.h"

#include <cstring>
#include <string.h>

std::size_t zqUtf8Cut(const char* text, std::size_t len, std::size_t max)
{
    if (len <= max)
        return len;
    std::size_t cut = max;
    // Step back over continuation bytes (10xxxxxx) to the start of the
    // sequence that would be split, and cut before it.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

char* zqstrncpy(char* dest, const char* src, std::size_t srcLen, std::size_t size)
{
    if (dest == nullptr || size == 0)
        return dest;
    if (src == nullptr) {
        dest[0] = '\0';
        return dest;
    }
    const std::size_t n = zqUtf8Cut(src, srcLen, size - 1);
    // memmove rather than memcpy, so a source that overlaps dest still copies correctly.
    if (n > 0 && dest != src)
        std::memmove(dest, src, n);
    dest[n] = '\0';
    return dest;
}

char* zqstrcpy(char* dest, const char* src, std::size_t size)
{
    if (dest == nullptr || size == 0)
        return dest;
    if (src == nullptr) {
        dest[0] = '\0';
        return dest;
    }
    return zqstrncpy(dest, src, strnlen(src, size), size);
}

void zqWipe(void* p, std::size_t size)
{
    if (p != nullptr && size != 0)
        explicit_bzero(p, size);
}

void zqWipeAndDelete(char*& text)
{
    if (text != nullptr) {
        zqWipe(text, std::strlen(text));
        delete[] text;
        text = nullptr;
    }
}

const char* zqBaseName(const char* path)
{
    if (path == nullptr)
        return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}
