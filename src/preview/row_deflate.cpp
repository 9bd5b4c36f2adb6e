#include "preview/row_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace vellora {

namespace {

constexpr std::size_t MIN_MATCH = 3;
constexpr std::size_t MAX_MATCH = 258;
constexpr std::size_t MAX_DISTANCE = 32768;
// Tokens per block: bounds the memory a tall picture takes, and lets each
// part of a long receipt have codes of its own.
constexpr std::size_t BLOCK_TOKENS = std::size_t{1} << 14;
constexpr int LITERAL_CODES = 286;
constexpr int DISTANCE_CODES = 30;
constexpr int LENGTH_CODES = 19;
constexpr int END_OF_BLOCK = 256;

constexpr std::uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t DISTANCE_BASE[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which the code lengths of the code length code are sent.
constexpr std::uint8_t LENGTH_CODE_ORDER[LENGTH_CODES] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

// The length code (0-28, sent as 257 + code) of each match length.
constexpr auto LENGTH_CODE = [] {
    std::array<std::uint8_t, MAX_MATCH + 1> codes{};
    int code = 0;
    for (std::size_t length = MIN_MATCH; length <= MAX_MATCH; ++length) {
        while (code < 28 && LENGTH_BASE[code + 1] <= length) ++code;
        codes[length] = static_cast<std::uint8_t>(code);
    }
    return codes;
}();

int distance_code(std::size_t distance) {
    int code = DISTANCE_CODES - 1;
    while (DISTANCE_BASE[code] > distance) --code;
    return code;
}

// How many bytes from a on equal those from b (or the byte `fill` when b
// is null), at most `limit`; eight at a time.
std::size_t same_bytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t fill, std::size_t limit) {
    // Most looks inside a line of text fail at the first byte.
    if (limit == 0 || a[0] != (b ? b[0] : fill)) return 0;
    const std::uint64_t filled = 0x0101010101010101ull * fill;
    std::size_t n = 0;
    for (; n + 8 <= limit; n += 8) {
        std::uint64_t x, y = filled;
        std::memcpy(&x, a + n, 8);
        if (b) std::memcpy(&y, b + n, 8);
        if (x != y) {
            const std::uint64_t differ = x ^ y;
            // The first byte in memory is the lowest on little-endian
            // machines, the highest on others.
            const int bit =
                std::endian::native == std::endian::little ? std::countr_zero(differ) : std::countl_zero(differ);
            return n + static_cast<std::size_t>(bit / 8);
        }
    }
    while (n < limit && a[n] == (b ? b[n] : fill)) ++n;
    return n;
}

// Eight bytes from p, the first in the lowest bits.
std::uint64_t load_bytes(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t reversed = 0;
        for (int k = 0; k < 8; ++k, v >>= 8) reversed = reversed << 8 | (v & 0xFF);
        v = reversed;
    }
    return v;
}

// Bit k set where a[k] equals b[k], for k from 0 to 7.
std::uint64_t equal_bytes(const std::uint8_t* a, const std::uint8_t* b) {
    constexpr std::uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = load_bytes(a) ^ load_bytes(b);
    // 0x80 in each byte that is zero, and only there (no carry between bytes).
    const std::uint64_t zero = ~(((x & LOW7) + LOW7) | x | LOW7);
    // Byte k's top bit to bit 56 + k: the products never overlap.
    return ((zero >> 7) * 0x0102040810204080ull) >> 56;
}

// Where a match may start in a row: bit k % 64 of word k / 64 is set when
// the three bytes from k on all equal the byte before k (a run) or the row
// above (a stretch the same). Every other byte is a literal, found without
// looking at it byte by byte. `data` and `up` may be read 1 byte before and
// 8 bytes past the row; `words` holds row_length / 64 + 2 words.
void find_match_starts(const std::uint8_t* data, const std::uint8_t* up, std::size_t row_length,
                       std::vector<std::uint64_t>& runs, std::vector<std::uint64_t>& sames,
                       std::vector<std::uint64_t>& starts) {
    std::fill(runs.begin(), runs.end(), 0);
    std::fill(sames.begin(), sames.end(), 0);
    for (std::size_t k = 0; k < row_length; k += 8) {
        runs[k / 64] |= equal_bytes(data + k, data + k - 1) << (k % 64);
        if (up) sames[k / 64] |= equal_bytes(data + k, up + k) << (k % 64);
    }
    runs[0] &= ~std::uint64_t{1};  // the first byte has none before it
    // Nothing past the row: its padding may look the same.
    const std::size_t last = row_length / 64;
    const std::uint64_t inside = row_length % 64 ? (std::uint64_t{1} << (row_length % 64)) - 1 : 0;
    runs[last] &= inside;
    sames[last] &= inside;
    for (std::size_t w = 0; w <= last; ++w) {
        const auto three = [&](const std::vector<std::uint64_t>& e) {
            return e[w] & (e[w] >> 1 | e[w + 1] << 63) & (e[w] >> 2 | e[w + 1] << 62);
        };
        starts[w] = three(runs) | three(sames);
    }
}

// A literal byte (distance 0) or a match of `value` bytes `distance` back,
// with the distance's code.
// All three 16 bits wide: a byte-wide store could alias anything, and
// would make the compiler read the block's count again after each token.
struct Token {
    std::uint16_t value;
    std::uint16_t distance;
    std::uint16_t distance_code;
};

// Bits go out least significant first, as deflate packs them, four bytes
// at a time into a small staging area that goes to the output when full:
// appending four bytes at a time to a string costs more than writing them.
class BitWriter {
public:
    explicit BitWriter(std::string& out) : out_(out) {}
    // At most 32 bits at a time.
    void put(std::uint32_t bits, int count) {
        pending_ |= static_cast<std::uint64_t>(bits) << used_;
        used_ += count;
        if (used_ >= 32) {
            char* p = staged_ + staged_count_;
            p[0] = static_cast<char>(pending_);
            p[1] = static_cast<char>(pending_ >> 8);
            p[2] = static_cast<char>(pending_ >> 16);
            p[3] = static_cast<char>(pending_ >> 24);
            staged_count_ += 4;
            if (staged_count_ == sizeof staged_) flush();
            pending_ >>= 32;
            used_ -= 32;
        }
    }
    void finish() {
        flush();
        for (; used_ > 0; used_ -= 8) {
            out_.push_back(static_cast<char>(pending_ & 0xFF));
            pending_ >>= 8;
        }
        pending_ = 0;
        used_ = 0;
    }

private:
    void flush() {
        out_.append(staged_, staged_count_);
        staged_count_ = 0;
    }
    std::string& out_;
    std::uint64_t pending_ = 0;
    int used_ = 0;
    std::size_t staged_count_ = 0;
    char staged_[4096];
};

// Huffman code lengths for the frequencies, none longer than `limit`; 0 for
// unused symbols. When the tree is too deep, the frequencies are flattened
// (halved, kept above 0) until it fits: rare for real pictures, and the
// codes stay valid either way.
// The two lightest nodes are merged until one is left, ties going to the
// node numbered first (leaves in symbol order, then merged nodes as they are
// made). Merged nodes are made in order of weight, so the leaves sorted and
// the merged nodes in the order made are two queues whose fronts hold the
// lightest: no heap, and no allocation.
template <std::size_t N>
std::array<std::uint8_t, N> code_lengths(std::array<std::uint32_t, N> freq, int limit) {
    for (;;) {
        std::array<std::uint64_t, 2 * N> weight;
        std::array<int, 2 * N> parent;
        std::array<int, N> symbol_node;
        std::array<int, N> leaves;
        int count = 0;
        for (std::size_t s = 0; s < N; ++s) {
            symbol_node[s] = -1;
            if (freq[s] == 0) continue;
            symbol_node[s] = count;
            weight[static_cast<std::size_t>(count)] = freq[s];
            leaves[static_cast<std::size_t>(count)] = count;
            ++count;
        }
        const int leaf_count = count;
        const auto w = [&](int node) { return weight[static_cast<std::size_t>(node)]; };
        std::sort(leaves.begin(), leaves.begin() + leaf_count,
                  [&](int a, int b) { return w(a) < w(b) || (w(a) == w(b) && a < b); });
        int next_leaf = 0;
        int next_merged = leaf_count;
        const auto lightest = [&] {
            if (next_leaf < leaf_count &&
                (next_merged == count || w(leaves[static_cast<std::size_t>(next_leaf)]) <= w(next_merged)))
                return leaves[static_cast<std::size_t>(next_leaf++)];
            return next_merged++;
        };
        while ((leaf_count - next_leaf) + (count - next_merged) > 1) {
            const int a = lightest();
            const int b = lightest();
            weight[static_cast<std::size_t>(count)] = w(a) + w(b);
            parent[static_cast<std::size_t>(a)] = parent[static_cast<std::size_t>(b)] = count;
            ++count;
        }
        // A parent always comes after its children, so depths fill from the root down.
        std::array<int, 2 * N> depth;
        for (int k = count; k-- > 0;)
            depth[static_cast<std::size_t>(k)] =
                k == count - 1 ? 0 : depth[static_cast<std::size_t>(parent[static_cast<std::size_t>(k)])] + 1;
        std::array<std::uint8_t, N> lengths{};
        int deepest = 0;
        for (std::size_t s = 0; s < N; ++s) {
            if (symbol_node[s] < 0) continue;
            const int d = std::max(1, depth[static_cast<std::size_t>(symbol_node[s])]);
            lengths[s] = static_cast<std::uint8_t>(std::min(d, 255));
            deepest = std::max(deepest, d);
        }
        if (deepest <= limit) return lengths;
        for (std::uint32_t& f : freq)
            if (f > 0) f = (f >> 1) | 1;
    }
}

// Canonical codes for the lengths, bit-reversed for the least-significant-first writer.
template <std::size_t N>
std::array<std::uint16_t, N> canonical_codes(const std::array<std::uint8_t, N>& lengths) {
    int count[16] = {};
    for (std::uint8_t l : lengths) ++count[l];
    count[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::array<std::uint16_t, N> codes{};
    for (std::size_t s = 0; s < N; ++s) {
        const int l = lengths[s];
        if (l == 0) continue;
        const int c = next[l]++;
        int reversed = 0;
        for (int b = 0; b < l; ++b) reversed |= ((c >> b) & 1) << (l - 1 - b);
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
    return codes;
}

// Every code gets two symbols at least, so that each is complete and any
// decoder takes it.
template <std::size_t N>
void at_least_two(std::array<std::uint32_t, N>& freq) {
    auto used = std::count_if(freq.begin(), freq.end(), [](std::uint32_t f) { return f != 0; });
    for (std::size_t s = 0; s < N && used < 2; ++s)
        if (freq[s] == 0) {
            freq[s] = 1;
            ++used;
        }
}

// One block with dynamic Huffman codes (RFC 1951, 3.2.7).
void write_block(BitWriter& out, std::span<const Token> tokens, bool last) {
    std::array<std::uint32_t, LITERAL_CODES> literal_freq{};
    std::array<std::uint32_t, DISTANCE_CODES> distance_freq{};
    for (const Token& t : tokens) {
        if (t.distance == 0) {
            ++literal_freq[t.value];
        } else {
            ++literal_freq[257 + LENGTH_CODE[t.value]];
            ++distance_freq[t.distance_code];
        }
    }
    literal_freq[END_OF_BLOCK] = 1;
    at_least_two(literal_freq);
    at_least_two(distance_freq);
    const auto literal_lengths = code_lengths(literal_freq, 15);
    const auto distance_lengths = code_lengths(distance_freq, 15);
    const auto literal_codes = canonical_codes(literal_lengths);
    const auto distance_codes = canonical_codes(distance_lengths);

    int literal_count = LITERAL_CODES;
    while (literal_count > 257 && literal_lengths[static_cast<std::size_t>(literal_count - 1)] == 0) --literal_count;
    int distance_count = DISTANCE_CODES;
    while (distance_count > 1 && distance_lengths[static_cast<std::size_t>(distance_count - 1)] == 0) --distance_count;

    // Both lists of lengths, run-length coded: 16 repeats the last length
    // 3-6 times, 17 and 18 give 3-10 and 11-138 zeros.
    std::array<std::uint8_t, LITERAL_CODES + DISTANCE_CODES> all;
    std::copy(literal_lengths.begin(), literal_lengths.begin() + literal_count, all.begin());
    std::copy(distance_lengths.begin(), distance_lengths.begin() + distance_count, all.begin() + literal_count);
    const std::size_t all_count = static_cast<std::size_t>(literal_count + distance_count);
    std::array<std::pair<std::uint8_t, std::uint8_t>, LITERAL_CODES + DISTANCE_CODES>
        coded;  // symbol, extra bits' value
    std::size_t coded_count = 0;
    for (std::size_t i = 0; i < all_count;) {
        const std::uint8_t v = all[i];
        std::size_t run = 1;
        while (i + run < all_count && all[i + run] == v) ++run;
        if (v == 0 && run >= 3) {
            const std::size_t r = std::min<std::size_t>(run, 138);
            coded[coded_count++] = {r >= 11 ? 18 : 17, static_cast<std::uint8_t>(r >= 11 ? r - 11 : r - 3)};
            i += r;
        } else if (v != 0 && run >= 4) {
            const std::size_t r = std::min<std::size_t>(run - 1, 6);
            coded[coded_count++] = {v, 0};
            coded[coded_count++] = {16, static_cast<std::uint8_t>(r - 3)};
            i += 1 + r;
        } else {
            coded[coded_count++] = {v, 0};
            ++i;
        }
    }
    std::array<std::uint32_t, LENGTH_CODES> length_freq{};
    for (std::size_t k = 0; k < coded_count; ++k) ++length_freq[coded[k].first];
    at_least_two(length_freq);
    const auto length_lengths = code_lengths(length_freq, 7);
    const auto length_codes = canonical_codes(length_lengths);
    int length_count = LENGTH_CODES;
    while (length_count > 4 && length_lengths[LENGTH_CODE_ORDER[length_count - 1]] == 0) --length_count;

    out.put(last ? 1 : 0, 1);
    out.put(2, 2);
    out.put(static_cast<std::uint32_t>(literal_count - 257), 5);
    out.put(static_cast<std::uint32_t>(distance_count - 1), 5);
    out.put(static_cast<std::uint32_t>(length_count - 4), 4);
    for (int k = 0; k < length_count; ++k) out.put(length_lengths[LENGTH_CODE_ORDER[k]], 3);
    for (std::size_t k = 0; k < coded_count; ++k) {
        const auto [symbol, extra] = coded[k];
        out.put(length_codes[symbol], length_lengths[symbol]);
        if (symbol == 16) out.put(extra, 2);
        if (symbol == 17) out.put(extra, 3);
        if (symbol == 18) out.put(extra, 7);
    }
    // Each match length as one put: its symbol's code, then its extra bits.
    std::array<std::uint32_t, MAX_MATCH + 1> length_bits;
    std::array<std::uint8_t, MAX_MATCH + 1> length_bit_count;
    for (std::size_t v = MIN_MATCH; v <= MAX_MATCH; ++v) {
        const int lc = LENGTH_CODE[v];
        const auto symbol = static_cast<std::size_t>(257 + lc);
        length_bits[v] = literal_codes[symbol] | static_cast<std::uint32_t>(v - LENGTH_BASE[lc])
                                                     << literal_lengths[symbol];
        length_bit_count[v] = static_cast<std::uint8_t>(literal_lengths[symbol] + LENGTH_EXTRA[lc]);
    }
    for (const Token& t : tokens) {
        if (t.distance == 0) {
            out.put(literal_codes[t.value], literal_lengths[t.value]);
            continue;
        }
        out.put(length_bits[t.value], length_bit_count[t.value]);
        const std::size_t dc = t.distance_code;
        out.put(distance_codes[dc] | static_cast<std::uint32_t>(t.distance - DISTANCE_BASE[dc]) << distance_lengths[dc],
                distance_lengths[dc] + DISTANCE_EXTRA[dc]);
    }
    out.put(literal_codes[END_OF_BLOCK], literal_lengths[END_OF_BLOCK]);
}

// The calling thread's token block. Its size does not depend on the
// picture, so keeping it costs the same after any picture, while a fresh one
// for every picture is memory the system maps and clears again each time.
Token* thread_token_block() {
    thread_local std::vector<Token> block(BLOCK_TOKENS);
    return block.data();
}

class Tokens {
public:
    explicit Tokens(BitWriter& out) : out_(out), block_(thread_token_block()) {}
    void literal(std::uint8_t byte) { push({byte, 0, 0}); }
    // Literals for `count` bytes, a block's room at a time.
    void literals(const std::uint8_t* bytes, std::size_t count) {
        while (count > 0) {
            const std::size_t n = std::min(count, BLOCK_TOKENS - count_);
            Token* t = block_ + count_;
            for (std::size_t k = 0; k < n; ++k) t[k] = {bytes[k], 0, 0};
            count_ += n;
            bytes += n;
            count -= n;
            if (count_ == BLOCK_TOKENS) write(false);
        }
    }
    // A match of any length from MIN_MATCH on, sent as matches of at most
    // MAX_MATCH bytes none of which is shorter than MIN_MATCH.
    void match(std::size_t length, std::size_t distance) {
        if (distance != last_distance_) {
            last_distance_ = distance;
            last_code_ = static_cast<std::uint16_t>(distance_code(distance));
        }
        while (length > 0) {
            std::size_t piece = std::min(length, MAX_MATCH);
            if (length - piece > 0 && length - piece < MIN_MATCH) piece -= MIN_MATCH;
            push({static_cast<std::uint16_t>(piece), static_cast<std::uint16_t>(distance), last_code_});
            length -= piece;
        }
    }
    void finish() { write(true); }

private:
    void push(Token t) {
        block_[count_++] = t;
        if (count_ == BLOCK_TOKENS) write(false);
    }
    void write(bool last) {
        write_block(out_, {block_, count_}, last);
        count_ = 0;
    }
    BitWriter& out_;
    Token* block_;
    std::size_t count_ = 0;
    std::size_t last_distance_ = 0;
    std::uint16_t last_code_ = 0;
};

}  // namespace

void deflate_rows(std::string& out, std::size_t row_length, std::size_t rows,
                  const std::function<void(std::size_t, std::uint8_t*)>& fill_row) {
    // A receipt's stream is about a fifth of its rows; one allocation then
    // serves it, instead of copies as it grows.
    out.reserve(out.size() + deflate_rows_estimate(row_length, rows));
    out += "\x78\x01";  // deflate, 32 kB window, no dictionary
    BitWriter bits(out);
    Tokens tokens(bits);
    // Matches with the row above need it within the window.
    const bool above_in_reach = row_length <= MAX_DISTANCE;
    // Each row with a byte of padding before it and eight after, for
    // find_match_starts.
    constexpr std::size_t PAD_BEFORE = 8;
    std::vector<std::uint8_t> above_buffer(row_length + PAD_BEFORE + 8), row_buffer(row_length + PAD_BEFORE + 8);
    const std::size_t words = row_length / 64 + 2;
    std::vector<std::uint64_t> runs(words), sames(words), starts(words);
    std::size_t same_rows = 0;  // rows the same as the one before them, not yet sent
    const auto send_same_rows = [&] {
        if (same_rows * row_length >= MIN_MATCH) {
            tokens.match(same_rows * row_length, row_length);
        } else {  // too short for a match (rows of one or two bytes)
            for (std::size_t r = 0; r < same_rows; ++r)
                for (std::size_t k = 0; k < row_length; ++k) tokens.literal(above_buffer[PAD_BEFORE + k]);
        }
        same_rows = 0;
    };
    std::uint32_t adler = static_cast<std::uint32_t>(adler32(0L, Z_NULL, 0));
    std::uint32_t row_adler = adler;
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint8_t* const data = row_buffer.data() + PAD_BEFORE;
        const std::uint8_t* const up = above_buffer.data() + PAD_BEFORE;
        fill_row(y, data);
        const bool has_above = above_in_reach && y > 0;
        if (has_above && std::memcmp(data, up, row_length) == 0) {
            adler = static_cast<std::uint32_t>(adler32_combine(adler, row_adler, static_cast<z_off_t>(row_length)));
            ++same_rows;
            continue;
        }
        // Each new row is summed once; a row repeated adds its sum again.
        row_adler = static_cast<std::uint32_t>(adler32(adler32(0L, Z_NULL, 0), data, static_cast<uInt>(row_length)));
        adler = static_cast<std::uint32_t>(adler32_combine(adler, row_adler, static_cast<z_off_t>(row_length)));
        // Rows the same as the one above: one match over all of them.
        send_same_rows();
        // Within the row: the longer of a run of the byte before and a
        // stretch the same as the row above; literals up to where one may start.
        find_match_starts(data, has_above ? up : nullptr, row_length, runs, sames, starts);
        for (std::size_t k = 0; k < row_length;) {
            std::size_t w = k / 64;
            std::uint64_t ahead = starts[w] & (~std::uint64_t{0} << (k % 64));
            while (ahead == 0 && ++w * 64 < row_length) ahead = starts[w];
            const std::size_t start = ahead ? w * 64 + static_cast<std::size_t>(std::countr_zero(ahead)) : row_length;
            tokens.literals(data + k, start - k);
            k = start;
            if (k == row_length) break;
            const std::size_t limit = std::min(row_length - k, MAX_MATCH);
            const std::size_t run = k > 0 ? same_bytes(data + k, nullptr, data[k - 1], limit) : 0;
            // A run across the rest of the row (white paper) needs no other look.
            const std::size_t same = has_above && run < limit ? same_bytes(data + k, up + k, 0, limit) : 0;
            const std::size_t longest = std::max(run, same);
            if (longest >= MIN_MATCH) {
                tokens.match(longest, run >= same ? 1 : row_length);
                k += longest;
            } else {
                tokens.literal(data[k]);
                ++k;
            }
        }
        row_buffer.swap(above_buffer);
    }
    send_same_rows();
    tokens.finish();
    bits.finish();
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((adler >> shift) & 0xFF));
}

}  // namespace vellora
