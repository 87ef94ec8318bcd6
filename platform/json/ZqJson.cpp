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
