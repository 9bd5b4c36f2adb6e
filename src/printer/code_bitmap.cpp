#include "printer/code_bitmap.h"

#include <algorithm>

namespace vellora {

void CodeBitmap::fill(int x, int y, int w, int h) {
    for (int yy = std::max(0, y); yy < std::min(height, y + h); ++yy)
        for (int xx = std::max(0, x); xx < std::min(width, x + w); ++xx) set(xx, yy);
}

Bytes raster_command(const CodeBitmap& bitmap) {
    const int row_bytes = bitmap.row_bytes();
    // Width in bytes, then height in dots, low byte first: a height of 300 is sent as 0x2C 0x01.
    Bytes out{'\x1d', 'v', '0', '\x00',
              static_cast<char>(row_bytes & 0xFF), static_cast<char>(row_bytes >> 8),
              static_cast<char>(bitmap.height & 0xFF), static_cast<char>(bitmap.height >> 8)};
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
