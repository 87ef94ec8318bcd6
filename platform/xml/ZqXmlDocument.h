// The one loader of XML documents that come from outside the process
// (requests of the database's routines, messages, bad-chunk documents, texts
// masked for the log). Internal to the library (not installed: it names
// pugixml).
//
// A document is taken only whole: well-formed, exactly one root element
// with nothing but comments, processing instructions or an XML declaration
// beside it (no second root, no text after it), no NUL byte anywhere in the
// text (a text is never read up to a NUL and the rest ignored), no deeper
// than kZqDocumentDepthLimit levels (sys/ZqDocumentDepth.h; checked without
// recursion), and no document type declaration. pugixml itself never loads
// a DTD or expands an entity of a document.
#pragma once

#include <cstddef>
#include <string>

#include <pugixml.hpp>

namespace zqxml {

// Loads size bytes of data into doc: true, or false with the reason and doc
// then empty. The reason names what was refused and where, as a predicate
// for the caller's subject ("is not well-formed XML (... at byte 12)",
// "has more than one root element", "holds a NUL byte at byte 9"). flags
// are pugixml's parse flags; parse_doctype is added so that a declaration
// is seen and refused.
bool loadDocument(const char* data, std::size_t size, unsigned flags, pugi::xml_document& doc, std::string& reason);

inline bool loadDocument(const std::string& text, unsigned flags, pugi::xml_document& doc, std::string& reason)
{
    return loadDocument(text.data(), text.size(), flags, doc, reason);
}

// True when an element under top lies deeper than kZqDocumentDepthLimit
// levels (top's children are level 1). Walks the tree without recursion.
bool tooDeep(const pugi::xml_node& top);

} // namespace zqxml
