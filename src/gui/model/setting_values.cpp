#include "gui/model/setting_values.h"

#include <limits>

namespace vellora::gui {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

const Json* find_setting(const Json& settings, std::string_view key) {
    auto it = settings.find(key);
    return it == settings.end() ? nullptr : &*it;
}

std::string shown_setting(const Json& settings, std::string_view key, std::string_view fallback) {
    const Json* v = find_setting(settings, key);
    if (v == nullptr) return std::string(fallback);
    return display_value(*v);
}

bool setting_flag(const Json& settings, std::string_view key, bool fallback) {
    const Json* v = find_setting(settings, key);
    if (v == nullptr) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_null()) return false;
    if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
    if (v->is_number()) return v->get<double>() != 0.0;
    if (v->is_string()) return !v->get_ref<const std::string&>().empty();
    return !v->empty();
}

std::optional<std::int64_t> default_printer_id(const Json& settings) {
    const Json* v = find_setting(settings, "default_printer_id");
    if (v == nullptr || !v->is_number_integer()) return std::nullopt;
    return v->get<std::int64_t>();
}

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10 - 9;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value > limit ? limit : value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace vellora::gui
