/// @file
/// How deep a document read from outside the process may nest. Every reader
/// of XML (the library's one loader of XML documents) and of JSON
/// (json/ZqJson.h) refuses a document whose elements, objects or arrays nest
/// deeper than this, before anything walks it, so no reader or writer of such
/// a tree recurses without bound. The messages and requests of the system
/// nest a few levels.
#pragma once

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// Levels a document may nest: its root element (or top-level value) is
/// level 1.
constexpr int kZqDocumentDepthLimit = 256;

/// What a reader says of a deeper document, after its subject ("the
/// request ", "the document ").
constexpr const char kZqDocumentTooDeep[] = "nests deeper than 256 levels";

ZQMMDB_API_END
