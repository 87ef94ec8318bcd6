// ZQMMDBbase: the journal record of a deduplication database partition in
// JSON. A request carries "Get" (names of the members wanted back) and "Set"
// (values to store); a response is one flat object of the values given.
#include "core/ZQMMDBbase.h"
#include "core/ZqErrorRule.h"

#include "sys/ZqString.h"
#include "json/ZqJson.h"

#include <cstdint>
#include <cstring>

namespace {

const char kParseTag[] = "ZQMMDBbase::parseDDBJournalInfo";

// A journal field read as a text, never past the end of the field.
std::string journalText(const char (&field)[DDB_JOURNAL_TEXT_LEN])
{
    return std::string(field, strnlen(field, DDB_JOURNAL_TEXT_LEN));
}

void addText(ZqJson::Object& reply, const char* name, const char (&field)[DDB_JOURNAL_TEXT_LEN])
{
    if (field[0] != '\0')
        reply[name] = ZqJson::Value(journalText(field));
}

void addUInt64(ZqJson::Object& reply, const char* name, uint64_t value)
{
    if (value != 0)
        reply[name] = ZqJson::Value(value);
}

} // namespace

bool ZQMMDBbase::parseDDBJournalInfo(const std::string& jsonString, DDBJournalInfo_t& info,
                                     std::vector<std::string>& names)
{
    ZqJson::Object request;
    std::string reason;
    if (!ZqJson::Unserialize(jsonString, request, reason)) {
        m_debug.Error(kParseTag, ":%s:%d: Failed to unserialize jsonString: %s", ZQ_FILE, __LINE__, reason.c_str());
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, ("the journal text is not readable: " + reason).c_str());
        return false;
    }

    // Everything is read and checked first; the record and the list change
    // only when the whole request is well formed. The first member of the
    // wrong type is the one reported.
    const char* malformed = nullptr;
    const char* expected = nullptr; // what it must be
    const auto check = [&](bool ok, const char* member, const char* kind) {
        if (!ok && malformed == nullptr) {
            malformed = member;
            expected = kind;
        }
    };

    std::vector<std::string> wanted;
    const ZqJson::Array* get = nullptr;
    check(ZqJson::FindArrayValue(request, "Get", get), "Get", "a list of texts");
    if (get) {
        wanted.reserve(get->size());
        for (const ZqJson::Value& element : *get) {
            std::string name;
            check(ZqJson::GetString(element, name), "Get", "a list of texts");
            wanted.push_back(name);
        }
    }

    std::string startSeq, endSeq, oldestSnapSeq;
    uint64_t primaryId = 0, setExtFlags = 0, unSetExtFlags = 0, zeroRefBatch = 0, mnSOpRunTime = 0;
    int maxAFPerSecFile = 0;
    const ZqJson::Object* set = nullptr;
    check(ZqJson::FindObjectValue(request, "Set", set), "Set", "an object");
    if (set) {
        static const char kText[] = "a text";
        static const char kUInt64[] = "a whole number from 0 to 2^64 - 1";
        check(ZqJson::GetStringValue(*set, "StartSeq", startSeq), "StartSeq", kText);
        check(ZqJson::GetStringValue(*set, "EndSeq", endSeq), "EndSeq", kText);
        check(ZqJson::GetStringValue(*set, "OldestSnapSeq", oldestSnapSeq), "OldestSnapSeq", kText);
        check(ZqJson::GetUInt64Value(*set, "PrimaryId", primaryId), "PrimaryId", kUInt64);
        check(ZqJson::GetUInt64Value(*set, "SetExtFlags", setExtFlags), "SetExtFlags", kUInt64);
        check(ZqJson::GetUInt64Value(*set, "UnSetExtFlags", unSetExtFlags), "UnSetExtFlags", kUInt64);
        check(ZqJson::GetUInt64Value(*set, "ZeroRefBatch", zeroRefBatch), "ZeroRefBatch", kUInt64);
        check(ZqJson::GetIntValue(*set, "MaxAFPerSecFile", maxAFPerSecFile), "MaxAFPerSecFile",
              "a 32-bit whole number");
        check(ZqJson::GetUInt64Value(*set, "MnSOpRunTime", mnSOpRunTime), "MnSOpRunTime", kUInt64);
    }
    if (malformed) {
        m_debug.Error(kParseTag, ":%s:%d: Malformed member [%s] in jsonString", ZQ_FILE, __LINE__, malformed);
        const std::string detail =
            std::string("the journal text is not readable: member [") + malformed + "] is not " + expected;
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail.c_str());
        return false;
    }

    names.insert(names.end(), wanted.begin(), wanted.end());

    // Only what is given is copied: an empty text, a 0 or a MaxAFPerSecFile
    // below 1 leaves the field as the caller set it.
    if (!startSeq.empty())
        zqstrncpy(info.StartSeq, startSeq.data(), startSeq.size(), DDB_JOURNAL_TEXT_LEN);
    if (!endSeq.empty())
        zqstrncpy(info.EndSeq, endSeq.data(), endSeq.size(), DDB_JOURNAL_TEXT_LEN);
    if (!oldestSnapSeq.empty())
        zqstrncpy(info.OldestSnapSeq, oldestSnapSeq.data(), oldestSnapSeq.size(), DDB_JOURNAL_TEXT_LEN);
    if (primaryId != 0)
        info.PrimaryId = primaryId;
    if (setExtFlags != 0)
        info.SetExtFlags = setExtFlags;
    if (unSetExtFlags != 0)
        info.UnSetExtFlags = unSetExtFlags;
    if (zeroRefBatch != 0)
        info.ZeroRefBatch = zeroRefBatch;
    if (maxAFPerSecFile > 0)
        info.MaxAFPerSecFile = maxAFPerSecFile;
    if (mnSOpRunTime != 0)
        info.MnSOpRunTime = mnSOpRunTime;
    return true;
}

bool ZQMMDBbase::createDDBJournalInfo(std::string& jsonString, const DDBJournalInfo_t& info)
{
    ZqJson::Object reply;
    addText(reply, "StartSeq", info.StartSeq);
    addText(reply, "EndSeq", info.EndSeq);
    addText(reply, "OldestSnapSeq", info.OldestSnapSeq);
    addText(reply, "ReconSnapSeq", info.ReconSnapSeq);
    addUInt64(reply, "PrimaryId", info.PrimaryId);
    addUInt64(reply, "SetExtFlags", info.SetExtFlags);
    addUInt64(reply, "ZeroRefBatch", info.ZeroRefBatch);
    if (info.MaxAFPerSecFile > 0)
        reply["MaxAFPerSecFile"] = ZqJson::Value(static_cast<int>(info.MaxAFPerSecFile));
    addUInt64(reply, "MarkNSweepOpInterval", info.MarkNSweepOpInterval);
    if (info.DoNotRefBeforeTime > 0)
        reply["DoNotRefBeforeTime"] = ZqJson::Value(static_cast<uint64_t>(info.DoNotRefBeforeTime));
    addUInt64(reply, "MnSOpRunTime", info.MnSOpRunTime);
    // UnSetExtFlags is never part of a response.
    ZqJson::Serialize(reply, jsonString);
    return true;
}
