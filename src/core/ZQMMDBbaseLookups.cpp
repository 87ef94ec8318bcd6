// Code-to-text lookups of the facade base: names read from lookup tables of
// the database, texts of fixed code tables read from the message catalogue,
// and the reason texts of the error holder.
#include "core/ZQMMDBbase.h"
#include "core/ZqErrorRule.h"

#include "event/EvGetLocText.h"
#include "sys/ZqString.h"
#include "tables/MMDriveTypeDB.h"
#include "tables/MMMediaDB.h"
#include "tables/MMMediaTypeDB.h"
#include "tables/MMRecordingFormatsDB.h"
#include "tables/MMVolumeDB.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kTextSize = 2048; // local buffer of a catalogue read
// Length passed to the catalogue when it writes straight into one of the member text buffers.
constexpr int kMemberTextSize = 255;

// The catalogue text of a message id, assigned to text.
void assignLocText(int messageId, std::string& text, unsigned long locale)
{
    char buf[kTextSize];
    // Emptied first, so if EvGetLocText leaves buf untouched, text becomes empty rather than
    // taking stack bytes.
    buf[0] = '\0';
    EvGetLocText(messageId, buf, kTextSize, locale);
    text = buf;
}

struct IdPair {
    int code;
    int messageId;
};

// Linear search that returns the message id of the first entry with a matching code, or fallback
// when none matches.
int findId(const IdPair* table, std::size_t count, int code, int fallback)
{
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].code == code)
            return table[i].messageId;
    return fallback;
}

// Takes the count from the array's type, so a caller cannot pass a count that disagrees with the
// table.
template <std::size_t N> int findId(const IdPair (&table)[N], int code, int fallback)
{
    return findId(table, N, code, fallback);
}

// Drive pool types.
const IdPair kDrivePoolIds[] = {
    {1, 0x40000057},
    {2, 0x40000058},
    {3, 0x40000059},
    {10001, 0x4000005b},
};
// Used for any drive pool type not listed, such as 0 or 4.
constexpr int kDrivePoolDefault = 0x40000056;

// Export states 0..16 and drive operation phases 0..12: base + value.
constexpr int kExportStateBase = 0x40000045;
// Highest valid value: export state 3 reads message base + 3, while state 17 gets the fixed
// "Unknown" without any catalogue read.
constexpr int kExportStateLast = 16;
constexpr int kDrivePhaseBase = 0x40000075;
constexpr int kDrivePhaseLast = 12;

// Index cache offline reasons.
const IdPair kIndexCacheOfflineIds[] = {
    {0, 0x40000062}, {1, 0x40000063}, {2, 0x40000064}, {3, 0x40000065},
    {4, 0x40000322}, {5, 0x4000039a}, {6, 0x40000399},
};
// Same id as reason 0, so an unlisted reason reads like reason 0.
constexpr int kIndexCacheOfflineDefault = 0x40000062;

// Index access path offline reasons (not in the order of the reasons).
const IdPair kAccessPathOfflineIds[] = {
    {0, 0x40000066},  {1, 0x40000067},  {2, 0x40000070},  {3, 0x40000068},  {4, 0x40000069},  {5, 0x4000006a},
    {6, 0x4000006b},  {7, 0x4000006c},  {8, 0x4000006d},  {9, 0x4000006e},  {10, 0x4000006f}, {11, 0x40000071},
    {12, 0x40000103}, {13, 0x40000065}, {14, 0x40000064}, {15, 0x400003fc},
};
// Same id as reason 0, so an unlisted reason reads like reason 0.
constexpr int kAccessPathOfflineDefault = 0x40000066;

// Cloud storage types.
const IdPair kCloudTypeIds[] = {
    {2, 0x400001af},   {3, 0x400001b0},   {4, 0x400001b1},   {5, 0x400001b2},   {6, 0x400001b3},   {7, 0x400001b4},
    {8, 0x400001b5},   {9, 0x400001b6},   {10, 0x400001ef},  {11, 0x400001eb},  {12, 0x400001ec},  {13, 0x400001ed},
    {14, 0x4000021a},  {15, 0x2400033c},  {16, 0x24000340},  {18, 0x24000341},  {19, 0x24000342},  {20, 0x24000347},
    {21, 0x24000348},  {22, 0x24000351},  {23, 0x24000352},  {24, 0x24000358},  {25, 0x2400035a},  {26, 0x24000359},
    {27, 0x2400035b},  {28, 0x2400035c},  {29, 0x2400035d},  {30, 0x2400035e},  {32, 0x24000360},  {33, 0x24000362},
    {34, 0x24000361},  {40, 0x24000363},  {51, 0x400001ee},  {52, 0x4000020a},  {53, 0x24000353},  {54, 0x2400033f},
    {59, 0x2400035f},  {63, 0x400001b7},  {200, 0x24000364}, {201, 0x24000365}, {202, 0x24000366}, {203, 0x24000367},
    {204, 0x24000368}, {205, 0x24000369}, {206, 0x2400036a}, {207, 0x2400036b}, {208, 0x2400036c}, {209, 0x2400036d},
    {210, 0x2400036e}, {400, 0x2400036f},
};
// Used for any cloud type not in the table, for example 17 or 31.
constexpr int kCloudTypeDefault = 0x400001b8;

// Media status of console attribute bits: the first rule whose test holds.
struct AttributeRule {
    // A 0 mask makes its test hold for any bits: (bits & 0) == 0 always.
    std::uint32_t anyOf; // at least one of these bits (0: no test)
    std::uint32_t allOf; // all of these bits (0: no test)
    int messageId;
};
// Order decides the result, since the first rule that holds wins: bits 0x220 match the allOf
// 0x200|0x20 rule before the plain 0x200 rule, while 0x200 alone fails both allOf rules and lands
// on the 0x200 rule.
const AttributeRule kAttributeRules[] = {
    {0x20000, 0, 0x40000376},      {0x80000, 0, 0x40000004},      {0x1000000 | 0x20000000, 0, 0x3d000774},
    {0x100000, 0, 0x40000378},     {0, 0x200 | 0x20, 0x40000374}, {0, 0x200 | 0x40, 0x40000375},
    {0x200, 0, 0x40000007},        {0x40, 0, 0x40000005},         {0x800000, 0, 0x40000371},
    {0x20 | 0x800, 0, 0x40000373}, {0x80, 0, 0x40000370},         {0x200000, 0, 0x40000372},
    {0x100, 0, 0x40000377},
};
// Used when no rule holds, for instance attributes of 0.
constexpr int kAttributeDefault = 0x40000379;

// Local time as the C library's calendar text ("Wed Jun  3 10:01:02 2020"),
// without the line feed; formatted here with the thread-safe localtime_r.
void calendarText(std::time_t when, char* buf, std::size_t size)
{
    // Indexed by tm_wday and tm_mon; both are range-checked below before any lookup.
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tmv {};
    // On a failed conversion or an out-of-range field buf is left empty, so the caller then
    // appends "Date : " with nothing after it.
    if (localtime_r(&when, &tmv) == nullptr || tmv.tm_wday < 0 || tmv.tm_wday > 6 || tmv.tm_mon < 0 ||
        tmv.tm_mon > 11) {
        if (size)
            buf[0] = '\0';
        return;
    }
    // %3d pads the day to three columns, which gives the two spaces before a single-digit day.
    std::snprintf(buf, size, "%.3s %.3s%3d %.2d:%.2d:%.2d %d", kDays[tmv.tm_wday], kMonths[tmv.tm_mon], tmv.tm_mday,
                  tmv.tm_hour, tmv.tm_min, tmv.tm_sec, 1900 + tmv.tm_year);
}

} // namespace

// ---------------------------------------------------------------- database tables

char* ZQMMDBbase::getDriveTypeString(int driveTypeId)
{
    // A table object is built on m_debug for each call; on -1 its error is moved onto this object
    // and nullptr returned, leaving the member text as it was.
    MMDriveTypeDB table(m_debug);
    MMDriveType_t row;
    if (table.getInfo(driveTypeId, row, nullptr) == -1) {
        zqPassError(*this, table);
        return nullptr;
    }
    // The returned pointer is the member buffer, so the next call of this method on the same
    // object overwrites its text.
    zqstrcpy(m_driveTypeString, row.DriveTypeName);
    return m_driveTypeString;
}

char* ZQMMDBbase::getMediaTypeString(int mediaTypeId)
{
    MMMediaTypeDB table(m_debug);
    MMMediaType_t row;
    if (table.getInfo(mediaTypeId, row, nullptr) == -1) {
        zqPassError(*this, table);
        return nullptr;
    }
    zqstrcpy(m_mediaTypeString, row.MediaTypeName);
    return m_mediaTypeString;
}

char* ZQMMDBbase::getRecordingFormatString(int recordingFormatId)
{
    MMRecordingFormatsDB table(m_debug);
    MMRecordingFormats_t row;
    if (table.getInfo(recordingFormatId, row, nullptr) == -1) {
        zqPassError(*this, table);
        return nullptr;
    }
    zqstrcpy(m_recordingFormatString, row.RecordingFormatName);
    return m_recordingFormatString;
}

// Returns 0 on failure; m_mediaTypeId changes only when the lookup succeeds.
int ZQMMDBbase::convertMedTypeString(const char* mediaTypeName)
{
    MMMediaTypeDB table(m_debug);
    MMMediaType_t row;
    if (table.getInfo(mediaTypeName, row, nullptr) == -1) {
        zqPassError(*this, table);
        return 0;
    }
    m_mediaTypeId = row.MediaTypeId;
    return m_mediaTypeId;
}

// ---------------------------------------------------------------- statuses

char* ZQMMDBbase::getMediaStatusString(MediaFlags status)
{
    MMMediaDB table(m_debug);
    // Copies whatever text getStatusString returns; no failure is checked here.
    zqstrcpy(m_mediaStatusString, table.getStatusString(status));
    return m_mediaStatusString;
}

char* ZQMMDBbase::getVolumeStatusString(VolumeFlags status, unsigned long locale)
{
    MMVolumeDB table(m_debug);
    const int id = table.getStatusEvEventCode(status);
    // Emptied so a status with id 0 yields "" rather than the previous call's text.
    m_volumeStatusString[0] = '\0';
    if (id != 0)
        EvGetLocText(id, m_volumeStatusString, kMemberTextSize, locale);
    return m_volumeStatusString;
}

char* ZQMMDBbase::getMediaFlagString(MediaFlags status, unsigned long locale)
{
    MMMediaDB table(m_debug);
    const int id = table.getStatusEvEventCode(status);
    // Emptied so a status with id 0 yields "" rather than the previous call's text.
    m_mediaFlagString[0] = '\0';
    if (id != 0)
        EvGetLocText(id, m_mediaFlagString, kMemberTextSize, locale);
    return m_mediaFlagString;
}

// ---------------------------------------------------------------- error holder

void ZQMMDBbase::getMountPathOfflineString(MountPathOfflineReason reason, std::string& text, int& messageId,
                                           unsigned long locale)
{
    // Each argument is passed unchanged to the error holder's lookup of the same name.
    GetMountPathOfflineString(reason, text, messageId, locale);
}

void ZQMMDBbase::getMediaStatusReasonString(MediaStatusReason reason, std::string& text, int& messageId,
                                            unsigned long locale)
{
    GetMediaStatusReasonString(reason, text, messageId, locale);
}

void ZQMMDBbase::getDriveOfflineString(DriveOfflineReasons reason, std::string& text, int& messageId,
                                       unsigned long locale)
{
    GetDriveOfflineString(reason, text, messageId, locale);
}

void ZQMMDBbase::getMediaAgentOfflineString(HostOfflineReasons reason, std::string& text, int& messageId,
                                            unsigned long locale)
{
    GetMediaAgentOfflineString(reason, text, messageId, locale);
}

void ZQMMDBbase::getLibraryStatusReasonString(int errorCode, std::string& text, int& /*unused*/, unsigned long locale)
{
    char buf[kTextSize];
    buf[0] = '\0';
    // messageId is never written here; only text is set, from the error holder's text for
    // errorCode.
    getErrorStringForCode(errorCode, buf, kTextSize, locale);
    text = buf;
}

void ZQMMDBbase::getVolumeFullReasonString(int errorCode, std::string& text, long long jobId, std::int32_t time,
                                           unsigned long locale)
{
    char buf[kTextSize];
    buf[0] = '\0';
    getErrorStringForCode(errorCode, buf, kTextSize, locale);
    text = buf;
    // Job and date are appended only when both are positive; otherwise text is just the code's
    // reason text.
    if (jobId <= 0 || time <= 0)
        return;
    char when[64];
    calendarText(static_cast<std::time_t>(time), when, sizeof when);
    char job[32];
    // jobId is positive at this point, so the unsigned cast keeps its value.
    std::snprintf(job, sizeof job, "%llu", static_cast<unsigned long long>(jobId));
    text += " JobId : ";
    text += job;
    text += " Date : ";
    text += when;
}

// ---------------------------------------------------------------- fixed tables

void ZQMMDBbase::getDrivePoolString(int drivePoolType, std::string& text, int locale)
{
    // Unlisted pool types fall back to kDrivePoolDefault before the catalogue read.
    assignLocText(findId(kDrivePoolIds, drivePoolType, kDrivePoolDefault), text, static_cast<unsigned long>(locale));
}

void ZQMMDBbase::getMediaExportString(MLMExportStates state, std::string& text, int locale)
{
    const int s = static_cast<int>(state);
    // Needed because the id is computed as base plus value; anything outside 0..16 gets the fixed
    // English "Unknown" instead of a catalogue text.
    if (s < 0 || s > kExportStateLast) {
        text = "Unknown";
        return;
    }
    assignLocText(kExportStateBase + s, text, static_cast<unsigned long>(locale));
}

void ZQMMDBbase::getDriveOperationPhaseString(DriveOpPhase phase, std::string& text, int locale)
{
    const int p = static_cast<int>(phase);
    // Same guard for phases 0..12: phase 5 reads kDrivePhaseBase + 5, while 13 or -1 give
    // "Unknown".
    if (p < 0 || p > kDrivePhaseLast) {
        text = "Unknown";
        return;
    }
    assignLocText(kDrivePhaseBase + p, text, static_cast<unsigned long>(locale));
}

void ZQMMDBbase::getIndexCacheOfflineString(IndexCacheOfflineReason reason, std::string& text, int locale)
{
    assignLocText(findId(kIndexCacheOfflineIds, static_cast<int>(reason), kIndexCacheOfflineDefault), text,
                  static_cast<unsigned long>(locale));
}

// Gives the message id alone, with the same fallback; the string method below reads its text
// through this.
int ZQMMDBbase::getIndexAccessPathOfflineEvEventCode(IndexAccessPathOfflineReason reason) const
{
    return findId(kAccessPathOfflineIds, static_cast<int>(reason), kAccessPathOfflineDefault);
}

void ZQMMDBbase::getIndexAccessPathOfflineString(IndexAccessPathOfflineReason reason, std::string& text, int locale)
{
    assignLocText(getIndexAccessPathOfflineEvEventCode(reason), text, static_cast<unsigned long>(locale));
}

char* ZQMMDBbase::getCloudTypeString(int cloudType, int locale)
{
    // Cleared before every read, so a read that writes nothing can never
    // hand back the bytes of an earlier call.
    std::memset(m_cloudTypeString, 0, sizeof m_cloudTypeString);
    // The catalogue may write up to kMemberTextSize into the member buffer; the pointer stays
    // valid until the next call on this object.
    EvGetLocText(findId(kCloudTypeIds, cloudType, kCloudTypeDefault), m_cloudTypeString, kMemberTextSize,
                 static_cast<unsigned long>(locale));
    return m_cloudTypeString;
}

void ZQMMDBbase::getMediaStatusStringFromGUIAttributes(unsigned long attributes, std::string& text,
                                                       unsigned long locale)
{
    // Only the low 32 bits take part in the tests; any higher bits of a wider unsigned long are
    // dropped.
    const std::uint32_t bits = static_cast<std::uint32_t>(attributes & 0xffffffffUL);
    int id = kAttributeDefault;
    for (const AttributeRule& rule : kAttributeRules) {
        const bool any = rule.anyOf == 0 || (bits & rule.anyOf) != 0;
        // For example, the 0x200|0x40 rule needs both bits: 0x240 holds, but 0x40 alone falls
        // through to the 0x40 rule.
        const bool all = (bits & rule.allOf) == rule.allOf;
        if (any && all) {
            id = rule.messageId;
            break;
        }
    }
    // When no rule holds, id is still kAttributeDefault.
    assignLocText(id, text, locale);
}
