#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "installer/install_run.h"

namespace vellora::installer {

// The installer window: name, version, folder, a progress bar, the log area
// and one button that runs the steps on a worker thread. Only the window's
// thread touches widgets; the worker posts lines, progress values and the
// end to it, and posted messages run in the order posted.
class InstallerGUI {
public:
    // steps run in order on the worker; logo_path may name a missing file;
    // report is what the steps found out, for the summary; every log line
    // also goes to also_log (the install log file) when it is given.
    InstallerGUI(std::vector<InstallStep> steps, const std::string& logo_path,
                 std::shared_ptr<const InstallReport> report = std::make_shared<InstallReport>(), LogFn also_log = {});
    ~InstallerGUI();
    InstallerGUI(const InstallerGUI&) = delete;
    InstallerGUI& operator=(const InstallerGUI&) = delete;

    // Runs the event loop until the window is closed.
    void run();

    // From any thread.
    void log(const std::string& line);
    void set_progress(int value);

    // The main button's first action (also what a click does).
    void start_install();
    HWND window() const { return root_; }

private:
    enum class State { ready, installing, done, done_with_warnings };

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    void build_ui(const std::string& logo_path);
    void layout();
    void paint();
    void draw_button(const DRAWITEMSTRUCT& item);
    void append_line(const std::string& line);
    void run_install();
    void finish_install(bool success);
    void open_config_gui();

    std::vector<InstallStep> steps_;
    std::shared_ptr<const InstallReport> report_;
    LogFn also_log_;
    HWND root_ = nullptr;
    HWND log_text_ = nullptr;
    HWND btn_ = nullptr;
    HWND close_btn_ = nullptr;
    HFONT title_font_ = nullptr, version_font_ = nullptr, folder_font_ = nullptr, log_font_ = nullptr,
          button_font_ = nullptr, close_font_ = nullptr;
    HBRUSH background_brush_ = nullptr, panel_brush_ = nullptr;
    HBITMAP logo_ = nullptr;  // composited over the background, 72 x 72
    int progress_ = 0;
    State state_ = State::ready;
    RECT logo_rect_{}, title_rect_{}, version_rect_{}, folder_rect_{}, bar_rect_{}, frame_rect_{};
};

}  // namespace vellora::installer
