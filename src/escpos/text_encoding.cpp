#include "escpos/text_encoding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "escpos/cp858_table.h"
#include "escpos/unicode_decomposition.h"
#include "utils/log.h"

namespace vellora {
namespace {

struct Replacement {
    char32_t cp;
    std::string_view ascii;
};

// Applied before anything else. The replacements are ASCII, so one pass per
// code point gives the same text as replacing row by row.
constexpr std::array<Replacement, 9> currency_ascii{{
    {U'€', "EUR"},
    {U'£', "GBP"},
    {U'¥', "JPY"},
    {U'¤', ""},
    {U'₦', "NGN"},
    {U'₣', "CHF"},
    {U'₹', "INR"},
    {U'₩', "KRW"},
    {U'₪', "ILS"},
}};

constexpr std::array<Replacement, 100> french_conversions{{
    {U'à', "a"},   {U'á', "a"},   {U'â', "a"},   {U'ã', "a"},   {U'ä', "a"},      {U'å', "a"},     {U'À', "A"},
    {U'Á', "A"},   {U'Â', "A"},   {U'Ã', "A"},   {U'Ä', "A"},   {U'Å', "A"},      {U'è', "e"},     {U'é', "e"},
    {U'ê', "e"},   {U'ë', "e"},   {U'È', "E"},   {U'É', "E"},   {U'Ê', "E"},      {U'Ë', "E"},     {U'ì', "i"},
    {U'í', "i"},   {U'î', "i"},   {U'ï', "i"},   {U'Ì', "I"},   {U'Í', "I"},      {U'Î', "I"},     {U'Ï', "I"},
    {U'ò', "o"},   {U'ó', "o"},   {U'ô', "o"},   {U'õ', "o"},   {U'ö', "o"},      {U'Ò', "O"},     {U'Ó', "O"},
    {U'Ô', "O"},   {U'Õ', "O"},   {U'Ö', "O"},   {U'ù', "u"},   {U'ú', "u"},      {U'û', "u"},     {U'ü', "u"},
    {U'ū', "u"},   {U'Ù', "U"},   {U'Ú', "U"},   {U'Û', "U"},   {U'Ü', "U"},      {U'Ū', "U"},     {U'ç', "c"},
    {U'Ç', "C"},   {U'ñ', "n"},   {U'Ñ', "N"},   {U'ÿ', "y"},   {U'Ý', "Y"},      {U'œ', "oe"},    {U'Œ', "OE"},
    {U'æ', "ae"},  {U'Æ', "AE"},  {U'€', "EUR"}, {U'£', "GBP"}, {U'¢', "c"},      {U'°', "deg"},   {U'²', "2"},
    {U'³', "3"},   {U'½', "1/2"}, {U'¼', "1/4"}, {U'¾', "3/4"}, {U'±', "+/-"},    {U'×', "x"},     {U'÷', "/"},
    {U'„', "\""},  {U'‚', "'"},   {U'«', "\""},  {U'»', "\""},  {U'–', "-"},      {U'—', "-"},     {U'―', "-"},
    {U'…', "..."}, {U'•', "*"},   {U'◦', "-"},   {U'→', "->"},  {U'←', "<-"},     {U'↑', "^"},     {U'↓', "v"},
    {U'⇒', "=>"},  {U'⇐', "<="},  {U'⟶', "->"},  {U'⟵', "<-"},  {U'∞', "infini"}, {U'≤', "<="},    {U'≥', ">="},
    {U'≠', "!="},  {U'≈', "~="},  {U'™', "TM"},  {U'®', "(R)"}, {U'©', "(C)"},    {U'§', "sect."}, {U'¶', "par."},
    {U'†', "+"},   {U'‡', "++"},
}};

constexpr auto FOLD_TABLE = [] {
    auto sorted = french_conversions;
    std::sort(sorted.begin(), sorted.end(), [](const Replacement& a, const Replacement& b) { return a.cp < b.cp; });
    return sorted;
}();

static_assert(std::adjacent_find(FOLD_TABLE.begin(), FOLD_TABLE.end(),
                                 [](const Replacement& a, const Replacement& b) { return a.cp == b.cp; }) ==
                  FOLD_TABLE.end(),
              "one row per character");

std::optional<std::string_view> fold_row(char32_t cp) {
    const auto it = std::lower_bound(FOLD_TABLE.begin(), FOLD_TABLE.end(), cp,
                                     [](const Replacement& r, char32_t c) { return r.cp < c; });
    if (it != FOLD_TABLE.end() && it->cp == cp) return it->ascii;
    return std::nullopt;
}

// The first step of safe_encode_french for one code point: no-break spaces
// and currency signs become ASCII text; anything else stays (nothing returned).
std::optional<std::string_view> space_or_currency(char32_t cp) {
    if (cp == 0x202F || cp == 0x00A0) return std::string_view(" ");
    for (const auto& row : currency_ascii) {
        if (row.cp == cp) return row.ascii;
    }
    return std::nullopt;
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) out.push_back(next_code_point(text, pos));
    return out;
}

// The text after the first step, as code points.
std::u32string decode_with_spaces_and_currency(std::string_view text) {
    std::u32string out;
    out.reserve(text.size() + 8);
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);
        if (auto replacement = space_or_currency(cp)) {
            out.append(replacement->begin(), replacement->end());
        } else {
            out.push_back(cp);
        }
    }
    return out;
}

std::string to_utf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) append_utf8(out, cp);
    return out;
}

// The fold: table rows, then (with `decompose`) full canonical decomposition
// with non-spacing marks dropped. Non-starters that are kept (a few spacing
// marks) still come out in canonical order, so the result equals NFD minus Mn.
template <bool decompose, typename Sink>
void fold(std::u32string_view text, Sink&& sink) {
    std::vector<std::pair<std::uint8_t, char32_t>> marks;  // pending kept non-starters
    const auto flush = [&] {
        if (marks.empty()) return;
        std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& m : marks) sink(m.second);
        marks.clear();
    };
    std::array<char32_t, MAX_CANONICAL_DECOMPOSITION> parts;
    for (const char32_t cp : text) {
        if (cp < 0x80) {
            flush();
            sink(cp);
            continue;
        }
        if (auto row = fold_row(cp)) {
            flush();
            for (char c : *row) sink(static_cast<char32_t>(c));
            continue;
        }
        if constexpr (!decompose) {
            sink(cp);
        } else {
            const std::size_t n = canonical_decomposition(cp, parts);
            for (std::size_t i = 0; i < n; ++i) {
                const char32_t part = parts[i];
                const std::uint8_t ccc = canonical_combining_class(part);
                const bool dropped = is_nonspacing_mark(part);
                if (ccc == 0) {
                    flush();
                    if (!dropped) sink(part);
                } else if (!dropped) {
                    marks.emplace_back(ccc, part);
                }
            }
        }
    }
    flush();
}

Bytes fold_to_ascii(std::string_view text) {
    const std::u32string prepared = decode_with_spaces_and_currency(text);
    Bytes out;
    out.reserve(prepared.size() + 8);
    bool replaced = false;
    fold<true>(prepared, [&](char32_t cp) {
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else {
            out.push_back('?');
            replaced = true;
        }
    });
    if (replaced) {
        const std::u32string_view head = std::u32string_view(prepared).substr(0, 30);
        logger().warning("Caractères non encodables dans: '" + to_utf8(head) + "...', remplacement forcé");
    }
    return out;
}

}  // namespace

// Built from the code page table and the first step's replacements.
const std::array<unsigned char, 128> LATIN1_CODE_PAGE_858 = [] {
    std::array<unsigned char, 128> table{};
    for (char32_t cp = 0x80; cp < 0x100; ++cp) {
        if (space_or_currency(cp)) continue;
        if (auto byte = cp858_byte(cp)) table[cp - 0x80] = *byte;
    }
    return table;
}();

int code_page_858_bytes(char32_t cp, char* out) {
    if (cp < 0x80) {
        *out = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x100 && LATIN1_CODE_PAGE_858[cp - 0x80] != 0) {
        *out = static_cast<char>(LATIN1_CODE_PAGE_858[cp - 0x80]);
        return 1;
    }
    if (auto replacement = space_or_currency(cp)) {
        std::memcpy(out, replacement->data(), replacement->size());
        return static_cast<int>(replacement->size());
    }
    if (auto byte = cp858_byte(cp)) {
        *out = static_cast<char>(*byte);
        return 1;
    }
    return -1;
}

bool append_code_page_858(Bytes& out, std::string_view text) {
    // Code page 858 keeps ASCII as it is: an ASCII text is copied whole.
    std::size_t pos = ascii_prefix_length(text);
    if (pos == text.size()) {
        out.append(text);
        return true;
    }
    // Otherwise the bytes are gathered in a small staging buffer and appended
    // a chunk at a time: one append per chunk instead of one per character.
    const std::size_t start = out.size();
    out.append(text.data(), pos);
    char chunk[256];
    std::size_t n = 0;
    while (pos < text.size()) {
        if (n + 3 > sizeof chunk) {  // room for the longest replacement ("EUR")
            out.append(chunk, n);
            n = 0;
        }
        const int written = next_code_page_858(text, pos, chunk + n);
        if (written < 0) {
            out.resize(start);
            return false;
        }
        n += static_cast<std::size_t>(written);
    }
    out.append(chunk, n);
    return true;
}

void append_safe_encode_french(Bytes& out, std::string_view text) {
    // The first character outside the code page sends the whole text to the fold.
    if (!append_code_page_858(out, text)) out += fold_to_ascii(text);
}

Bytes safe_encode_french(std::string_view text, std::string_view /*encoding*/, std::string_view /*printer_name*/) {
    Bytes out;
    out.reserve(text.size() + 4);
    append_safe_encode_french(out, text);
    return out;
}

std::string convert_french_to_ascii_smart(std::string_view text) {
    if (text.empty()) return std::string(text);
    const std::u32string decoded = decode(text);
    std::string out;
    out.reserve(text.size());
    const auto sink = [&](char32_t cp) { append_utf8(out, cp); };
    try {
        fold<true>(decoded, sink);
    } catch (const std::exception&) {
        // The table result alone still beats nothing.
        out.clear();
        fold<false>(decoded, sink);
    }
    return out;
}

bool test_french_conversion(std::ostream& out) {
    static constexpr std::array<std::string_view, 7> phrases{
        "Café de la Paix",
        "Hôtel François 1er",
        "Réservation confirmée",
        "Crème brûlée à 8,50€",
        "À bientôt chez nous !",
        "Naïveté et cœur généreux",
        "Menu spécial: entrée, plat, dessert",
    };
    out << "🧪 TEST CONVERSION FRANÇAIS → ASCII (UNIVERSEL)\n" << std::string(55, '=') << '\n';
    for (std::string_view phrase : phrases) {
        out << '\'' << phrase << "'\n→ '" << convert_french_to_ascii_smart(phrase) << "'\n\n";
    }
    out.flush();
    return true;
}

}  // namespace vellora
