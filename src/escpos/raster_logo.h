#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "escpos/escpos_commands.h"

namespace vellora {

// A byte string handed over as an image source (Base64 data or an image
// file's bytes), as opposed to text.
struct ImageBytes {
    std::string_view bytes;
};

// Text (Base64, a data URL or a file path), bytes, or anything else (refused).
using ImageSource = std::variant<std::monostate, std::string_view, ImageBytes>;

// The raster bit image (GS v 0) that prints the picture, with its
// justification: ESC a, header, rows, ESC a 0, LF. Dark parts print as dots;
// transparent parts print nothing. A picture wider than `max_width_px` is
// scaled down to it. Never throws: every failure is logged and gives nothing.
std::optional<Bytes> image_to_escpos(const ImageSource& image_source, int max_width_px = 384,
                                     std::string_view align = "center");

// While it lives, each conversion on this thread that gives nothing notes
// why, in French, with the text it was given: a caller that must tell its
// user which logo was left out finds it by that text's address.
class LogoFailureLog {
public:
    LogoFailureLog();
    ~LogoFailureLog();
    LogoFailureLog(const LogoFailureLog&) = delete;
    LogoFailureLog& operator=(const LogoFailureLog&) = delete;

    // Why the conversion of exactly this text (same address) gave nothing;
    // null when it was converted or never tried.
    const std::string* reason_for(std::string_view source) const;

private:
    friend void note_logo_failure(const char* source, std::string reason);
    LogoFailureLog* previous_;
    std::unordered_map<const char*, std::string> failures_;  // by the text source's data
};

}  // namespace vellora
