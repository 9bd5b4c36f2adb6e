#include "escpos/unicode_decomposition.h"

#include <algorithm>
#include <iterator>

namespace vellora {
namespace {

struct DecompositionEntry {
    char32_t cp;
    std::uint16_t offset;
    std::uint8_t length;
};

struct CodePointRange {
    char32_t first;
    char32_t last;
};

struct CombiningClassRange {
    char32_t first;
    char32_t last;
    std::uint8_t ccc;
};

#include "escpos/unicode_data.inc"

static_assert(MAX_DECOMPOSITION_LENGTH <= MAX_CANONICAL_DECOMPOSITION);
static_assert(std::size(DECOMPOSITION_POOL) < 65536);

constexpr char32_t HANGUL_S_BASE = 0xAC00, HANGUL_L_BASE = 0x1100, HANGUL_V_BASE = 0x1161, HANGUL_T_BASE = 0x11A7;
constexpr char32_t HANGUL_V_COUNT = 21, HANGUL_T_COUNT = 28, HANGUL_N_COUNT = HANGUL_V_COUNT * HANGUL_T_COUNT,
                   HANGUL_S_COUNT = 19 * HANGUL_N_COUNT;

// No code point below U+0300 is a mark or has a non-zero combining class.
constexpr char32_t FIRST_MARK = 0x0300;

template <typename Range>
const Range* find_range(const Range* begin, const Range* end, char32_t cp) {
    const Range* it = std::upper_bound(begin, end, cp, [](char32_t c, const Range& r) { return c < r.first; });
    if (it == begin) return nullptr;
    --it;
    return cp <= it->last ? it : nullptr;
}

}  // namespace

std::size_t canonical_decomposition(char32_t cp, std::array<char32_t, MAX_CANONICAL_DECOMPOSITION>& out) {
    if (cp < 0xC0) {  // nothing below À decomposes
        out[0] = cp;
        return 1;
    }
    if (cp >= HANGUL_S_BASE && cp < HANGUL_S_BASE + HANGUL_S_COUNT) {
        const char32_t index = cp - HANGUL_S_BASE;
        out[0] = HANGUL_L_BASE + index / HANGUL_N_COUNT;
        out[1] = HANGUL_V_BASE + (index % HANGUL_N_COUNT) / HANGUL_T_COUNT;
        const char32_t t = index % HANGUL_T_COUNT;
        if (t == 0) return 2;
        out[2] = HANGUL_T_BASE + t;
        return 3;
    }
    const auto* begin = std::begin(DECOMPOSITIONS);
    const auto* end = std::end(DECOMPOSITIONS);
    const auto* it = std::lower_bound(begin, end, cp, [](const DecompositionEntry& e, char32_t c) { return e.cp < c; });
    if (it == end || it->cp != cp) {
        out[0] = cp;
        return 1;
    }
    std::copy_n(DECOMPOSITION_POOL + it->offset, it->length, out.begin());
    return it->length;
}

std::uint8_t canonical_combining_class(char32_t cp) {
    if (cp < FIRST_MARK) return 0;
    const auto* r = find_range(std::begin(COMBINING_CLASSES), std::end(COMBINING_CLASSES), cp);
    return r ? r->ccc : 0;
}

bool is_nonspacing_mark(char32_t cp) {
    if (cp < FIRST_MARK) return false;
    return find_range(std::begin(NONSPACING_MARKS), std::end(NONSPACING_MARKS), cp) != nullptr;
}

}  // namespace vellora
