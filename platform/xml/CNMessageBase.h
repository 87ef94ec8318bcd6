/// @file
/// XML messages of the message library, as far as the library builds and reads
/// them.
///
/// A message class declares its fields: each has an index, an id, a kind, a
/// name (its attribute in the XML) and an identifying number. Setters name a
/// field by index and id and pass the class's and the field's identifying
/// numbers; a set that matches no declared field of that kind is refused and
/// leaves the message unable to serialise, so a mistyped field never travels
/// silently. serialize writes one element named after the class with one
/// attribute per field that was set, in index order, values escaped; a list of
/// integers is written as its values separated by commas. A field that holds
/// messages (one object, or a list of them) is written as a child element
/// named after the field holding the messages' own elements, in order.
///
/// unserialize reads such an element back. It refuses a document with a
/// document type declaration, so no DTD and no entity of a document's own is
/// ever loaded (only the five predefined entities and character references
/// are understood), a document that is not exactly one element (a second
/// root, a NUL byte part-way) or nests deeper than kZqDocumentDepthLimit
/// levels, and a document whose element or fields do not fit the class.
///
/// A field of kind SecretText holds a password or a key: it is a text like
/// any other for its accessors, its name contains "password" so that
/// maskedText hides it in any message text, and every value a message holds
/// is wiped when the message is released or its values replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// A message of the message library: the fields its class declares and the
/// values set (see the file's description). Each message class derives it.
class CNMessageBase {
public:
    /// What a field holds.
    enum class FieldKind {
        Int64,      ///< A 64-bit integer.
        Text,       ///< A text.
        IntList,    ///< A list of 32-bit integers.
        Object,     ///< One message.
        ObjectList, ///< A list of messages.
        SecretText  ///< A text that is a password or a key (accessed as Text).
    };
    /// One field a message class declares.
    struct FieldDef {
        int index;                 ///< Index of the field (also its place in the written element).
        int id;                    ///< Id of the field.
        FieldKind kind;            ///< What the field holds.
        const char* name;          ///< Its attribute's (or child element's) name in the XML.
        std::uint32_t fieldNumber; ///< Its identifying number.
    };

    /// Wipes every value held.
    virtual ~CNMessageBase();
    /// A copy of the class and every value held (a refused set too).
    CNMessageBase(const CNMessageBase&) = default;
    /// Wipes the values held, then takes the class and the values of other.
    CNMessageBase& operator=(const CNMessageBase& other);

    /// Set-up of the message library; nothing to do here. 0.
    static int Initialize() { return 0; }

    /// The message group of the class.
    int messageGroup() const { return m_group; }
    /// The message id of the class in its group.
    int messageId() const { return m_id; }

    ///@{
    /// Sets an integer, text (a secret text too) or integer-list field. 0
    /// when the field was set; -1 when it matches no declared field of that
    /// kind (the message then refuses to serialise).
    int setint64(int index, int id, long long value, std::uint32_t classNumber, std::uint32_t fieldNumber);
    int setstring(int index, int id, const std::string& value, std::uint32_t classNumber, std::uint32_t fieldNumber);
    int setlistint(int index, int id, const std::list<std::int32_t>& values, std::uint32_t classNumber,
                   std::uint32_t fieldNumber);
    ///@}

    ///@{
    /// A message as the value of an object field, and a list of messages as
    /// the value of a list field (null entries are refused): each is held as
    /// the element it serialises to. A child that cannot serialise refuses
    /// the set. 0, or -1 for a refused set (the message then refuses to
    /// serialise).
    int setobject(int index, int id, const CNMessageBase& child, std::uint32_t classNumber, std::uint32_t fieldNumber);
    int setlistobject(int index, int id, const std::list<const CNMessageBase*>& children, std::uint32_t classNumber,
                      std::uint32_t fieldNumber);
    ///@}

    /// The value of an integer field; 0 when it is not set or matches no
    /// declared field of that kind.
    long long getint64(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber) const;
    /// The value of a text field; the empty text when it is not set or
    /// matches no declared field of that kind.
    std::string getstring(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber) const;
    /// Reads the message of an object field into child: 0; -1 when the field
    /// is not set, matches no declared object field, or does not fit child.
    int getObjectAccessor(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber,
                          CNMessageBase& child) const;
    /// Reads the message of an object field into child when the field is
    /// set: 0, present telling whether it was; -1 when the field matches no
    /// declared object field or its message does not fit child.
    int readObject(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber, CNMessageBase& child,
                   bool& present) const;
    /// Appends the messages of a list field to children, each read into a new
    /// Child: 0 (a field not set: none appended); -1 when the field matches
    /// no declared list field or an entry does not fit Child (nothing
    /// appended then).
    template <class Child>
    int getlistobject(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber,
                      std::list<Child>& children) const
    {
        const std::list<std::string>* texts = nullptr;
        if (childTexts(index, id, FieldKind::ObjectList, classNumber, fieldNumber, texts) != 0)
            return -1;
        std::list<Child> read;
        if (texts != nullptr) {
            for (const std::string& text : *texts) {
                read.emplace_back();
                if (read.back().unserialize(text) != 0)
                    return -1;
            }
        }
        children.splice(children.end(), read);
        return 0;
    }

    /// The value of a field; a field that is not set, or that matches no
    /// declared field of that kind, gives the empty list.
    std::list<std::int32_t> getlistint(int index, int id, std::uint32_t classNumber, std::uint32_t fieldNumber,
                                       bool reserved) const;

    /// Replaces this message's field (index, id, of that kind) by the same
    /// field of from, a message of the same class: its value, or its messages
    /// (a field not set in from is not set afterwards). 0; -1 when from is
    /// another class or no declared field matches.
    int copyfield(const CNMessageBase& from, int index, int id, FieldKind kind, std::uint32_t classNumber,
                  std::uint32_t fieldNumber);

    /// A message text (as serialize writes it, at any depth) for a log line:
    /// the value of every attribute whose name contains "password" (any case)
    /// replaced by "****". Text that unserialize would refuse as a document
    /// (not XML, a second root, a NUL byte, nested too deep) gives
    /// "<not XML: N bytes>". Build it only for a line that is written.
    static std::string maskedText(const std::string& text);

    /// Writes the message as XML into text (withDeclaration: an XML declaration
    /// first). 0, or -1 with text untouched when a set was refused.
    int serialize(std::string& text, bool withDeclaration) const;
    /// Reads the fields of text, an element of this class, replacing the
    /// values held. 0; -1 when the text is not such an element (not XML, a
    /// document type declaration, a second root element, a NUL byte, nesting
    /// deeper than kZqDocumentDepthLimit, another element, a value that does
    /// not fit its field's kind), the values then unchanged; reason (when
    /// given) then says why.
    ///@{
    int unserialize(const char* text);
    int unserialize(const std::string& text, std::string* reason = nullptr);
    ///@}

protected:
    /// A message of class classNumber (message group and id, element name)
    /// with the fields it declares (fields: static data of the class, not
    /// copied); no value set.
    CNMessageBase(int group, int id, const char* element, std::uint32_t classNumber, const FieldDef* fields,
                  std::size_t fieldCount);

private:
    int readElement(const std::string& text, std::string& reason);
    void wipeValues();
    const FieldDef* find(int index, int id, FieldKind kind, std::uint32_t classNumber, std::uint32_t fieldNumber) const;
    const FieldDef* declare(int index, int id, FieldKind kind, std::uint32_t classNumber, std::uint32_t fieldNumber);
    /// The element texts of a message field: 0 with texts (null when the
    /// field is not set); -1 when no declared field of that kind matches.
    int childTexts(int index, int id, FieldKind kind, std::uint32_t classNumber, std::uint32_t fieldNumber,
                   const std::list<std::string>*& texts) const;

    int m_group;
    int m_id;
    const char* m_element;
    std::uint32_t m_classNumber;
    const FieldDef* m_fields;
    std::size_t m_fieldCount;
    bool m_refused = false;
    std::map<int, std::string> m_values;              ///< by field index, as written
    std::map<int, std::list<std::string>> m_children; ///< message fields by index: each message's element
};

/// Decoder of message texts.
class XMLDecoder {
public:
    /// Set-up; nothing to do here. 0.
    int initialize() { return 0; }
    /// Reads text into message (CNMessageBase::unserialize). context is not
    /// used. 0 when decoded, else non-zero.
    int unSerialize(CNMessageBase& message, const std::string& text, void* context);
};

namespace App {

/// Additional information of the deduplication database offline alert:
/// storage policy, copy, store, sub-store, store path and the event message
/// id of the offline reason (message group 30, id 1847).
class DDBOfflineAlertAdditionalInfo : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0x1e547070; ///< Identifying number of the class.
    /// An empty message: no field set.
    DDBOfflineAlertAdditionalInfo();
};

} // namespace App

namespace TMMsg {

/// One sub-store that a job is to reconstruct, as the task manager writes it
/// into a text of task option 34449693 (message group 12, id 178): field 2
/// holds the sub-store id as a list of one integer.
class DedupDBSyncOption : public CNMessageBase {
public:
    static constexpr std::uint32_t kClassNumber = 0xc58cecc;        ///< Identifying number of the class.
    static constexpr int kSubStoreIndex = 2;                        ///< Index of the sub-store field.
    static constexpr int kSubStoreId = 2;                           ///< Id of the sub-store field.
    static constexpr std::uint32_t kSubStoreFieldNumber = 0x37725a; ///< Identifying number of the sub-store field.
    /// An empty message: no field set.
    DedupDBSyncOption();
};

} // namespace TMMsg

ZQMMDB_API_END
