#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vellora {

// The member of an object, or nullptr when absent (or when `object` is no object).
const Json* member(const Json& object, std::string_view key);

// Present and not null, false, 0, "", [] or {}.
bool is_given(const Json* value);
bool is_given(const Json& value);

// Shortest text that reads back to the same double, with at least one digit
// after the point (25.0, 12.5); an exponent below 1e-4 and from 1e16 on.
std::string number_text(double value);

// How a value prints: a string unchanged, numbers in decimal, null as
// nothing, booleans as true/false, arrays and objects as compact JSON.
void append_text_form(std::string& out, const Json& value);
std::string text_form(const Json& value);

// A value as a failure message quotes it: compact JSON, cut to 40 characters.
std::string shown_value(const Json& value);

// Whole-number reading of a field: a number truncated towards zero, or a
// string holding a whole number with blanks around it. Anything else, or a
// magnitude beyond 10^15, throws ReceiptError naming the field.
std::int64_t whole_number(const Json& value, std::string_view field);
// The same reading without throwing: nullopt where whole_number throws, and
// the message it throws then. A request may carry a million bad values.
std::optional<std::int64_t> read_whole_number(const Json& value);
std::string not_whole_number_message(const Json& value, std::string_view field);

// The string of a field that must be text; throws ReceiptError naming the field otherwise.
[[noreturn]] void fail_not_text(const Json& value, std::string_view field);
inline const std::string& required_text(const Json& value, std::string_view field) {
    if (const auto* text = value.get_ptr<const std::string*>()) return *text;
    fail_not_text(value, field);
}

// The text of a value inserted into a label ("Tél: {phone}"): strings,
// numbers and booleans; arrays and objects throw ReceiptError.
void append_label_value(std::string& out, const Json& value, std::string_view field);

// The object of a field that must be an object; throws ReceiptError otherwise.
const Json& required_object(const Json& value, std::string_view field);

// The messages those two throw, for callers that report without throwing.
std::string not_text_message(const Json& value, std::string_view field);
std::string not_object_message(const Json& value, std::string_view field);

}  // namespace vellora
