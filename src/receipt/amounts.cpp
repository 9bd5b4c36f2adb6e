#include "receipt/amounts.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

#include "base/json.h"
#include "base/utf8.h"
#include "receipt/receipt_error.h"
#include "receipt/text_layout.h"

namespace vellora {

namespace {

// Longest, then shorter: "FCFA" goes before "CFA".
constexpr std::array<std::string_view, 13> CURRENCY_MARKS = {"\u20ac", "$",   "\u00a3", "\u20a3", "EUR", "USD", "GBP",
                                                             "FCFA",   "CFA", "XOF",    "MAD",    "DZD", "TND"};

void remove_all(std::string& text, std::string_view what) {
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) text.erase(pos, what.size());
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

double parse_price_text(std::string_view text) {
    if (text.empty()) return 0.0;
    // Whole prices of up to 15 digits are exact as doubles: no general parsing needed.
    if (text.size() <= 15 && std::all_of(text.begin(), text.end(), is_ascii_digit)) {
        std::int64_t n = 0;
        for (char c : text) n = n * 10 + (c - '0');
        return static_cast<double>(n);
    }
    double value = 0.0;
    const char* last = text.data() + text.size();
    auto [end, ec] = std::from_chars(text.data(), last, value, std::chars_format::fixed);
    if (end != last) return 0.0;
    if (ec == std::errc::result_out_of_range) {
        // Too many digits for a double: beyond the largest one, or below the smallest.
        std::string_view digits = text.substr(text.front() == '-' ? 1 : 0);
        digits = digits.substr(0, digits.find('.'));
        const auto first_nonzero = digits.find_first_not_of('0');
        if (first_nonzero == std::string_view::npos) return text.front() == '-' ? -0.0 : 0.0;
        const double inf = std::numeric_limits<double>::infinity();
        return text.front() == '-' ? -inf : inf;
    }
    if (ec != std::errc()) return 0.0;
    return value;
}

}  // namespace

double _sanitize_price(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return *value.get_ptr<const Json::boolean_t*>() ? 1.0 : 0.0;
        case Json::value_t::number_integer: return static_cast<double>(*value.get_ptr<const Json::number_integer_t*>());
        case Json::value_t::number_unsigned:
            return static_cast<double>(*value.get_ptr<const Json::number_unsigned_t*>());
        case Json::value_t::number_float: return *value.get_ptr<const Json::number_float_t*>();
        case Json::value_t::string: break;
        default: return 0.0;
    }

    // Removing currency marks and blanks never adds or removes a digit, a full
    // stop or a minus sign, and only the comma rule looks at what else is
    // there: without a comma the result is the kept characters as they stand.
    // One pass keeps those characters, and the value too while they are all
    // digits ("15 000 FCFA" is 15000 without any parsing).
    const std::string& raw = value.get_ref<const std::string&>();
    char kept[64];
    std::size_t n = 0;
    std::uint64_t digits_value = 0;
    bool digits_only = true, comma = false;
    for (char c : raw) {
        if (c == ',') {
            comma = true;
            break;
        }
        if (!is_ascii_digit(c) && c != '.' && c != '-') continue;
        if (n == sizeof kept) break;
        kept[n++] = c;
        if (is_ascii_digit(c))
            digits_value = digits_value * 10 + static_cast<unsigned>(c - '0');
        else
            digits_only = false;
    }
    if (!comma && n < sizeof kept) {
        // Up to 15 digits are exact as a double.
        if (digits_only && n <= 15) return static_cast<double>(digits_value);
        return parse_price_text(std::string_view(kept, n));
    }

    std::string text(trim_white_space(value.get_ref<const std::string&>()));
    const auto trim_in_place = [&text] {
        const std::string_view trimmed = trim_white_space(text);
        const auto offset = static_cast<std::size_t>(trimmed.data() - text.data());
        const std::size_t length = trimmed.size();
        text.erase(0, offset);
        text.resize(length);
    };
    // Most texts hold none of the marks: look only for those whose first byte occurs.
    std::uint64_t present[4] = {};
    for (char c : text) present[static_cast<unsigned char>(c) >> 6] |= std::uint64_t{1} << (c & 63);
    for (std::string_view mark : CURRENCY_MARKS) {
        const auto first = static_cast<unsigned char>(mark.front());
        if (present[first >> 6] & (std::uint64_t{1} << (first & 63))) remove_all(text, mark);
    }
    trim_in_place();
    // Drop the blanks in one pass: U+0020, U+00A0 (C2 A0) and U+202F (E2 80 AF).
    std::size_t kept_length = 0;
    const auto byte_at = [&text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = byte_at(i);
        if (b == ' ') continue;
        if (b == 0xC2 && byte_at(i + 1) == 0xA0) {
            ++i;
            continue;
        }
        if (b == 0xE2 && byte_at(i + 1) == 0x80 && byte_at(i + 2) == 0xAF) {
            i += 2;
            continue;
        }
        text[kept_length++] = text[i];
    }
    text.resize(kept_length);

    const bool has_comma = text.find(',') != std::string::npos;
    if (has_comma && text.find('.') != std::string::npos) {
        remove_all(text, ",");
    } else if (has_comma) {
        const auto comma = text.find(',');
        const std::string_view first(text.data(), comma);
        const std::string_view second = std::string_view(text).substr(comma + 1);
        const bool thousands = second.find(',') == std::string_view::npos && second.size() == 3 &&
                               is_ascii_digit(second[0]) && is_ascii_digit(second[1]) && is_ascii_digit(second[2]) &&
                               code_point_count(first) <= 3;
        if (thousands) {
            text.erase(comma, 1);
        } else {
            for (char& c : text)
                if (c == ',') c = '.';
        }
    }

    kept_length = 0;
    for (char c : text)
        if (is_ascii_digit(c) || c == '.' || c == '-') text[kept_length++] = c;
    return parse_price_text(std::string_view(text).substr(0, kept_length));
}

namespace {

// "-1 234 567,89" from the sign, the integer digits and the decimal digits.
void group_amount(AmountText& amount, bool negative, std::string_view integer, std::string_view fraction) {
    char* out = amount.text;
    if (negative) *out++ = '-';
    // The first group takes what is left over by the groups of three.
    std::size_t group = integer.size() % 3 == 0 ? 3 : integer.size() % 3;
    // Byte by byte: groups are one to three digits, too short for memcpy to pay.
    for (std::size_t i = 0; i < integer.size(); group = 3) {
        if (i > 0) *out++ = ' ';
        for (std::size_t k = 0; k < group; ++k) *out++ = integer[i + k];
        i += group;
    }
    if (!fraction.empty()) {
        *out++ = ',';
        out = std::copy(fraction.begin(), fraction.end(), out);
    }
    amount.size = static_cast<std::size_t>(out - amount.text);
}

}  // namespace

// "000" to "999", and the same with the leading zeros as blanks ("  7", " 42").
constexpr std::array<char, 3000> AMOUNT_GROUPS = [] {
    std::array<char, 3000> table{};
    for (int i = 0; i < 1000; ++i) {
        table[i * 3] = static_cast<char>('0' + i / 100);
        table[i * 3 + 1] = static_cast<char>('0' + i / 10 % 10);
        table[i * 3 + 2] = static_cast<char>('0' + i % 10);
    }
    return table;
}();
constexpr std::array<char, 3000> AMOUNT_LEADING_GROUPS = [] {
    std::array<char, 3000> table = AMOUNT_GROUPS;
    for (int i = 0; i < 100; ++i) {
        table[i * 3] = ' ';
        if (i < 10) table[i * 3 + 1] = ' ';
    }
    return table;
}();

void fail_decimals(int decimals) {
    throw ReceiptError("Nombre de décimales invalide pour un montant: " + std::to_string(decimals));
}

char* put_amount_general(char* out, double value, int decimals, std::size_t width) {
    check_decimals(decimals);
    const auto put_padded = [&](std::string_view text) {
        if (text.size() < width) out = std::fill_n(out, width - text.size(), ' ');
        return std::copy(text.begin(), text.end(), out);
    };
    if (std::isnan(value) || std::isinf(value))
        return put_padded(std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
    AmountText amount;
    char plain_digits[320 + MAX_DECIMALS];
    const char* end =
        std::to_chars(plain_digits, plain_digits + sizeof plain_digits, value, std::chars_format::fixed, decimals).ptr;
    std::string_view plain(plain_digits, static_cast<std::size_t>(end - plain_digits));
    const bool negative = plain.front() == '-';
    if (negative) plain.remove_prefix(1);
    const std::size_t point = plain.find('.');
    if (point == std::string_view::npos)
        group_amount(amount, negative, plain, {});
    else
        group_amount(amount, negative, plain.substr(0, point), plain.substr(point + 1));
    return put_padded(amount.view());
}

void format_amount(AmountText& amount, double value, int decimals) {
    amount.size = static_cast<std::size_t>(put_amount(amount.text, value, decimals, 0) - amount.text);
}

std::string _fmt(double value, int decimals) {
    AmountText amount;
    format_amount(amount, value, decimals);
    return std::string(amount.view());
}

void append_amount(std::string& out, double value, int decimals, std::size_t width) {
    AmountText amount;
    format_amount(amount, value, decimals);
    if (amount.size < width) out.append(width - amount.size, ' ');
    out.append(amount.text, amount.size);
}

std::string _fmt(const Json& value, int decimals) { return _fmt(_sanitize_price(value), decimals); }

}  // namespace vellora
