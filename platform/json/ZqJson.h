/// @file
/// ZqJson: JSON documents read and written as maps from member name to value.
///
/// Values are nlohmann::json values: construct them from a text, an unsigned
/// 64-bit integer or an int. Nothing here throws on malformed input: every
/// reader reports a document or member of the wrong shape by its result.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "core/ZqExport.h"

ZQMMDB_API_BEGIN

/// JSON documents as maps from member name to value (static members only).
class ZqJson {
public:
    typedef nlohmann::json Value;   ///< A JSON value.
    typedef Value::object_t Object; ///< A JSON object: member name -> value.
    typedef Value::array_t Array;   ///< A JSON array.

    /// Reads text holding one JSON object into obj (replacing its contents).
    /// Returns false, obj untouched, when the text is not JSON, its top level
    /// is not an object, or it nests deeper than kZqDocumentDepthLimit levels
    /// (sys/ZqDocumentDepth.h); the second form then says why in reason
    /// (for a text that is not JSON, where the parser stopped, in its words).
    ///@{
    static bool Unserialize(const std::string& text, Object& obj);
    static bool Unserialize(const std::string& text, Object& obj, std::string& reason);
    ///@}

    /// Writes obj as compact JSON text into text. Bytes that are not valid
    /// UTF-8 inside a text value are written as U+FFFD. Returns true.
    static bool Serialize(const Object& obj, std::string& text);

    /// Member lookups. Each returns true and sets its result when the member
    /// is there with the expected type, and true with a null pointer, an empty
    /// text or 0 when the member is absent. A member of another JSON type (or
    /// a number that does not fit) gives false and the same empty result.
    /// Pointers point into obj and live as long as it does.
    ///@{
    static bool FindObjectValue(const Object& obj, const std::string& name, const Object*& value);
    static bool FindArrayValue(const Object& obj, const std::string& name, const Array*& value);
    static bool GetStringValue(const Object& obj, const std::string& name, std::string& value);
    static bool GetUInt64Value(const Object& obj, const std::string& name, uint64_t& value);
    static bool GetIntValue(const Object& obj, const std::string& name, int& value);
    ///@}

    /// Reads a value (an array element, say) as a text; false, value
    /// emptied, when it is not a JSON string.
    static bool GetString(const Value& v, std::string& value);
};

ZQMMDB_API_END
