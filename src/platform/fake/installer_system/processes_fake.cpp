#include "platform/fake/installer_system_fake.h"

namespace vellora::platform {

FakeProcesses::FakeProcesses(FakeCallLog& log, FakeFiles& files) : log_(log), files_(files) {}

void FakeProcesses::on_command(std::string prefix, CommandHandler handler) {
    std::lock_guard lock(mutex_);
    handlers_.emplace_back(std::move(prefix), std::make_shared<CommandHandler>(std::move(handler)));
}

void FakeProcesses::set_environment(const std::string& name, std::string value) {
    std::lock_guard lock(mutex_);
    environment_[name] = std::move(value);
}

void FakeProcesses::set_admin(bool admin) {
    std::lock_guard lock(mutex_);
    admin_ = admin;
}

std::string FakeProcesses::working_directory() const {
    std::lock_guard lock(mutex_);
    return cwd_;
}

int FakeProcesses::slept_seconds() const {
    std::lock_guard lock(mutex_);
    return slept_;
}

CommandResult FakeProcesses::run(const std::string& command_line, int timeout_seconds) {
    log_.record("run " + std::to_string(timeout_seconds) + " " + command_line);
    std::shared_ptr<CommandHandler> handler;
    {
        std::lock_guard lock(mutex_);
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (command_line.rfind(it->first, 0) == 0) {
                handler = it->second;
                break;
            }
        }
    }
    // Called without the lock: a handler may write files, as a real tool does.
    return handler ? (*handler)(command_line) : CommandResult{};
}

void FakeProcesses::start_detached(const std::string& command_line) { log_.record("start " + command_line); }

void FakeProcesses::sleep_seconds(int seconds) {
    std::lock_guard lock(mutex_);
    slept_ += seconds;
    log_.record("sleep " + std::to_string(seconds));
}

bool FakeProcesses::is_admin() {
    std::lock_guard lock(mutex_);
    return admin_;
}

void FakeProcesses::relaunch_elevated(const std::string& parameters) { log_.record("relaunch runas " + parameters); }

std::optional<std::string> FakeProcesses::environment(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = environment_.find(name);
    if (it == environment_.end()) return std::nullopt;
    return it->second;
}

void FakeProcesses::set_working_directory(const std::string& path) {
    if (!files_.has_directory(path)) throw InstallerSystemError("dossier introuvable : " + path);
    std::lock_guard lock(mutex_);
    cwd_ = path;
    log_.record("cwd " + path);
}

}  // namespace vellora::platform
