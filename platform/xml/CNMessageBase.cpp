/*
 * Holds a message's field values as strings keyed by field index, and the values of message-valued
 * fields as lists of serialised child element texts. Each setter and getter checks its field
 * against the class's static FieldDef table through find. A refused set marks the message so that
 * serialize fails rather than writing a partial message. serialize builds a pugixml tree from both
 * maps. readElement parses and checks a document into local maps and swaps them in only on
 * success. Held strings are wiped before they are replaced or destroyed, and maskedText masks
 * password attributes for logs.
 */
#include "xml/CNMessageBase.h"

#include "sys/ZqString.h"
#include "xml/ZqXmlDocument.h"

#include <pugixml.hpp>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Base-10 strtoll that must consume the whole text and land in [low, high]. For example, "12x"
// fails because end stops at 'x', and an empty text fails before parsing. strtoll skips leading
// whitespace, so " 5" reads as 5. On failure value is left unchanged.
bool parseNumber(const char* text, long long low, long long high, long long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    // strtoll sets errno only on overflow, so a stale value left from an earlier call would
    // otherwise refuse a good number.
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
    // On failure values keeps the items read before the bad one. For example, "1,,3" stops at the
    // empty second item because parseNumber refuses empty text. A trailing comma in "1," fails the
    // same way.
    values.clear();
    if (text.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // The last item has no comma after it, so npos takes the rest of the text.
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

// Only space, tab, LF and CR count as blank. An empty text is blank.
bool isBlank(const char* text)
{
    for (; *text != '\0'; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    return true;
}

} // namespace

// The element name and field table are kept by pointer, not copied, so they must outlive the
// message.
CNMessageBase::CNMessageBase(int group, int id, const char* element, std::uint32_t classNumber, const FieldDef* fields,
                             std::size_t fieldCount)
    : m_group(group), m_id(id), m_element(element), m_classNumber(classNumber), m_fields(fields),
      m_fieldCount(fieldCount)
{ }

CNMessageBase::~CNMessageBase() { wipeValues(); }

// The self-check keeps wipeValues from destroying the source. Old values are wiped first because
// map assignment would free them unwiped. The refused flag is copied too, so this is the only
// shown way it can become clear again.
CNMessageBase& CNMessageBase::operator=(const CNMessageBase& other)
{
    if (this != &other) {
        wipeValues();
        m_group = other.m_group;
        m_id = other.m_id;
        m_element = other.m_element;
        m_classNumber = other.m_classNumber;
        m_fields = other.m_fields;
        m_fieldCount = other.m_fieldCount;
        m_refused = other.m_refused;
        m_values = other.m_values;
        m_children = other.m_children;
    }
    return *this;
}

namespace {

// An empty string has no bytes to wipe.
void wipeText(std::string& text)
{
    if (!text.empty())
        zqWipe(&text[0], text.size());
}

} // namespace

// Messages may carry secrets at any depth (a child's element holds its
// secret fields), so every value is wiped.
void CNMessageBase::wipeValues()
{
    // Values are wiped but the maps are not cleared here. Callers overwrite or destroy them
    // afterwards.
    for (auto& value : m_values)
        wipeText(value.second);
    for (auto& field : m_children)
        for (std::string& text : field.second)
            wipeText(text);
}

// Matches on class number, index, id, kind and field number together, and any mismatch gives null.
// A Text lookup also accepts a SecretText field, so setstring and getstring serve secret fields. A
// SecretText lookup matches only SecretText.
const CNMessageBase::FieldDef* CNMessageBase::find(int index, int id, FieldKind kind, std::uint32_t classNumber,
                                                   std::uint32_t fieldNumber) const
{
    if (classNumber == m_classNumber) {
        for (std::size_t i = 0; i < m_fieldCount; ++i) {
            const FieldDef& f = m_fields[i];
            const bool kindFits = f.kind == kind || (kind == FieldKind::Text && f.kind == FieldKind::SecretText);
            if (f.index == index && f.id == id && kindFits && f.fieldNumber == fieldNumber)
                return &f;
        }
    }
    return nullptr;
}

// Unlike find, a miss here sets m_refused, which stays set through later successful sets and
// unserialize.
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
    // to_string writes the decimal form that parseNumber reads back. For example, -42 is stored as
    // "-42".
    m_values[index] = std::to_string(value);
    return 0;
}

int CNMessageBase::setstring(int index, int id, const std::string& value, std::uint32_t classNumber,
                             std::uint32_t fieldNumber)
{
    if (declare(index, id, FieldKind::Text, classNumber, fieldNumber) == nullptr)
        return -1;
    // operator[] creates an empty entry when the field is unset. The old text is wiped before
    // assignment can free or reuse its buffer.
    std::string& held = m_values[index];
    wipeText(held);
    held = value;
    return 0;
}

int CNMessageBase::setlistint(int index, int id, const std::list<std::int32_t>& values, std::uint32_t classNumber,
                              std::uint32_t fieldNumber)
{
    if (declare(index, id, FieldKind::IntList, classNumber, fieldNumber) == nullptr)
        return -1;
    // The list {3,-1,7} becomes "3,-1,7". An empty list becomes "", which parseList reads back as
    // an empty list.
    std::string text;
    for (std::int32_t v : values) {
        if (!text.empty())
            text += ',';
        text += std::to_string(v);
    }
    m_values[index] = text;
    return 0;
}

int CNMessageBase::setobject(int index, int id, const CNMessageBase& child, std::uint32_t classNumber,
                             std::uint32_t fieldNumber)
{
    if (declare(index, id, FieldKind::Object, classNumber, fieldNumber) == nullptr)
        return -1;
    std::string text;
    // The child is written without a declaration so its text can later be embedded as an element.
    // A child that refuses to serialise also refuses the parent.
    if (child.serialize(text, false) != 0) {
        m_refused = true;
        return -1;
    }
    // Stored as a one-entry list, which getObjectAccessor and readObject require.
    m_children[index] = {text};
    return 0;
}

int CNMessageBase::setlistobject(int index, int id, const std::list<const CNMessageBase*>& children,
                                 std::uint32_t classNumber, std::uint32_t fieldNumber)
{
    if (declare(index, id, FieldKind::ObjectList, classNumber, fieldNumber) == nullptr)
        return -1;
    // Texts are gathered locally, so a failing child leaves the held field unchanged and only sets
    // m_refused.
    std::list<std::string> texts;
    for (const CNMessageBase* child : children) {
        std::string text;
        if (child == nullptr || child->serialize(text, false) != 0) {
            m_refused = true;
            return -1;
        }
        texts.push_back(std::move(text));
    }
    m_children[index] = std::move(texts);
    return 0;
}

// An unset field, an undeclared field and a stored zero all give 0.
long long CNMessageBase::getint64(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber) const
{
    long long value = 0;
    if (find(index, id, FieldKind::Int64, classNumber, fieldNumber) == nullptr)
        return 0;
    const auto it = m_values.find(index);
    if (it != m_values.end())
        parseNumber(it->second.c_str(), LLONG_MIN, LLONG_MAX, value); // checked when it was set or read
    return value;
}

std::string CNMessageBase::getstring(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber) const
{
    if (find(index, id, FieldKind::Text, classNumber, fieldNumber) == nullptr)
        return std::string();
    const auto it = m_values.find(index);
    return it != m_values.end() ? it->second : std::string();
}

// Returns -1 for an undeclared field, but 0 with null texts for a declared field that is unset.
int CNMessageBase::childTexts(int index, int id, FieldKind kind, std::uint32_t classNumber, std::uint32_t fieldNumber,
                              const std::list<std::string>*& texts) const
{
    texts = nullptr;
    if (find(index, id, kind, classNumber, fieldNumber) == nullptr)
        return -1;
    const auto it = m_children.find(index);
    if (it != m_children.end())
        texts = &it->second;
    return 0;
}

// Unlike readObject, an unset field counts as failure here.
int CNMessageBase::getObjectAccessor(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber,
                                     CNMessageBase& child) const
{
    const std::list<std::string>* texts = nullptr;
    if (childTexts(index, id, FieldKind::Object, classNumber, fieldNumber, texts) != 0 || texts == nullptr ||
        texts->size() != 1)
        return -1;
    return child.unserialize(texts->front().c_str());
}

int CNMessageBase::readObject(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber,
                              CNMessageBase& child, bool& present) const
{
    present = false;
    const std::list<std::string>* texts = nullptr;
    if (childTexts(index, id, FieldKind::Object, classNumber, fieldNumber, texts) != 0)
        return -1;
    // The field is declared but unset, so child is left untouched and present stays false.
    if (texts == nullptr)
        return 0;
    present = true;
    if (texts->size() != 1)
        return -1;
    return child.unserialize(texts->front().c_str());
}

// The bool parameter is ignored.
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

// Both messages must carry the same class number. The field is checked only against this message's
// table. The held value is wiped and erased before copying, so when from lacks the field this
// message ends without it. A miss here does not set m_refused.
int CNMessageBase::copyfield(const CNMessageBase& from, int index, int id, FieldKind kind, std::uint32_t classNumber,
                             std::uint32_t fieldNumber)
{
    if (from.m_classNumber != m_classNumber || find(index, id, kind, classNumber, fieldNumber) == nullptr)
        return -1;
    if (kind == FieldKind::Object || kind == FieldKind::ObjectList) {
        const auto it = from.m_children.find(index);
        auto held = m_children.find(index);
        if (held != m_children.end()) {
            for (std::string& text : held->second)
                wipeText(text);
            m_children.erase(held);
        }
        if (it != from.m_children.end())
            m_children[index] = it->second;
    } else {
        const auto it = from.m_values.find(index);
        auto held = m_values.find(index);
        if (held != m_values.end()) {
            wipeText(held->second);
            m_values.erase(held);
        }
        if (it != from.m_values.end())
            m_values[index] = it->second;
    }
    return 0;
}

namespace {

// Case-insensitive substring search for "password". OR-ing 0x20 folds ASCII upper case to lower.
// For example, "userPassword" matches at offset 4. Names shorter than eight characters never
// match.
bool namesSecret(const char* name)
{
    static const char kWord[] = "password";
    const std::size_t n = std::strlen(name);
    for (std::size_t i = 0; i + sizeof kWord - 1 <= n; ++i) {
        std::size_t k = 0;
        while (k < sizeof kWord - 1 && (name[i + k] | 0x20) == kWord[k])
            ++k;
        if (k == sizeof kWord - 1)
            return true;
    }
    return false;
}

// Masks the secret attributes of every element under top, walking the tree
// without recursion (a loaded document is bounded in depth, but the walk
// need not rely on it).
void maskTree(pugi::xml_node top)
{
    // Pre-order walk: step to the first child when there is one. Otherwise climb until some
    // ancestor has a next sibling, stopping when the climb reaches top.
    pugi::xml_node node = top.first_child();
    while (node) {
        if (node.type() == pugi::node_element)
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                if (namesSecret(a.name()))
                    a.set_value("****");
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // For a chain top→a→b with no siblings, the climb goes from b to a to top, and the walk
        // ends.
        while (!node.next_sibling() && node != top)
            node = node.parent();
        if (node == top)
            break;
        node = node.next_sibling();
    }
}

} // namespace

std::string CNMessageBase::maskedText(const std::string& text)
{
    pugi::xml_document doc;
    std::string reason;
    // Processing instructions are left out of parsing, as in readElement. On failure only the
    // length is reported, so no raw text reaches the log.
    if (!zqxml::loadDocument(text, pugi::parse_default & ~pugi::parse_pi, doc, reason))
        return "<not XML: " + std::to_string(text.size()) + " bytes>";
    maskTree(doc);
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

int CNMessageBase::serialize(std::string& text, bool withDeclaration) const
{
    // A refused message writes nothing and leaves text as it was.
    if (m_refused)
        return -1;
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child(m_element);
    // m_values is ordered by index, so attributes come out in index order. The name is looked up
    // by index alone, whatever the field's kind.
    for (const auto& value : m_values) {
        for (std::size_t i = 0; i < m_fieldCount; ++i) {
            if (m_fields[i].index == value.first) {
                node.append_attribute(m_fields[i].name).set_value(value.second.c_str());
                break;
            }
        }
    }
    // Child holders follow all attributes, also in index order. Each stored text is parsed again
    // and its root copied under the holder.
    for (const auto& field : m_children) {
        const char* name = nullptr;
        for (std::size_t i = 0; i < m_fieldCount && name == nullptr; ++i)
            if (m_fields[i].index == field.first)
                name = m_fields[i].name;
        pugi::xml_node holder = node.append_child(name);
        for (const std::string& text : field.second) {
            pugi::xml_document child;
            std::string reason;
            if (!zqxml::loadDocument(text, pugi::parse_default, child, reason))
                return -1; // written by serialize, so never
            holder.append_copy(child.document_element());
        }
    }
    std::ostringstream out;
    // Raw format adds no indentation or newlines.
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
    return unserialize(std::string(text));
}

int CNMessageBase::unserialize(const std::string& text, std::string* reason)
{
    std::string refused;
    const int rc = readElement(text, refused);
    if (reason != nullptr)
        *reason = refused;
    return rc;
}

// Parses into local maps and replaces the held values only at the end, so any refusal leaves the
// message as it was.
int CNMessageBase::readElement(const std::string& text, std::string& reason)
{
    pugi::xml_document doc;
    // pugixml itself never loads a DTD or expands an entity of a document;
    // the loader refuses a declaration, a second root, a NUL and a document
    // nested too deep.
    if (!zqxml::loadDocument(text, pugi::parse_default & ~pugi::parse_pi, doc, reason)) {
        reason = "the message " + reason;
        return -1;
    }
    const auto refuse = [&reason](const std::string& why) {
        reason = why;
        return -1;
    };
    // The document's single root element.
    const pugi::xml_node node = doc.document_element();
    if (std::strcmp(node.name(), m_element) != 0)
        return refuse(std::string("the element is <") + node.name() + ">, not <" + m_element + ">");
    std::map<int, std::string> values;
    // Attributes are matched to fields by name. An attribute naming an object field, or no field
    // at all, is refused. Int64 and IntList values are checked by parsing. Text is taken as given.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const FieldDef* field = nullptr;
        for (std::size_t i = 0; i < m_fieldCount && field == nullptr; ++i)
            if (std::strcmp(m_fields[i].name, a.name()) == 0)
                field = &m_fields[i];
        if (field == nullptr || field->kind == FieldKind::Object || field->kind == FieldKind::ObjectList)
            return refuse(std::string("<") + m_element + "> has no value field " + a.name());
        long long number = 0;
        std::list<std::int32_t> list;
        if ((field->kind == FieldKind::Int64 && !parseNumber(a.value(), LLONG_MIN, LLONG_MAX, number)) ||
            (field->kind == FieldKind::IntList && !parseList(a.value(), list)))
            return refuse(std::string("the value of ") + a.name() + " does not fit its field");
        values[field->index] = a.value();
    }
    std::map<int, std::list<std::string>> children;
    for (pugi::xml_node holder = node.first_child(); holder; holder = holder.next_sibling()) {
        // Whitespace-only text between elements, such as indentation, is skipped. Any other
        // non-element node is refused.
        if (holder.type() == pugi::node_pcdata && isBlank(holder.value()))
            continue;
        if (holder.type() != pugi::node_element)
            return refuse(std::string("<") + m_element + "> holds something other than its message fields");
        const FieldDef* field = nullptr;
        for (std::size_t i = 0; i < m_fieldCount && field == nullptr; ++i)
            if (std::strcmp(m_fields[i].name, holder.name()) == 0 &&
                (m_fields[i].kind == FieldKind::Object || m_fields[i].kind == FieldKind::ObjectList))
                field = &m_fields[i];
        // A holder must name an Object or ObjectList field, appear only once and carry no
        // attributes.
        if (field == nullptr || children.count(field->index) != 0 || holder.first_attribute())
            return refuse(std::string("<") + holder.name() + "> is not a message field of <" + m_element +
                          "> given once");
        std::list<std::string>& texts = children[field->index];
        for (pugi::xml_node element = holder.first_child(); element; element = element.next_sibling()) {
            if (element.type() == pugi::node_pcdata && isBlank(element.value()))
                continue;
            if (element.type() != pugi::node_element)
                return refuse(std::string("<") + holder.name() + "> holds something other than messages");
            // Each child element is stored as raw text. It is checked against a child class only
            // when it is read back.
            std::ostringstream out;
            element.print(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            texts.push_back(out.str());
        }
        // An Object holder must contain exactly one message. An ObjectList holder may be empty.
        if (field->kind == FieldKind::Object && texts.size() != 1)
            return refuse(std::string("<") + holder.name() + "> holds other than one message");
    }
    // Old values are wiped before the move assignments free them.
    wipeValues();
    m_values = std::move(values);
    m_children = std::move(children);
    return 0;
}

// context is ignored and no reason is passed back.
int XMLDecoder::unSerialize(CNMessageBase& message, const std::string& text, void*)
{
    return message.unserialize(text);
}

namespace App {

namespace {

// Index and id need not agree: the last entry has index 7 and id 13.
const CNMessageBase::FieldDef kDDBOfflineAlertFields[] = {
    {1, 1, CNMessageBase::FieldKind::Int64, "storagePolicyId", 0xa32588},
    {2, 2, CNMessageBase::FieldKind::Int64, "copyId", 0x97c95d},
    {3, 3, CNMessageBase::FieldKind::Int64, "SIDBStoreId", 0xb321e8},
    {4, 4, CNMessageBase::FieldKind::Int64, "subStoreId", 0x82bff0},
    {5, 5, CNMessageBase::FieldKind::Text, "storePath", 0xd778a6},
    {7, 13, CNMessageBase::FieldKind::Int64, "offlineReasonEventId", 0x55607},
};

} // namespace

// The field count comes from the table's size, so adding an entry needs no other change here.
DDBOfflineAlertAdditionalInfo::DDBOfflineAlertAdditionalInfo()
    : CNMessageBase(30, 1847, "App_DDBOfflineAlertAdditionalInfo", kClassNumber, kDDBOfflineAlertFields,
                    sizeof kDDBOfflineAlertFields / sizeof kDDBOfflineAlertFields[0])
{ }

} // namespace App

namespace TMMsg {

namespace {

// A single IntList field, built from the class's own constants so the table and callers agree.
const CNMessageBase::FieldDef kDedupDBSyncOptionFields[] = {
    {DedupDBSyncOption::kSubStoreIndex, DedupDBSyncOption::kSubStoreId, CNMessageBase::FieldKind::IntList, "subStoreId",
     DedupDBSyncOption::kSubStoreFieldNumber},
};

} // namespace

// Passes message group 12, id 178 and the element name to the base.
DedupDBSyncOption::DedupDBSyncOption()
    : CNMessageBase(12, 178, "TMMsg_DedupDBSyncOption", kClassNumber, kDedupDBSyncOptionFields,
                    sizeof kDedupDBSyncOptionFields / sizeof kDedupDBSyncOptionFields[0])
{ }

} // namespace TMMsg
