// Snapshot facade: splitting and joining id lists kept in texts, and the
// entities of a metadata text.
#include "facades/ZQMMDBSnapInfo.h"

#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <cstdio>

// Appends to pieces without clearing it. An empty delim, or a text without it, adds the whole text
// as one piece. Otherwise empty pieces are kept: "1,,2" with "," gives "1", "", "2", and a
// trailing "," adds a final empty piece.
void splitByDelim(const std::string& text, const std::string& delim, std::vector<std::string>& pieces)
{
    if (delim.empty() || text.find(delim) == std::string::npos) {
        pieces.push_back(text);
        return;
    }
    std::size_t start = 0;
    for (std::size_t at = text.find(delim, start); at != std::string::npos; at = text.find(delim, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + delim.size();
    }
    pieces.push_back(text.substr(start));
}

// Overwrites out, except that an empty list leaves out as it was. For example, {"1","2"} with ","
// gives "1,2".
void mergeWithDelim(const std::vector<std::string>& pieces, const std::string& delim, std::string& out)
{
    if (pieces.empty())
        return;
    out = pieces.front();
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        out += delim;
        out += pieces[i];
    }
}

// Each entity gets its own pass over the whole text, and &amp; comes last so that "&amp;lt;" ends
// as "&lt;" rather than "<".
void unEscapeMetaData(std::string& text)
{
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&gt;", ">"}, {"&lt;", "<"}, {"&apos;", "'"}, {"&quot;", "\""}, {"&amp;", "&"}};
    std::string copy = text;
    for (const auto& entity : kEntities) {
        const std::string from = entity.first;
        std::string replaced;
        replaced.reserve(copy.size());
        std::size_t start = 0;
        // The search resumes in copy just past the matched entity, so text already put into
        // replaced is never searched again.
        for (std::size_t at = copy.find(from); at != std::string::npos; at = copy.find(from, start)) {
            replaced.append(copy, start, at - start);
            replaced += entity.second;
            start = at + from.size();
        }
        replaced.append(copy, start, std::string::npos);
        copy.swap(replaced);
    }
    text = copy;
}

// Escapes character by character, so an "&" brought in by one escape is never escaped again.
std::string escapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string escapeJsonText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out;
}
