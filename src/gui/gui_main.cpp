// Vellora_Config: the dashboard program.
#include <filesystem>
#include <system_error>

#include "gui/gui_main.h"
#include "gui/modern_app.h"
#include "platform/environment.h"
#include "utils/config.h"
#include "utils/paths.h"

#ifdef _WIN32
#include "platform/dpi_awareness.h"
#endif

namespace vellora::gui {

void prepare_process() {
#ifdef _WIN32
    platform::set_process_dpi_aware();
#endif
    // Relative paths (the Windows log fallback) are taken from the program folder.
    std::error_code ec;
    std::filesystem::current_path(path_from_utf8(platform::executable_directory()), ec);
    load_config();
}

int gui_main(int argc, char** argv, const std::function<void(QWidget&)>& on_shown) {
    prepare_process();
    return launch_config_gui(argc, argv, on_shown);
}

}  // namespace vellora::gui
