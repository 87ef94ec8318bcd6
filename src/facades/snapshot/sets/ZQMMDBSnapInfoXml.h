// Snapshot facade: pieces of the XML requests its procedures take, for every
// area of the facade.
#pragma once

#include "facades/snapshot/sets/ZQMMDBSnapInfoInternal.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

// The cut of zqSnapAppendf that leaves a piece whole, however long.
constexpr std::size_t kZqSnapWhole = std::string::npos;
// The cut of the elements of most requests: 1023 characters (the requests
// were formatted piece by piece into a buffer of 1024).
constexpr std::size_t kZqSnapElementCut = 1023;

// The one formatter of the pieces of the facade's requests (and of texts
// cut the same way): appends format with its arguments, as printf writes
// them, to out, at most cut characters of it (kZqSnapWhole: all of it).
// A format the C library refuses appends nothing.
inline void zqSnapAppendf(std::string& out, std::size_t cut, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
inline void zqSnapAppendf(std::string& out, std::size_t cut, const char* format, ...)
{
    char piece[128];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (length >= 0) {
        const std::size_t whole = static_cast<std::size_t>(length);
        if (whole < sizeof piece) {
            out.append(piece, std::min(whole, cut));
        } else {
            std::string text(whole + 1, '\0');
            std::vsnprintf(&text[0], text.size(), format, again);
            out.append(text, 0, std::min(whole, cut));
        }
    }
    va_end(again);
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
