#pragma once

#include <optional>
#include <string_view>

namespace vellora {

// What the markers of a JPEG say before its pixels are decoded: enough to
// refuse a file that would make the decoder read or write out of bounds, or
// spend a pass over the picture per scan.
struct JpegScans {
    int components = 0;
    bool progressive = false;
    int scans = 0;
    // A Huffman table of more than 256 codes, or one cut short: the decoder
    // would write past its code table.
    bool bad_huffman_table = false;
    // A scan that decodes with a Huffman table no DHT segment gave codes to,
    // or a frame whose quantization table no DQT segment gave before a scan:
    // the decoder would read memory it never wrote.
    bool missing_huffman_table = false;
    bool missing_quantization_table = false;
};

// The markers of a JPEG, walked once; nothing for any other format. The
// decoder takes any number of 0xFF fill bytes before the start marker, so
// this does too: a picture it decodes is never one this walk passed over.
std::optional<JpegScans> inspect_jpeg(std::string_view bytes);

}  // namespace vellora
