// The one check of a name that goes into a text composed for a data mover (a
// volume's path, a device access text, a cluster's peer list), shared by the
// media description (ZQMMDBMediaInfo) and the mount path facade
// (ZQMMDBMountPath): a part that would change what the data mover reads is
// refused, never cleaned.
#pragma once

#include <cstddef>
#include <cstring>

// What a part must not hold; each rule holds the ones before it.
enum class ZqPartRule {
    Path,       // a folder of a path: no ".." folder
    DeviceText, // a field of a device access text: nor a delimiter it parses ("|", "##")
    Peer,       // a cluster peer followed by "##": nor a "#" at either end (it would merge with it)
};

// Why part is unsafe under rule ("a \"..\" folder", ...; the reason a refusal
// names), or null when it is safe. A ".." folder is one between the
// separators "/" or "\" or the ends. A null part is safe.
inline const char* zqUnsafePathPart(const char* part, ZqPartRule rule)
{
    if (part == nullptr)
        return nullptr;
    const char* segment = part;
    for (const char* p = part;; ++p) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - segment == 2 && segment[0] == '.' && segment[1] == '.')
                return "a \"..\" folder";
            if (*p == '\0')
                break;
            segment = p + 1;
        }
    }
    if (rule != ZqPartRule::Path && (std::strchr(part, '|') != nullptr || std::strstr(part, "##") != nullptr))
        return "a delimiter (\"|\" or \"##\") of the device access text";
    if (rule == ZqPartRule::Peer) {
        const std::size_t n = std::strlen(part);
        if (n > 0 && (part[0] == '#' || part[n - 1] == '#'))
            return "a \"#\" that merges with the peer delimiter";
    }
    return nullptr;
}
