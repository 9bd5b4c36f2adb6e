#pragma once

namespace vellora::platform {

// Makes the console (when there is one) show UTF-8 text. Never fails.
void enable_utf8_console() noexcept;

}  // namespace vellora::platform

namespace vellora::platform {

// False when the process runs without a standard output (a Windows service).
bool has_standard_output() noexcept;

// The platform identifier written in diagnostics: "win32" or "linux".
const char* platform_identifier() noexcept;

}  // namespace vellora::platform
