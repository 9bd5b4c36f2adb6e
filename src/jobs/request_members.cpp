#include "jobs/request_members.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace vellora::jobs {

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

}  // namespace vellora::jobs
