// ZQMMDBbase: message ids of the display name and description of a
// configuration property.
#include "core/ZQMMDBbase.h"

#include "core/ConfigProperties.h"
#include "core/ZqErrorRule.h"

#include <cstdio>

#include <string_view>
#include <unordered_map>

namespace {

typedef std::unordered_map<std::string_view, const ConfigPropertyRow*> ConfigPropertyIndex;

// Built once, on first use (thread-safe); read-only afterwards.
const ConfigPropertyIndex& configPropertyIndex()
{
    static const ConfigPropertyIndex index = [] {
        std::size_t count = 0;
        const ConfigPropertyRow* rows = getConfigPropertyRows(count);
        ConfigPropertyIndex built;
        built.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            built.emplace(rows[i].name, &rows[i]); // a repeated name keeps its first row
        return built;
    }();
    return index;
}

} // namespace

int ZQMMDBbase::getConfigPropertyNameAndDescriptionEvEventCodes(std::string propertyName, int& nameId,
                                                                int& descriptionId)
{
    const ConfigPropertyIndex& index = configPropertyIndex();
    ConfigPropertyIndex::const_iterator it = index.find(std::string_view(propertyName));
    if (it == index.end()) {
        // The name as a caller can read it: up to a NUL, cut when long.
        char detail[320];
        std::snprintf(detail, sizeof detail, "configuration property [%.256s] is not known", propertyName.c_str());
        zqSetCode(*this, MM_ERR_BAD_ARGUMENT, false, detail);
        return -1;
    }
    nameId = it->second->nameId;
    descriptionId = it->second->descId;
    return 0;
}
