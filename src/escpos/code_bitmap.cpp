#include "escpos/code_bitmap.h"

#include <algorithm>

namespace vellora {

void CodeBitmap::fill(int x, int y, int w, int h) {
    const int left = std::max(0, x);
    const int right = std::min(width, x + w);  // past the last dot
    if (left >= right) return;
    // Whole bytes at once: the picture is made of wide runs (bars, modules).
    const int first = left >> 3;
    const int last = (right - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFF >> (left & 7));
    const auto tail = static_cast<std::uint8_t>(0xFF << (7 - ((right - 1) & 7)));
    for (int yy = std::max(0, y); yy < std::min(height, y + h); ++yy) {
        std::uint8_t* row = bits.data() + static_cast<std::size_t>(yy) * static_cast<std::size_t>(row_bytes());
        if (first == last) {
            row[first] |= static_cast<std::uint8_t>(head & tail);
            continue;
        }
        row[first] |= head;
        std::fill(row + first + 1, row + last, std::uint8_t{0xFF});
        row[last] |= tail;
    }
}

void CodeBitmap::repeat_row(int y, int times) {
    const auto bytes = static_cast<std::size_t>(row_bytes());
    const auto from = bits.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * bytes);
    for (int i = 1; i <= times && y + i < height; ++i)
        std::copy(from, from + static_cast<std::ptrdiff_t>(bytes),
                  bits.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + i) * bytes));
}

Bytes raster_command(const CodeBitmap& bitmap) {
    const int row_bytes = bitmap.row_bytes();
    Bytes out{'\x1d',
              'v',
              '0',
              '\x00',
              static_cast<char>(row_bytes & 0xFF),
              static_cast<char>(row_bytes >> 8),
              static_cast<char>(bitmap.height & 0xFF),
              static_cast<char>(bitmap.height >> 8)};
    out.append(reinterpret_cast<const char*>(bitmap.bits.data()), bitmap.bits.size());
    return out;
}

std::string_view justification(std::string_view align) {
    return align == "center" ? ESC_CENTER : align == "right" ? ESC_RIGHT : ESC_LEFT;
}

Bytes justified_raster(const CodeBitmap& bitmap, std::string_view align) {
    Bytes out(justification(align));
    out += raster_command(bitmap);
    out += ESC_LEFT;
    out += '\n';
    return out;
}

}  // namespace vellora
