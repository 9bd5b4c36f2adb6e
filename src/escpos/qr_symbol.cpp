#include "escpos/qr_symbol.h"

#include "escpos/qr_mask_choice.h"

#include <qrcodegen/qrcodegen.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace vellora {

namespace {

qrcodegen::QrCode::Ecc ecc(QrLevel level) {
    switch (level) {
        case 'L': return qrcodegen::QrCode::Ecc::LOW;
        case 'Q': return qrcodegen::QrCode::Ecc::QUARTILE;
        case 'H': return qrcodegen::QrCode::Ecc::HIGH;
        default: return qrcodegen::QrCode::Ecc::MEDIUM;
    }
}

// GS ( k pL pH cn fn and the parameters, for cn = 49 (QR code).
void append_function(Bytes& out, char fn, std::string_view parameters) {
    const std::size_t length = parameters.size() + 2;
    out += "\x1d(k";
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>((length >> 8) & 0xFF);
    out += '1';
    out += fn;
    out += parameters;
}

}  // namespace

std::optional<QrMatrix> qr_matrix(std::string_view data, QrLevel level) {
    // Text without NUL bytes gets the most compact modes (numeric,
    // alphanumeric, bytes), as printers choose them; other data is bytes.
    std::vector<qrcodegen::QrSegment> segments;
    if (data.find('\0') == std::string_view::npos) {
        segments = qrcodegen::QrSegment::makeSegments(std::string(data).c_str());
    } else {
        segments.push_back(qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(data.begin(), data.end())));
    }
    try {
        // Mask 0 here; the mask the generator would choose is found from it
        // (qr_mask_choice.h), many times faster than its own search.
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeSegments(segments, ecc(level), 1, 40, 0, false);
        QrBits with_mask_0(code.getSize());
        for (int y = 0; y < with_mask_0.size; ++y)
            for (int x = 0; x < with_mask_0.size; ++x)
                if (code.getModule(x, y)) with_mask_0.set(x, y);
        const QrBits chosen = qr_with_best_mask(with_mask_0, level);
        QrMatrix matrix;
        matrix.size = chosen.size;
        matrix.dark.resize(static_cast<std::size_t>(matrix.size) * static_cast<std::size_t>(matrix.size));
        for (int y = 0; y < matrix.size; ++y)
            for (int x = 0; x < matrix.size; ++x)
                matrix.dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(matrix.size) +
                            static_cast<std::size_t>(x)] = chosen.at(x, y);
        return matrix;
    } catch (const qrcodegen::data_too_long&) {
        return std::nullopt;
    }
}

int qr_capacity(QrLevel level) {
    switch (level) {
        case 'L': return 2953;
        case 'Q': return 1663;
        case 'H': return 1273;
        default: return 2331;
    }
}

Bytes qr_native_commands(std::string_view data, int module_size, QrLevel level) {
    Bytes out;
    out.reserve(data.size() + 40);
    append_function(out, 'A', std::string_view("2\0", 2));                      // 165: model 2
    append_function(out, 'C', std::string(1, static_cast<char>(module_size)));  // 167: module size
    const char levels[] = {'0', '1', '2', '3'};                                 // 169: L, M, Q, H
    append_function(out, 'E', std::string(1, levels[level == 'L' ? 0 : level == 'Q' ? 2 : level == 'H' ? 3 : 1]));
    std::string store(1, '0');
    store += data;
    append_function(out, 'P', store);  // 180: store
    append_function(out, 'Q', "0");    // 181: print
    return out;
}

CodeBitmap qr_bitmap(const QrMatrix& matrix, int module_size, int max_dots) {
    const int modules = matrix.size + 2 * QR_QUIET_MODULES;
    const int size = std::max(1, std::min(module_size, max_dots / modules));
    CodeBitmap bitmap(modules * size, modules * size);
    for (int y = 0; y < matrix.size; ++y) {
        const int top = (y + QR_QUIET_MODULES) * size;
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.at(x, y)) bitmap.fill((x + QR_QUIET_MODULES) * size, top, size, 1);
        bitmap.repeat_row(top, size - 1);
    }
    return bitmap;
}

}  // namespace vellora
