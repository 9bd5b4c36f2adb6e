#include "receipt/value_text.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>
#include <vector>

#include "base/json.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"

namespace vellora {

namespace {

// Below 2^53, so a double holds every whole number up to this limit exactly and the casts to int64
// stay in range.
constexpr double WHOLE_NUMBER_LIMIT = 1e15;

}  // namespace

std::string shown_value(const Json& value) {
    std::string text = compact_json(value);
    // 37 code points plus three dots make 40; counting code points keeps an accented letter from
    // being split.
    if (code_point_count(text) > 40) text = std::string(first_code_points(text, 37)) + "...";
    return text;
}

// A member holding JSON null still gives a pointer; is_given is what treats null and absent alike.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Strings count by emptiness alone, so "0" is given while the number 0 is not. NaN differs from
// 0.0 and therefore counts as given.
bool is_given(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return false;
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer: return value.get<std::int64_t>() != 0;
        case Json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
        case Json::value_t::number_float: return value.get<double>() != 0.0;
        // empty() is false for every string: strings are scalars to nlohmann.
        case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
        case Json::value_t::binary: return !value.get_binary().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !value.empty();
        default: return false;
    }
}

bool is_given(const Json* value) { return value != nullptr && is_given(*value); }

std::string number_text(double value) {
    char buf[64];
    // Infinity and NaN print without an exponent, which the parsing below relies on finding, so
    // they leave here.
    if (!std::isfinite(value)) {
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
        return std::string(buf, end);
    }
    // Decimal exponent of the shortest form decides fixed or scientific notation.
    auto [sci_end, sci_ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(sci_end - buf));
    int exponent = 0;
    const auto e = sci.find('e');
    // from_chars reads a minus sign but rejects a plus, hence the skip. 25.0 gives "2.5e+01" and
    // exponent 1, so it goes on to the fixed form.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    if (value != 0.0 && (exponent < -4 || exponent >= 16)) return std::string(sci);
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string text(buf, end);
    // 25.0 comes out of the fixed form as "25" and gets its ".0" here; 12.5 already has a point.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

void append_text_form(std::string& out, const Json& value) {
    char buf[32];
    switch (value.type()) {
        case Json::value_t::string: out += value.get_ref<const std::string&>(); return;
        case Json::value_t::number_integer: {
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.get<std::int64_t>());
            out.append(buf, end);
            return;
        }
        // Kept apart from the signed case, since a value above the int64 maximum would print as
        // negative there.
        case Json::value_t::number_unsigned: {
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value.get<std::uint64_t>());
            out.append(buf, end);
            return;
        }
        case Json::value_t::number_float: out += number_text(value.get<double>()); return;
        case Json::value_t::null: return;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
        default: out += compact_json(value); return;
    }
}

std::string text_form(const Json& value) {
    std::string text;
    append_text_form(text, value);
    return text;
}

std::optional<std::int64_t> read_whole_number(const Json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) {
        // Tested before the signed read: 18446744073709551615 would otherwise turn into -1 and
        // pass the range check.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(WHOLE_NUMBER_LIMIT))
            return std::nullopt;
        const auto n = value.get<std::int64_t>();
        if (n > WHOLE_NUMBER_LIMIT || n < -WHOLE_NUMBER_LIMIT) return std::nullopt;
        return n;
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // Written as a negation so that NaN, for which every comparison is false, is refused too.
        // It must come before the cast, which is undefined for a double outside the int64 range.
        if (!(std::fabs(d) <= WHOLE_NUMBER_LIMIT)) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (value.is_string()) {
        std::string_view text = trim_white_space(value.get_ref<const std::string&>());
        bool negative = false;
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        // The sign is already removed, and from_chars would accept a second minus, so a digit is
        // required here to refuse "--5" and "+-5".
        if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
        std::int64_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        // Stopping early refuses "12.5" and "12 kg", and too many digits set ec. The number is not
        // negative yet, so the upper limit is enough; " -12 " ends as -12.
        if (ec != std::errc() || end != text.data() + text.size() || n > WHOLE_NUMBER_LIMIT) return std::nullopt;
        return negative ? -n : n;
    }
    // Booleans, null, arrays and objects have no whole-number reading.
    return std::nullopt;
}

std::string not_whole_number_message(const Json& value, std::string_view field) {
    return "Le champ '" + std::string(field) + "' doit être un nombre entier (reçu: " + shown_value(value) + ")";
}

std::int64_t whole_number(const Json& value, std::string_view field) {
    if (const auto n = read_whole_number(value)) return *n;
    throw ReceiptError(not_whole_number_message(value, field));
}

std::string not_text_message(const Json& value, std::string_view field) {
    return "Le champ '" + std::string(field) + "' doit être un texte (reçu: " + shown_value(value) + ")";
}

std::string not_object_message(const Json& value, std::string_view field) {
    return "Le champ '" + std::string(field) + "' doit être un objet (reçu: " + shown_value(value) + ")";
}

void fail_not_text(const Json& value, std::string_view field) { throw ReceiptError(not_text_message(value, field)); }

void append_label_value(std::string& out, const Json& value, std::string_view field) {
    if (value.is_array() || value.is_object() || value.is_binary())
        throw ReceiptError("Le champ '" + std::string(field) +
                           "' doit être un texte ou un nombre (reçu: " + shown_value(value) + ")");
    append_text_form(out, value);
}

const Json& required_object(const Json& value, std::string_view field) {
    if (!value.is_object()) throw ReceiptError(not_object_message(value, field));
    return value;
}

}  // namespace vellora
