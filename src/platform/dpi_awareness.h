#pragma once

namespace vellora::platform {

// Windows only: declares the process per-monitor DPI-aware (shcore's
// SetProcessDpiAwareness(2)), else system DPI-aware (user32's
// SetProcessDPIAware). Either may be missing or fail; the window then runs
// unaware of DPI scaling. Returns which call succeeded: 2, 1, or 0 for none.
int set_process_dpi_aware();

}  // namespace vellora::platform
