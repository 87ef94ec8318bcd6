// The loader of XML documents from outside: see ZqXmlDocument.h.
#include "xml/ZqXmlDocument.h"

#include "sys/ZqDocumentDepth.h"

#include <cstring>

namespace zqxml {

// Walks the tree depth-first without recursion, with depth as the level of node, and stops at the
// first element past the limit; text or other non-element nodes never trip it.
bool tooDeep(const pugi::xml_node& top)
{
    pugi::xml_node node = top.first_child();
    int depth = 1;
    while (node) {
        // With a limit of 2, <a><b><c/></b></a> trips at c, which sits at depth 3.
        if (node.type() == pugi::node_element && depth > kZqDocumentDepthLimit)
            return true;
        const pugi::xml_node child = node.first_child();
        if (child) {
            node = child;
            ++depth;
            continue;
        }
        // Climbs until an ancestor has a next sibling; depth reaching 0 means the walk is back at
        // top with every node seen.
        while (!node.next_sibling()) {
            node = node.parent();
            if (--depth == 0)
                return false;
        }
        node = node.next_sibling();
    }
    // Reached only when top has no child at all.
    return false;
}

bool loadDocument(const char* data, std::size_t size, unsigned flags, pugi::xml_document& doc, std::string& reason)
{
    // Cleared first, so doc is empty on every false return, including the NUL check that runs
    // before any parse.
    doc.reset();
    if (data == nullptr)
        size = 0;
    // memchr runs only with a nonzero size; for "<a/>\0" the reason reads "at byte 4".
    const void* nul = size > 0 ? std::memchr(data, '\0', size) : nullptr;
    if (nul != nullptr) {
        reason = "holds a NUL byte at byte " + std::to_string(static_cast<const char*>(nul) - data);
        return false;
    }
    // As a fragment, text beside the root is kept as a node, so it can be
    // refused below (a whole document drops it silently).
    const pugi::xml_parse_result parsed = doc.load_buffer(
        data != nullptr ? data : "", size, flags | pugi::parse_doctype | pugi::parse_fragment, pugi::encoding_utf8);
    if (!parsed) {
        reason = std::string("is not well-formed XML (") + parsed.description() + " at byte " +
            std::to_string(parsed.offset) + ")";
        // A failed parse can leave a partial tree behind.
        doc.reset();
        return false;
    }
    int roots = 0;
    for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
        case pugi::node_element: ++roots; break;
        case pugi::node_doctype:
            reason = "carries a document type declaration";
            doc.reset();
            return false;
        case pugi::node_comment:
        case pugi::node_pi:
        case pugi::node_declaration: break;
        // Text or CDATA beside the root, which parse_fragment keeps as nodes, is refused here.
        default:
            reason = "is not well-formed XML (text outside its root element)";
            doc.reset();
            return false;
        }
    }
    if (roots != 1) {
        reason = roots == 0 ? "is not well-formed XML (no root element)" : "has more than one root element";
        doc.reset();
        return false;
    }
    // doc itself is top, so the root element counts as level 1.
    if (tooDeep(doc)) {
        reason = kZqDocumentTooDeep;
        doc.reset();
        return false;
    }
    return true;
}

} // namespace zqxml
