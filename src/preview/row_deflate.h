#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vellora {

// Appends to `out` a zlib stream of a picture's scanlines: `rows` rows of
// `row_length` bytes (filter byte included), each written by fill_row(y, row)
// when its turn comes, so the whole scanline data never needs to be in memory
// at once. Made for thermal paper, where most rows are white or repeat the row
// above: rows the same as the one above become one match, and so do a run of
// one byte and a stretch the same as the row above; other bytes are literals,
// with Huffman codes made for each block. Several times faster than zlib's
// fastest level on such pictures, for a somewhat larger file.
void deflate_rows(std::string& out, std::size_t row_length, std::size_t rows,
                  const std::function<void(std::size_t, std::uint8_t*)>& fill_row);

// The room deflate_rows makes in `out` for a receipt's stream, so that a
// caller writing more around it can make room for all of it at once.
inline std::size_t deflate_rows_estimate(std::size_t row_length, std::size_t rows) {
    return row_length * rows / 4 + 64;
}

}  // namespace vellora
