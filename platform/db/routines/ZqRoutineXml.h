// Requests of the routines written in C++ that arrive as XML documents:
// read as data (no DTD, no entity), their numbers whole or refused. Internal
// to platform/db (not installed: it names pugixml).
#pragma once

#include <cstdlib>
#include <string>

#include <pugixml.hpp>

namespace zqdb {

// A whole decimal number of a text; false for anything else (also empty).
inline bool routineWholeNumber(const char* text, long long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != nullptr && *end == '\0';
}

// The whole number of child element name of node; false when it is missing
// or not a whole number.
inline bool routineChildNumber(pugi::xml_node node, const char* name, long long& value)
{
    pugi::xml_node child = node.child(name);
    return child && routineWholeNumber(child.child_value(), value);
}

// Loads xml into doc and gives its root element, which must be named root;
// false with the reason when the text is not well-formed, carries a
// document type declaration or has another root.
inline bool loadRoutineRequest(const std::string& xml, const char* root, pugi::xml_document& doc,
                               pugi::xml_node& element, std::string& reason)
{
    const pugi::xml_parse_result parsed =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype);
    if (!parsed) {
        reason = std::string("the request is not well-formed XML (") + parsed.description() + " at byte " +
            std::to_string(parsed.offset) + ")";
        return false;
    }
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_doctype) {
            reason = "the request carries a document type declaration";
            return false;
        }
    }
    element = doc.document_element();
    if (std::string(element.name()) != root) {
        reason = std::string("the request's root element is <") + element.name() + ">, not <" + root + ">";
        return false;
    }
    return true;
}

} // namespace zqdb
