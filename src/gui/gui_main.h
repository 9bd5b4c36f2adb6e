#pragma once

#include <functional>

class QWidget;

namespace vellora::gui {

// Before any window: DPI awareness (Windows only), the program folder as
// working folder, then the settings (which also opens the shared daily log).
void prepare_process();

// The program entry: prepare_process, then launch_config_gui.
int gui_main(int argc, char** argv, const std::function<void(QWidget&)>& on_shown = {});

}  // namespace vellora::gui
