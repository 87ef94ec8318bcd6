// zq_badChunkDocument(text): the chunks of a bad-chunk document, one row
// each in document order (columns chunk, chunkCCId, mpId, StoreId, volId,
// afId, copyId, flags).
//
// The document is "<r>" holding one empty element "<h .../>" per chunk,
// whose attributes are whole numbers in decimal (the chunk id 64-bit, the
// others 32-bit; a missing attribute is 0). It is read as data through the
// loader of documents from outside (xml/ZqXmlDocument.h): a document that is
// not one well-formed element (a document type declaration, a second root,
// a NUL byte, nesting too deep), another element, an unknown attribute or a
// value that is not such a number fails the call with the reason. Nothing
// of it ever becomes SQL.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "db/ZqTableFunction.h"
#include "xml/ZqXmlDocument.h"

namespace zqdb {
namespace {

constexpr int kMalformed = 1; // the engine's generic error

const char* const kAttributes[] = {"chunk", "chunkCCId", "mpId", "StoreId", "volId", "afId", "copyId", "flags"};
constexpr std::size_t kAttributeCount = sizeof kAttributes / sizeof kAttributes[0];

bool wholeNumber(const char* text, long long min, long long max, long long& value)
{
    if (text == nullptr || *text == '\0' || std::isspace(static_cast<unsigned char>(*text)))
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return errno == 0 && end != nullptr && *end == '\0' && value >= min && value <= max;
}

int fail(std::string& error, const std::string& reason)
{
    error = "bad-chunk document refused: " + reason;
    return kMalformed;
}

int badChunkDocument(BackendConn&, const std::vector<Param>& args, std::vector<TableRow>& rows, std::string& error)
{
    const std::string xml = !args.empty() && args[0].kind == Param::Text ? args[0].s : std::string();
    pugi::xml_document doc;
    std::string reason;
    if (!zqxml::loadDocument(xml, pugi::parse_default, doc, reason))
        return fail(error, "it " + reason);
    const pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "r") != 0)
        return fail(error, std::string("the root element is <") + root.name() + ">, not <r>");
    for (pugi::xml_node h = root.first_child(); h; h = h.next_sibling()) {
        if (h.type() != pugi::node_element || std::strcmp(h.name(), "h") != 0 || h.first_child())
            return fail(error, "<r> holds something other than empty <h> elements");
        TableRow row(kAttributeCount, Param::integer(0));
        for (pugi::xml_attribute a = h.first_attribute(); a; a = a.next_attribute()) {
            std::size_t i = 0;
            while (i < kAttributeCount && std::strcmp(a.name(), kAttributes[i]) != 0)
                ++i;
            if (i == kAttributeCount)
                return fail(error, std::string("unknown attribute ") + a.name());
            long long value = 0;
            const bool wide = i == 0;
            if (!wholeNumber(a.value(), wide ? LLONG_MIN : INT_MIN, wide ? LLONG_MAX : INT_MAX, value))
                return fail(error, std::string("attribute ") + a.name() + " is not a whole number in range");
            row[i] = Param::integer(value);
        }
        rows.push_back(std::move(row));
    }
    return 0;
}

const TableFunctionRegistrar
    kBadChunkDocument({"zq_badChunkDocument",
                       {"chunk", "chunkCCId", "mpId", "StoreId", "volId", "afId", "copyId", "flags"},
                       {"document"},
                       &badChunkDocument});

} // namespace
} // namespace zqdb
