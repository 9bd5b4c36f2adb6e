#pragma once

#include <optional>
#include <string>

namespace httplib {
struct Request;
}  // namespace httplib

namespace vellora {

// A query parameter read as a whole number (optional sign, digits); nothing
// when absent or unreadable. Values beyond the range of int saturate.
std::optional<int> query_whole_number(const httplib::Request& req, const std::string& name);

}  // namespace vellora
