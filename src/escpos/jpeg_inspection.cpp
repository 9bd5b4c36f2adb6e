#include "escpos/jpeg_inspection.h"

#include <algorithm>
#include <cstddef>

namespace vellora {

namespace {

// Bit t: table t (0-3) was given (a Huffman table with at least one code).
struct JpegTablesSeen {
    unsigned dc = 0;
    unsigned ac = 0;
    unsigned quantization = 0;
};

// The quantization tables of one DQT segment, bytes [begin, end) after its length.
void note_quantization_tables(const unsigned char* b, std::size_t begin, std::size_t end, JpegTablesSeen& seen) {
    for (std::size_t p = begin; p < end;) {
        const std::size_t size = 1 + ((b[p] >> 4) != 0 ? 128 : 64);
        if (p + size > end) return;
        if ((b[p] & 0x0F) < 4) seen.quantization |= 1u << (b[p] & 0x0F);
        p += size;
    }
}

// The tables of one DHT segment, bytes [begin, end) after its length; the
// ones with codes are added to `seen`.
bool huffman_tables_fit(const unsigned char* b, std::size_t begin, std::size_t end, JpegTablesSeen& seen) {
    std::size_t p = begin;
    while (p < end) {
        if (p + 17 > end) return false;
        std::size_t codes = 0;
        for (std::size_t k = 1; k <= 16; ++k) codes += b[p + k];
        if (codes > 256) return false;
        const unsigned table = b[p] & 0x0F;
        if (codes > 0 && table < 4) (b[p] >> 4 == 0 ? seen.dc : seen.ac) |= 1u << table;
        p += 17 + codes;
    }
    return p == end;
}

// Whether every table that the scan header at [begin, end) decodes with was
// given codes. Progressive scans use only the DC tables (first DC pass) or
// only the AC tables (AC passes).
bool scan_tables_given(const unsigned char* b, std::size_t begin, std::size_t end, bool progressive,
                       const JpegTablesSeen& seen) {
    if (begin >= end) return false;
    const std::size_t components = b[begin];
    const std::size_t after = begin + 1 + 2 * components;
    if (after + 3 > end) return false;
    const bool dc_pass = b[after] == 0;  // spectral selection starts at 0
    const bool first_pass = (b[after + 2] >> 4) == 0;
    const bool uses_dc = !progressive || (dc_pass && first_pass);
    const bool uses_ac = !progressive || !dc_pass;
    for (std::size_t c = 0; c < components; ++c) {
        const unsigned tables = b[begin + 2 + 2 * c];
        if (uses_dc && ((tables >> 4) > 3 || !(seen.dc & (1u << (tables >> 4))))) return false;
        if (uses_ac && ((tables & 0x0F) > 3 || !(seen.ac & (1u << (tables & 0x0F))))) return false;
    }
    return true;
}

// Counts the scans of a JPEG by walking its markers (entropy-coded data
// skipped), without decoding anything.
JpegScans count_jpeg_scans(std::string_view bytes) {
    JpegScans found;
    JpegTablesSeen seen;
    unsigned frame_quantization = 0;  // the tables the frame's components use
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 2;  // after SOI
    while (i + 1 < n) {
        if (b[i] != 0xFF) {
            ++i;  // garbage between segments, as decoders skip it
            continue;
        }
        const unsigned char marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0xD9) break;                                           // EOI
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (i + 1 >= n) break;
        const std::size_t length = (std::size_t{b[i]} << 8) | b[i + 1];
        if (length < 2) break;
        const bool start_of_frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (start_of_frame && i + 7 < n) {
            found.components = b[i + 7];
            found.progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
            frame_quantization = 0;
            for (std::size_t c = 0; c < std::size_t{b[i + 7]} && i + 10 + 3 * c < n; ++c)
                frame_quantization |= 1u << (b[i + 10 + 3 * c] & 0x0F);
        }
        if (marker == 0xDB) note_quantization_tables(b, i + 2, std::min(i + length, n), seen);
        if (marker == 0xC4 && (i + length > n || !huffman_tables_fit(b, i + 2, i + length, seen)))
            found.bad_huffman_table = true;
        if (marker == 0xDA && !scan_tables_given(b, i + 2, std::min(i + length, n), found.progressive, seen))
            found.missing_huffman_table = true;
        if (marker == 0xDA && (frame_quantization & ~seen.quantization) != 0) found.missing_quantization_table = true;
        i += length;
        if (marker != 0xDA) continue;
        ++found.scans;
        // Entropy-coded data runs to the next marker other than a stuffed
        // 0xFF00 or a restart marker.
        while (i + 1 < n) {
            if (b[i] == 0xFF && b[i + 1] != 0x00 && !(b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) && b[i + 1] != 0xFF) break;
            ++i;
        }
    }
    return found;
}

}  // namespace

std::optional<JpegScans> inspect_jpeg(std::string_view bytes) {
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != 0xFF) return std::nullopt;
    std::size_t soi = 1;
    while (soi < bytes.size() && static_cast<unsigned char>(bytes[soi]) == 0xFF) ++soi;
    if (soi >= bytes.size() || static_cast<unsigned char>(bytes[soi]) != 0xD8) return std::nullopt;
    return count_jpeg_scans(bytes.substr(soi - 1));
}

}  // namespace vellora
