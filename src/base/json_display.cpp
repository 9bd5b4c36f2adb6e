#include "base/json.h"

#include <utility>
#include <vector>

namespace vellora {

bool json_nested_deeper_than(const Json& value, std::size_t levels) {
    std::vector<std::pair<const Json*, std::size_t>> pending{{&value, 1}};
    while (!pending.empty()) {
        const auto [v, depth] = pending.back();
        pending.pop_back();
        if (!v->is_structured()) continue;
        if (depth > levels) return true;
        for (const Json& child : *v) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

std::string compact_json(const Json& value) {
    if (json_nested_deeper_than(value, MAX_SHOWN_NESTING)) return value.is_array() ? "[...]" : "{...}";
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string display_value(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_null()) return "None";
    return compact_json(value);
}

}  // namespace vellora
