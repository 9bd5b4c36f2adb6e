#include "jobs/request_members.h"
#include "base/json.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vellora {

std::string member_text(const Json& body, std::string_view key, std::string_view fallback) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::string(fallback);
    if (it->is_string()) return it->get<std::string>();
    return it->dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool member_given(const Json& body, std::string_view key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0.0;
    if (it->is_string()) return !it->get_ref<const std::string&>().empty();
    return !it->empty();
}

int member_whole_number(const Json& body, std::string_view key, int fallback) {
    auto it = body.find(key);
    if (it == body.end()) return fallback;
    if (it->is_number_integer()) {
        const auto value = it->get<std::int64_t>();
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) {
            return static_cast<int>(value);
        }
    }
    throw std::invalid_argument("'" + std::string(key) + "' doit etre un nombre entier");
}

void require_json_object(const Json& body) {
    if (!body.is_object()) throw std::invalid_argument("le corps de la requete doit etre un objet JSON");
}

std::optional<int> query_whole_number(const httplib::Request& req, const std::string& name) {
    if (!req.has_param(name)) return std::nullopt;
    const std::string text = req.get_param_value(name);
    std::string_view digits = text;
    const bool negative = digits.starts_with('-');
    if (negative || digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Whole numbers have no size limit in a query; clamp what int cannot hold.
    constexpr std::int64_t low = std::numeric_limits<int>::min();
    constexpr std::int64_t high = std::numeric_limits<int>::max();
    std::int64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error == std::errc::result_out_of_range) magnitude = high + 1;
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int>(std::clamp(value, low, high));
}

}  // namespace vellora
