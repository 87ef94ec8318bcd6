// Requests of the routines written in C++ that arrive as XML documents:
// read as data through the one loader of documents from outside
// (xml/ZqXmlDocument.h: no DTD, no entity, one root, no NUL, bounded depth),
// their numbers whole and within 64 bits or refused. Internal to
// platform/db (not installed: it names pugixml).
#pragma once

#include <cerrno>
#include <cstdlib>
#include <string>

#include <pugixml.hpp>

#include "xml/ZqXmlDocument.h"

namespace zqdb {

// A whole decimal number of a text; false for anything else (also empty)
// and for a number outside 64 bits, which is refused rather than taken at
// the limit.
inline bool routineWholeNumber(const char* text, long long& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long long read = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0')
        return false;
    value = read;
    return true;
}

// A whole unsigned decimal number of a text within 64 bits, kept as its bit
// pattern (a client id the facades write unsigned); false for anything else,
// a sign or a number beyond 64 bits included.
inline bool routineUnsignedBits(const char* text, long long& value)
{
    if (text == nullptr || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long read = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    value = static_cast<long long>(read);
    return true;
}

// The whole number of child element name of node; false when it is missing
// or not a whole number.
inline bool routineChildNumber(pugi::xml_node node, const char* name, long long& value)
{
    pugi::xml_node child = node.child(name);
    return child && routineWholeNumber(child.child_value(), value);
}

// Loads xml into doc and gives its root element, which must be named root;
// false with the reason when the text is not one well-formed document
// (zqxml::loadDocument: a document type declaration, a second root, a NUL
// byte, too deep) or has another root.
inline bool loadRoutineRequest(const std::string& xml, const char* root, pugi::xml_document& doc,
                               pugi::xml_node& element, std::string& reason)
{
    std::string refused;
    if (!zqxml::loadDocument(xml, pugi::parse_default, doc, refused)) {
        reason = "the request " + refused;
        return false;
    }
    element = doc.document_element();
    if (std::string(element.name()) != root) {
        reason = std::string("the request's root element is <") + element.name() + ">, not <" + root + ">";
        return false;
    }
    return true;
}

} // namespace zqdb
