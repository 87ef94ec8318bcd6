#include "xml/CNMessageBase.h"

#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

bool parseNumber(const char* text, long long low, long long high, long long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

// A list written as "1,2,3" (empty: no value).
bool parseList(const std::string& text, std::list<std::int32_t>& values)
{
    values.clear();
    if (text.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long long v = 0;
        if (!parseNumber(item.c_str(), INT32_MIN, INT32_MAX, v))
            return false;
        values.push_back(static_cast<std::int32_t>(v));
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

} // namespace

CNMessageBase::CNMessageBase(int group, int id, const char* element, std::uint32_t classNumber, const FieldDef* fields,
                             std::size_t fieldCount)
    : m_group(group), m_id(id), m_element(element), m_classNumber(classNumber), m_fields(fields),
      m_fieldCount(fieldCount)
{ }

CNMessageBase::~CNMessageBase() = default;

const CNMessageBase::FieldDef* CNMessageBase::find(int index, int id, FieldKind kind, std::uint32_t classNumber,
                                                   std::uint32_t fieldNumber) const
{
    if (classNumber == m_classNumber) {
        for (std::size_t i = 0; i < m_fieldCount; ++i) {
            const FieldDef& f = m_fields[i];
            if (f.index == index && f.id == id && f.kind == kind && f.fieldNumber == fieldNumber)
                return &f;
        }
    }
    return nullptr;
}

const CNMessageBase::FieldDef* CNMessageBase::declare(int index, int id, FieldKind kind, std::uint32_t classNumber,
                                                      std::uint32_t fieldNumber)
{
    const FieldDef* f = find(index, id, kind, classNumber, fieldNumber);
    if (f == nullptr)
        m_refused = true;
    return f;
}

int CNMessageBase::setint64(int index, int id, long long value, std::uint32_t classNumber, std::uint32_t fieldNumber)
{
    if (declare(index, id, FieldKind::Int64, classNumber, fieldNumber) == nullptr)
        return -1;
    m_values[index] = std::to_string(value);
    return 0;
}

int CNMessageBase::setstring(int index, int id, const std::string& value, std::uint32_t classNumber,
                             std::uint32_t fieldNumber)
{
    if (declare(index, id, FieldKind::Text, classNumber, fieldNumber) == nullptr)
        return -1;
    m_values[index] = value;
    return 0;
}

int CNMessageBase::setlistint(int index, int id, const std::list<std::int32_t>& values, std::uint32_t classNumber,
                              std::uint32_t fieldNumber)
{
    if (declare(index, id, FieldKind::IntList, classNumber, fieldNumber) == nullptr)
        return -1;
    std::string text;
    for (std::int32_t v : values) {
        if (!text.empty())
            text += ',';
        text += std::to_string(v);
    }
    m_values[index] = text;
    return 0;
}

std::list<std::int32_t> CNMessageBase::getlistint(int index, int id, std::uint32_t classNumber,
                                                  std::uint32_t fieldNumber, bool) const
{
    std::list<std::int32_t> values;
    if (find(index, id, FieldKind::IntList, classNumber, fieldNumber) == nullptr)
        return values;
    const auto it = m_values.find(index);
    if (it != m_values.end())
        parseList(it->second, values); // checked when it was set or read
    return values;
}

int CNMessageBase::serialize(std::string& text, bool withDeclaration) const
{
    if (m_refused)
        return -1;
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child(m_element);
    for (const auto& value : m_values) {
        for (std::size_t i = 0; i < m_fieldCount; ++i) {
            if (m_fields[i].index == value.first) {
                node.append_attribute(m_fields[i].name).set_value(value.second.c_str());
                break;
            }
        }
    }
    std::ostringstream out;
    unsigned flags = pugi::format_raw;
    if (!withDeclaration)
        flags |= pugi::format_no_declaration;
    doc.save(out, "", flags, pugi::encoding_utf8);
    text = out.str();
    return 0;
}

int CNMessageBase::unserialize(const char* text)
{
    if (text == nullptr)
        return -1;
    pugi::xml_document doc;
    // parse_doctype keeps a declaration as a node so that it can be refused;
    // pugixml itself never loads a DTD or expands an entity of a document.
    const unsigned flags = (pugi::parse_default | pugi::parse_doctype) & ~pugi::parse_pi;
    if (!doc.load_string(text, flags))
        return -1;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_doctype)
            return -1;
    const pugi::xml_node node = doc.document_element();
    if (std::strcmp(node.name(), m_element) != 0)
        return -1;
    std::map<int, std::string> values;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const FieldDef* field = nullptr;
        for (std::size_t i = 0; i < m_fieldCount && field == nullptr; ++i)
            if (std::strcmp(m_fields[i].name, a.name()) == 0)
                field = &m_fields[i];
        if (field == nullptr)
            return -1;
        long long number = 0;
        std::list<std::int32_t> list;
        if ((field->kind == FieldKind::Int64 && !parseNumber(a.value(), LLONG_MIN, LLONG_MAX, number)) ||
            (field->kind == FieldKind::IntList && !parseList(a.value(), list)))
            return -1;
        values[field->index] = a.value();
    }
    m_values = std::move(values);
    return 0;
}

int XMLDecoder::unSerialize(CNMessageBase& message, const std::string& text, void*)
{
    return message.unserialize(text.c_str());
}

namespace App {

namespace {

const CNMessageBase::FieldDef kDDBOfflineAlertFields[] = {
    {1, 1, CNMessageBase::FieldKind::Int64, "storagePolicyId", 0xa32588},
    {2, 2, CNMessageBase::FieldKind::Int64, "copyId", 0x97c95d},
    {3, 3, CNMessageBase::FieldKind::Int64, "SIDBStoreId", 0xb321e8},
    {4, 4, CNMessageBase::FieldKind::Int64, "subStoreId", 0x82bff0},
    {5, 5, CNMessageBase::FieldKind::Text, "storePath", 0xd778a6},
    {7, 13, CNMessageBase::FieldKind::Int64, "offlineReasonEventId", 0x55607},
};

} // namespace

DDBOfflineAlertAdditionalInfo::DDBOfflineAlertAdditionalInfo()
    : CNMessageBase(30, 1847, "App_DDBOfflineAlertAdditionalInfo", kClassNumber, kDDBOfflineAlertFields,
                    sizeof kDDBOfflineAlertFields / sizeof kDDBOfflineAlertFields[0])
{ }

} // namespace App

namespace TMMsg {

namespace {

const CNMessageBase::FieldDef kDedupDBSyncOptionFields[] = {
    {DedupDBSyncOption::kSubStoreIndex, DedupDBSyncOption::kSubStoreId, CNMessageBase::FieldKind::IntList, "subStoreId",
     DedupDBSyncOption::kSubStoreFieldNumber},
};

} // namespace

DedupDBSyncOption::DedupDBSyncOption()
    : CNMessageBase(12, 178, "TMMsg_DedupDBSyncOption", kClassNumber, kDedupDBSyncOptionFields,
                    sizeof kDedupDBSyncOptionFields / sizeof kDedupDBSyncOptionFields[0])
{ }

} // namespace TMMsg
