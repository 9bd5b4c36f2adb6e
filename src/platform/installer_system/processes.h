#pragma once

#include <optional>
#include <string>

#include "platform/installer_system/error.h"

namespace vellora::platform {

// What a command line left behind: its exit code and captured output.
struct CommandResult {
    int exit_code = 0;
    std::string output;
    std::string error;
};

// The programs the installer runs, and what they inherit from it: its
// working directory, its environment, its rights. Also the clock the steps
// wait on them with.
class Processes {
public:
    virtual ~Processes() = default;

    // Runs the line through cmd.exe /c without a window and waits at most
    // timeout_seconds. A command still running then is stopped with all its
    // children and gives {1, "", "Commande expiree apres Ns"}. Throws only
    // when the shell cannot be started at all.
    virtual CommandResult run(const std::string& command_line, int timeout_seconds) = 0;
    // Starts the line through cmd.exe /c without a window, output discarded,
    // and does not wait for it.
    virtual void start_detached(const std::string& command_line) = 0;
    virtual void sleep_seconds(int seconds) = 0;

    // Never throws: a failed question counts as "no".
    virtual bool is_admin() = 0;
    // Starts this program again with the "runas" verb and these parameters
    // (the options it was given); the outcome is not examined.
    virtual void relaunch_elevated(const std::string& parameters) = 0;

    virtual std::optional<std::string> environment(const std::string& name) = 0;
    // Throws InstallerSystemError.
    virtual void set_working_directory(const std::string& path) = 0;
};

}  // namespace vellora::platform
