#include "json/ZqJson.h"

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
    // No exceptions: a parse error gives a discarded value.
    Value doc = Value::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return false;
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
