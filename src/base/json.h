#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace vellora {

// Objects keep the order of their members: the settings file and the answers
// list them as written.
using Json = nlohmann::ordered_json;

// A value as a log message shows it: text as is, booleans as True/False,
// null as None, other values as compact JSON (see compact_json).
std::string display_value(const Json& value);

// Values from requests and files may be nested to any depth, and the JSON
// writer (like a copy) recurses once per level. Beyond MAX_SHOWN_NESTING
// levels a value is shown as "[...]" or "{...}" instead of exhausting the stack.
inline constexpr std::size_t MAX_SHOWN_NESTING = 64;
bool json_nested_deeper_than(const Json& value, std::size_t levels);
std::string compact_json(const Json& value);

}  // namespace vellora
