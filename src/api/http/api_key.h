#pragma once

#include <string_view>

#include "base/json.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vellora {

struct PathMatch;

// Equality whose time depends on the expected key's length only, so the
// answer's timing tells nothing about how much of a guess was right.
bool _keys_equal(std::string_view given, std::string_view expected);

// Before-request hook: with the setting api_key set, every request except the
// routes "/" and "/health" needs the header "X-API-Key" with that exact key,
// OPTIONS, static files and unknown paths included. Answers 401 and returns
// true when the key is wrong or missing. The key is never logged.
bool check_api_key(const httplib::Request& req, const PathMatch& match, const Json& settings, httplib::Response& res);

}  // namespace vellora
