#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "receipt/sections/section_types.h"

namespace vellora {

// Feed and cut sections refuse more blank lines than this (a runaway value
// would otherwise exhaust memory).
inline constexpr std::int64_t MAX_SECTION_LINES = 1000;

// Readers of section members shared by several section types.

// A choice field (align, size, format): the fallback when absent; a value that
// is not text matches no choice, so it reads as empty.
std::string_view text_or(const Json* value, std::string_view fallback);
// The blank lines of a feed or cut; nullopt, with the fault, for a value that cannot print.
std::optional<std::size_t> line_count(const Json& section, std::int64_t fallback, SectionFault& fault);

// 'key', as messages name a field.
std::string quoted(std::string_view key);
// A whole number of a field in [low, high]; the fallback when absent. A
// value out of range or not a whole number adds one problem.
int read_whole(const Json& object, std::string_view key, int low, int high, int fallback,
               std::vector<std::string>& problems);
// The problems of one object as its renderer's fault: the first one.
SectionFault first_problem(std::vector<std::string>& problems);
// One of the allowed texts; the fallback when absent.
std::string_view read_choice(const Json& object, std::string_view key, std::initializer_list<std::string_view> choices,
                             std::string_view fallback, std::vector<std::string>& problems);
// The text to encode: required, non-empty text.
std::string_view read_data(const Json& object, std::vector<std::string>& problems);
// A code's own "render" member, when it has one.
std::optional<CodeRender> read_render(const Json& object, std::vector<std::string>& problems);

}  // namespace vellora
