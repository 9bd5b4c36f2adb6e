#pragma once

#include <string_view>

namespace vellora::platform {

// Makes the console (when there is one) show UTF-8 text. Never fails.
void enable_utf8_console() noexcept;

}  // namespace vellora::platform

namespace vellora::platform {

// False when the process runs without a standard output (a Windows service).
bool has_standard_output() noexcept;

// Writes one line of UTF-8 text and a line end to the standard output, whole,
// then flushes. On a Windows console the text goes as UTF-16, so accents show
// whatever the C runtime would do to the bytes. Without an output it does nothing.
void write_standard_output_line(std::string_view utf8) noexcept;

// The platform identifier written in diagnostics: "win32" or "linux".
const char* platform_identifier() noexcept;

}  // namespace vellora::platform
