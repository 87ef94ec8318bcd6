// Snapshot facade: the id maps of a mount or clone environment (source
// volume, snap and volume-snap map ids to the ids of their mount rows) as the
// text of the environment's metadata entry (type 39, reference type 4).
//
// A map is written as "key:value," per entry in ascending key order; the
// three-map text is "<volumes>|<snaps>|<maps>", the two-map text
// "<volumes>|<snaps>". Texts are read back leniently: every "key:value,"
// pair counts, numbers read as atoi reads them, text after the last ','
// ignored; only a pair with a number wider than 32 bits is skipped.
#include "facades/ZQMMDBSnapInfo.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kMdtCloneEnv = 39;

void writeMap(const std::map<int, int>& map, std::string& text)
{
    char pair[32];
    for (const auto& entry : map) {
        std::snprintf(pair, sizeof pair, "%d:%d,", entry.first, entry.second);
        text += pair;
    }
}

// The number at the start of text as atoi reads it (leading blanks, a sign,
// digits up to the first other character; 0 without digits). A number of 32
// bits (signed, or unsigned as "%u" writes a negative id) is taken; a wider
// one cannot be an id of these maps and is refused (false), never cut to
// its low 32 bits, which would name another row.
bool readNumber(const char* text, int& value)
{
    errno = 0;
    const long long number = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || number < INT32_MIN || number > static_cast<long long>(UINT32_MAX))
        return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned long long>(number)));
    return true;
}

// Reads the "key:value," pairs of one segment into map. The ':' of a pair is
// the first one at or after the pair's start, even beyond its ','; with no
// ':' left the value is read from the start of the segment. A pair with a
// number wider than 32 bits is skipped.
void readSegment(const std::string& segment, std::map<int, int>& map)
{
    std::string::size_type pos = 0;
    for (;;) {
        const std::string::size_type comma = segment.find(',', pos);
        if (comma == std::string::npos)
            return;
        const std::string::size_type colon = segment.find(':', pos);
        int key = 0;
        int value = 0;
        if (readNumber(segment.c_str() + pos, key) &&
            readNumber(segment.c_str() + (colon == std::string::npos ? 0 : colon + 1), value))
            map[key] = value;
        pos = comma + 1;
    }
}

// The segments of a text of count maps (2 or 3): the first runs to the first
// "|", the last from the last "|" the reader looks for to the end, a middle
// one between the two. A "|" that is missing makes its segments run to the
// end (the one after it) or be the whole text (the ones beyond).
void splitSegments(const std::string& text, std::string* segments, int count)
{
    const std::string::size_type first = text.find('|');
    if (first == std::string::npos) {
        for (int i = 0; i < count; ++i)
            segments[i] = text;
        return;
    }
    segments[0] = text.substr(0, first);
    if (count == 2) {
        segments[1] = text.substr(first + 1);
        return;
    }
    const std::string::size_type second = text.find('|', first + 1);
    segments[1] = second == std::string::npos ? text.substr(first + 1) : text.substr(first + 1, second - first - 1);
    segments[2] = second == std::string::npos ? text : text.substr(second + 1);
}

bool isCloneEnvEntry(const SMMetaDataInfo& entry)
{
    return entry.getMetaDataType() == kMdtCloneEnv && entry.getRefType() == SM_REF_CLONE_ENV &&
        !entry.getMetaData().empty();
}

} // namespace

void ZQMMDBSnapInfo::createCloneEnvMetaDataStringFromMap(const std::map<int, int>& volumeMap,
                                                         const std::map<int, int>& snapMap,
                                                         const std::map<int, int>& mapMap, std::string& text)
{
    text.clear();
    writeMap(volumeMap, text);
    text += '|';
    writeMap(snapMap, text);
    text += '|';
    writeMap(mapMap, text);
}

void ZQMMDBSnapInfo::createCloneEnvMetaDataStringFromMap(const std::map<int, int>& volumeMap,
                                                         const std::map<int, int>& snapMap, std::string& text)
{
    text.clear();
    writeMap(volumeMap, text);
    text += '|';
    writeMap(snapMap, text);
}

void ZQMMDBSnapInfo::createCloneEnvMetaDataFromMap(std::map<int, int>& volumeMap, std::map<int, int>& snapMap,
                                                   SMVolSnapInfo& set)
{
    std::string text;
    createCloneEnvMetaDataStringFromMap(volumeMap, snapMap, text);
    for (auto it = set.metaDataListBegin(); it != set.metaDataListEnd(); ++it) {
        if (it->getMetaDataType() == kMdtCloneEnv) {
            it->setMetaData(text);
            return;
        }
    }
    SMMetaDataInfo entry;
    entry.setRefId(0);
    entry.setRefType(SM_REF_CLONE_ENV);
    entry.setMetaDataType(kMdtCloneEnv);
    entry.setMetaData(text);
    entry.setDbOpMode(MMSM_DBOP_TRANSIENT);
    set.addMetaData(entry, true);
}

void ZQMMDBSnapInfo::createCloneEnvMapFromMetaData(const SMMetaDataInfo& entry, std::map<int, int>& volumeMap,
                                                   std::map<int, int>& snapMap, std::map<int, int>& mapMap)
{
    const std::string& text = entry.getMetaData();
    if (text.empty())
        return;
    std::string segments[3];
    splitSegments(text, segments, 3);
    readSegment(segments[0], volumeMap);
    readSegment(segments[1], snapMap);
    readSegment(segments[2], mapMap);
}

void ZQMMDBSnapInfo::createCloneEnvMapFromMetadata(std::map<int, int>& volumeMap, std::map<int, int>& snapMap,
                                                   const SMMetaDataInfo& entry)
{
    const std::string& text = entry.getMetaData();
    if (text.empty())
        return;
    std::string segments[2];
    splitSegments(text, segments, 2);
    readSegment(segments[0], volumeMap);
    readSegment(segments[1], snapMap);
}

void ZQMMDBSnapInfo::createCloneEnvMapFromMetadata(const SMVolSnapInfo& set, std::map<int, int>& volumeMap,
                                                   std::map<int, int>& snapMap, std::map<int, int>& mapMap)
{
    volumeMap.clear();
    snapMap.clear();
    mapMap.clear();
    for (const SMMetaDataInfo& entry : set.metaData()) {
        if (isCloneEnvEntry(entry))
            createCloneEnvMapFromMetaData(entry, volumeMap, snapMap, mapMap);
    }
}

void ZQMMDBSnapInfo::createCloneEnvMapFromMetadata(std::map<int, int>& volumeMap, std::map<int, int>& snapMap,
                                                   const SMVolSnapInfo& set)
{
    volumeMap.clear();
    snapMap.clear();
    for (const SMMetaDataInfo& entry : set.metaData()) {
        if (isCloneEnvEntry(entry))
            createCloneEnvMapFromMetadata(volumeMap, snapMap, entry);
    }
}
