#include "json/ZqJson.h"

#include "sys/ZqDocumentDepth.h"

#include <limits>
#include <utility>

namespace {

const ZqJson::Value* findMember(const ZqJson::Object& obj, const std::string& name)
{
    ZqJson::Object::const_iterator it = obj.find(name);
    return it == obj.end() ? nullptr : &it->second;
}

// Reads a text only to learn where it stops being JSON: every event is taken
// and nothing is kept but the parser's own message of the error. The parser
// keeps its nesting on the heap, so a deep text costs no stack here either.
struct ParseStop {
    std::string message;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(ZqJson::Value::number_integer_t) { return true; }
    bool number_unsigned(ZqJson::Value::number_unsigned_t) { return true; }
    bool number_float(ZqJson::Value::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(ZqJson::Value::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
    {
        message = error.what();
        return false;
    }
};

// Where the parser stopped in a text that is not JSON, in its own words
// ("parse error at line 1, column 7: syntax error while parsing value -
// unexpected '}'; ..."), at most kStopMessage bytes; empty when it says
// nothing.
constexpr std::size_t kStopMessage = 240;

std::string whereParseStopped(const std::string& text)
{
    ParseStop stop;
    ZqJson::Value::sax_parse(text, &stop);
    std::string message = stop.message;
    const std::size_t tag = message.find("] ");
    if (message.compare(0, 1, "[") == 0 && tag != std::string::npos)
        message.erase(0, tag + 2); // the exception's identifier
    if (message.size() > kStopMessage)
        message = message.substr(0, kStopMessage) + "...";
    return message;
}

} // namespace

bool ZqJson::Unserialize(const std::string& text, Object& obj)
{
    std::string reason;
    return Unserialize(text, obj, reason);
}

bool ZqJson::Unserialize(const std::string& text, Object& obj, std::string& reason)
{
    // No exceptions: a parse error gives a discarded value. The parser
    // itself keeps its nesting on the heap; the callback sees where each
    // object or array starts (the top level at depth 0) and drops one that
    // lies deeper than the limit, so a deep text never becomes a deep tree.
    bool tooDeep = false;
    Value doc = Value::parse(
        text,
        [&tooDeep](int depth, Value::parse_event_t event, Value&) {
            const bool opens =
                event == Value::parse_event_t::object_start || event == Value::parse_event_t::array_start;
            if (!opens || depth < kZqDocumentDepthLimit)
                return true;
            tooDeep = true;
            return false;
        },
        false);
    if (tooDeep) {
        reason = std::string("the document ") + kZqDocumentTooDeep;
        return false;
    }
    if (doc.is_discarded()) {
        reason = "the document is not JSON";
        const std::string stop = whereParseStopped(text);
        if (!stop.empty())
            reason += " (" + stop + ")";
        return false;
    }
    if (!doc.is_object()) {
        reason = "the document is not a JSON object";
        return false;
    }
    obj = std::move(doc.get_ref<Object&>());
    return true;
}

bool ZqJson::Serialize(const Object& obj, std::string& text)
{
    Value doc(obj);
    text = doc.dump(-1, ' ', false, Value::error_handler_t::replace);
    return true;
}

bool ZqJson::FindObjectValue(const Object& obj, const std::string& name, const Object*& value)
{
    value = nullptr;
    const Value* v = findMember(obj, name);
    if (!v)
        return true;
    if (!v->is_object())
        return false;
    value = v->get_ptr<const Object*>();
    return true;
}

bool ZqJson::FindArrayValue(const Object& obj, const std::string& name, const Array*& value)
{
    value = nullptr;
    const Value* v = findMember(obj, name);
    if (!v)
        return true;
    if (!v->is_array())
        return false;
    value = v->get_ptr<const Array*>();
    return true;
}

bool ZqJson::GetStringValue(const Object& obj, const std::string& name, std::string& value)
{
    value.clear();
    const Value* v = findMember(obj, name);
    return !v || GetString(*v, value);
}

bool ZqJson::GetUInt64Value(const Object& obj, const std::string& name, uint64_t& value)
{
    value = 0;
    const Value* v = findMember(obj, name);
    if (!v)
        return true;
    if (v->is_number_unsigned()) {
        value = v->get<uint64_t>();
        return true;
    }
    if (v->is_number_integer()) { // signed: only non-negative values fit
        int64_t n = v->get<int64_t>();
        if (n < 0)
            return false;
        value = static_cast<uint64_t>(n);
        return true;
    }
    return false;
}

bool ZqJson::GetIntValue(const Object& obj, const std::string& name, int& value)
{
    value = 0;
    const Value* v = findMember(obj, name);
    if (!v)
        return true;
    if (v->is_number_unsigned()) {
        uint64_t n = v->get<uint64_t>();
        if (n > static_cast<uint64_t>(std::numeric_limits<int>::max()))
            return false;
        value = static_cast<int>(n);
        return true;
    }
    if (v->is_number_integer()) {
        int64_t n = v->get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            return false;
        value = static_cast<int>(n);
        return true;
    }
    return false;
}

bool ZqJson::GetString(const Value& v, std::string& value)
{
    value.clear();
    if (!v.is_string())
        return false;
    value = v.get_ref<const std::string&>();
    return true;
}
