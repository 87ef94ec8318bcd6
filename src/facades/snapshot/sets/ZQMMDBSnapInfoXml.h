// Snapshot facade: pieces of the XML requests its procedures take, for every
// area of the facade.
#pragma once

#include "facades/ZQMMDBSnapInfo.h"

#include <cstdio>
#include <string>

// Appends format with value in place of its one %lld: an element whose
// content is a number, whole however long the format.
inline void zqSnapXmlNumber(std::string& xml, const char* format, long long value)
{
    char piece[128] = {};
    const int length = std::snprintf(piece, sizeof piece, format, value);
    if (length < 0)
        return;
    if (static_cast<std::size_t>(length) < sizeof piece) {
        xml += piece;
        return;
    }
    std::string whole(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(&whole[0], whole.size(), format, value);
    whole.resize(static_cast<std::size_t>(length));
    xml += whole;
}

// Appends text as the content of element name, markup characters escaped,
// so a value can never add or end an element of the request.
inline void zqSnapXmlText(std::string& xml, const char* name, const std::string& text)
{
    xml += '<';
    xml += name;
    xml += '>';
    xml += escapeXmlText(text);
    xml += "</";
    xml += name;
    xml += '>';
}
