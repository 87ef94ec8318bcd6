/*
 * Implements the wiping secret text, the dumps of the snapshot and mount records, the input
 * details of an array record and the packed form of metadata. Each dump clears its buffer and
 * expands the record's field list with three local macros that append a number, a text or a masked
 * secret as "Name[value] ". A packed row is one set-level metadata text made of the magic and then
 * "<type>,<length>," headers, each followed by that many bytes. smPackMetaDataText builds that
 * text, and unpack splits it back into records that copy the row's other fields.
 */
#include "snapmsg/SMRecords.h"
#include "snapmsg/SMArrayRecords.h"
#include "snapmsg/SMMountRecords.h"

#include "sys/ZqString.h"

#include <cstdlib>
#include <cstring>
#include <new>

// ---------------------------------------------------------------- SMSecretText

SMSecretText::SMSecretText(const SMSecretText& other) { assign(other.m_text); }

// With the guard, assigning a text to itself leaves its buffer as it is instead of copying it and
// wiping the old one.
SMSecretText& SMSecretText::operator=(const SMSecretText& other)
{
    if (this != &other)
        assign(other.m_text);
    return *this;
}

SMSecretText::~SMSecretText() { zqWipeAndDelete(m_text); }

// A null or empty text leaves m_text null, which c_str and empty read as the empty text.
void SMSecretText::assign(const char* text)
{
    char* copy = nullptr;
    if (text != nullptr && text[0] != '\0') {
        const std::size_t n = std::strlen(text);
        copy = new char[n + 1];
        std::memcpy(copy, text, n + 1);
    }
    // The copy is made before the old buffer is wiped, so passing a pointer into this text's own
    // buffer still reads valid bytes.
    zqWipeAndDelete(m_text);
    m_text = copy;
}

// ---------------------------------------------------------------- dumps

namespace {

// SM_DUMP_NUM widens every number field to long long before it reaches here, whatever its declared
// type.
void dumpNumber(std::string& text, const char* name, long long value)
{
    text += name;
    text += '[';
    text += std::to_string(value);
    text += "] ";
}

void dumpText(std::string& text, const char* name, const std::string& value)
{
    text += name;
    text += '[';
    text += value;
    text += "] ";
}

// Only whether the secret is set is written: "[****] " when it holds text, "[] " when it is empty.
void dumpSecret(std::string& text, const char* name, const SMSecretText& value)
{
    text += name;
    text += value.empty() ? "[] " : "[****] ";
}

} // namespace

// These match the F, T and S parameters of the field lists and expect a local named text and
// members m_<name>, so each dump appends one entry per field in list order.
#define SM_DUMP_NUM(type, name) dumpNumber(text, #name, static_cast<long long>(m_##name));
#define SM_DUMP_TEXT(name) dumpText(text, #name, m_##name);
#define SM_DUMP_SECRET(name) dumpSecret(text, #name, m_##name);

void SMVolumeInfo::dump(std::string& text) const
{
    // Clearing first makes a dump replace the buffer's content instead of appending to it.
    text.clear();
    SM_VOLUME_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMSnapInfo::dump(std::string& text) const
{
    text.clear();
    SM_SNAP_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMVolSnapMapInfo::dump(std::string& text) const
{
    text.clear();
    SM_VOLSNAPMAP_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMMetaDataInfo::dump(std::string& text) const
{
    text.clear();
    SM_METADATA_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMControlHostInfo::dump(std::string& text) const
{
    text.clear();
    SM_CONTROLHOST_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMSnapShotEngineInfo::dump(std::string& text) const
{
    text.clear();
    SM_SNAPENGINE_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMSnapToSnapInfo::dump(std::string& text) const
{
    text.clear();
    SM_SNAPTOSNAP_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMSnapShotInfo::dump(std::string& text) const
{
    text.clear();
    SM_SNAPSHOT_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void ISArrayInfo::dump(std::string& text) const
{
    text.clear();
    IS_ARRAY_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

// Each flag bit is tested on its own, so several bits add several entries, and BaseArrayName is
// added whenever it is set, whatever the flags. The result points into buffer and stays valid only
// while buffer is unchanged.
const char* ISArrayInfo::getInputDetails(unsigned long flags, std::string& buffer) const
{
    buffer.clear();
    if (flags & 8)
        dumpText(buffer, "HostName", m_HostName);
    // Any one of bits 0x1, 0x2000 and 0x4000 adds ArrayNum, and it is added once even when several
    // of them are set.
    if (flags & (1 | 0x4000 | 0x2000))
        dumpNumber(buffer, "ArrayNum", m_ArrayNum);
    if (flags & 0x200)
        dumpText(buffer, "ArrayId", m_ArrayId);
    if (flags & 0x800)
        dumpNumber(buffer, "ClientId", m_ClientId);
    if (flags & 0x1000)
        dumpText(buffer, "PseudoClientName", m_PseudoClientName);
    if (flags & 0x8000)
        dumpText(buffer, "ArrayId", m_HostName);
    if (flags & 0x10000)
        dumpNumber(buffer, "PhysicalArrayOf", m_ArrayNum);
    if (flags & 0x20000) {
        dumpNumber(buffer, "ArrayNum", m_ArrayNum);
        dumpNumber(buffer, "AddressType", m_AddressType);
    }
    if (!m_BaseArrayName.empty())
        dumpText(buffer, "BaseArrayName", m_BaseArrayName);
    // The trailing space of the last entry is dropped, so flags 8 with host h give "HostName[h]";
    // with no entry the result is an empty string.
    if (!buffer.empty() && buffer.back() == ' ')
        buffer.pop_back();
    return buffer.c_str();
}

void SMArrayInfoIn::dump(std::string& text) const
{
    text.clear();
    SM_ARRAY_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMStoragePoolInfoIn::dump(std::string& text) const
{
    text.clear();
    SM_STORAGEPOOL_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMArrayVolumeInfoIn::dump(std::string& text) const
{
    text.clear();
    SM_ARRAYVOLUME_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void SMLUNInfoIn::dump(std::string& text) const
{
    text.clear();
    SM_LUN_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

void ISTestCloneInfo::dump(std::string& text) const
{
    text.clear();
    IS_TESTCLONE_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

// The verbose flag is ignored, so both calls give the same text.
void ISVolMountRsrvInfo::dump(std::string& text, bool) const
{
    text.clear();
    IS_VOLMOUNTRSRV_FIELDS(SM_DUMP_NUM, SM_DUMP_TEXT, SM_DUMP_SECRET)
}

#undef SM_DUMP_NUM
#undef SM_DUMP_TEXT
#undef SM_DUMP_SECRET

// ---------------------------------------------------------------- metadata

namespace {

// Packed text: the magic, then per entry "<type>,<length>," and the entry's
// text of exactly that many bytes. Lengths count bytes, so an entry may hold
// any bytes but a NUL (the row keeps the packed text as a C string).
const char kPackMagic[] = "SMPACK1:";

// Reads the decimal text from pos up to the next comma and moves pos past that comma. It fails
// with pos unchanged when no comma follows, the field is empty or longer than 20 characters, or
// strtoll leaves characters unread. For example, "12,5," read at 0 gives 12 and pos 3.
bool readNumber(const std::string& text, std::size_t& pos, long long& value)
{
    const std::size_t comma = text.find(',', pos);
    if (comma == std::string::npos || comma == pos || comma - pos > 20)
        return false;
    const std::string digits = text.substr(pos, comma - pos);
    char* end = nullptr;
    value = std::strtoll(digits.c_str(), &end, 10);
    if (end == nullptr || *end != '\0')
        return false;
    pos = comma + 1;
    return true;
}

} // namespace

// A mount-side record and its source's record of the same type share a key: type 7 gives "S7" for
// both a snap and a mount snap. Other reference types use the number and a dot, so reference 5
// with type 32 gives "5.32".
std::string SMMetaDataInfo::getMetaDataTypeKey() const
{
    std::string key;
    switch (m_RefType) {
    case SM_REF_VOLUME:
    case SM_REF_MOUNT_VOLUME: key = "V"; break;
    case SM_REF_SNAP:
    case SM_REF_MOUNT_SNAP: key = "S"; break;
    case SM_REF_MOUNT_MAP: key = "M"; break;
    default: key = std::to_string(m_RefType) + "."; break;
    }
    return key + std::to_string(m_MetaDataType);
}

bool SMMetaDataInfo::isPacked() const
{
    // The compare fails for a text shorter than the magic, and sizeof minus 1 leaves out the
    // array's NUL.
    return m_MetaDataType == SM_MDT_PACKED && m_RefType == SM_REF_SET &&
        m_MetaData.compare(0, sizeof kPackMagic - 1, kPackMagic) == 0;
}

bool SMMetaDataInfo::unpack(std::list<SMMetaDataInfo>& out, std::string* reason) const
{
    if (!isPacked()) {
        out.push_back(*this);
        return true;
    }
    // Entries are collected here and spliced into out only on success, so out gains all of them or
    // none.
    std::list<SMMetaDataInfo> entries;
    // Parsing starts after the magic, so a text that is only the magic yields no entries and
    // returns true.
    std::size_t pos = sizeof kPackMagic - 1;
    while (pos < m_MetaData.size()) {
        const std::size_t start = pos;
        long long type = 0;
        long long length = 0;
        // readNumber never moves pos past the size, so the subtraction cannot wrap. For
        // "SMPACK1:3,2,ab7,0," the entries are type 3 with text "ab" and type 7 with an empty
        // text.
        if (!readNumber(m_MetaData, pos, type) || !readNumber(m_MetaData, pos, length) || length < 0 ||
            static_cast<unsigned long long>(length) > m_MetaData.size() - pos || type < INT32_MIN || type > INT32_MAX) {
            if (reason != nullptr)
                *reason = "the packed metadata of MetaDataId [" + std::to_string(m_MetaDataId) + "] RefId [" +
                    std::to_string(m_RefId) + "] cannot be read: its entry " + std::to_string(entries.size() + 1) +
                    " at byte " + std::to_string(start) + " of " + std::to_string(m_MetaData.size()) +
                    " has no type and length, or more bytes than remain";
            return false;
        }
        // Each entry copies the whole row, including its id, reference, prune flags and operation
        // mode, and replaces only the type and the text.
        SMMetaDataInfo entry(*this);
        entry.m_MetaDataType = static_cast<std::int32_t>(type);
        entry.m_MetaData = m_MetaData.substr(pos, static_cast<std::size_t>(length));
        pos += static_cast<std::size_t>(length);
        entries.push_back(entry);
    }
    out.splice(out.end(), entries);
    return true;
}

// Used by SMVolSnapInfo::packMetaData.
std::string smPackMetaDataText(const std::list<const SMMetaDataInfo*>& entries)
{
    // Every pointer in entries must be non-null. Only the type and the text of each entry are
    // written, and lengths count bytes, so texts that hold commas or digits still read back
    // exactly. An empty list gives the magic alone.
    std::string text = kPackMagic;
    for (const SMMetaDataInfo* entry : entries) {
        text += std::to_string(entry->getMetaDataType());
        text += ',';
        text += std::to_string(entry->getMetaData().size());
        text += ',';
        text += entry->getMetaData();
    }
    return text;
}
