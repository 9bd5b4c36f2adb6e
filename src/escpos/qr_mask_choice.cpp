#include "escpos/qr_mask_choice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdlib>
#include <utility>

// The QR code generator scores each mask on nested vectors of bools, module
// by module, which took most of an image receipt's composing time. Here the
// symbol is encoded once, with mask 0, and every mask is derived and scored
// on 64-module words, rows and columns alike.

namespace vellora {

namespace {

constexpr int MAX_WORDS = 3;          // version 40: 177 modules a side
constexpr int PERIOD = 12;            // every mask repeats every 12 rows and 12 columns
constexpr long PENALTY_RUN = 3;       // a run of five, plus one per module past five
constexpr long PENALTY_BLOCK = 3;     // a 2 x 2 block of one colour
constexpr long PENALTY_FINDER = 40;   // dark-light-dark 1:1:3:1:1 with four light modules on a side
constexpr long PENALTY_BALANCE = 10;  // per 5 % away from half dark

using Line = std::array<std::uint64_t, MAX_WORDS>;

bool inverts(int mask, int x, int y) {
    switch (mask) {
        case 0: return (x + y) % 2 == 0;
        case 1: return y % 2 == 0;
        case 2: return x % 3 == 0;
        case 3: return (x + y) % 3 == 0;
        case 4: return (x / 3 + y / 2) % 2 == 0;
        case 5: return x * y % 2 + x * y % 3 == 0;
        case 6: return (x * y % 2 + x * y % 3) % 2 == 0;
        default: return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

// What each mask inverts: along a row for each row number modulo 12, and
// along a column for each column number modulo 12.
struct MaskLines {
    Line rows[8][PERIOD]{};
    Line columns[8][PERIOD]{};
};

const MaskLines& mask_lines() {
    static const MaskLines lines = [] {
        MaskLines made;
        for (int mask = 0; mask < 8; ++mask)
            for (int fixed = 0; fixed < PERIOD; ++fixed)
                for (int along = 0; along < MAX_WORDS * 64; ++along) {
                    const std::uint64_t bit = std::uint64_t{1} << (along & 63);
                    if (inverts(mask, along, fixed))
                        made.rows[mask][fixed][static_cast<std::size_t>(along >> 6)] |= bit;
                    if (inverts(mask, fixed, along))
                        made.columns[mask][fixed][static_cast<std::size_t>(along >> 6)] |= bit;
                }
        return made;
    }();
    return lines;
}

void fill(QrBits& bits, int x0, int y0, int width, int height) {
    for (int y = std::max(0, y0); y < std::min(bits.size, y0 + height); ++y)
        for (int x = std::max(0, x0); x < std::min(bits.size, x0 + width); ++x) bits.set(x, y);
}

// Modules that masks change: all but the finder patterns with their
// separators, the timing lines, the alignment patterns, the format and
// version areas and the dark module. The set is its own transpose.
QrBits data_modules(int size) {
    const int version = (size - 17) / 4;
    QrBits function(size);
    fill(function, 0, 0, 9, 9);
    fill(function, size - 8, 0, 8, 9);
    fill(function, 0, size - 8, 9, 8);
    fill(function, 6, 0, 1, size);
    fill(function, 0, 6, size, 1);
    if (version >= 2) {
        const int count = version / 7 + 2;
        const int step = (version * 8 + count * 3 + 5) / (count * 4 - 4) * 2;
        std::array<int, 7> centres{};
        centres[0] = 6;
        for (int i = count - 1, at = size - 7; i >= 1; --i, at -= step) centres[static_cast<std::size_t>(i)] = at;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < count; ++j) {
                const bool on_finder = (i == 0 && j == 0) || (i == 0 && j == count - 1) || (i == count - 1 && j == 0);
                if (!on_finder)
                    fill(function, centres[static_cast<std::size_t>(i)] - 2, centres[static_cast<std::size_t>(j)] - 2,
                         5, 5);
            }
    }
    if (version >= 7) {
        fill(function, size - 11, 0, 3, 6);
        fill(function, 0, size - 11, 6, 3);
    }
    QrBits data(size);
    for (int y = 0; y < size; ++y)
        for (int w = 0; w < data.words; ++w) {
            const int left = size - w * 64;
            const std::uint64_t inside = left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
            data.row(y)[w] = ~function.row(y)[w] & inside;
        }
    return data;
}

// The 15 format bits (level and mask, BCH-protected, XOR 0x5412).
int format_bits(char level, int mask) {
    const int level_bits = level == 'L' ? 1 : level == 'Q' ? 3 : level == 'H' ? 2 : 0;
    const int data = level_bits << 3 | mask;
    int rem = data;
    for (int i = 0; i < 10; ++i) rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return (data << 10 | rem) ^ 0x5412;
}

// Flips the format modules where `bits` has a one (both copies); in a
// transposed symbol when `columns`.
void flip_format(QrBits& symbol, int bits, bool columns) {
    const int size = symbol.size;
    const auto flip = [&](int x, int y, int i) {
        if (((bits >> i) & 1) == 0) return;
        if (columns) std::swap(x, y);
        symbol.row(y)[x >> 6] ^= std::uint64_t{1} << (x & 63);
    };
    for (int i = 0; i <= 5; ++i) flip(8, i, i);
    flip(8, 7, 6);
    flip(8, 8, 7);
    flip(7, 8, 8);
    for (int i = 9; i < 15; ++i) flip(14 - i, 8, i);
    for (int i = 0; i < 8; ++i) flip(size - 1 - i, 8, i);
    for (int i = 8; i < 15; ++i) flip(8, size - 15 + i, i);
}

// The last seven run lengths of a line, newest first.
class RunHistory {
public:
    void push(int length) {
        newest_ = (newest_ + 1) & 7U;
        runs_[newest_] = length;
    }
    int operator[](unsigned age) const { return runs_[(newest_ - age) & 7U]; }
    // Dark-light-dark 1:1:3:1:1 with four light modules before or after
    // (each side counts), the newest run being light.
    int finder_like() const {
        const RunHistory& h = *this;
        const int n = h[1];
        if (n <= 0 || h[2] != n || h[3] != n * 3 || h[4] != n || h[5] != n) return 0;
        return (h[0] >= n * 4 && h[6] >= n ? 1 : 0) + (h[6] >= n * 4 && h[0] >= n ? 1 : 0);
    }

private:
    std::array<int, 8> runs_{};
    unsigned newest_ = 0;
};

// Runs and finder-like patterns of one row or column. The light margin
// around the symbol counts as one symbol width of light modules at each end.
long line_penalty(const std::uint64_t* line, int words, int size) {
    Line change{};
    std::uint64_t carry = 0;
    for (int w = 0; w < words; ++w) {
        change[static_cast<std::size_t>(w)] = line[w] ^ ((line[w] << 1) | carry);
        carry = line[w] >> 63;
    }
    change[0] &= ~std::uint64_t{1};
    change[static_cast<std::size_t>(size >> 6)] |= std::uint64_t{1} << (size & 63);

    long score = 0;
    RunHistory history;
    bool dark = (line[0] & 1U) != 0;
    if (dark) history.push(size);
    int start = 0;
    for (int w = 0; w < words; ++w) {
        for (std::uint64_t ends = change[static_cast<std::size_t>(w)]; ends != 0; ends &= ends - 1) {
            const int end = w * 64 + std::countr_zero(ends);
            const int length = end - start;
            if (length >= 5) score += PENALTY_RUN + (length - 5);
            const bool last = end == size;
            if (dark) {
                history.push(length);
                if (last) {
                    history.push(size);
                    score += PENALTY_FINDER * history.finder_like();
                }
            } else {
                history.push(length + (start == 0 ? size : 0) + (last ? size : 0));
                score += PENALTY_FINDER * history.finder_like();
            }
            dark = !dark;
            start = end;
        }
    }
    return score;
}

long penalty(const QrBits& rows, const QrBits& columns) {
    const int size = rows.size;
    const int words = rows.words;
    long score = 0;
    for (int i = 0; i < size; ++i)
        score += line_penalty(rows.row(i), words, size) + line_penalty(columns.row(i), words, size);

    // 2 x 2 blocks, by their top-left module (x < size - 1).
    Line corner{};
    for (int w = 0; w < words; ++w) {
        const int left = size - 1 - w * 64;
        corner[static_cast<std::size_t>(w)] = left >= 64  ? ~std::uint64_t{0}
                                              : left <= 0 ? 0
                                                          : (std::uint64_t{1} << left) - 1;
    }
    long blocks = 0;
    for (int y = 0; y + 1 < size; ++y) {
        const std::uint64_t* a = rows.row(y);
        const std::uint64_t* b = rows.row(y + 1);
        for (int w = 0; w < words; ++w) {
            const std::uint64_t a_next = (a[w] >> 1) | (w + 1 < words ? a[w + 1] << 63 : 0);
            const std::uint64_t b_next = (b[w] >> 1) | (w + 1 < words ? b[w + 1] << 63 : 0);
            const std::uint64_t same = ~(a[w] ^ b[w]) & ~(a[w] ^ a_next) & ~(b[w] ^ b_next);
            blocks += std::popcount(same & corner[static_cast<std::size_t>(w)]);
        }
    }
    score += PENALTY_BLOCK * blocks;

    long dark = 0;
    for (const std::uint64_t word : rows.rows) dark += std::popcount(word);
    const long total = static_cast<long>(size) * size;
    const long steps = (std::labs(dark * 20 - total * 10) + total - 1) / total - 1;
    return score + PENALTY_BALANCE * steps;
}

QrBits transposed(const QrBits& bits) {
    QrBits out(bits.size);
    for (int y = 0; y < bits.size; ++y)
        for (int w = 0; w < bits.words; ++w)
            for (std::uint64_t set = bits.row(y)[w]; set != 0; set &= set - 1)
                out.set(y, w * 64 + std::countr_zero(set));
    return out;
}

// `with_mask_0` remasked with `mask`, as rows, or as columns of a transposed
// copy when `columns`.
void remask(const QrBits& with_mask_0, const QrBits& data, char level, int mask, bool columns, QrBits& out) {
    const MaskLines& lines = mask_lines();
    const auto& table = columns ? lines.columns : lines.rows;
    for (int i = 0; i < with_mask_0.size; ++i) {
        const Line& from = table[0][i % PERIOD];
        const Line& to = table[mask][i % PERIOD];
        for (int w = 0; w < with_mask_0.words; ++w) {
            const auto k = static_cast<std::size_t>(w);
            out.row(i)[w] = with_mask_0.row(i)[w] ^ (data.row(i)[w] & (from[k] ^ to[k]));
        }
    }
    flip_format(out, format_bits(level, 0) ^ format_bits(level, mask), columns);
}

}  // namespace

QrBits qr_with_best_mask(const QrBits& with_mask_0, char level, int* chosen) {
    const int size = with_mask_0.size;
    const QrBits data = data_modules(size);
    const QrBits columns_0 = transposed(with_mask_0);
    QrBits rows(size);
    QrBits columns(size);
    QrBits best;
    long best_score = LONG_MAX;
    int best_mask = 0;
    for (int mask = 0; mask < 8; ++mask) {
        remask(with_mask_0, data, level, mask, false, rows);
        remask(columns_0, data, level, mask, true, columns);
        const long score = penalty(rows, columns);
        if (score < best_score) {
            best_score = score;
            best_mask = mask;
            best = rows;
        }
    }
    if (chosen) *chosen = best_mask;
    return best;
}

}  // namespace vellora
