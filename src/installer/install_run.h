#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "installer/install_steps.h"

namespace vellora::installer {

// One entry of the step list: the bar's value once it has ended, the label
// logged before it, and the step itself.
struct InstallStep {
    int progress;
    std::string label;
    std::function<bool(const LogFn&)> run;
};

// The steps over one machine, in the order they run. The facilities of sys
// must outlive the steps.
std::vector<InstallStep> installation_steps(platform::InstallerSystem sys, const InstallPlan& plan);

// The worker's body: every step runs whatever happened before it; a step
// that reports failure or lets an error escape makes the whole run a failure.
bool run_installation(const std::vector<InstallStep>& steps, const LogFn& log,
                      const std::function<void(int)>& set_progress);

// What the window shows once the steps have ended.
struct InstallSummary {
    std::vector<std::string> lines;
    std::string main_button;
    bool close_button = false;                // "  Fermer  " under the main button
    std::optional<std::string> dialog_title;  // information dialog, success only
    std::string dialog_text;
};
InstallSummary install_summary(bool success, const InstallReport& report = {});

// The log callback that also appends every line to a file (CR LF after each);
// a line the file cannot take is still shown.
LogFn logging_to_file(platform::Files& files, std::string path, LogFn log);
// %PROGRAMDATA%\Vellora\logs\install_<date>.log, its folder made.
std::string install_log_path(platform::Processes& processes, platform::Files& files, const std::string& date_yyyymmdd);

}  // namespace vellora::installer
