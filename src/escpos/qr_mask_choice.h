#pragma once

#include <cstdint>
#include <vector>

namespace vellora {

// The modules of a QR symbol, one bit each: row y holds module x in bit
// x % 64 of its word x / 64. Bits past the right edge stay 0.
struct QrBits {
    int size = 0;   // modules per side
    int words = 0;  // words per row
    std::vector<std::uint64_t> rows;

    QrBits() = default;
    explicit QrBits(int modules)
        : size(modules),
          words((modules + 63) / 64),
          rows(static_cast<std::size_t>(modules) * static_cast<std::size_t>((modules + 63) / 64)) {}
    const std::uint64_t* row(int y) const {
        return rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(words);
    }
    std::uint64_t* row(int y) { return rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(words); }
    bool at(int x, int y) const { return ((row(y)[x >> 6] >> (x & 63)) & 1U) != 0; }
    void set(int x, int y) { row(y)[x >> 6] |= std::uint64_t{1} << (x & 63); }
};

// The symbol as the automatic mask choice of QR codes leaves it: each of the
// eight masks is applied to the data modules of `with_mask_0` (the symbol
// encoded with mask 0 at error correction `level`, 'L', 'M', 'Q' or 'H'),
// with its format bits, and scored by the four penalty rules (runs of five
// or more, 2 x 2 blocks, finder-like patterns, dark/light balance); the
// lowest score wins, the first mask on ties. `chosen` receives its number.
QrBits qr_with_best_mask(const QrBits& with_mask_0, char level, int* chosen = nullptr);

}  // namespace vellora
