#pragma once

// Reading the settings map as the pages show it: the file is edited by hand,
// so a key may be absent or hold a value of another type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vellora::gui {

// The value of `key`, or null when the map has none.
const Json* find_setting(const Json& settings, std::string_view key);

// A setting as a card or field shows it: text as is, whole numbers in decimal.
std::string shown_setting(const Json& settings, std::string_view key, std::string_view fallback);

// Python-style truthiness, as the settings file is hand-editable.
bool setting_flag(const Json& settings, std::string_view key, bool fallback);

// `default_printer_id` when it is a whole number.
std::optional<std::int64_t> default_printer_id(const Json& settings);

// A field's or cell's text as a whole decimal number (blanks around it
// ignored, a leading sign accepted); nothing when it is not one. Numbers too
// large for 64 bits saturate, so a range check reports them as out of range,
// not as invalid.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

}  // namespace vellora::gui
