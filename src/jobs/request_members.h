#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace vellora::jobs {

// Reading the members of a request body, for requests taken as they are given,
// without validating them first.

// A member as text: absent or null gives the fallback, text is itself, any
// other value its JSON form.
std::string member_text(const Json& body, std::string_view key, std::string_view fallback);

// JSON truthiness of a member: absent, null, false, 0, "" and empty lists or objects are false.
bool member_given(const Json& body, std::string_view key);

// A whole-number member, the fallback when absent. Throws std::invalid_argument
// (French text) for any other value, or one beyond the range of int.
int member_whole_number(const Json& body, std::string_view key, int fallback);

// Throws std::invalid_argument (French text) unless the body is an object.
void require_json_object(const Json& body);

}  // namespace vellora::jobs
